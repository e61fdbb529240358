// The integer extended format against the x87 unit: add, multiply, divide,
// square root and the drawing's typical expression (a dot product of three
// widened doubles, rounded back to a double), each over 1,024 operand pairs
// of the sizes the drawing meets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/extended.h"

namespace {

using rt::SoftExtended;

// The sequence depends on the seed alone, so both number types are timed on the same 1,024 values
// in every run.
std::vector<double> Operands(std::uint64_t seed)
{
    std::vector<double> v(1024);
    for (double& d : v) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fit a double exactly; scaling gives [0, 1), then [-500, 500). A shifted
        // value of 2^52 becomes 0.5 and ends as 0.
        d = (static_cast<double>(seed >> 11) * 0x1p-53 - 0.5) * 1000;
    }
    return v;
}

template <class T>
struct Data {
    std::vector<T> a, b;
    std::vector<double> x, y, z;
    Data()
    {
        x = Operands(1);
        y = Operands(2);
        z = Operands(3);
        for (std::size_t i = 0; i < x.size(); ++i) {
            a.push_back(static_cast<T>(x[i]) / 3); // full 64-bit significands
            b.push_back(static_cast<T>(y[i]) / 7);
        }
    }
};

template <class T, class Op>
void Binary(benchmark::State& state, Op op)
{
    Data<T> d;
    std::vector<T> out(d.a.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < d.a.size(); ++i)
            out[i] = op(d.a[i], d.b[i]);
        // Without these two calls the optimiser could drop the stores, and the arithmetic with
        // them, since nothing reads out.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.a.size()));
}

template <class T>
void BM_Add(benchmark::State& s)
{
    Binary<T>(s, [](T a, T b) { return a + b; });
}
template <class T>
void BM_Mul(benchmark::State& s)
{
    Binary<T>(s, [](T a, T b) { return a * b; });
}
template <class T>
void BM_Div(benchmark::State& s)
{
    Binary<T>(s, [](T a, T b) { return a / b; });
}

template <class T>
T SquareRoot(T v)
{
    // The branch not taken is discarded at compile time, so the builtin is never instantiated for
    // SoftExtended.
    if constexpr (std::is_same_v<T, SoftExtended>)
        return sqrt(v);
    else
        return __builtin_sqrtl(v);
}

template <class T>
void BM_Sqrt(benchmark::State& s)
{
    // About half the operands are negative, so the sign is removed first; that comparison and
    // negation are timed too.
    Binary<T>(s, [](T a, T) { return SquareRoot(a < 0 ? -a : a); });
}

// Project's shape: three products of widened doubles summed, then Store.
template <class T, double (*Store)(T)>
void BM_DotStore(benchmark::State& state)
{
    Data<T> d;
    std::vector<double> out(d.x.size());
    // The squares are 1/2, 1/6 and 1/3, a unit vector, so no sum exceeds 500 * sqrt(3), about 866.
    const double ax = 0.7071067811865476, ay = -0.408248290463863, az = 0.5773502691896258;
    for (auto _ : state) {
        for (std::size_t i = 0; i < d.x.size(); ++i)
            out[i] = Store((static_cast<T>(ax) * d.x[i] + static_cast<T>(ay) * d.y[i]) +
                           static_cast<T>(az) * d.z[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item is a whole dot product with its Store, not a single operation as in Binary.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.x.size()));
}

BENCHMARK(BM_Add<SoftExtended>);
BENCHMARK(BM_Mul<SoftExtended>);
BENCHMARK(BM_Div<SoftExtended>);
BENCHMARK(BM_Sqrt<SoftExtended>);
BENCHMARK(BM_DotStore<SoftExtended, rt::soft::Store>);

#if PALVORAN_X87_LONG_DOUBLE
// An undefined macro counts as 0 in #if, leaving just the SoftExtended runs.
BENCHMARK(BM_Add<long double>);
BENCHMARK(BM_Mul<long double>);
BENCHMARK(BM_Div<long double>);
BENCHMARK(BM_Sqrt<long double>);
BENCHMARK(BM_DotStore<long double, rt::x87::Store>);
#endif

} // namespace

BENCHMARK_MAIN();
