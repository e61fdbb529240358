// The orthographic axonometry: the axis images built through the trace
// triangle, checked against the closed form; its two errors; Project.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/plotter_fixture.h"

namespace {

constexpr long double kPiL = 3.141592653589793238462643383279502884L;

struct Axes {
    Point2D x, y, z;
};

Axes AxesOf(const core::Plotter& v) { return {v.AxisX, v.AxisY, v.AxisZ}; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameAxis(const Point2D& actual, const Point2D& expected, const char* name)
{
    EXPECT_TRUE(SameBits(actual.x, expected.x) && SameBits(actual.y, expected.y))
        << name << " changed: (" << actual.x << ", " << actual.y << ") was (" << expected.x << ", "
        << expected.y << ")";
}

// The axis images the view direction amounts to, (AxisX, AxisY, AxisZ).
Axes ClosedForm(int alfa, int beta)
{
    const long double a = alfa * kPiL / 180;
    const long double b = beta * kPiL / 180;
    const long double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    return {{double(-sa), double(-ca * sb)}, {double(ca), double(-sa * sb)}, {0, double(cb)}};
}

// A value as printed to some decimals: it must agree to half a unit of the
// last digit given (or of the sixth decimal, for values given shorter).
void ExpectDigits(double actual, const char* given, const std::string& what)
{
    const char* point = std::strchr(given, '.');
    const int decimals = point ? int(std::strlen(point + 1)) : 0;
    const double tolerance = 0.5 * std::pow(10.0, -std::max(decimals, 6)) * (1 + 1e-9);
    EXPECT_NEAR(actual, std::strtod(given, nullptr), tolerance) << what << " given as " << given;
}

bool IsQuarterTurn(int alfa) { return alfa == 90 || alfa == 180 || alfa == 270; }

} // namespace

using Axonometry = PlotterTest;

TEST_F(Axonometry, ListedAnglePairs)
{
    struct Case {
        double alfa, beta;
        const char* values[6]; // AxisX.x, AxisX.y, AxisY.x, AxisY.y, AxisZ.x, AxisZ.y
    };
    const Case cases[] = {
        {20, 30, {"-0.342020", "-0.469846", "0.939693", "-0.171010", "0", "0.866025"}},
        {45, 45, {"-0.707107", "-0.5", "0.707107", "-0.5", "0", "0.707107"}},
        {1, 1, {"-0.0174524", "-0.0174497", "0.999848", "-0.000304586", "0", "0.999848"}},
        {89, 89, {"-0.999848", "-0.0174497", "0.0174524", "-0.999695", "0", "0.0174524"}},
        {89, 1, {"-0.999848", "-0.000304586", "0.0174524", "-0.0174497", "0", "0.999848"}},
        {1, 89, {"-0.0174524", "-0.999695", "0.999848", "-0.0174497", "0", "0.0174524"}},
        // One quarter turn, two quarter turns, and the branch from 270 on.
        {120, 30, {"-0.866025", "0.25", "-0.5", "-0.433013", "0", "0.866025"}},
        {200, 30, {"0.342020", "0.469846", "-0.939693", "0.171010", "0", "0.866025"}},
        {300, 30, {"0.866025", "-0.25", "0.5", "0.433013", "0", "0.866025"}},
    };
    const char* names[6] = {"AxisX.x", "AxisX.y", "AxisY.x", "AxisY.y", "AxisZ.x", "AxisZ.y"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Alfa " << c.alfa << ", Beta " << c.beta);
        View().SetAxonometry(c.alfa, c.beta);
        const core::Plotter& v = View();
        const double actual[6] = {v.AxisX.x, v.AxisX.y, v.AxisY.x, v.AxisY.y, v.AxisZ.x, v.AxisZ.y};
        for (int i = 0; i < 6; ++i)
            ExpectDigits(actual[i], c.values[i], names[i]);
        EXPECT_EQ(v.AxisZ.x, 0.0);
    }
}

// Every whole-degree pair of the closed-form range.  Also counts the pairs
// that fail with the invalid operation, which may only happen at Alfa 90,
// 180 and 270 (all reduced to 90, so the same Beta values fail at each).
TEST_F(Axonometry, ClosedFormOverTheWholeDegreeRange)
{
    std::set<int> failingBeta[3];
    int compared = 0;
    for (int alfa = 1; alfa <= 359; ++alfa) {
        for (int beta = 1; beta <= 180; ++beta) {
            const bool quarter = IsQuarterTurn(alfa);
            try {
                View().SetAxonometry(alfa, beta);
            } catch (const rt::EInvalidOp&) {
                EXPECT_TRUE(quarter) << "invalid operation at Alfa " << alfa << ", Beta " << beta;
                if (quarter)
                    failingBeta[alfa / 90 - 1].insert(beta);
                continue;
            }
            const Axes want = ClosedForm(alfa, beta);
            const double tol = quarter ? 3e-8 : 2e-14;
            const core::Plotter& v = View();
            ++compared;
            if (std::fabs(v.AxisX.x - want.x.x) > tol || std::fabs(v.AxisX.y - want.x.y) > tol ||
                std::fabs(v.AxisY.x - want.y.x) > tol || std::fabs(v.AxisY.y - want.y.y) > tol ||
                std::fabs(v.AxisZ.y - want.z.y) > tol) {
                ADD_FAILURE() << "Alfa " << alfa << ", Beta " << beta << ": AxisX (" << v.AxisX.x << ", "
                              << v.AxisX.y << ") want (" << want.x.x << ", " << want.x.y << "), AxisY ("
                              << v.AxisY.x << ", " << v.AxisY.y << ") want (" << want.y.x << ", " << want.y.y
                              << "), AxisZ.y " << v.AxisZ.y << " want " << want.z.y;
            }
            // Exactly zero: the image of z is set, not constructed.
            EXPECT_TRUE(SameBits(v.AxisZ.x, 0.0)) << "Alfa " << alfa << ", Beta " << beta;
            // h and v are orthonormal: the squared images add up to 2.
            const double squares = v.AxisX.x * v.AxisX.x + v.AxisX.y * v.AxisX.y + v.AxisY.x * v.AxisY.x +
                                   v.AxisY.y * v.AxisY.y + v.AxisZ.y * v.AxisZ.y;
            EXPECT_NEAR(squares, 2.0, quarter ? 1e-7 : 1e-13) << "Alfa " << alfa << ", Beta " << beta;
        }
    }
    EXPECT_EQ(failingBeta[0], failingBeta[1]);
    EXPECT_EQ(failingBeta[0], failingBeta[2]);
    const std::size_t failing = failingBeta[0].size() + failingBeta[1].size() + failingBeta[2].size();
    EXPECT_EQ(compared + int(failing), 359 * 180);
    std::cout << "[ axonometry ] invalid-operation pairs at Alfa 90/180/270: " << failing << " (Beta:";
    for (int b : failingBeta[0])
        std::cout << ' ' << b;
    std::cout << ")\n";
    RecordProperty("InvalidOperationPairs", int(failing));
}

// Above 90 the axis images are those of the reduced angle turned back a
// quarter turn at a time (below 270), or mirrored (from 270 on), bit for bit.
// The closed form cannot tell these apart at 180 and 270, where they differ
// only in the sign of values below 3e-8.
TEST_F(Axonometry, QuadrantRestorationIsExact)
{
    struct Case {
        double alfa, reduced;
        int quarterTurns; // -1: the mirror from 270 on
    };
    const Case cases[] = {{120, 30, 1}, {180, 90, 1}, {200, 20, 2}, {269, 89, 2}, {270, 90, -1}};
    int compared = 0;
    for (const Case& c : cases) {
        for (double beta : {1.0, 30.0, 89.0, 150.0, 170.0}) {
            SCOPED_TRACE(testing::Message() << "Alfa " << c.alfa << ", Beta " << beta);
            try {
                View().SetAxonometry(c.reduced, beta);
            } catch (const rt::EInvalidOp&) {
                continue; // fails at the reduced angle, and so at Alfa too
            }
            Axes want = AxesOf(View());
            if (c.quarterTurns < 0) {
                want.x.x = -want.x.x;
                want.y.y = -want.y.y;
            }
            for (int k = 0; k < c.quarterTurns; ++k) {
                const Point2D oldX = want.x;
                want.x = {-want.y.x, -want.y.y};
                want.y = oldX;
            }
            View().SetAxonometry(c.alfa, beta);
            ExpectSameAxis(View().AxisX, want.x, "AxisX");
            ExpectSameAxis(View().AxisY, want.y, "AxisY");
            ExpectSameAxis(View().AxisZ, want.z, "AxisZ");
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
}

TEST_F(Axonometry, ZeroAngleIsDivisionByZeroAndKeepsAllSixValues)
{
    const double pairs[][2] = {{0, 30}, {20, 0}, {0, 0}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << "Alfa " << p[0] << ", Beta " << p[1]);
        View().SetAxonometry(45, 45);
        const Axes before = AxesOf(View());
        ExpectFloatError(rt::FloatErrorKind::ZeroDivide, kZeroDivideText,
                         [&] { View().SetAxonometry(p[0], p[1]); });
        ExpectSameAxis(View().AxisX, before.x, "AxisX");
        ExpectSameAxis(View().AxisY, before.y, "AxisY");
        ExpectSameAxis(View().AxisZ, before.z, "AxisZ");
    }
}

// At a reduced angle of 90 the image of y is parallel to that of z, and for
// some Beta rounding makes 1 - cyz^2 negative.  The failure comes after
// AxisX is written and before AxisY and AxisZ are.
TEST_F(Axonometry, NegativeRadicandFailsAfterAxisX)
{
    std::vector<std::pair<int, int>> failing;
    for (int alfa : {90, 180, 270}) {
        for (int beta = 1; beta <= 180; ++beta) {
            try {
                View().SetAxonometry(alfa, beta);
            } catch (const rt::EInvalidOp&) {
                failing.emplace_back(alfa, beta);
            }
        }
    }
    ASSERT_FALSE(failing.empty()) << "no whole-degree pair at Alfa 90, 180 or 270 fails here";

    // The first failing Beta at each of the three angles.
    for (int alfa : {90, 180, 270}) {
        int beta = 0;
        for (const auto& f : failing)
            if (f.first == alfa) {
                beta = f.second;
                break;
            }
        ASSERT_NE(beta, 0) << "no failing Beta at Alfa " << alfa;
        SCOPED_TRACE(testing::Message() << "Alfa " << alfa << ", Beta " << beta);

        View().SetAxonometry(20, 30);
        const Axes before = AxesOf(View());
        ExpectFloatError(rt::FloatErrorKind::InvalidOp, kInvalidOpText,
                         [&] { View().SetAxonometry(alfa, beta); });
        // AxisX is the reduced angle's: the image of x at 90 is (-1, 0), with
        // no quadrant restoration applied yet.
        EXPECT_NEAR(View().AxisX.x, -1.0, 3e-8);
        EXPECT_NEAR(View().AxisX.y, 0.0, 3e-8);
        ExpectSameAxis(View().AxisY, before.y, "AxisY");
        ExpectSameAxis(View().AxisZ, before.z, "AxisZ");
    }
}

TEST_F(Axonometry, ProjectMapsThroughTheAxisImages)
{
    View().SetAxonometry(20, 30);
    const core::Plotter& v = View();
    Point2D p;
    v.Project({0, 0, 0}, p);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    v.Project({0, 0, 1}, p);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, v.AxisZ.y);
    // Beta's radians are the double nearest pi/6, 0.5235987755982989 (30 * pi
    // / 180 in doubles gives ...88), and its cosine is rounded once.
    EXPECT_EQ(v.AxisZ.y, double(std::cos(0.5235987755982989L)));
    EXPECT_NE(v.AxisZ.y, double(std::cos(30 * 3.141592653589793 / 180)));

    v.Project({-0.5, -0.5, 0.5}, p);
    EXPECT_NEAR(p.x, -0.298836, 5e-7);
    EXPECT_NEAR(p.y, 0.753441, 5e-7);
    v.Project({0.5, 0.5, 0.5}, p);
    EXPECT_NEAR(p.x, 0.298836, 5e-7);
    EXPECT_NEAR(p.y, 0.112585, 5e-7);
}

TEST_F(Axonometry, ProjectSumsWithoutRoundingInBetween)
{
    // 1 + 2^-53 + 2^-53: in doubles each sum ties back to 1; carried with a
    // 64-bit significand it is 1 + 2^-52.
    core::Plotter& v = View();
    const double half = std::ldexp(1.0, -53);
    v.AxisX = {1, 1};
    v.AxisY = {half, half};
    v.AxisZ = {half, half};
    Point2D p;
    v.Project({1, 1, 1}, p);
    EXPECT_EQ(p.x, 1 + std::ldexp(1.0, -52));
    EXPECT_EQ(p.y, 1 + std::ldexp(1.0, -52));
}

TEST_F(Axonometry, ProjectBeforeAnyAxonometryGivesTheOrigin)
{
    core::OwnedPicture fresh(kWidth, kHeight);
    const Point3D points[] = {{0.3, -0.2, 0.5}, {-0.5, 0.5, -0.5}, {1e6, -1e6, 3}};
    for (const Point3D& q : points) {
        Point2D p{7, 7};
        fresh.Project(q, p);
        EXPECT_EQ(p.x, 0.0);
        EXPECT_EQ(p.y, 0.0);
    }
}

TEST_F(Axonometry, VectorOperations)
{
    const core::Plotter& v = View();
    Point3D r;
    v.VecSub({1, 2, 3}, {4, 6, 15}, r); // from the first to the second
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.z, 12);
    EXPECT_EQ(v.VecLen(r), 13);
    EXPECT_EQ(v.VecDot({1, 2, 3}, {4, -5, 6}), 12);
    EXPECT_EQ(v.VecLen({1, 1, 0}), std::sqrt(2.0));
    // Sums carried with a 64-bit significand before the one rounding.
    const double half = std::ldexp(1.0, -53);
    EXPECT_EQ(v.VecDot({1, half, half}, {1, 1, 1}), 1 + std::ldexp(1.0, -52));
}
