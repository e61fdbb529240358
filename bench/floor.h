#pragma once
// The yardstick every redraw benchmark is measured against: filling a
// 500 x 505 x 3-byte buffer, the picture's size, with one value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

inline void BM_Floor(benchmark::State& state)
{
    std::vector<unsigned char> buffer(500 * 505 * 3);
    unsigned char value = 0;
    for (auto _ : state) {
        std::memset(buffer.data(), ++value, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}
