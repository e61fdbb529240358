#pragma once
// The x87 unit itself as the reference for SoftExtended: every operation
// runs on values the compiler cannot see (no constant folding by the
// compiler's own arithmetic), through the instructions the program's
// `long double` code uses.
#include <cstdint>
#include <cstring>

#include "runtime/extended.h"

#if PALVORAN_X87_LONG_DOUBLE

namespace x87_ref {

using rt::SoftExtended;

template <class T>
inline T Opaque(T v)
{
    asm volatile("" : "+m"(v));
    return v;
}

inline long double L(SoftExtended v) { return Opaque(rt::x87::FromSoft(v)); }
inline SoftExtended S(long double v) { return rt::x87::ToSoft(v); }

inline bool SameBits(SoftExtended a, SoftExtended b)
{
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

__attribute__((noinline)) inline SoftExtended Add(SoftExtended a, SoftExtended b) { return S(L(a) + L(b)); }
__attribute__((noinline)) inline SoftExtended Sub(SoftExtended a, SoftExtended b) { return S(L(a) - L(b)); }
__attribute__((noinline)) inline SoftExtended Mul(SoftExtended a, SoftExtended b) { return S(L(a) * L(b)); }
// The unit's own quotient, infinities from a zero divisor included: the
// sanitizer's check of that division is not for the reference.
__attribute__((noinline, no_sanitize("float-divide-by-zero"))) inline SoftExtended Div(SoftExtended a,
                                                                                       SoftExtended b)
{
    return S(L(a) / L(b));
}
__attribute__((noinline)) inline SoftExtended Sqrt(SoftExtended a)
{
    long double x = L(a);
    asm("fsqrt" : "+t"(x));
    return S(x);
}
__attribute__((noinline)) inline SoftExtended RoundToIntegral(SoftExtended a)
{
    long double x = L(a);
    asm("frndint" : "+t"(x));
    return S(x);
}
__attribute__((noinline)) inline std::int32_t TruncateToInt32(SoftExtended a)
{
    std::int32_t i;
    asm("fisttpl %0" : "=m"(i) : "t"(L(a)) : "st");
    return i;
}
__attribute__((noinline)) inline std::uint64_t ToDoubleBits(SoftExtended a)
{
    const double d = static_cast<double>(L(a));
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}
__attribute__((noinline)) inline SoftExtended FromDoubleBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return S(static_cast<long double>(Opaque(d)));
}
__attribute__((noinline)) inline SoftExtended FromInt32(std::int32_t i)
{
    return S(static_cast<long double>(Opaque(i)));
}
// The six relations as bits 0 to 5: ==, !=, <, <=, >, >=.
__attribute__((noinline)) inline unsigned Relations(SoftExtended a, SoftExtended b)
{
    const long double x = L(a);
    const long double y = L(b);
    return (x == y) | (x != y) << 1 | (x < y) << 2 | (x <= y) << 3 | (x > y) << 4 | (x >= y) << 5;
}

} // namespace x87_ref

#endif
