#pragma once
// Second half of the triangulation: walks the trapezoid map from a triangular
// trapezoid inside the polygon, cuts the polygon along diagonals into pieces
// that are monotone in y, and triangulates each piece by a sweep from its top
// along its two chains.
#include <vector>
#include "VLTrapezoidation.h"

namespace vlx {

class VLMonotoneTriangulation {
public:
    // Appends three vertex numbers (1-based, as in the map) per triangle.
    // Throws VLTriangulationError when the map does not describe one polygon.
    void Run(const VLTrapezoidation& map, std::vector<int>* triangles);

private:
    enum Direction { kFromAbove = 1, kFromBelow = 2 };

    // One element of the circular vertex lists of the monotone polygons.
    struct ChainElement {
        int vertex = 0;
        int next = 0, prev = 0;
        bool marked = false;
    };

    // A vertex may lie on up to four monotone polygons: for each, the vertex
    // that follows it and its element in that polygon's list.
    struct Vertex {
        VLTriPoint point;
        int next[4] = {0, 0, 0, 0};
        int position[4] = {0, 0, 0, 0};
        int used = 0;
    };

    struct Visit {
        int polygon;
        int trapezoid;
        int from;
        Direction direction;
    };

    bool InsidePolygon(int t) const;
    void Traverse(int polygon, int start, int from, Direction direction);
    void Expand(const Visit& visit, std::vector<Visit>* pending);
    int SplitPolygon(int polygon, int v0, int v1);
    int ChainTowards(int v, int towards) const;
    int NewPolygon();
    void TriangulateMonotone(int start);
    void TriangulateSweep(int top, bool leftIsOneSegment, int vertexCount);
    void Emit(int a, int b, int c);

    const VLTrapezoidation* map_ = nullptr;
    VLTriTable<ChainElement> chain_;
    VLTriTable<Vertex> vertices_;
    // An element of each monotone polygon's list; entry 0 is the first polygon.
    std::vector<int> polygons_;
    int polygonCount_ = 0;
    std::vector<char> visited_;
    std::vector<int> reflex_;
    std::vector<int>* triangles_ = nullptr;
};

} // namespace vlx
