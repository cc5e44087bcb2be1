#pragma once
// The clock and the summaries every benchmark program reports with. A
// median or percentile is a sample's own value (no interpolation), so that
// figures of different programs read alike.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

inline double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}

inline double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

inline double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }
