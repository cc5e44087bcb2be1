#include "VLTriangulator.h"
#include <cmath>
#include <ctime>
#include <numeric>

namespace vlx {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

} // namespace

bool VLTriangulator::PassesOutlineCheck(const std::vector<VLPos2D>& points)
{
    const std::size_t n = points.size();
    if (n < 3) return false;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const VLPos2D& p0 = points[i];
        const VLPos2D& p1 = points[(i + 1) % n];
        const VLPos2D& p2 = points[(i + 2) % n];
        const s64 ax = static_cast<s64>(p1.x) - p0.x;
        const s64 ay = static_cast<s64>(p1.y) - p0.y;
        const s64 bx = static_cast<s64>(p1.x) - p2.x;
        const s64 by = static_cast<s64>(p1.y) - p2.y;
        // A repeated point leaves an edge without a direction.
        if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return false;
        // Exact products: the differences of 32-bit coordinates need 33 bits.
        const __int128 cross = static_cast<__int128>(ax) * by - static_cast<__int128>(ay) * bx;
        const __int128 dot = static_cast<__int128>(ax) * bx + static_cast<__int128>(ay) * by;
        // An angle of exactly 0: the outline runs back along its last edge.
        if (cross == 0 && dot > 0) return false;
        // atan2 rather than arccos of the normalised dot product: it keeps
        // straight and nearly straight corners exact, so that long outlines
        // do not drift past the tolerance.
        const double h = std::atan2(std::fabs(static_cast<double>(cross)), static_cast<double>(dot));
        sum += cross > 0 ? kTwoPi - h : h;
    }
    return sum <= static_cast<double>(n - 2) * kPi + 0.5;
}

void VLTriangulator::SetSeed(u32 seed)
{
    random_.Seed(seed);
    seeded_ = true;
}

// Segment i is taken at a random position among the segments still left.
void VLTriangulator::DrawOrder(int n)
{
    if (!seeded_) random_.Seed(static_cast<u32>(std::clock()));
    order_.resize(static_cast<std::size_t>(n));
    std::iota(order_.begin(), order_.end(), 1);
    for (int i = 0; i < n; ++i) {
        const int pick = i + static_cast<int>(random_.Next() % static_cast<u32>(n - i));
        std::swap(order_[static_cast<std::size_t>(i)], order_[static_cast<std::size_t>(pick)]);
    }
}

int VLTriangulator::Triangulate(const std::vector<VLPos2D>* points, std::vector<VLPos2D>* triangles)
{
    if (!points || !triangles || !PassesOutlineCheck(*points)) return 1;
    const int n = static_cast<int>(points->size());
    DrawOrder(n);
    vertices_.clear();
    try {
        map_.Build(*points, order_);
        monotone_.Run(map_, &vertices_);
    } catch (const VLTriangulationError&) {
        return 1;
    }
    if (vertices_.empty()) return 0;
    triangles->resize(vertices_.size());
    for (std::size_t i = 0; i < vertices_.size(); ++i)
        (*triangles)[i] = (*points)[static_cast<std::size_t>(vertices_[i] - 1)];
    return 0;
}

} // namespace vlx
