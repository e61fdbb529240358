// Digests of the correctly rounded sine, cosine, exponential and decimal
// input over the hard cases and seeded random operands, for holding a build
// whose MPFR and GMP were made differently (for WebAssembly, with 32-bit
// limbs and no assembly) against this machine's own.
//
//   rounding_digest [--operands N] [--seed S]
//
// Prints one line per function and chunk of 1,024 operands: the function,
// the chunk and a 64-bit digest of the results' bits.  The operands come
// from a portable generator, so every build prints the same lines when its
// results are the same.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "extended_cases.h"
#include "runtime/extended.h"

namespace {

using rt::SoftExtended;

struct Digest {
    std::uint64_t h = 0xcbf29ce484222325;
    void Add(std::uint64_t v)
    {
        for (int k = 0; k < 8; ++k) {
            h ^= (v >> (8 * k)) & 0xff;
            h *= 0x100000001b3;
        }
    }
    void Add(SoftExtended v)
    {
#ifdef PALVORAN_DIGEST_DAMAGE
        // Negative control: one result in about 4,096 one ulp off.
        if (v.IsFinite() && !v.IsZero() && (v.Significand() & 0xfff) == 0x123)
            v = SoftExtended::FromBits(v.SignExponent(), v.Significand() ^ 1);
#endif
        Add(v.Significand());
        Add(std::uint64_t{v.SignExponent()});
    }
};

// A decimal text of the input grammar: up to 40 digits with or without a
// point, and an exponent that reaches past both ends of the range (the
// largest finite value is about 1.19e4932, the smallest denormal 3.6e-4951).
std::string DecimalText(rt_test::Rng& rng)
{
    std::string text;
    if (rng() & 1)
        text += (rng() & 1) ? '-' : '+';
    const int digits = 1 + static_cast<int>(rng.Below(40));
    const int point = static_cast<int>(rng.Below(static_cast<std::uint64_t>(digits) + 2)) - 1;
    for (int i = 0; i < digits; ++i) {
        if (i == point)
            text += '.';
        // Runs of 9s and 0s round across a power of ten.
        const std::uint64_t kind = rng.Below(4);
        text += kind == 0 ? '9' : kind == 1 ? '0' : static_cast<char>('0' + rng.Below(10));
    }
    switch (rng.Below(4)) {
    case 0:
        break;
    case 1:
        text += 'e' + std::to_string(static_cast<int>(rng.Below(80)) - 40);
        break;
    case 2:
        text += (rng() & 1) ? 'E' : 'e';
        text += std::to_string(4900 + static_cast<int>(rng.Below(100)) - ((rng() & 1) ? 9850 : 0));
        break;
    default:
        text += 'e' + std::to_string(static_cast<int>(rng.Below(10000)) - 5000);
        break;
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t operands = 20000;
    std::uint64_t seed = 11;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--operands" && k + 1 < argc)
            operands = std::strtoull(argv[++k], nullptr, 10);
        else if (arg == "--seed" && k + 1 < argc)
            seed = std::strtoull(argv[++k], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: rounding_digest [--operands N] [--seed S]\n");
            return 2;
        }
    }
    enum { kSin, kCos, kExp, kDecimal, kFunctions };
    const char* const names[kFunctions] = {"sin", "cos", "exp", "decimal"};

    const std::vector<SoftExtended> table = rt_test::HardCases();
    rt_test::Rng rng(seed);
    const std::uint64_t total = table.size() + operands;
    Digest digests[kFunctions];
    for (std::uint64_t n = 0; n < total; ++n) {
        const SoftExtended a = n < table.size() ? table[n] : rt_test::RandomOperand(rng, table);
        digests[kSin].Add(rt::CorrectlyRoundedSin(a));
        digests[kCos].Add(rt::CorrectlyRoundedCos(a));
        digests[kExp].Add(rt::CorrectlyRoundedExp(a));
        digests[kDecimal].Add(rt::DecimalToExtended(DecimalText(rng).c_str()));
        if ((n + 1) % 1024 == 0 || n + 1 == total) {
            for (int f = 0; f < kFunctions; ++f) {
                std::printf("%-8s %6" PRIu64 " %016" PRIx64 "\n", names[f], n / 1024, digests[f].h);
                digests[f] = Digest{};
            }
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
