// Not a test: counts how often the C library's sinl, cosl and expl miss the
// correctly rounded 64-bit result that the program uses, on the
// arguments the drawing meets and on a broad random sample.  Prints a table.
#include <cmath>
#include <cstdio>
#include <vector>

#include "extended_cases.h"
#include "runtime/extended.h"
#include "x87_reference.h"

#if PALVORAN_X87_LONG_DOUBLE

namespace {

using rt::SoftExtended;
namespace x87 = rt::x87;

struct Tally {
    const char* what;
    long total = 0;
    long differ = 0;
    long beyondOneUlp = 0;
};

// Units in the last place between two finite values of the same sign.
long double UlpDistance(long double a, long double b)
{
    if (a == b)
        return 0;
    int e = 0;
    std::frexp(std::fabs(b), &e);
    return std::fabs(a - b) / std::ldexp(1.0L, e - 64);
}

void Check(Tally& t, long double (*libm)(long double), SoftExtended (*exact)(SoftExtended), long double x,
           bool print)
{
    const long double got = libm(x87_ref::Opaque(x));
    const long double want = x87::FromSoft(exact(x87::ToSoft(x)));
    ++t.total;
    if (x87_ref::SameBits(x87::ToSoft(got), x87::ToSoft(want)))
        return;
    if (std::isnan(got) && std::isnan(want))
        return;
    ++t.differ;
    const long double d = UlpDistance(got, want);
    if (d > 1)
        ++t.beyondOneUlp;
    if (print)
        std::printf("    %s(%.21Lg) libm %La, correctly rounded %La\n", t.what, x, got, want);
}

} // namespace

int main()
{
    // The view angles: whole degrees turned into radians as the drawing
    // does, Store((pi * a) * (1/180)), over the range the sweep covers.
    Tally angleSin{"sinl"}, angleCos{"cosl"}, designSin{"sinl"}, designCos{"cosl"};
    std::printf("whole-degree angles -720..720 (as the view's radians):\n");
    for (int deg = -720; deg <= 720; ++deg) {
        const long double r = x87::Store((x87::kPi * deg) * x87::kOneOver180);
        Check(angleSin, sinl, rt::CorrectlyRoundedSin, r, true);
        Check(angleCos, cosl, rt::CorrectlyRoundedCos, r, true);
        // Spin-edit angles reach the functions as 1 to 90 degrees.
        if (deg >= 1 && deg <= 90) {
            Check(designSin, sinl, rt::CorrectlyRoundedSin, r, false);
            Check(designCos, cosl, rt::CorrectlyRoundedCos, r, false);
        }
    }

    // The border curves: parameters accumulated by 0.02 from 0 and cut to
    // 40 bits; cos(2 pi s), exp(1 - 2 s), exp(1) and exp(2).
    Tally curveCos{"cosl"}, curveExp{"expl"};
    std::printf("border curve arguments:\n");
    double u = 0;
    for (int i = 0; i <= 51; ++i) {
        const long double s = rt::Round40(u);
        Check(curveCos, cosl, rt::CorrectlyRoundedCos, s * x87::kTwoPi, true);
        Check(curveExp, expl, rt::CorrectlyRoundedExp, 1.0L - s * 2.0L, true);
        u = x87::Store(static_cast<long double>(u) + 0.02);
    }
    Check(curveExp, expl, rt::CorrectlyRoundedExp, 1.0L, true);
    Check(curveExp, expl, rt::CorrectlyRoundedExp, 2.0L, true);

    // Random arguments: uniform in [-2^k, 2^k] for k up to 16 (sin, cos),
    // uniform over the finite range of exp, and random bit patterns.
    Tally rndSin{"sinl"}, rndCos{"cosl"}, rndExp{"expl"};
    rt_test::Rng rng(2024);
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const long double unit = static_cast<long double>(rng() >> 1) * 0x1p-63L * 2 - 1;
        const long double x = std::ldexp(unit, static_cast<int>(rng.Below(17)));
        Check(rndSin, sinl, rt::CorrectlyRoundedSin, x, false);
        Check(rndCos, cosl, rt::CorrectlyRoundedCos, x, false);
        const long double y = unit * 11355;
        Check(rndExp, expl, rt::CorrectlyRoundedExp, y, false);
    }

    std::printf("\n%-34s %8s %8s %10s\n", "arguments", "values", "differ", ">1 ulp");
    const Tally* rows[] = {&angleSin, &angleCos, &designSin, &designCos, &curveCos,
                           &curveExp, &rndSin,   &rndCos,    &rndExp};
    const char* labels[] = {
        "angles -720..720, sinl",   "angles -720..720, cosl",   "angles 1..90, sinl",
        "angles 1..90, cosl",       "border curve, cosl",       "border curve, expl",
        "random |x| <= 2^16, sinl", "random |x| <= 2^16, cosl", "random |x| <= 11355, expl"};
    for (int i = 0; i < 9; ++i)
        std::printf("%-34s %8ld %8ld %10ld\n", labels[i], rows[i]->total, rows[i]->differ,
                    rows[i]->beyondOneUlp);
    return 0;
}

#else
int main() { return 0; }
#endif
