/*
 * Builds a trapezoid map of a closed polygon together with a query structure of Y-nodes, X-nodes
 * and sink nodes that is used to find the trapezoid holding a point. Build turns the points into a
 * ring of segments, seeds the structure with the first segment of `order`, then inserts the others
 * in phases; after each phase every segment not yet inserted locates its two end points again, so
 * later searches start from a deeper node (root0, root1). AddSegment inserts a missing end point
 * by splitting a trapezoid under a Y-node, threads the segment downward by splitting each crossed
 * trapezoid under an X-node, and finally merges trapezoids the threading left needlessly apart.
 * Neighbour links u0, u1, d0 and d1 use values of 0 or less for no neighbour; failures print a
 * message and throw VLTriangulationError.
 */
#include "VLTrapezoidation.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vlx {

namespace {

// Starting sizes of the tables, per segment; they grow when an insertion
// order needs more.
constexpr int kTrapezoidsPerSegment = 4;
constexpr int kNodesPerSegment = 8;
// Stands for the unbounded top and bottom of the plane.
constexpr double kFar = 1.0e300;

// log*(n): how often log2 can be applied before the value drops below 1.
int LogStar(int n)
{
    int count = 0;
    // Counts log2 steps until the value drops below 1, then drops the last step: for n = 16, v
    // runs 16, 4, 2, 1, 0, so count ends at 4 and 3 is returned; any n of at least 3 gives at
    // least 1.
    for (double v = n; v >= 1.0; ++count) v = std::log2(v);
    return count - 1;
}

// How many segments are in the structure at the end of phase h.
int PhaseEnd(int n, int h)
{
    double v = n;
    for (int i = 0; i < h; ++i) v = std::log2(v);
    // Computes ceil(n / log^(h) n): for n = 16, phase 1 ends at 16 / 4 = 4 segments, phase 2 at 16
    // / 2 = 8 and phase 3 at 16 / 1 = 16.
    return static_cast<int>(std::ceil(n / v));
}

// Writes the message to stderr and throws, so callers treat it as not returning.
[[noreturn]] void Abandon(const char* message)
{
    std::fputs(message, stderr);
    throw VLTriangulationError();
}

} // namespace

void VLTrapezoidation::Build(const std::vector<VLPos2D>& points, const std::vector<int>& order)
{
    const int n = static_cast<int>(points.size());
    // Needs at least a triangle and exactly one entry of `order` per segment.
    if (n < 3 || static_cast<int>(order.size()) != n) throw VLTriangulationError();
    const int capacity = n + 1;
    segments_.Reset(capacity);
    trapezoids_.Reset(kTrapezoidsPerSegment * capacity);
    nodes_.Reset(kNodesPerSegment * capacity);
    segmentCount_ = n;

    // Segment i runs from point i-1 to point i mod n, so segment n closes the ring; the later
    // loops address segments 1..n directly, so Add is expected to hand out indices in that order.
    for (int i = 1; i <= n; ++i) {
        Segment& s = segments_[segments_.Add()];
        const VLPos2D& from = points[static_cast<std::size_t>(i - 1)];
        const VLPos2D& to = points[static_cast<std::size_t>(i % n)];
        s.v0 = {static_cast<double>(from.x), static_cast<double>(from.y)};
        s.v1 = {static_cast<double>(to.x), static_cast<double>(to.y)};
        s.next = i == n ? 1 : i + 1;
        s.prev = i == 1 ? n : i - 1;
    }

    int cursor = 0;
    // The first segment seeds the structure, and every segment starts both its end-point searches
    // at the resulting root.
    const int root = InitQueryStructure(order[static_cast<std::size_t>(cursor++)]);
    for (int i = 1; i <= n; ++i) segments_[i].root0 = segments_[i].root1 = root;

    const int phases = LogStar(n);
    // After each phase FindNewRoots moves each segment's search start down to the sink found for
    // its end points, which shortens the searches of the next phase.
    for (int h = 1; h <= phases; ++h) {
        const int end = std::min(n, PhaseEnd(n, h));
        while (cursor < end) AddSegment(order[static_cast<std::size_t>(cursor++)]);
        for (int i = 1; i <= n; ++i) FindNewRoots(i);
    }
    while (cursor < n) AddSegment(order[static_cast<std::size_t>(cursor++)]);
}

int VLTrapezoidation::NewTrapezoid()
{
    const int t = trapezoids_.Add();
    // A side segment of -1 marks a trapezoid unbounded on that side.
    trapezoids_[t].lseg = trapezoids_[t].rseg = -1;
    trapezoids_[t].valid = true;
    return t;
}

int VLTrapezoidation::NewNode() { return nodes_.Add(); }

// The first segment: its two end points as Y-nodes, itself as an X-node, and
// four trapezoids around it (above, below, left, right). Returns the root.
int VLTrapezoidation::InitQueryStructure(int segment)
{
    Segment& s = segments_[segment];
    // TriAbove decides which end is the top; the same choice orders both Y-nodes built below.
    const VLTriPoint& top = TriAbove(s.v0, s.v1) ? s.v0 : s.v1;
    const VLTriPoint& bottom = TriAbove(s.v0, s.v1) ? s.v1 : s.v0;

    // The right child of a Y-node holds the region above its point and the left child the region
    // below, matching the test in LocateEndpoint; the X-node under the bottom Y-node separates the
    // left and right trapezoids.
    const int i1 = NewNode();
    nodes_[i1].type = kYNode;
    nodes_[i1].y = top;
    const int i2 = NewNode();
    nodes_[i1].right = i2;
    nodes_[i2].type = kSink;
    nodes_[i2].parent = i1;
    const int i3 = NewNode();
    nodes_[i1].left = i3;
    nodes_[i3].type = kYNode;
    nodes_[i3].y = bottom;
    nodes_[i3].parent = i1;
    const int i4 = NewNode();
    nodes_[i3].left = i4;
    nodes_[i4].type = kSink;
    nodes_[i4].parent = i3;
    const int i5 = NewNode();
    nodes_[i3].right = i5;
    nodes_[i5].type = kXNode;
    nodes_[i5].segment = segment;
    nodes_[i5].parent = i3;
    const int i6 = NewNode();
    nodes_[i5].left = i6;
    nodes_[i6].type = kSink;
    nodes_[i6].parent = i5;
    const int i7 = NewNode();
    nodes_[i5].right = i7;
    nodes_[i7].type = kSink;
    nodes_[i7].parent = i5;

    const int t1 = NewTrapezoid(); // left of the segment
    const int t2 = NewTrapezoid(); // right of the segment
    const int t3 = NewTrapezoid(); // below everything
    const int t4 = NewTrapezoid(); // above everything
    Trapezoid& left = trapezoids_[t1];
    Trapezoid& right = trapezoids_[t2];
    Trapezoid& below = trapezoids_[t3];
    Trapezoid& above = trapezoids_[t4];
    left.hi = right.hi = above.lo = top;
    left.lo = right.lo = below.hi = bottom;
    // kFar gives the outer trapezoids a top and bottom beyond any input coordinate.
    above.hi = {kFar, kFar};
    below.lo = {-kFar, -kFar};
    left.rseg = right.lseg = segment;
    left.u0 = right.u0 = t4;
    left.d0 = right.d0 = t3;
    above.d0 = below.u0 = t1;
    above.d1 = below.u1 = t2;
    left.sink = i6;
    right.sink = i7;
    below.sink = i4;
    above.sink = i2;
    nodes_[i2].trapezoid = t4;
    nodes_[i4].trapezoid = t3;
    nodes_[i6].trapezoid = t1;
    nodes_[i7].trapezoid = t2;
    s.inserted = true;
    return i1;
}

// An end point is already in the map exactly when the neighbouring segment that shares it is
// inserted: v0 is shared with prev and v1 with next.
bool VLTrapezoidation::EndpointInserted(int segment, bool first) const
{
    const Segment& s = segments_[segment];
    return segments_[first ? s.prev : s.next].inserted;
}

// Splits the trapezoid holding `point` at its height; returns the upper part,
// whose only lower neighbour is the new lower part.
int VLTrapezoidation::InsertEndpoint(int segment, const VLTriPoint& point, const VLTriPoint& other, int root)
{
    // The located trapezoid stays as the upper part; the copy becomes the lower part, and lower
    // neighbours that pointed at the old trapezoid are redirected to it.
    const int tu = LocateEndpoint(point, other, root);
    const int tl = NewTrapezoid();
    Trapezoid& upper = trapezoids_[tu];
    Trapezoid& lower = trapezoids_[tl];
    lower = upper;
    upper.lo = lower.hi = point;
    upper.d0 = tl;
    upper.d1 = 0;
    lower.u0 = tu;
    lower.u1 = 0;
    for (const int d : {lower.d0, lower.d1}) {
        if (d <= 0) continue;
        if (trapezoids_[d].u0 == tu) trapezoids_[d].u0 = tl;
        if (trapezoids_[d].u1 == tu) trapezoids_[d].u1 = tl;
    }

    const int i1 = NewNode();
    const int i2 = NewNode();
    const int sk = upper.sink;
    // The old sink node is turned into the Y-node in place, so every search path that reached it
    // now branches at the new point: right (above) to tu, left (below) to tl.
    QueryNode& split = nodes_[sk];
    split.type = kYNode;
    split.y = point;
    split.segment = segment;
    split.left = i2;
    split.right = i1;
    nodes_[i1].type = kSink;
    nodes_[i1].trapezoid = tu;
    nodes_[i1].parent = sk;
    nodes_[i2].type = kSink;
    nodes_[i2].trapezoid = tl;
    nodes_[i2].parent = sk;
    upper.sink = i1;
    lower.sink = i2;
    return tu;
}

void VLTrapezoidation::AddSegment(int segment)
{
    // A local copy, so swapping leaves the stored segment unchanged; afterwards v0 is the upper
    // end, and swapped records that the stored v1 was on top.
    Segment s = segments_[segment];
    bool swapped = false;
    if (TriAbove(s.v1, s.v0)) {
        std::swap(s.v0, s.v1);
        std::swap(s.root0, s.root1);
        swapped = true;
    }

    // tfirst is the topmost trapezoid the segment crosses: located just below an existing upper
    // end (the lower end as `other` steers the tie to the left child), or the lower part of a
    // fresh split.
    const int tfirst = EndpointInserted(segment, !swapped) ? LocateEndpoint(s.v0, s.v1, s.root0)
                                                           : trapezoids_[InsertEndpoint(segment, s.v0, s.v1, s.root0)].d0;
    const bool lowerInserted = EndpointInserted(segment, swapped);
    // tlast is the lowest trapezoid the segment crosses, the one directly above its lower end;
    // InsertEndpoint returns exactly that upper part.
    const int tlast = lowerInserted ? LocateEndpoint(s.v1, s.v0, s.root1) : InsertEndpoint(segment, s.v1, s.v0, s.root1);

    // Thread the segment from top to bottom, splitting every trapezoid it
    // crosses into a left part (the old one) and a right part (a new one).
    // A walk that meets more trapezoids than there are has gone round in circles.
    const int limit = trapezoids_.Used();
    int tfirstr = 0;
    int tlastr = 0;
    int steps = 0;
    // The walk stops once a trapezoid's bottom lies below tlast's bottom, or when a Continue step
    // returns -1.
    for (int t = tfirst; t > 0 && TriAboveOrSame(trapezoids_[t].lo, trapezoids_[tlast].lo);) {
        if (++steps > limit) Abandon("add_segment: error\n");
        const int sk = trapezoids_[t].sink;
        const int i1 = NewNode();
        const int i2 = NewNode();
        const int tn = NewTrapezoid();
        // The sink becomes an X-node in place: its left child keeps t and its right child gets the
        // new trapezoid tn.
        QueryNode& cut = nodes_[sk];
        cut.type = kXNode;
        cut.segment = segment;
        cut.left = i1;
        cut.right = i2;
        nodes_[i1].type = kSink;
        nodes_[i1].trapezoid = t;
        nodes_[i1].parent = sk;
        nodes_[i2].type = kSink;
        nodes_[i2].trapezoid = tn;
        nodes_[i2].parent = sk;

        // The right parts of the first and last trapezoids are remembered for the merge on the
        // right side.
        if (t == tfirst) tfirstr = tn;
        if (TriSame(trapezoids_[t].lo, trapezoids_[tlast].lo)) tlastr = tn;
        // tn starts as a full copy of t, neighbours included; the Continue functions then fix the
        // links of both parts.
        trapezoids_[tn] = trapezoids_[t];
        trapezoids_[t].sink = i1;
        trapezoids_[tn].sink = i2;

        const int d0 = trapezoids_[t].d0;
        const int d1 = trapezoids_[t].d1;
        int next;
        // A crossed trapezoid with no lower neighbour gives the walk nowhere to go.
        if (d0 <= 0 && d1 <= 0) Abandon("add_segment: error\n");
        if (d0 > 0 && d1 <= 0) next = ContinueBelowOne(t, tn, d0, tlast, lowerInserted, swapped, segment, s.v0, s.v1);
        else if (d0 <= 0) next = ContinueBelowOne(t, tn, d1, tlast, lowerInserted, swapped, segment, s.v0, s.v1);
        else next = ContinueBelowTwo(t, tn, tlast, lowerInserted, s.v0, s.v1);
        // Only now does t become bounded on the right and tn on the left by the new segment.
        trapezoids_[t].rseg = segment;
        trapezoids_[tn].lseg = segment;
        t = next;
    }

    MergeTrapezoids(segment, tfirst, tlast, kLeft);
    MergeTrapezoids(segment, tfirstr, tlastr, kRight);
    segments_[segment].inserted = true;
}

// Hands the upper neighbours of the split trapezoid to its two parts.
void VLTrapezoidation::SplitUpperNeighbours(int t, int tn, const VLTriPoint& lower)
{
    Trapezoid& left = trapezoids_[t];
    Trapezoid& right = trapezoids_[tn];
    if (left.u0 > 0 && left.u1 > 0) {
        // The segment continues a chain from above.
        if (left.usave > 0) {
            // Three upper neighbours.
            if (left.uside == kLeft) {
                // With the saved neighbour on the left, t keeps only u0 while tn takes u1 and the
                // saved one; each upper neighbour's d0 is pointed at its new lower trapezoid.
                right.u0 = left.u1;
                left.u1 = -1;
                right.u1 = left.usave;
                trapezoids_[left.u0].d0 = t;
                trapezoids_[right.u0].d0 = tn;
                trapezoids_[right.u1].d0 = tn;
            } else {
                // With the saved neighbour on the right, t takes the saved one and u0 and tn keeps
                // the old u1 alone.
                right.u1 = -1;
                right.u0 = left.u1;
                left.u1 = left.u0;
                left.u0 = left.usave;
                trapezoids_[left.u0].d0 = t;
                trapezoids_[left.u1].d0 = t;
                trapezoids_[right.u0].d0 = tn;
            }
            left.usave = right.usave = 0;
        } else {
            // Two upper neighbours and none saved: the segment runs between them, so t keeps u0
            // and tn takes u1.
            right.u0 = left.u1;
            left.u1 = right.u1 = -1;
            trapezoids_[right.u0].d0 = tn;
        }
        return;
    }

    const int up = left.u0;
    const int td0 = trapezoids_[up].d0;
    const int td1 = trapezoids_[up].d1;
    // The single upper neighbour already has two lower neighbours, so the segment starts at a
    // point where two earlier segments meet.
    if (td0 > 0 && td1 > 0) {
        // An upward cusp: only one part keeps the upper neighbour.
        if (trapezoids_[td0].rseg > 0 && !IsLeftOf(trapezoids_[td0].rseg, lower)) {
            left.u0 = left.u1 = right.u1 = -1;
            trapezoids_[right.u0].d1 = tn;
        } else {
            right.u0 = right.u1 = left.u1 = -1;
            trapezoids_[left.u0].d0 = t;
        }
    } else {
        // A fresh segment: the upper neighbour gets both parts below it.
        trapezoids_[up].d0 = t;
        trapezoids_[up].d1 = tn;
    }
}

// The split trapezoid has a single lower neighbour `below`; returns the next
// trapezoid the segment crosses, or -1.
int VLTrapezoidation::ContinueBelowOne(int t, int tn, int below, int tlast, bool lowerInserted, bool swapped,
                                       int segment, const VLTriPoint& upper, const VLTriPoint& lower)
{
    SplitUpperNeighbours(t, tn, lower);
    const Trapezoid& last = trapezoids_[tlast];
    // The segment ends at an end point already in the map and t is the last crossed trapezoid.
    if (lowerInserted && TriNear(trapezoids_[t].lo.y, last.lo.y) && TriNear(trapezoids_[t].lo.x, last.lo.x)) {
        // The bottom closes in a triangle at an end point already present.
        const int adjacent = swapped ? segments_[segment].prev : segments_[segment].next;
        // If the upper end lies left of that adjacent segment, tn closes off with no lower
        // neighbour and only t stays above `below`; otherwise t closes off and `below` takes tn as
        // its second upper neighbour.
        if (adjacent > 0 && IsLeftOf(adjacent, upper)) {
            trapezoids_[below].u0 = t;
            trapezoids_[tn].d0 = trapezoids_[tn].d1 = -1;
            return below;
        }
        trapezoids_[below].u1 = tn;
        trapezoids_[t].d0 = trapezoids_[t].d1 = -1;
        return -1;
    }
    Trapezoid& next = trapezoids_[below];
    // When `below` already has two upper neighbours, the one that is not t is kept in usave with
    // its side, for the next SplitUpperNeighbours call to hand out.
    if (next.u0 > 0 && next.u1 > 0) {
        if (next.u0 == t) {
            next.usave = next.u1;
            next.uside = kLeft;
        } else {
            next.usave = next.u0;
            next.uside = kRight;
        }
    }
    next.u0 = t;
    next.u1 = tn;
    return below;
}

// The split trapezoid has two lower neighbours; the segment goes on into the
// one it crosses. Returns that trapezoid, or -1 at the segment's end.
int VLTrapezoidation::ContinueBelowTwo(int t, int tn, int tlast, bool lowerInserted, const VLTriPoint& upper,
                                       const VLTriPoint& lower)
{
    bool intoD0;
    const VLTriPoint bottom = trapezoids_[t].lo;
    // Finds where the segment crosses the height of t's bottom: with upper (0, 10), lower (4, 2)
    // and a bottom at y = 6, along = (6 - 10) / (2 - 10) = 0.5 and the crossing x is 2; a bottom
    // level with the upper end is decided by x alone.
    if (TriNear(bottom.y, upper.y)) {
        intoD0 = bottom.x > upper.x;
    } else {
        VLTriPoint crossing;
        crossing.y = bottom.y;
        const double along = (bottom.y - upper.y) / (lower.y - upper.y);
        crossing.x = upper.x + along * (lower.x - upper.x);
        intoD0 = TriBelow(crossing, bottom);
    }

    SplitUpperNeighbours(t, tn, lower);
    Trapezoid& left = trapezoids_[t];
    Trapezoid& right = trapezoids_[tn];
    const Trapezoid& last = trapezoids_[tlast];
    // The segment ends here, so d0 stays only under t and d1 only under tn.
    if (lowerInserted && TriNear(left.lo.y, last.lo.y) && TriNear(left.lo.x, last.lo.x)) {
        trapezoids_[left.d0].u0 = t;
        trapezoids_[left.d0].u1 = -1;
        trapezoids_[left.d1].u0 = tn;
        trapezoids_[left.d1].u1 = -1;
        right.d0 = left.d1;
        left.d1 = right.d1 = -1;
        return -1;
    }
    // The segment goes on into d0, which therefore sits under both parts, while d1 lies wholly to
    // the right and sits under tn alone.
    if (intoD0) {
        trapezoids_[left.d0].u0 = t;
        trapezoids_[left.d0].u1 = tn;
        trapezoids_[left.d1].u0 = tn;
        trapezoids_[left.d1].u1 = -1;
        left.d1 = -1;
        return left.d0;
    }
    // The segment goes on into d1: d0 stays under t only, d1 sits under both parts, and tn's one
    // lower neighbour is d1.
    trapezoids_[left.d0].u0 = t;
    trapezoids_[left.d0].u1 = -1;
    trapezoids_[left.d1].u0 = t;
    trapezoids_[left.d1].u1 = tn;
    right.d0 = left.d1;
    right.d1 = -1;
    return left.d1;
}

// Joins vertically adjacent trapezoids on one side of the new segment that the
// threading cut apart although they share both side segments.
void VLTrapezoidation::MergeTrapezoids(int segment, int tfirst, int tlast, Side side)
{
    // tfirst and tlast are the upper and lower parts on this side, and the walk is capped at twice
    // the trapezoid count.
    const int limit = 2 * trapezoids_.Used();
    int steps = 0;
    int t = tfirst;
    while (t > 0 && TriAboveOrSame(trapezoids_[t].lo, trapezoids_[tlast].lo)) {
        if (++steps > limit) Abandon("add_segment: error\n");
        int tnext;
        bool sharesSegment;
        if (side == kLeft)
            sharesSegment = ((tnext = trapezoids_[t].d0) > 0 && trapezoids_[tnext].rseg == segment) ||
                            ((tnext = trapezoids_[t].d1) > 0 && trapezoids_[tnext].rseg == segment);
        else
            sharesSegment = ((tnext = trapezoids_[t].d0) > 0 && trapezoids_[tnext].lseg == segment) ||
                            ((tnext = trapezoids_[t].d1) > 0 && trapezoids_[tnext].lseg == segment);
        Trapezoid& upper = trapezoids_[t];
        // No merge: step down to tnext; a value of 0 or less ends the walk.
        if (!sharesSegment || upper.lseg != trapezoids_[tnext].lseg || upper.rseg != trapezoids_[tnext].rseg) {
            t = tnext;
            continue;
        }
        Trapezoid& lower = trapezoids_[tnext];
        // The upper trapezoid's sink stands for both from now on.
        QueryNode& parent = nodes_[nodes_[lower.sink].parent];
        if (parent.left == lower.sink) parent.left = upper.sink;
        else parent.right = upper.sink;
        upper.d0 = lower.d0;
        upper.d1 = lower.d1;
        for (const int d : {upper.d0, upper.d1}) {
            if (d <= 0) continue;
            if (trapezoids_[d].u0 == tnext) trapezoids_[d].u0 = t;
            else if (trapezoids_[d].u1 == tnext) trapezoids_[d].u1 = t;
        }
        upper.lo = lower.lo;
        // The absorbed trapezoid is only flagged invalid and keeps its slot in the table.
        lower.valid = false;
    }
}

// Descends from root to a sink; the other end of the segment breaks ties when the point is on a
// node's point or on an X-node segment's end, so a shared end point lands on the side where its
// segment lies.
int VLTrapezoidation::LocateEndpoint(const VLTriPoint& point, const VLTriPoint& other, int root)
{
    int node = root;
    // The step cap exceeds the number of nodes, so a cycle throws instead of looping forever.
    for (int steps = 0; steps <= nodes_.Used(); ++steps) {
        const QueryNode& q = nodes_[node];
        switch (q.type) {
        case kSink:
            return q.trapezoid;
        case kYNode:
            if (TriSame(point, q.y)) node = TriAbove(other, q.y) ? q.right : q.left;
            else node = TriAbove(point, q.y) ? q.right : q.left;
            break;
        case kXNode: {
            const Segment& s = segments_[q.segment];
            if (TriSame(point, s.v0) || TriSame(point, s.v1)) {
                // A shared end point: the other end tells the side.
                if (TriNear(point.y, other.y)) node = other.x < point.x ? q.left : q.right;
                else node = IsLeftOf(q.segment, other) ? q.left : q.right;
            } else {
                node = IsLeftOf(q.segment, point) ? q.left : q.right;
            }
            break;
        }
        default:
            // An unknown node type aborts the construction.
            Abandon("Haggu !!!!!\n");
        }
    }
    throw VLTriangulationError();
}

void VLTrapezoidation::FindNewRoots(int segment)
{
    Segment& s = segments_[segment];
    // Inserted segments need no further searches.
    if (s.inserted) return;
    s.root0 = trapezoids_[LocateEndpoint(s.v0, s.v1, s.root0)].sink;
    s.root1 = trapezoids_[LocateEndpoint(s.v1, s.v0, s.root1)].sink;
}

bool VLTrapezoidation::IsLeftOf(int segment, const VLTriPoint& point) const
{
    const Segment& s = segments_[segment];
    double area;
    // A point level with either end is decided by x: left of that end counts as left; otherwise
    // the cross product is taken with the segment oriented from its lower to its upper end, and a
    // positive area means left.
    if (TriNear(s.v1.y, point.y)) area = point.x < s.v1.x ? 1.0 : -1.0;
    else if (TriNear(s.v0.y, point.y)) area = point.x < s.v0.x ? 1.0 : -1.0;
    else if (TriAbove(s.v1, s.v0)) area = TriCross(s.v0, s.v1, point);
    else area = TriCross(s.v1, s.v0, point);
    return area > 0.0;
}

} // namespace vlx
