#pragma once

#include <string>
#include <vector>

// A measured operation, the bare baseline it is held against, and the largest
// acceptable ratio of the two.
struct BenchComparison
{
    std::string measured;
    std::string baseline;
    double goal;
};

[[nodiscard]] std::vector<BenchComparison> benchComparisons();
