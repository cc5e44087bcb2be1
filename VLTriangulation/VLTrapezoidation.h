#pragma once
// Randomised incremental trapezoidation of a simple polygon: the segments of
// the outline are added in a given order to a trapezoid map and its query
// structure, in log*(n) phases after each of which the segments still to come
// locate their end points afresh, so that later locations start deep in the
// structure. The result is the map the monotone split walks.
#include <vector>
#include "VLTriPoint.h"
#include "VLTriTable.h"
#include "vlx/VL2DTempl.h"

namespace vlx {

class VLTrapezoidation {
public:
    struct Segment {
        VLTriPoint v0, v1;
        bool inserted = false;
        // Query nodes from which the locations of v0 and v1 start.
        int root0 = 0, root1 = 0;
        int next = 0, prev = 0;
    };

    struct Trapezoid {
        int lseg = 0, rseg = 0;
        VLTriPoint hi, lo;
        int u0 = 0, u1 = 0;
        int d0 = 0, d1 = 0;
        int sink = 0;
        // A third upper neighbour kept while a segment is threaded through.
        int usave = 0, uside = 0;
        bool valid = false;
    };

    // Vertex 1-based k is input point k - 1; `order` lists the segments 1 .. n
    // in their insertion order. Throws VLTriangulationError when the structure
    // comes apart, which only an outline that crosses itself can cause.
    void Build(const std::vector<VLPos2D>& points, const std::vector<int>& order);

    int SegmentCount() const { return segmentCount_; }
    const Segment& SegmentAt(int index) const { return segments_[index]; }
    int TrapezoidCount() const { return trapezoids_.Used(); }
    const Trapezoid& TrapezoidAt(int index) const { return trapezoids_[index]; }
    int QueryNodeCount() const { return nodes_.Used(); }

private:
    enum NodeType { kNone = 0, kXNode = 1, kYNode = 2, kSink = 3 };
    enum Side { kLeft = 1, kRight = 2 };

    struct QueryNode {
        int type = kNone;
        int segment = 0;
        VLTriPoint y;
        int trapezoid = 0;
        int parent = 0, left = 0, right = 0;
    };

    int InitQueryStructure(int segment);
    void AddSegment(int segment);
    int InsertEndpoint(int segment, const VLTriPoint& point, const VLTriPoint& other, int root);
    void SplitUpperNeighbours(int t, int tn, const VLTriPoint& lower);
    int ContinueBelowOne(int t, int tn, int below, int tlast, bool lowerInserted, bool swapped, int segment,
                         const VLTriPoint& upper, const VLTriPoint& lower);
    int ContinueBelowTwo(int t, int tn, int tlast, bool lowerInserted, const VLTriPoint& upper,
                         const VLTriPoint& lower);
    void MergeTrapezoids(int segment, int tfirst, int tlast, Side side);
    int LocateEndpoint(const VLTriPoint& point, const VLTriPoint& other, int root);
    void FindNewRoots(int segment);
    bool IsLeftOf(int segment, const VLTriPoint& point) const;
    bool EndpointInserted(int segment, bool first) const;
    int NewTrapezoid();
    int NewNode();

    VLTriTable<Segment> segments_;
    VLTriTable<Trapezoid> trapezoids_;
    VLTriTable<QueryNode> nodes_;
    int segmentCount_ = 0;
};

} // namespace vlx
