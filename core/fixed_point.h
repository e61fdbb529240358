#pragma once
// The exact integer arithmetic of the hidden-line views: doubles turned
// into fixed point, divisions rounded down, up or to the nearest, and
// depths held within the depth buffer's range.  Inline, since the views
// call them for every pixel they decide.
#include <cstdint>

namespace core::detail {

using Wide = __int128;

// v * scale (a power of two, so exact) cut towards zero; beyond the range
// of a drawing's coordinates the value is held at a limit.
inline std::int64_t Fixed(double v, double scale)
{
    const double s = v * scale;
    constexpr double limit = 0x1p61;
    if (s != s)
        return 0;
    if (s >= limit)
        return std::int64_t{1} << 61;
    if (s <= -limit)
        return -(std::int64_t{1} << 61);
    return static_cast<std::int64_t>(s);
}

template <class T>
T FloorDiv(T a, T b) // b > 0
{
    T q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

template <class T>
T CeilDiv(T a, T b) // b > 0
{
    return -FloorDiv<T>(-a, b);
}

// The nearest integer to a / b (b > 0), a half upwards.
template <class T>
T RoundDiv(T a, T b)
{
    return FloorDiv<T>(2 * a + b, 2 * b);
}

// Depths far beyond the surface's are held at a limit that keeps every
// sum of the depth buffer within its type.
inline std::int64_t ClampDepth(Wide depth)
{
    constexpr std::int64_t limit = std::int64_t{1} << 30;
    return depth > limit ? limit : depth < -limit ? -limit : static_cast<std::int64_t>(depth);
}

} // namespace core::detail
