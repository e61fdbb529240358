// Digests of every SoftExtended operation over the hard cases and seeded
// random operands, for machines without an x87 unit to compare against.
//
//   soft_extended_digest [--reference] [--pairs N] [--seed S]
//
// Prints one line per operation and chunk of 4,096 operand pairs: the
// operation, the chunk and a 64-bit digest of the results' bits.  With
// --reference (x86 only) the results come from the x87 unit; without, from
// SoftExtended.  The operands come from a portable generator, so the same
// arguments give the same operands everywhere: a run on another machine
// must print exactly what the reference run printed on x86-64.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "extended_cases.h"

#if defined(__x86_64__)
#include "x87_reference.h"
#endif

namespace {

using rt::SoftExtended;

enum Op {
    kAdd,
    kSub,
    kMul,
    kDiv,
    kCompare,
    kSqrt,
    kNeg,
    kToDouble,
    kToInt32,
    kRound,
    kFromDouble,
    kFromInt32,
    kOps
};
const char* const kNames[kOps] = {"add", "sub",    "mul",        "div",   "compare",     "sqrt",
                                  "neg", "double", "int32 cast", "round", "from double", "from int32"};

struct Results {
    SoftExtended add, sub, mul, div, sqrt, neg, fromDouble, fromInt32;
    std::uint64_t compare, toDouble, toInt32, round;
};

Results Soft(SoftExtended a, SoftExtended b, std::uint64_t d, std::int32_t i)
{
    Results r;
    r.add = a + b;
    r.sub = a - b;
    r.mul = a * b;
#ifdef PALVORAN_DIGEST_DAMAGE
    // Negative control: one product in about 4,096 one ulp off.
    if (r.mul.IsFinite() && !r.mul.IsZero() && (r.mul.Significand() & 0xfff) == 0x123)
        r.mul = SoftExtended::FromBits(r.mul.SignExponent(), r.mul.Significand() ^ 1);
#endif
    r.div = a / b;
    r.compare = static_cast<std::uint64_t>((a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 |
                                           (a > b) << 4 | (a >= b) << 5);
    r.sqrt = sqrt(a);
    r.neg = -a;
    const double ad = static_cast<double>(a);
    std::memcpy(&r.toDouble, &ad, sizeof ad);
    r.toInt32 = static_cast<std::uint32_t>(static_cast<std::int32_t>(a));
    r.round =
        a.IsFinite() && a.BiasedExponent() < 0x3fff + 62 ? static_cast<std::uint64_t>(a.RoundToInteger()) : 0;
    double dd;
    std::memcpy(&dd, &d, sizeof dd);
    r.fromDouble = SoftExtended(dd);
    r.fromInt32 = SoftExtended(i);
    return r;
}

#if defined(__x86_64__)
Results Reference(SoftExtended a, SoftExtended b, std::uint64_t d, std::int32_t i)
{
    namespace ref = x87_ref;
    Results r;
    r.add = ref::Add(a, b);
    r.sub = ref::Sub(a, b);
    r.mul = ref::Mul(a, b);
    r.div = ref::Div(a, b);
    r.compare = ref::Relations(a, b);
    r.sqrt = ref::Sqrt(a);
    r.neg = ref::S(-ref::L(a));
    r.toDouble = ref::ToDoubleBits(a);
    r.toInt32 = static_cast<std::uint32_t>(ref::TruncateToInt32(a));
    r.round = a.IsFinite() && a.BiasedExponent() < 0x3fff + 62
                  ? static_cast<std::uint64_t>(static_cast<std::int64_t>(ref::L(ref::RoundToIntegral(a))))
                  : 0;
    r.fromDouble = ref::FromDoubleBits(d);
    r.fromInt32 = ref::FromInt32(i);
    return r;
}
#endif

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
        Add(v.Significand());
        Add(std::uint64_t{v.SignExponent()});
    }
};

} // namespace

int main(int argc, char** argv)
{
    bool reference = false;
    std::uint64_t pairs = 1000000;
    std::uint64_t seed = 5;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--reference")
            reference = true;
        else if (arg == "--pairs" && k + 1 < argc)
            pairs = std::strtoull(argv[++k], nullptr, 10);
        else if (arg == "--seed" && k + 1 < argc)
            seed = std::strtoull(argv[++k], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: soft_extended_digest [--reference] [--pairs N] [--seed S]\n");
            return 2;
        }
    }
#if !defined(__x86_64__)
    if (reference) {
        std::fprintf(stderr, "soft_extended_digest: --reference needs the x87 unit\n");
        return 2;
    }
#endif
    auto compute = [reference](SoftExtended a, SoftExtended b, std::uint64_t d, std::int32_t i) {
#if defined(__x86_64__)
        if (reference)
            return Reference(a, b, d, i);
#else
        (void)reference; // refused above
#endif
        return Soft(a, b, d, i);
    };

    // The hard cases, all pairs, then the random pairs, chunk by chunk.
    const std::vector<SoftExtended> table = rt_test::HardCases();
    std::vector<std::pair<SoftExtended, SoftExtended>> hard;
    for (const SoftExtended a : table)
        for (const SoftExtended b : table)
            hard.emplace_back(a, b);
    rt_test::Rng rng(seed);
    const std::uint64_t total = hard.size() + pairs;
    Digest digests[kOps];
    for (std::uint64_t n = 0; n < total; ++n) {
        SoftExtended a;
        SoftExtended b;
        if (n < hard.size()) {
            a = hard[n].first;
            b = hard[n].second;
        } else {
            a = rt_test::RandomOperand(rng, table);
            b = rt_test::RandomPartner(rng, a, table);
        }
        std::uint64_t d = rng();
        if (n & 1)
            d = (d & 0x800fffffffffffff) | ((n & 2) ? 0 : 0x7ff0000000000000);
        const auto i = static_cast<std::int32_t>(rng());
        const Results r = compute(a, b, d, i);
        digests[kAdd].Add(r.add);
        digests[kSub].Add(r.sub);
        digests[kMul].Add(r.mul);
        digests[kDiv].Add(r.div);
        digests[kCompare].Add(r.compare);
        digests[kSqrt].Add(r.sqrt);
        digests[kNeg].Add(r.neg);
        digests[kToDouble].Add(r.toDouble);
        digests[kToInt32].Add(r.toInt32);
        digests[kRound].Add(r.round);
        digests[kFromDouble].Add(r.fromDouble);
        digests[kFromInt32].Add(r.fromInt32);
        if ((n + 1) % 4096 == 0 || n + 1 == total) {
            for (int op = 0; op < kOps; ++op) {
                std::printf("%-12s %8" PRIu64 " %016" PRIx64 "\n", kNames[op], n / 4096, digests[op].h);
                digests[op] = Digest{};
            }
        }
    }
    return 0;
}
