/*
 * Splits a polygon, given as the segments and trapezoids of a VLTrapezoidation, into monotone
 * pieces and cuts each piece into triangles, which are appended to the caller's vector as triples
 * of vertex indices. Run seeds a circular, doubly linked list with one element per segment, then
 * walks the trapezoids depth first from a triangular one inside the polygon. Where a trapezoid's
 * top and bottom vertices need a diagonal, SplitPolygon adds two elements so that the cycle falls
 * into two. Each vertex keeps up to four outgoing chains (the next vertex and a list position),
 * which ChainTowards searches by angle to find the cycle a diagonal cuts. polygons_ keeps one list
 * position per piece; once the walk is over, TriangulateMonotone walks each cycle and
 * TriangulateSweep clips it with a stack, throwing VLTriangulationError when counts or indices
 * exceed what the arrays were sized for.
 */
#include "VLMonotoneTriangulation.h"
#include <cmath>

namespace vlx {

namespace {

// Orders the chains leaving a vertex by the angle they make with a diagonal:
// larger is nearer clockwise from the diagonal (counter-clockwise with y up).
double ChainAngle(const VLTriPoint& at, const VLTriPoint& along, const VLTriPoint& to)
{
    const double ax = along.x - at.x;
    const double ay = along.y - at.y;
    const double bx = to.x - at.x;
    const double by = to.y - at.y;
    const double cosine = (ax * bx + ay * by) / std::sqrt(ax * ax + ay * ay) / std::sqrt(bx * bx + by * by);
    // With the diagonal along +x, a chain along -y (a quarter turn clockwise) has cross 1 and
    // scores its cosine, 0. A chain along +y has cross -1 and scores -0 - 2 = -2. Scores fall
    // steadily from 1 to -3 as the chain turns clockwise through a full circle from the diagonal,
    // so the largest score is the smallest clockwise turn.
    if (ax * by - bx * ay >= 0.0) return cosine;
    return -cosine - 2.0;
}

} // namespace

// Appends to *triangles without clearing it; when no trapezoid passes InsidePolygon, nothing is
// added.
void VLMonotoneTriangulation::Run(const VLTrapezoidation& map, std::vector<int>* triangles)
{
    map_ = &map;
    triangles_ = triangles;
    const int n = map.SegmentCount();
    const int trapezoids = map.TrapezoidCount();

    // Trapezoids are numbered from 1; the first one inside the polygon seeds the walk.
    int start = 0;
    for (int t = 1; t <= trapezoids && !start; ++t)
        if (InsidePolygon(t)) start = t;
    if (!start) return;

    // A vertex owns at most four list positions, because SplitPolygon refuses a fifth, so 4 (n +
    // 1) elements cover the n boundary elements plus two per diagonal; for n = 5 that is 24.
    chain_.Reset(4 * (n + 1));
    vertices_.Reset(n + 1);
    // Vertex i is the start point v0 of segment i, so a segment's index doubles as the vertex it
    // starts at and its next as the vertex after it along the boundary; every vertex starts with
    // one chain.
    for (int i = 1; i <= n; ++i) {
        const VLTrapezoidation::Segment& s = map.SegmentAt(i);
        ChainElement& element = chain_[chain_.Add()];
        element.vertex = i;
        element.prev = s.prev;
        element.next = s.next;
        Vertex& vertex = vertices_[vertices_.Add()];
        vertex.point = s.v0;
        vertex.next[0] = s.next;
        vertex.position[0] = i;
        vertex.used = 1;
    }
    // Polygon 0 is the whole boundary, entered at list position 1; polygons_ has n + 1 slots,
    // which bounds NewPolygon.
    polygons_.assign(static_cast<std::size_t>(n + 1), 0);
    polygonCount_ = 0;
    polygons_[0] = 1;
    visited_.assign(static_cast<std::size_t>(trapezoids + 1), 0);

    const VLTrapezoidation::Trapezoid& first = map.TrapezoidAt(start);
    // The seed is visited as if entered from its neighbour above, or from below when u0 is absent;
    // with neither u0 nor d0 no walk runs and only polygon 0 is triangulated.
    if (first.u0 > 0) Traverse(0, start, first.u0, kFromAbove);
    else if (first.d0 > 0) Traverse(0, start, first.d0, kFromBelow);

    // After k splits polygonCount_ is k, so this returns k + 1, the number of polygons 0 to k; it
    // throws if that would overrun polygons_.
    const int count = NewPolygon();
    for (int i = 0; i < count; ++i) TriangulateMonotone(polygons_[static_cast<std::size_t>(i)]);
}

// A triangular trapezoid whose right side runs upwards lies inside a polygon
// that runs counter-clockwise (y up).
bool VLMonotoneTriangulation::InsidePolygon(int t) const
{
    const VLTrapezoidation::Trapezoid& trapezoid = map_->TrapezoidAt(t);
    // Only a bounded trapezoid, with a segment on each side, can lie inside.
    if (!trapezoid.valid || trapezoid.lseg <= 0 || trapezoid.rseg <= 0) return false;
    const bool noneAbove = trapezoid.u0 <= 0 && trapezoid.u1 <= 0;
    const bool noneBelow = trapezoid.d0 <= 0 && trapezoid.d1 <= 0;
    // Only a triangle, with no neighbour above or none below, is considered.
    if (!noneAbove && !noneBelow) return false;
    const VLTrapezoidation::Segment& right = map_->SegmentAt(trapezoid.rseg);
    return TriAbove(right.v1, right.v0);
}

int VLMonotoneTriangulation::NewPolygon()
{
    // Index 0 is the first polygon, and new ones run up to n, the last slot of polygons_; asking
    // for one more throws.
    if (polygonCount_ + 1 >= static_cast<int>(polygons_.size())) throw VLTriangulationError();
    return ++polygonCount_;
}

// Depth first over the trapezoids inside the polygon, in the order a recursive
// walk would take, without the recursion's depth.
void VLMonotoneTriangulation::Traverse(int polygon, int start, int from, Direction direction)
{
    // A stack of pending visits replaces the recursion; Expand pushes its neighbours in reverse,
    // so the first one it names is popped next.
    std::vector<Visit> pending{{polygon, start, from, direction}};
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        // An index of zero or below means there is no neighbour on that side.
        if (visit.trapezoid <= 0) continue;
        if (visit.trapezoid >= static_cast<int>(visited_.size())) throw VLTriangulationError();
        // A trapezoid is marked when it is popped, so one queued twice is expanded only once, with
        // the polygon of the first visit taken off the stack.
        if (visited_[static_cast<std::size_t>(visit.trapezoid)]) continue;
        visited_[static_cast<std::size_t>(visit.trapezoid)] = 1;
        Expand(visit, &pending);
    }
}

// Splits the current polygon where the trapezoid joins two vertices that no
// side segment joins, and queues the neighbours with the polygon each belongs to.
void VLMonotoneTriangulation::Expand(const Visit& visit, std::vector<Visit>* pending)
{
    const VLTrapezoidation::Trapezoid& t = map_->TrapezoidAt(visit.trapezoid);
    const int mcur = visit.polygon;
    const int from = visit.from;
    const Direction dir = visit.direction;
    Visit next[4];
    int count = 0;
    // go records a neighbour, the polygon it joins, this trapezoid as where the walk came from,
    // and the direction: neighbours above are entered from below and the reverse.
    auto go = [&](int polygon, int trapezoid, Direction direction) {
        next[count++] = {polygon, trapezoid, visit.trapezoid, direction};
    };
    const bool twoAbove = t.u0 > 0 && t.u1 > 0;
    const bool twoBelow = t.d0 > 0 && t.d1 > 0;

    // With no neighbour above, the trapezoid's top is a single vertex.
    if (t.u0 <= 0 && t.u1 <= 0) {
        if (twoBelow) {
            // A triangle opening downwards onto a cusp.
            const int v0 = map_->TrapezoidAt(t.d1).lseg;
            const int v1 = t.lseg;
            // The lower neighbour the walk came in by stays with the current polygon, the other
            // starts the new one, and the diagonal's ends are swapped to keep it counter-clockwise
            // for the part being split.
            if (from == t.d1) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.d1, kFromAbove);
                go(mnew, t.d0, kFromAbove);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.d0, kFromAbove);
                go(mnew, t.d1, kFromAbove);
            }
        } else {
            // With at most one neighbour below there is no diagonal, and every neighbour stays in
            // the current polygon.
            go(mcur, t.u0, kFromBelow);
            go(mcur, t.u1, kFromBelow);
            go(mcur, t.d0, kFromAbove);
            go(mcur, t.d1, kFromAbove);
        }
    } else if (t.d0 <= 0 && t.d1 <= 0) {
        if (twoAbove) {
            // A triangle opening upwards onto a cusp.
            const int v0 = t.rseg;
            const int v1 = map_->TrapezoidAt(t.u0).rseg;
            if (from == t.u1) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.u1, kFromBelow);
                go(mnew, t.u0, kFromBelow);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.u0, kFromBelow);
                go(mnew, t.u1, kFromBelow);
            }
        } else {
            go(mcur, t.u0, kFromBelow);
            go(mcur, t.u1, kFromBelow);
            go(mcur, t.d0, kFromAbove);
            go(mcur, t.d1, kFromAbove);
        }
    } else if (twoAbove) {
        if (twoBelow) {
            // Cusps above and below.
            const int v0 = map_->TrapezoidAt(t.d1).lseg;
            const int v1 = map_->TrapezoidAt(t.u0).rseg;
            // Arriving on the right, up through d1 or down through u1, keeps u1 and d1 in the
            // current polygon; otherwise u0 and d0 stay.
            if ((dir == kFromBelow && t.d1 == from) || (dir == kFromAbove && t.u1 == from)) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.u1, kFromBelow);
                go(mcur, t.d1, kFromAbove);
                go(mnew, t.u0, kFromBelow);
                go(mnew, t.d0, kFromAbove);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.u0, kFromBelow);
                go(mcur, t.d0, kFromAbove);
                go(mnew, t.u1, kFromBelow);
                go(mnew, t.d1, kFromAbove);
            }
        } else if (TriSame(t.lo, map_->SegmentAt(t.lseg).v1)) {
            // A cusp above, the bottom on the left side.
            const int v0 = map_->TrapezoidAt(t.u0).rseg;
            // t.lo is lseg's lower end v1, and lseg's next is the vertex index of that point.
            const int v1 = map_->SegmentAt(t.lseg).next;
            // Only an entry down through u0 keeps u0 in the current polygon with everything else
            // in the new one; any other entry leaves u0 alone in the new polygon.
            if (dir == kFromAbove && t.u0 == from) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.u0, kFromBelow);
                go(mnew, t.d0, kFromAbove);
                go(mnew, t.u1, kFromBelow);
                go(mnew, t.d1, kFromAbove);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.u1, kFromBelow);
                go(mcur, t.d0, kFromAbove);
                go(mcur, t.d1, kFromAbove);
                go(mnew, t.u0, kFromBelow);
            }
        } else {
            // A cusp above, the bottom on the right side.
            const int v0 = t.rseg;
            const int v1 = map_->TrapezoidAt(t.u0).rseg;
            if (dir == kFromAbove && t.u1 == from) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.u1, kFromBelow);
                go(mnew, t.d1, kFromAbove);
                go(mnew, t.d0, kFromAbove);
                go(mnew, t.u0, kFromBelow);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.u0, kFromBelow);
                go(mcur, t.d0, kFromAbove);
                go(mcur, t.d1, kFromAbove);
                go(mnew, t.u1, kFromBelow);
            }
        }
    } else if (twoBelow) {
        // The top is the left segment's v0, whose vertex index is lseg itself.
        if (TriSame(t.hi, map_->SegmentAt(t.lseg).v0)) {
            // A cusp below, the top on the left side.
            const int v0 = map_->TrapezoidAt(t.d1).lseg;
            const int v1 = t.lseg;
            // The test is negated: unless the walk came up through d0, d0 alone goes to the new
            // polygon.
            if (!(dir == kFromBelow && t.d0 == from)) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.u1, kFromBelow);
                go(mcur, t.d1, kFromAbove);
                go(mcur, t.u0, kFromBelow);
                go(mnew, t.d0, kFromAbove);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.d0, kFromAbove);
                go(mnew, t.u0, kFromBelow);
                go(mnew, t.u1, kFromBelow);
                go(mnew, t.d1, kFromAbove);
            }
        } else {
            // A cusp below, the top on the right side.
            const int v0 = map_->TrapezoidAt(t.d1).lseg;
            const int v1 = map_->SegmentAt(t.rseg).next;
            if (dir == kFromBelow && t.d1 == from) {
                const int mnew = SplitPolygon(mcur, v1, v0);
                go(mcur, t.d1, kFromAbove);
                go(mnew, t.u1, kFromBelow);
                go(mnew, t.u0, kFromBelow);
                go(mnew, t.d0, kFromAbove);
            } else {
                const int mnew = SplitPolygon(mcur, v0, v1);
                go(mcur, t.u0, kFromBelow);
                go(mcur, t.d0, kFromAbove);
                go(mcur, t.u1, kFromBelow);
                go(mnew, t.d1, kFromAbove);
            }
        }
    } else {
        // No cusp: a diagonal joins the top and bottom vertices when they lie
        // on opposite sides.
        const VLTrapezoidation::Segment& left = map_->SegmentAt(t.lseg);
        const VLTrapezoidation::Segment& right = map_->SegmentAt(t.rseg);
        int v0 = 0;
        int v1 = 0;
        // Top on the left and bottom on the right: the diagonal joins rseg's start (the bottom) to
        // lseg's start (the top).
        if (TriSame(t.hi, left.v0) && TriSame(t.lo, right.v0)) {
            v0 = t.rseg;
            v1 = t.lseg;
        } else if (TriSame(t.hi, right.v1) && TriSame(t.lo, left.v1)) {
            // Top at the right segment's end and bottom at the left segment's end are the vertices
            // that follow each segment.
            v0 = right.next;
            v1 = left.next;
        }
        // When the top and bottom are on the same side, no diagonal is needed.
        if (!v0) {
            go(mcur, t.u0, kFromBelow);
            go(mcur, t.d0, kFromAbove);
            go(mcur, t.u1, kFromBelow);
            go(mcur, t.d1, kFromAbove);
        } else if (dir == kFromAbove) {
            // Coming from above, the upper neighbours stay in the current polygon and the lower
            // ones form the new one; coming from below it is the other way round.
            const int mnew = SplitPolygon(mcur, v1, v0);
            go(mcur, t.u0, kFromBelow);
            go(mcur, t.u1, kFromBelow);
            go(mnew, t.d1, kFromAbove);
            go(mnew, t.d0, kFromAbove);
        } else {
            const int mnew = SplitPolygon(mcur, v0, v1);
            go(mcur, t.d1, kFromAbove);
            go(mcur, t.d0, kFromAbove);
            go(mnew, t.u0, kFromBelow);
            go(mnew, t.u1, kFromBelow);
        }
    }
    for (int i = count - 1; i >= 0; --i) pending->push_back(next[i]);
}

// Which of the chains leaving vertex v (an index into its four) the diagonal
// towards `towards` splits: the first one met turning from the diagonal.
int VLMonotoneTriangulation::ChainTowards(int v, int towards) const
{
    const Vertex& vertex = vertices_[v];
    const VLTriPoint& target = vertices_[towards].point;
    // -4 lies below every ChainAngle score, which is -3 at worst, so any chain present beats none.
    double best = -4.0;
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
        // Unused slots hold 0; a vertex with no chain at all throws below.
        if (vertex.next[i] <= 0) continue;
        const double angle = ChainAngle(vertex.point, vertices_[vertex.next[i]].point, target);
        if (angle > best) {
            best = angle;
            chosen = i;
        }
    }
    if (chosen < 0) throw VLTriangulationError();
    return chosen;
}

// Cuts `polygon` along the diagonal (v0, v1), given counter-clockwise with
// respect to it; returns the new polygon, which starts at v0.
int VLMonotoneTriangulation::SplitPolygon(int polygon, int v0, int v1)
{
    const int mnew = NewPolygon();
    Vertex& a = vertices_[v0];
    Vertex& b = vertices_[v1];
    // ip and iq pick, at each end, the slot of the chain the diagonal cuts, whose list position is
    // then taken.
    const int ip = ChainTowards(v0, v1);
    const int iq = ChainTowards(v1, v0);
    if (a.used >= 4 || b.used >= 4) throw VLTriangulationError();
    const int p = a.position[ip];
    const int q = b.position[iq];

    // Two new elements are made: i for v0 and j for v1. After the relinking, the current cycle
    // runs p(v0) to q(v1) and on, and the new cycle runs j(v1) to i(v0), then p's old successor
    // round to q's old predecessor and back to j.
    const int i = chain_.Add();
    const int j = chain_.Add();
    chain_[i].vertex = v0;
    chain_[j].vertex = v1;
    chain_[i].next = chain_[p].next;
    chain_[chain_[p].next].prev = i;
    chain_[i].prev = j;
    chain_[j].next = i;
    chain_[j].prev = chain_[q].prev;
    chain_[chain_[q].prev].next = j;
    chain_[p].next = q;
    chain_[q].prev = p;

    // Chain ip at v0 now heads along the diagonal. v0's new slot takes the boundary step p used to
    // lead along, now from position i, and v1's new slot heads to v0 from j.
    a.next[ip] = v1;
    a.position[a.used] = i;
    a.next[a.used] = chain_[chain_[i].next].vertex;
    b.position[b.used] = j;
    b.next[b.used] = v0;
    ++a.used;
    ++b.used;

    if (polygon < 0 || polygon >= static_cast<int>(polygons_.size())) throw VLTriangulationError();
    // The current polygon is re-anchored at p, which lies on its cycle after the cut; its old
    // entry may now sit on the new cycle.
    polygons_[static_cast<std::size_t>(polygon)] = p;
    polygons_[static_cast<std::size_t>(mnew)] = i;
    return mnew;
}

void VLMonotoneTriangulation::TriangulateMonotone(int start)
{
    const int first = chain_[start].vertex;
    VLTriPoint top = vertices_[first].point;
    VLTriPoint bottom = top;
    int topPosition = start;
    chain_[start].marked = true;
    int count = 1;
    int p = chain_[start].next;
    // The walk follows next until the start vertex comes round again, counting vertices and
    // keeping the highest point with its position, and the lowest point.
    for (int v = chain_[p].vertex; v != first; v = chain_[p].vertex) {
        // A list met before belongs to a polygon already cut.
        if (chain_[p].marked) return;
        chain_[p].marked = true;
        const VLTriPoint& point = vertices_[v].point;
        if (TriAbove(point, top)) {
            top = point;
            topPosition = p;
        }
        if (TriBelow(point, bottom)) bottom = point;
        p = chain_[p].next;
        ++count;
    }
    // Fewer than three vertices make no polygon.
    if (count < 3) throw VLTriangulationError();
    if (count == 3) {
        // p has come back to the start vertex, so it and its two neighbours are the triangle.
        Emit(chain_[p].vertex, chain_[chain_[p].next].vertex, chain_[chain_[p].prev].vertex);
        return;
    }
    const int afterTop = chain_[chain_[topPosition].next].vertex;
    // If the vertex after the top is the bottom, the side reached by next from the top is one
    // segment, and the sweep walks the other side.
    TriangulateSweep(topPosition, TriSame(vertices_[afterTop].point, bottom), count);
}

// One side of a monotone polygon is a single segment from its top to its
// bottom; the other side is swept with a stack of reflex vertices, cutting
// every convex corner off.
void VLMonotoneTriangulation::TriangulateSweep(int top, bool leftIsOneSegment, int vertexCount)
{
    // reflex_ is the stack, with reflex_[ri] on top; it holds at most the polygon's vertices plus
    // one spare slot.
    reflex_.assign(static_cast<std::size_t>(vertexCount + 1), 0);
    int ri = 1;
    int position;
    int end;
    // When the single segment follows the top, the stack starts with the bottom and the vertex
    // after it, and the walk ends back at the top; otherwise it starts with the top and the vertex
    // after it, and ends at the vertex before the top, which is the bottom.
    if (leftIsOneSegment) {
        const int second = chain_[top].next;
        const int third = chain_[second].next;
        reflex_[0] = chain_[second].vertex;
        reflex_[1] = chain_[third].vertex;
        position = chain_[third].next;
        end = chain_[top].vertex;
    } else {
        const int second = chain_[top].next;
        reflex_[0] = chain_[top].vertex;
        reflex_[1] = chain_[second].vertex;
        position = chain_[second].next;
        end = chain_[chain_[top].prev].vertex;
    }
    int v = chain_[position].vertex;

    // Each step either pushes a vertex or pops one triangle, each at most once per vertex, so this
    // limit stops a walk that would not end.
    const int limit = 2 * vertexCount + 4;
    for (int steps = 0; v != end || ri > 1; ++steps) {
        if (steps > limit) throw VLTriangulationError();
        // While v and the two top entries give a positive TriCross, that triangle is cut off and
        // popped, and v is tested again against the new top; otherwise v is pushed and the walk
        // moves on.
        if (ri > 0 &&
            TriCross(vertices_[v].point, vertices_[reflex_[ri - 1]].point, vertices_[reflex_[ri]].point) > 0.0) {
            Emit(reflex_[ri - 1], reflex_[ri], v);
            --ri;
            continue;
        }
        if (ri + 1 >= static_cast<int>(reflex_.size())) throw VLTriangulationError();
        reflex_[++ri] = v;
        position = chain_[position].next;
        v = chain_[position].vertex;
    }
    if (ri < 1) throw VLTriangulationError();
    // The loop only ends with ri at 1, so the two entries left and the end vertex form the last
    // triangle.
    Emit(reflex_[ri - 1], reflex_[ri], v);
}

// Indices are vertex numbers, the same as segment indices, appended after whatever the vector
// already held.
void VLMonotoneTriangulation::Emit(int a, int b, int c)
{
    triangles_->push_back(a);
    triangles_->push_back(b);
    triangles_->push_back(c);
}

} // namespace vlx
