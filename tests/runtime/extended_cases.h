#pragma once
// Operands for holding SoftExtended against a reference: a table of hard
// cases, and a seeded generator that aims at the same regions (ties, carries
// across the significand, exponent edges, denormals, the double range's
// edges, the int32 edges).  Portable: everything is made from bit patterns.
#include <cstdint>
#include <vector>

#include "runtime/soft_extended.h"

namespace rt_test {

using rt::SoftExtended;

inline constexpr std::uint64_t kI = SoftExtended::kIntegerBit;
inline constexpr std::uint64_t kQ = SoftExtended::kQuietBit;

// x moved by `steps` units in the last place, away from zero for positive
// steps; finite non-zero canonical x, staying finite.
inline SoftExtended Step(SoftExtended x, int steps)
{
    std::uint16_t se = x.SignExponent();
    std::uint64_t sig = x.Significand();
    for (; steps > 0; --steps) {
        if (++sig == 0) {
            sig = kI;
            ++se;
        } else if ((se & 0x7fff) == 0 && sig == kI) {
            ++se; // the largest denormal steps to the smallest normal
        }
    }
    for (; steps < 0; ++steps) {
        if ((se & 0x7fff) > 1 && sig == kI) {
            sig = ~std::uint64_t{0};
            --se;
        } else if ((se & 0x7fff) == 1 && sig == kI) {
            sig = kI - 1;
            --se;
        } else {
            --sig;
        }
    }
    return SoftExtended::FromBits(se, sig);
}

inline SoftExtended Bits(std::uint16_t se, std::uint64_t sig) { return SoftExtended::FromBits(se, sig); }

inline std::vector<SoftExtended> HardCases()
{
    std::vector<SoftExtended> v;
    auto both = [&v](SoftExtended x) {
        v.push_back(x);
        v.push_back(-x);
    };
    auto around = [&both](SoftExtended x) {
        both(Step(x, -1));
        both(x);
        both(Step(x, 1));
    };
    const std::uint64_t ones = ~std::uint64_t{0};

    both(SoftExtended());
    both(SoftExtended::Infinity());
    // Quiet and signalling NaNs with small, large and equal payloads.
    for (std::uint64_t payload :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x123456789abcdef}, (kQ - 1)}) {
        both(Bits(0x7fff, kI | kQ | payload));
        if (payload != 0)
            both(Bits(0x7fff, kI | payload));
    }

    // Denormals and the smallest normals.
    for (std::uint64_t sig : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, kQ, kQ | 1, kI - 1,
                              std::uint64_t{0x5555555555555555}, std::uint64_t{0x0000000180000001}})
        both(Bits(0, sig));
    around(Bits(1, kI));
    both(Bits(1, ones));
    both(Bits(2, kI));

    // Powers of two and all-ones significands across the exponent range;
    // exponent 63/64/65 apart from 1 for shifts that straddle a word.
    for (int e : {1,
                  2,
                  62,
                  63,
                  64,
                  65,
                  66,
                  127,
                  128,
                  129,
                  0x3fff - 129,
                  0x3fff - 128,
                  0x3fff - 127,
                  0x3fff - 66,
                  0x3fff - 65,
                  0x3fff - 64,
                  0x3fff - 63,
                  0x3fff - 62,
                  0x3fff - 32,
                  0x3fff - 1,
                  0x3fff,
                  0x3fff + 1,
                  0x3fff + 31,
                  0x3fff + 32,
                  0x3fff + 63,
                  0x3fff + 64,
                  0x3fff + 65,
                  0x3fff + 8191,
                  0x3fff + 8192,
                  0x7ffe - 64,
                  0x7ffe - 1,
                  0x7ffe}) {
        const auto se = static_cast<std::uint16_t>(e);
        both(Bits(se, kI));
        both(Bits(se, kI | 1));
        both(Bits(se, ones));
        both(Bits(se, kI | (kI >> 1)));
        both(Bits(se, 0xaaaaaaaaaaaaaaaa));
    }
    around(Bits(0x3fff, kI)); // 1
    both(SoftExtended(0.5));
    both(SoftExtended(1.5));
    both(SoftExtended(3));
    both(SoftExtended(10));
    both(SoftExtended(0.1));
    both(SoftExtended(180));

    // The double range's edges for Store: DBL_MAX and the overflow tie
    // (DBL_MAX plus half an ulp), the smallest normal and denormal doubles,
    // halves of a double ulp.
    around(SoftExtended(1.7976931348623157e308));
    around(Bits(0x43fe, 0xfffffffffffffc00));
    around(SoftExtended(0x1p-1022));
    around(SoftExtended(0x1p-1074));
    around(Bits(0x3fff - 1075, kI));             // half the smallest denormal double
    around(Bits(0x3fff - 1074, kI | (kI >> 1))); // 1.5 times it
    around(Bits(0x3fff - 1023, ones));
    around(Bits(0x3fff, kI | 0x400)); // 1 + 2^-53: a tie at a double's last place
    around(Bits(0x3fff, kI | 0xc00)); // 1 + 3 * 2^-53

    // The int32 edges for RoundToInt32 and the halves around them.
    for (double d : {2147483647.5, 2147483646.5, 2147483647.0, 2147483648.0, -2147483648.5, -2147483647.5,
                     -2147483648.0, -2147483649.0, 0.5, 1.5, 2.5, 250.5}) {
        around(SoftExtended(d));
    }
    return v;
}

// splitmix64: small, fast, and the same sequence on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t operator()()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t n) { return (*this)() % n; }

private:
    std::uint64_t state_;
};

// A significand with its integer bit: random, short (so that products and
// sums land on ties), with long runs of ones (carries), or extreme.
inline std::uint64_t RandomSignificand(Rng& rng)
{
    const std::uint64_t r = rng();
    switch (rng.Below(8)) {
    case 0:
    case 1:
    case 2:
        return r | kI;
    case 3:
    case 4: {
        // 1 to 64 significant bits, the last one set.
        const int bits = 1 + static_cast<int>(rng.Below(64));
        return (r | kI | (std::uint64_t{1} << (64 - bits))) & ~((std::uint64_t{1} << (64 - bits)) - 1);
    }
    case 5: {
        // A run of ones ending somewhere, the rest random or zero.
        const int low = static_cast<int>(rng.Below(64));
        const std::uint64_t run = ~std::uint64_t{0} << low;
        return (rng() & 1) ? run : (run | (r & ((std::uint64_t{1} << low) - 1)));
    }
    case 6:
        return kI | (r & 0xff);
    default:
        return (r & 1) ? ~std::uint64_t{0} : kI;
    }
}

inline SoftExtended WithSign(Rng& rng, std::uint16_t e, std::uint64_t sig)
{
    // Exponent 0 with the integer bit would be a pseudo-denormal.
    if (e == 0 && (sig & kI) != 0)
        sig >>= 1 + rng.Below(63);
    return Bits(static_cast<std::uint16_t>(e | ((rng() & 1) ? 0x8000 : 0)), sig);
}

inline int Clamp(int e) { return e < 0 ? 0 : (e > 0x7ffe ? 0x7ffe : e); }

// One operand drawn from the regions that matter.
inline SoftExtended RandomOperand(Rng& rng, const std::vector<SoftExtended>& table)
{
    const std::uint64_t sig = RandomSignificand(rng);
    const int jitter = static_cast<int>(rng.Below(141)) - 70;
    switch (rng.Below(12)) {
    case 0:
    case 1:
    case 2:
        return WithSign(rng, static_cast<std::uint16_t>(0x3fff + jitter), sig);
    case 3:
        return WithSign(rng, 0, sig >> (1 + rng.Below(63))); // denormal (or 0)
    case 4:
        return WithSign(rng, static_cast<std::uint16_t>(1 + rng.Below(70)), sig);
    case 5:
        return WithSign(rng, static_cast<std::uint16_t>(0x7ffe - rng.Below(70)), sig);
    case 6:
        return WithSign(rng, static_cast<std::uint16_t>(0x3fff + 1023 + jitter), sig);
    case 7:
        return WithSign(rng, static_cast<std::uint16_t>(0x3fff - 1022 + jitter), sig);
    case 8:
        return WithSign(rng, static_cast<std::uint16_t>(0x3fff - 1074 + jitter), sig);
    case 9:
        return WithSign(rng, static_cast<std::uint16_t>(0x3fff + (jitter + 70) % 33 - 1), sig); // int32 range
    case 10:
        return WithSign(rng, static_cast<std::uint16_t>(rng.Below(0x7fff)), sig);
    default:
        return table[rng.Below(table.size())];
    }
}

// A second operand: independent, or near the first one's exponent (for
// cancellation, alignment by up to a word and more, and ties), or its
// product's or quotient's partner at the edges of the range.
inline SoftExtended RandomPartner(Rng& rng, SoftExtended a, const std::vector<SoftExtended>& table)
{
    if (rng() & 1)
        return RandomOperand(rng, table);
    const int e = a.BiasedExponent() == 0x7fff ? 0x3fff : a.BiasedExponent();
    const std::uint64_t sig = RandomSignificand(rng);
    switch (rng.Below(4)) {
    case 0:
        return WithSign(rng, static_cast<std::uint16_t>(Clamp(e - static_cast<int>(rng.Below(140)))), sig);
    case 1:
        return WithSign(rng, static_cast<std::uint16_t>(Clamp(e + static_cast<int>(rng.Below(5)) - 2)), sig);
    case 2: {
        // Exponents that add (or subtract) to the edges of the range.
        const int target =
            (rng() & 1) ? 0x7ffe + static_cast<int>(rng.Below(5)) - 2 : static_cast<int>(rng.Below(70));
        const int other = (rng() & 1) ? target - e + 0x3fff : e - target + 0x3fff;
        return WithSign(rng, static_cast<std::uint16_t>(Clamp(other)), sig);
    }
    default:
        return Bits(a.SignExponent() ^ static_cast<std::uint16_t>((rng() & 1) << 15), a.Significand());
    }
}

} // namespace rt_test
