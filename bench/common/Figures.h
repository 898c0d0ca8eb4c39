#pragma once
// The figures the benchmarks print: milliseconds from a timer, and the median and worst of a run
// of them (-1 when there are none, which the benchmarks print as it is).

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

inline double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double Worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}
