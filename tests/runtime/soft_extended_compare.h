#pragma once
// Holds every SoftExtended operation, and the checked helpers built on it,
// against the x87 unit bit for bit: values, signs of zeros, NaN payloads,
// and which error a checked helper raises.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "extended_cases.h"
#include "runtime/extended.h"
#include "x87_reference.h"

#if PALVORAN_X87_LONG_DOUBLE

namespace rt_test {

using rt::SoftExtended;

// Lets the negative control damage a result on its way to the comparison.
using Perturb = SoftExtended (*)(const char* op, SoftExtended result);
inline SoftExtended Unchanged(const char*, SoftExtended result) { return result; }

inline std::string Hex(SoftExtended v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04x:%016" PRIx64, v.SignExponent(), v.Significand());
    return buf;
}

// What a checked helper did: the error it raised (0 for none) and the bits
// of its result.
struct Outcome {
    int error = 0;
    std::uint64_t bits = 0;
    std::uint16_t high = 0;
    bool operator==(const Outcome&) const = default;
};

template <class F>
Outcome Run(F f)
{
    Outcome o;
    try {
        f(o);
    } catch (const rt::FloatError& e) {
        o = Outcome{};
        o.error = 1 + static_cast<int>(e.kind());
    }
    return o;
}

inline Outcome Of(SoftExtended v) { return {0, v.Significand(), v.SignExponent()}; }
inline Outcome Of(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return {0, bits, 0};
}
inline Outcome Of(std::int32_t i) { return {0, static_cast<std::uint32_t>(i), 0}; }

class Comparison {
public:
    explicit Comparison(Perturb perturb = Unchanged) : perturb_(perturb) {}

    std::uint64_t checks() const { return checks_; }
    std::uint64_t mismatches() const { return mismatches_; }
    const std::vector<std::string>& examples() const { return examples_; }
    std::string Report() const
    {
        std::string s = std::to_string(mismatches_) + " of " + std::to_string(checks_) + " differ";
        for (const std::string& e : examples_)
            s += "\n  " + e;
        return s;
    }

    void Unary(SoftExtended a)
    {
        namespace ref = x87_ref;
        Same("sqrt", a, a, perturb_("sqrt", sqrt(a)), ref::Sqrt(a));
        Same("neg", a, a, perturb_("neg", -a), ref::S(-ref::L(a)));
        // Integer and double results travel in the significand field.
        Same("double", a, a, Raw(ToDoubleBits(a)), Raw(ref::ToDoubleBits(a)));
        Same("int32 cast", a, a, Raw(static_cast<std::uint32_t>(static_cast<std::int32_t>(a))),
             Raw(static_cast<std::uint32_t>(ref::TruncateToInt32(a))));
        // frndint against RoundToInteger where the integer fits.
        if (a.IsFinite() && a.BiasedExponent() < 0x3fff + 62) {
            const long double r = ref::L(ref::RoundToIntegral(a));
            Same("round", a, a, Raw(static_cast<std::uint64_t>(a.RoundToInteger())),
                 Raw(static_cast<std::uint64_t>(static_cast<std::int64_t>(r))));
        }
        SameOutcome("Store", a, a, Run([&](Outcome& o) { o = Of(rt::soft::Store(a)); }),
                    Run([&](Outcome& o) { o = Of(rt::x87::Store(ref::L(a))); }));
        SameOutcome("Sqrt", a, a, Run([&](Outcome& o) { o = Of(rt::soft::Sqrt(a)); }),
                    Run([&](Outcome& o) { o = Of(ref::S(rt::x87::Sqrt(ref::L(a)))); }));
        SameOutcome("RoundToInt32", a, a, Run([&](Outcome& o) { o = Of(rt::soft::RoundToInt32(a)); }),
                    Run([&](Outcome& o) { o = Of(rt::x87::RoundToInt32(ref::L(a))); }));
    }

    // Loading a double and a 32-bit integer.
    void Loads(std::uint64_t doubleBits, std::int32_t i)
    {
        namespace ref = x87_ref;
        double d;
        std::memcpy(&d, &doubleBits, sizeof d);
        const SoftExtended fromD(d);
        Same("from double", fromD, fromD, fromD, ref::FromDoubleBits(doubleBits));
        const SoftExtended fromI(i);
        Same("from int32", fromI, fromI, fromI, ref::FromInt32(i));
    }

    void Pair(SoftExtended a, SoftExtended b)
    {
        namespace ref = x87_ref;
        Same("add", a, b, perturb_("add", a + b), ref::Add(a, b));
        Same("sub", a, b, perturb_("sub", a - b), ref::Sub(a, b));
        Same("mul", a, b, perturb_("mul", a * b), ref::Mul(a, b));
        Same("div", a, b, perturb_("div", a / b), ref::Div(a, b));
        const unsigned relations =
            (a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5;
        Same("compare", a, b, Raw(relations), Raw(ref::Relations(a, b)));
        SameOutcome("Div", a, b, Run([&](Outcome& o) { o = Of(rt::soft::Div(a, b)); }),
                    Run([&](Outcome& o) { o = Of(ref::S(rt::x87::Div(ref::L(a), ref::L(b)))); }));
    }

private:
    static std::uint64_t ToDoubleBits(SoftExtended a)
    {
        const double d = static_cast<double>(a);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }

    static SoftExtended Raw(std::uint64_t bits) { return SoftExtended::FromBits(0, bits); }

    void Same(const char* op, SoftExtended a, SoftExtended b, SoftExtended soft, SoftExtended ref,
              const std::string& note = "")
    {
        ++checks_;
        if (x87_ref::SameBits(soft, ref) && note.empty())
            return;
        ++mismatches_;
        if (examples_.size() < 20)
            examples_.push_back(std::string(op) + "(" + Hex(a) + ", " + Hex(b) + "): soft " + Hex(soft) +
                                ", x87 " + Hex(ref) + note);
    }

    // The error travels with the bits: any difference in either counts.
    void SameOutcome(const char* op, SoftExtended a, SoftExtended b, Outcome soft, Outcome ref)
    {
        const std::string note = soft.error == ref.error ? std::string()
                                                         : " (error " + std::to_string(soft.error) + " vs " +
                                                               std::to_string(ref.error) + ")";
        Same(op, a, b, SoftExtended::FromBits(soft.high, soft.bits),
             SoftExtended::FromBits(ref.high, ref.bits), note);
    }

    Perturb perturb_;
    std::uint64_t checks_ = 0;
    std::uint64_t mismatches_ = 0;
    std::vector<std::string> examples_;
};

// `pairs` random operand pairs from `seed`: every unary operation on the
// first, every binary one on the pair, and a random double and int32 load.
inline void RandomSweep(Comparison& c, std::uint64_t seed, std::uint64_t pairs)
{
    const std::vector<SoftExtended> table = HardCases();
    Rng rng(seed);
    for (std::uint64_t i = 0; i < pairs; ++i) {
        const SoftExtended a = RandomOperand(rng, table);
        const SoftExtended b = RandomPartner(rng, a, table);
        c.Unary(a);
        c.Pair(a, b);
        // Double patterns: random, or near the exponent field's ends.
        std::uint64_t d = rng();
        if (i & 1)
            d = (d & 0x800fffffffffffff) | ((i & 2) ? 0 : 0x7ff0000000000000);
        c.Loads(d, static_cast<std::int32_t>(rng()));
    }
}

} // namespace rt_test

#endif
