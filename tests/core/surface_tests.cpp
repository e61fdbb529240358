// The border curves, their corners and the 40-bit parameter.
#include <gtest/gtest.h>

#include <cmath>

#include "core/surface.h"

namespace {

using Border = void (*)(Real48, Point3D&);

// Only z gets a tolerance, because x and y must match exactly in each sample.
struct Sample {
    const char* name;
    Border border;
    double t;
    Point3D expected;
    double zTolerance; // 0: exact as a double
};

// Narrows t to a Real48 before the curve sees it, so every value tested through here is the
// curve's at the rounded parameter, not at the double passed in.
Point3D At(Border border, double t)
{
    Point3D p;
    border(Real48(t), p);
    return p;
}

TEST(BorderCurves, ValuesAtEndsAndMiddle)
{
    // The parameters are quarters, which 40 bits hold exactly, so rounding shifts no expected
    // value. The V0 heights between the ends are written to ten decimals, hence 5e-11, half a unit
    // of the last one.
    const Sample samples[] = {
        {"U0", BorderU0, 0, {-0.5, -0.5, 0.5}, 0},
        {"U0", BorderU0, 0.5, {-0.5, 0, 0}, 0},
        {"U0", BorderU0, 1, {-0.5, 0.5, -0.5}, 0},
        {"U1", BorderU1, 0, {0.5, -0.5, -0.5}, 0},
        {"U1", BorderU1, 0.5, {0.5, 0, -0.5}, 0},
        {"U1", BorderU1, 1, {0.5, 0.5, -0.5}, 0},
        {"V0", BorderV0, 0, {-0.5, -0.5, 0.5}, 0},
        {"V0", BorderV0, 0.5, {0, -0.5, -0.2310585786}, 5e-11},
        {"V0", BorderV0, 1, {0.5, -0.5, -0.5}, 0},
        {"V0", BorderV0, 0.25, {-0.25, -0.5, 0.0449457661}, 5e-11},
        {"V0", BorderV0, 0.75, {0.25, -0.5, -0.3984636759}, 5e-11},
        {"V1", BorderV1, 0, {-0.5, 0.5, -0.5}, 0},
        {"V1", BorderV1, 0.5, {0, 0.5, 0.5}, 1e-18},
        {"V1", BorderV1, 1, {0.5, 0.5, -0.5}, 0},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(s.t));
        const Point3D p = At(s.border, s.t);
        EXPECT_EQ(p.x, s.expected.x);
        EXPECT_EQ(p.y, s.expected.y);
        if (s.zTolerance == 0)
            EXPECT_EQ(p.z, s.expected.z);
        else
            EXPECT_NEAR(p.z, s.expected.z, s.zTolerance);
    }
}

TEST(BorderCurves, ProfileFollowsItsClosedForm)
{
    // z(t) = (e^(1-2t) - e^-1) / (e - e^-1) - 0.5, falling strictly.
    double previous = 1;
    for (int k = 0; k <= 50; ++k) {
        const double t = k / 50.0;
        const double z = At(BorderV0, t).z;
        const double closed = (std::exp(1 - 2 * t) - std::exp(-1.0)) / (std::exp(1.0) - std::exp(-1.0)) - 0.5;
        // The closed form takes t as a double, the curve takes it rounded. At t = 0.02 they differ
        // by about 1e-14 and the slope is at most about 2.3, so z moves by some 2.4e-14, well
        // within the tolerance.
        EXPECT_NEAR(z, closed, 1e-12) << "t = " << t;
        // At k = 0 the bound is the starting 1, above the curve's top value 0.5.
        EXPECT_LT(z, previous) << "t = " << t;
        previous = z;
    }
    // At t = 0.5 the closed form reduces to (1 - 1/e) / (e - 1/e) - 0.5 = 1 / (1 + e) - 0.5, about
    // -0.23106.
    EXPECT_NEAR(At(BorderV0, 0.5).z, 1 / (1 + std::exp(1.0)) - 0.5, 1e-15);
}

TEST(BorderCurves, EveryEndIsItsCornerAsADouble)
{
    SetCorners();
    // The loops end at 1 + 2^-51, which reaches the curves as exactly 1.
    const double last = 1 + std::ldexp(1.0, -51);
    struct End {
        Border border;
        double t;
        const Point3D* corner;
    };
    // Each corner appears twice, once for each border that meets there: P10 is both the start of
    // U1 and the end of V0.
    const End ends[] = {
        {BorderU0, 0, &P00},    {BorderV0, 0, &P00}, {BorderU1, 0, &P10},    {BorderV0, last, &P10},
        {BorderU0, last, &P01}, {BorderV1, 0, &P01}, {BorderU1, last, &P11}, {BorderV1, last, &P11},
    };
    for (const End& e : ends) {
        const Point3D p = At(e.border, e.t);
        EXPECT_EQ(p.x, e.corner->x);
        EXPECT_EQ(p.y, e.corner->y);
        EXPECT_EQ(p.z, e.corner->z);
    }
}

TEST(BorderCurves, CornersAreSetInTheirPlaces)
{
    // Clears values left by an earlier test. No expected coordinate is 0, so a corner that
    // SetCorners missed would fail.
    P00 = P10 = P11 = P01 = {};
    SetCorners();
    const Point3D expected[] = {{-0.5, -0.5, 0.5}, {0.5, -0.5, -0.5}, {0.5, 0.5, -0.5}, {-0.5, 0.5, -0.5}};
    const Point3D* actual[] = {&P00, &P10, &P11, &P01};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(actual[k]->x, expected[k].x) << k;
        EXPECT_EQ(actual[k]->y, expected[k].y) << k;
        EXPECT_EQ(actual[k]->z, expected[k].z) << k;
    }
}

TEST(BorderCurves, SeeTheParameterRoundedTo40Bits)
{
    // 0.02 as a double reaches the curves as 0.020000000000010232.
    const Point3D p = At(BorderV0, 0.02);
    EXPECT_EQ(p.x, -0.47999999999998977);
    EXPECT_EQ(At(BorderU0, 0.02).y, 0.020000000000010232 - 0.5);
    EXPECT_EQ(Real48(0.02).Widen(), static_cast<long double>(0.020000000000010232));
    // Above 1, 40-bit values lie 2^-39 apart, so the extra 2^-51 is rounded away.
    EXPECT_EQ(Real48(1 + std::ldexp(1.0, -51)).Widen(), 1.0L);
}

} // namespace
