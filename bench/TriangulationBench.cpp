// Time per triangulation of simple outlines of 10 to 10,000 points (star
// shapes with random radii, so about half the corners are reflex), and how
// the time grows with n: the slope of log(time) over log(n), between
// neighbouring sizes and fitted over all of them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>
#include "BenchTiming.h"
#include "VLTriangulation/VLTriangulator.h"
#include "VLTriangulation/tests/TestOutlines.h"

namespace {

// Median over batches of the time per call, in microseconds; each batch runs
// long enough to be read off the clock reliably.
double MicrosecondsPerCall(vlx::VLTriangulator& triangulator, const std::vector<vlx::VLPos2D>& outline)
{
    std::vector<vlx::VLPos2D> triangles;
    int calls = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i) triangulator.Triangulate(&outline, &triangles);
        if (Seconds(start) > 0.05) break;
        calls *= 2;
    }
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i) triangulator.Triangulate(&outline, &triangles);
        batches.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
    }
    return Median(batches);
}

} // namespace

int main()
{
    std::mt19937 random(1);
    vlx::VLTriangulator triangulator;
    const int sizes[] = {10, 100, 1000, 10000};
    std::vector<double> logN;
    std::vector<double> logT;
    std::printf("%8s %14s %14s %10s\n", "points", "us per call", "ns per point", "exponent");
    for (const int n : sizes) {
        const std::vector<vlx::VLPos2D> outline = vlxtest::StarOutline(n, random);
        std::vector<vlx::VLPos2D> triangles;
        if (triangulator.Triangulate(&outline, &triangles) != 0 || triangles.size() != 3u * (n - 2)) {
            std::printf("%8d triangulation failed\n", n);
            return 1;
        }
        const double us = MicrosecondsPerCall(triangulator, outline);
        logN.push_back(std::log(n));
        logT.push_back(std::log(us));
        if (logN.size() > 1) {
            const std::size_t k = logN.size() - 1;
            std::printf("%8d %14.2f %14.1f %10.2f\n", n, us, us * 1000.0 / n,
                        (logT[k] - logT[k - 1]) / (logN[k] - logN[k - 1]));
        } else {
            std::printf("%8d %14.2f %14.1f %10s\n", n, us, us * 1000.0 / n, "-");
        }
    }
    const double count = static_cast<double>(logN.size());
    double sn = 0, st = 0, snn = 0, snt = 0;
    for (std::size_t i = 0; i < logN.size(); ++i) {
        sn += logN[i];
        st += logT[i];
        snn += logN[i] * logN[i];
        snt += logN[i] * logT[i];
    }
    std::printf("fitted exponent over all sizes: %.2f\n", (count * snt - sn * st) / (count * snn - sn * sn));
    return 0;
}
