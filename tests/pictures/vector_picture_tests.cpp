/*
 * Turns recorded drawings into vector pictures, compares their paths with the bitmap of the same
 * drawing, and then compares the SVG and PDF texts with the paths. DrawnPicture draws while its
 * recorder listens, VectorPictureOf builds the paths from picture and recorder, and SvgText and
 * PdfBytes write them out. For the geometry the bitmap is the reference: mesh paths are walked or
 * sampled back into pixels, and wide pens are measured by distance. The order of the paths counts
 * too, because a later path paints over an earlier one: mesh first, then the borders, or the
 * outline last in the hidden-line views.
 */
#include "pictures/vector_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "core/raster_walk.h"
#include "export_fixture.h"
#include "tests/support/pixels.h"

namespace {

// Colours tell the parts of the bitmap apart, by exact comparison; the mesh's red 200 is distinct
// from the first border's 255.
const core::TRgb kMesh{200, 0, 0};
// In drawing order. The border tests use the index as the border's number, so reordering these
// breaks them.
const core::TRgb kBorders[] = {{255, 0, 0}, {0, 128, 0}, {96, 0, 64}, {160, 160, 0}};

// A window and its two angles; x1 above x2 gives a mirror image. The name ends up in the test's
// name.
struct Case {
    const char* name;
    double x1, x2, y1, alfa, beta;
};

// Windows that show the whole surface, part of it, or a mirror image of it.
const Case kCases[] = {
    {"Design", -1, 1, -1, 20, 30},        {"Mirrored", 1, -1, 1, 135, 60},
    {"Zoomed", -0.3, 0.3, -0.3, 250, 10}, {"ZoomedOffCentre", 0.1, 0.5, -0.2, 300, 10},
    {"Wide", -10, 10, -10, 250, 80},
};

class VectorPictureOfDrawing : public testing::TestWithParam<Case> {};

using PixelSet = std::set<std::pair<int, int>>;

// Takes the bitmap's place in the rasteriser's line routine. Fetch would find a row's memory; here
// the row number itself serves as the handle, and Put stores the pixel as (x, y), column first.
struct SetSink {
    PixelSet& pixels;
    std::int32_t Fetch(std::int32_t row) { return row; }
    void Put(std::int32_t row, std::int32_t column) { pixels.insert({column, row}); }
};

// Projects the point onto the segment's line and clamps the result to the segment. For (5, 3) and
// the segment (0, 0) to (4, 0), t is 20 / 16 = 1.25, clamped to 1, so the distance is measured to
// (4, 0) and is about 3.16.
double DistanceToSegment(double px, double py, VectorPoint a, VectorPoint b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length would divide zero by zero; t = 0 makes it a plain distance to the
    // point.
    double t = len2 == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / len2;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

TEST_P(VectorPictureOfDrawing, MeshPathsRetraceTheRasterisedSegments)
{
    const Case& c = GetParam();
    DrawnPicture drawn(c.x1, c.x2, c.y1, c.alfa, c.beta);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    const core::TBitmap& bitmap = drawn.picture->Bitmap();

    // The mesh paths, walked by the rasteriser's own routine, give every
    // mesh pixel of the picture and nothing else but what a border covers.
    PixelSet walked;
    SetSink sink{walked};
    for (const VectorPath& path : vector.paths) {
        // Width 1 marks the mesh; the borders are three wide and have a test of their own.
        if (path.width != 1)
            continue;
        EXPECT_EQ(path.colour, kMesh);
        for (const auto& run : path.runs) {
            ASSERT_GE(run.size(), 2u);
            for (std::size_t i = 0; i + 1 < run.size(); ++i) {
                const PixelPoint a{static_cast<std::int32_t>(run[i].x), static_cast<std::int32_t>(run[i].y)};
                const PixelPoint b{static_cast<std::int32_t>(run[i + 1].x),
                                   static_cast<std::int32_t>(run[i + 1].y)};
                // Mesh points lie on whole pixels. A fraction lost in the cast would make the walk
                // below follow a different line from the path's.
                ASSERT_EQ(a.x, run[i].x);
                ASSERT_EQ(b.y, run[i + 1].y);
                raster::WalkLine(a, b, sink);
            }
        }
    }
    // First direction: each mesh pixel of the bitmap must have been walked. The count makes sure
    // at the end that there was a mesh to compare.
    std::size_t meshPixels = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (PixelAt(bitmap, x, y) == kMesh) {
                ++meshPixels;
                EXPECT_TRUE(walked.count({x, y}))
                    << "mesh pixel " << x << ", " << y << " has no vector segment";
            }
    // Second direction: a walked pixel must show the mesh or a border, since borders are drawn
    // later and may cover it. White would mean a segment the drawing never made.
    for (const auto& [x, y] : walked) {
        const core::TRgb colour = PixelAt(bitmap, x, y);
        bool border = false;
        for (const core::TRgb& b : kBorders)
            border = border || colour == b;
        EXPECT_TRUE(colour == kMesh || border)
            << "vector segment over pixel " << x << ", " << y << " that the drawing left white";
    }
    EXPECT_GT(meshPixels, 0u);
}

TEST_P(VectorPictureOfDrawing, BorderPathsCoverEveryBorderPixel)
{
    const Case& c = GetParam();
    DrawnPicture drawn(c.x1, c.x2, c.y1, c.alfa, c.beta);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    const core::TBitmap& bitmap = drawn.picture->Bitmap();

    // The pen paths come last, three wide, in drawing order; a border that
    // stays outside the picture has none.
    const VectorPath* pen[4] = {};
    std::size_t next = 0;
    bool penSeen = false;
    for (const VectorPath& path : vector.paths) {
        if (path.width == 1) {
            EXPECT_FALSE(penSeen) << "a mesh path after a border";
            continue;
        }
        penSeen = true;
        EXPECT_EQ(path.width, 3);
        // Passes over borders that have no path. With paths for borders 0 and 2 only, next goes
        // from 0 to 1, skips 1 and fills pen[2]. It never goes back, so a path out of order runs
        // it to 4.
        while (next < 4 && !(kBorders[next] == path.colour))
            ++next;
        // Also keeps the index below within the four entries.
        ASSERT_LT(next, 4u) << "a border path out of order or in a colour of no border";
        pen[next++] = &path;
    }
    // A pen pixel is one whose centre lies within 1.5 of a segment.
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const core::TRgb colour = PixelAt(bitmap, x, y);
            for (std::size_t i = 0; i < 4; ++i) {
                if (colour != kBorders[i])
                    continue;
                ASSERT_NE(pen[i], nullptr) << "border " << i << " drawn, but it has no path";
                // Stays infinite if the path has no segment, so the comparison below fails instead
                // of passing on nothing.
                double nearest = INFINITY;
                for (const auto& run : pen[i]->runs)
                    for (std::size_t k = 0; k + 1 < run.size(); ++k)
                        nearest = std::fmin(nearest, DistanceToSegment(x, y, run[k], run[k + 1]));
                // The small allowance is for rounding where a pixel's centre lies exactly 1.5 from
                // the line.
                EXPECT_LE(nearest, 1.5 + 1e-9) << "border pixel " << x << ", " << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, VectorPictureOfDrawing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ from each other, so the names in kCases have to as well.
                             return std::string(info.param.name);
                         });

TEST(VectorPicture, DropsMeshSegmentsWithAnEndOutsideAndSplitsTheirCurves)
{
    // Zoomed in, many curves leave the picture and come back.
    DrawnPicture drawn(-0.3, 0.3, -0.3, 250, 40);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    std::size_t split = 0;
    for (const VectorPath& path : vector.paths) {
        // A curve that leaves the picture and returns remains one path, with a separate run for
        // each stretch inside.
        if (path.width == 1 && path.runs.size() > 1)
            ++split;
        // Mesh segments with an end outside are dropped whole, so their points are all inside.
        // Border points may lie up to 8 pixels beyond the last pixel: 499 + 8 = 507 across and 504
        // + 8 = 512 down.
        for (const auto& run : path.runs)
            for (const VectorPoint& p : run)
                if (path.width == 1)
                    EXPECT_TRUE(p.x >= 0 && p.x < 500 && p.y >= 0 && p.y < 505);
                else
                    EXPECT_TRUE(p.x >= -8 && p.x <= 507 && p.y >= -8 && p.y <= 512);
    }
    EXPECT_GT(split, 0u);
    // The whole surface gives 106 paths; fewer here means that curves lying wholly outside have
    // left no empty path behind.
    EXPECT_LT(vector.paths.size(), 106u);
}

TEST(VectorPicture, AWindowAwayFromTheSurfaceGivesNoPath)
{
    // The surface is drawn and recorded as usual, but nothing falls into the window; the result is
    // an empty picture and not an error.
    DrawnPicture drawn(100, 101, 100, 20, 30);
    EXPECT_TRUE(VectorPictureOf(*drawn.picture, drawn.recorder).paths.empty());
}

TEST(VectorPicture, SvgHasOnePathPerCurveInItsColourAndOrder)
{
    DrawnPicture drawn(-1, 1, -1, 20, 30);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    ASSERT_EQ(vector.paths.size(), 106u); // 51 + 51 mesh curves, 4 borders
    const std::string svg = SvgText(vector);
    EXPECT_NE(svg.find("width=\"500\" height=\"505\" viewBox=\"0 0 500 505\""), std::string::npos);
    EXPECT_NE(svg.find("<rect width=\"500\" height=\"505\" fill=\"#ffffff\"/>"), std::string::npos);
    // The first group is the colour and the second the width, collected in file order so that
    // position i can be compared with path i.
    const std::regex stroke("<path d=\"[^\"]*\" stroke=\"(#[0-9a-f]{6})\" stroke-width=\"([0-9]+)\"");
    std::vector<std::pair<std::string, std::string>> strokes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), stroke); it != std::sregex_iterator(); ++it)
        strokes.emplace_back((*it)[1], (*it)[2]);
    ASSERT_EQ(strokes.size(), 106u);
    for (std::size_t i = 0; i < 102; ++i)
        EXPECT_EQ(strokes[i], std::make_pair(std::string("#c80000"), std::string("1")));
    // The colours of kBorders in hexadecimal, in the same order: 96, 0, 64 is 600040.
    const char* const borders[] = {"#ff0000", "#008000", "#600040", "#a0a000"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(strokes[102 + i], std::make_pair(std::string(borders[i]), std::string("3")));
    // Pixel (x, y) is drawn at its centre.
    const VectorPoint first = vector.paths.front().runs.front().front();
    // A first point of (12, 40) has to appear as "M12.5 40.5L".
    EXPECT_NE(svg.find("d=\"M" + std::to_string(static_cast<int>(first.x)) + ".5 " +
                       std::to_string(static_cast<int>(first.y)) + ".5L"),
              std::string::npos);
}

TEST(VectorPicture, PdfCrossReferencePointsAtEveryObject)
{
    DrawnPicture drawn(-1, 1, -1, 20, 30);
    const std::string pdf = PdfBytes(VectorPictureOf(*drawn.picture, drawn.recorder));
    // Searching backwards from position 0 can match only at the very start, so this reads as
    // "begins with".
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    const std::size_t start = pdf.rfind("startxref\n");
    ASSERT_NE(start, std::string::npos);
    // "startxref" and its line end are 10 bytes; the number after them is the table's byte offset
    // in the file.
    const std::size_t xref = std::stoul(pdf.substr(start + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    for (int object = 1; object <= 4; ++object) {
        // 5 bytes for the "xref" line, 4 for the line with the object range, then entries of
        // exactly 20 bytes. Entry 0 is the free one, so object 1 is found at xref + 29. An entry
        // starts with its 10-digit offset.
        const std::size_t entry = xref + 5 + 4 + 20 * static_cast<std::size_t>(object);
        const std::size_t offset = std::stoul(pdf.substr(entry, 10));
        EXPECT_EQ(pdf.compare(offset, 8, std::to_string(object) + " 0 obj\n"), 0) << "object " << object;
    }
    // The stated length must lead from the first byte after the "stream" line exactly to
    // "endstream"; a reader relies on it to find the end.
    const std::size_t length = std::stoul(pdf.substr(pdf.find("/Length ") + 8));
    const std::size_t stream = pdf.find("stream\n") + 7;
    EXPECT_EQ(pdf.compare(stream + length, 9, "endstream"), 0);
    // Colours are fractions of 255: 200 / 255 is 0.7843 and 160 / 255 is 0.6275. RG sets the
    // stroke colour, w the width and J the line cap, 2 for square and 1 for round.
    EXPECT_NE(pdf.find("0.7843 0.0000 0.0000 RG 1 w 2 J"), std::string::npos);
    EXPECT_NE(pdf.find("0.6275 0.6275 0.0000 RG 3 w 1 J"), std::string::npos);
}

// The hidden-line views.

const core::TRgb kWhite{255, 255, 255};

// One way of treating hidden lines; its name is joined to the window's to name a test.
struct ViewCase {
    const char* name;
    core::Visibility visibility;
};
const ViewCase kHiddenViews[] = {{"Dashed", core::Visibility::HiddenDashed},
                                 {"Removed", core::Visibility::HiddenRemoved}};

// The pixels a one-pixel path stands for: at each whole step of its longer
// axis, where its dashes (if any) are on, the pixel the line passes
// through; where it passes midway between two, either may be the raster's.
struct Sampled {
    // Pixels the raster must have drawn. Those in either may excuse a raster pixel as covered but
    // are never held against a path as stray.
    PixelSet sure;
    PixelSet either;
};

// For a solid segment from (0, 0) to (4, 2) it steps along x: columns 0, 2 and 4 give the sure
// pixels (0, 0), (2, 1) and (4, 2), while at column 1 the line is at 0.5, so (1, 0) and (1, 1)
// both go into either.
void Sample(const VectorPath& path, Sampled& out)
{
    const double period = path.dashes ? path.dashes->on + path.dashes->off : 0;
    for (const auto& run : path.runs)
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            const VectorPoint p = run[i];
            const VectorPoint q = run[i + 1];
            const bool alongX = std::fabs(q.x - p.x) >= std::fabs(q.y - p.y);
            const double from = alongX ? p.x : p.y;
            const double to = alongX ? q.x : q.y;
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            // Visits the whole steps between the ends, which may be fractional themselves. The
            // tolerance keeps an end that rounding has moved just past a whole number.
            for (double m = std::ceil(std::fmin(from, to) - 1e-9); m <= std::fmax(from, to) + 1e-9; ++m) {
                // Measured from p whichever way the segment runs, so the dash phase is right for
                // one that runs left or up as well. A single point uses f = 0.
                const double f = to == from ? 0 : (m - from) / (to - from);
                // The pattern starts anew at each segment, shifted by the offset. With 3 on, 2 off
                // and offset 1, a distance of 2 gives phase 3, which is in the gap.
                if (path.dashes && std::fmod(f * length + path.dashes->offset, period) >= path.dashes->on)
                    continue;
                const double minor = alongX ? p.y + f * (q.y - p.y) : p.x + f * (q.x - p.x);
                // Puts the two coordinates back into (x, y) order, whichever of them was stepped
                // along.
                const auto pixel = [&](double v) {
                    return alongX ? std::make_pair(static_cast<int>(m), static_cast<int>(v))
                                  : std::make_pair(static_cast<int>(v), static_cast<int>(m));
                };
                // Midway between two pixels the raster's choice cannot be told from the line
                // alone, so both are accepted.
                if (std::fabs(minor - std::floor(minor) - 0.5) < 1e-6) {
                    out.either.insert(pixel(std::floor(minor)));
                    out.either.insert(pixel(std::ceil(minor)));
                } else {
                    // The nearest pixel: 7.6 becomes floor(8.1) = 8.
                    out.sure.insert(pixel(std::floor(minor + 0.5)));
                }
            }
        }
}

// The mesh's paths and pixels: seen, or hidden in their lighter tone.
bool MeshColour(const core::TRgb& colour) { return colour == kMesh || colour == core::kHiddenMeshColour; }

// Mesh pixels of the raster that no mesh path stands for, and pixels a
// mesh path stands for that the raster left white.
std::pair<std::size_t, std::size_t> MeshMismatches(const VectorPicture& vector, const core::TBitmap& bitmap)
{
    // All mesh paths go into one set first, because curves cross and a pixel may be accounted for
    // by any of them.
    Sampled sampled;
    for (const VectorPath& path : vector.paths)
        if (path.width == 1 && MeshColour(path.colour))
            Sample(path, sampled);
    std::size_t missing = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (MeshColour(PixelAt(bitmap, x, y)) && !sampled.sure.count({x, y}) &&
                !sampled.either.count({x, y}))
                ++missing;
    std::size_t stray = 0;
    // Only white counts as stray: another colour there means that something drawn later covers the
    // mesh. Ties are left out.
    for (const auto& [x, y] : sampled.sure)
        if (PixelAt(bitmap, x, y) == kWhite)
            ++stray;
    return {missing, stray};
}

// Runs each window with each hidden-line view, 5 times 2 cases.
class HiddenViewVector : public testing::TestWithParam<std::tuple<Case, ViewCase>> {};

TEST_P(HiddenViewVector, MeshRunsAndDashesFallOnTheRastersPixels)
{
    const auto& [c, view] = GetParam();
    DrawnPicture drawn(c.x1, c.x2, c.y1, c.alfa, c.beta, true, view.visibility);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    const auto [missing, stray] = MeshMismatches(vector, drawn.picture->Bitmap());
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(stray, 0u);

    std::size_t dashed = 0;
    for (const VectorPath& path : vector.paths)
        dashed += path.dashes ? 1 : 0;
    // With hidden lines removed there is nothing to dash, and no phase left to test.
    if (view.visibility == core::Visibility::HiddenRemoved) {
        EXPECT_EQ(dashed, 0u);
        return;
    }
    // Asks the recorder's own decisions whether a hidden mesh step exists, so that dashes are
    // demanded only in windows that have one. Width 1 again picks out the mesh.
    bool hidden = false;
    for (const core::DecidedSegment& segment : drawn.recorder.DecidedSegments())
        for (const std::uint8_t h : segment.hidden)
            hidden = hidden || (h && segment.width == 1);
    if (!hidden)
        return; // this window shows no hidden mesh pixel
    EXPECT_GT(dashed, 0u);
    // The same dashes one step along fail: the check sees the phase.
    VectorPicture shifted = vector;
    // kMeshDashes.on counts steps while the path's on is a length, so the quotient is the length
    // of one step on this path. If a dash of 4 steps were 5.6 long, the shift would be 1.4.
    for (VectorPath& path : shifted.paths)
        if (path.dashes && MeshColour(path.colour))
            path.dashes->offset += path.dashes->on / core::kMeshDashes.on;
    const auto [shiftedMissing, shiftedStray] = MeshMismatches(shifted, drawn.picture->Bitmap());
    // Both counts must rise, which proves that the zeros above come from the right phase and not
    // from a check that is too lenient.
    EXPECT_GT(shiftedMissing, 0u);
    EXPECT_GT(shiftedStray, 0u);
}

TEST_P(HiddenViewVector, OutlineIsAPathOfItsOwnCoveringItsPixels)
{
    const auto& [c, view] = GetParam();
    DrawnPicture drawn(c.x1, c.x2, c.y1, c.alfa, c.beta, true, view.visibility);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    const core::TBitmap& bitmap = drawn.picture->Bitmap();
    // The outline comes last: its visible runs, then its dashes.
    std::vector<const VectorPath*> outline;
    for (const VectorPath& path : vector.paths)
        if (path.colour == core::kOutlineColour) {
            // Hidden stretches are drawn thinner: dashed, or a dot where a
            // hidden segment is a single step.
            bool dot = !path.dashes && !path.runs.empty();
            // A dot is a run of two equal points. One longer run makes the path an ordinary solid
            // line, for which the full outline width is expected.
            for (const auto& run : path.runs)
                dot = dot && run.size() == 2 && run[0].x == run[1].x && run[0].y == run[1].y;
            EXPECT_EQ(path.width, path.dashes || dot ? core::kHiddenPenWidth : core::kOutlinePenWidth);
            outline.push_back(&path);
        } else {
            // Once an outline path has been seen, each later path must be one too, or it would
            // paint over the outline.
            EXPECT_TRUE(outline.empty()) << "a path after the outline";
        }
    // Every outline pixel lies within the pen's reach of a drawn stretch of
    // an outline path, on a solid run or where its dashes are on, and a
    // pixel more where it turns hidden (the raster decides each pixel, the
    // vector each step).
    std::size_t pixels = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (PixelAt(bitmap, x, y) != core::kOutlineColour)
                continue;
            ++pixels;
            double nearest = INFINITY;
            for (const VectorPath* path : outline)
                for (const auto& run : path->runs)
                    for (std::size_t k = 0; k + 1 < run.size(); ++k) {
                        if (!path->dashes) {
                            // A solid run is drawn along its whole length, so the exact distance
                            // to the segment applies.
                            nearest = std::fmin(nearest, DistanceToSegment(x, y, run[k], run[k + 1]));
                            continue;
                        }
                        const double length = std::hypot(run[k + 1].x - run[k].x, run[k + 1].y - run[k].y);
                        const double period = path->dashes->on + path->dashes->off;
                        // A dashed segment is probed every quarter pixel, and only places where a
                        // dash is on count, so a pixel opposite a gap has to be near the end of a
                        // dash.
                        for (double s = 0; s <= length; s += 0.25)
                            if (std::fmod(s + path->dashes->offset, period) < path->dashes->on) {
                                const double f = length == 0 ? 0 : s / length;
                                const VectorPoint p{run[k].x + f * (run[k + 1].x - run[k].x),
                                                    run[k].y + f * (run[k + 1].y - run[k].y)};
                                nearest = std::fmin(nearest, std::hypot(x - p.x, y - p.y));
                            }
                    }
            EXPECT_LE(nearest, 3.0) << "outline pixel " << x << ", " << y;
        }
    // A window may show no outline at all, and then no path is required.
    if (pixels > 0) {
        ASSERT_FALSE(outline.empty());
        EXPECT_FALSE(outline.front()->dashes) << "the outline's visible runs come first, as one path";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, HiddenViewVector,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kHiddenViews)),
                         [](const testing::TestParamInfo<std::tuple<Case, ViewCase>>& info) {
                             // Gives names such as "DesignDashed", unique because both parts are
                             // unique in their lists.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// The 64-bit FNV-1a hash: exclusive-or with the byte, then multiply, wrapping at 64 bits. The cast
// matters where char is signed, since a negative char would flip the upper bits as well.
std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h;
}

TEST(HiddenViewVector, SeeThroughFilesKeepTheirBytes)
{
    // Digests of the files the program wrote before the hidden views had
    // a vector form.
    DrawnPicture design(-1, 1, -1, 20, 30);
    // A digest notices any changed byte, even one that leaves the picture looking the same, but it
    // cannot say where. A deliberate change to the text of either format needs new values here.
    const VectorPicture vector = VectorPictureOf(*design.picture, design.recorder);
    EXPECT_EQ(Fnv1a(SvgText(vector)), 0x4995e5ea91ef5781u);
    EXPECT_EQ(Fnv1a(PdfBytes(vector)), 0x9a9b2c9103c45bf1u);
    // A second window, in which curves are cut at the picture's edge, so the bytes of split paths
    // are held too.
    DrawnPicture zoomed(-0.3, 0.3, -0.3, 250, 10);
    EXPECT_EQ(Fnv1a(SvgText(VectorPictureOf(*zoomed.picture, zoomed.recorder))), 0xe31878356bbc8e8fu);
}

TEST(HiddenViewVector, FilesCarryTheDashesAndTheOutline)
{
    struct Expect {
        core::Visibility visibility;
        bool dashes;
        bool outline;
    };
    // Dashes belong to the dashed view alone, the outline to both hidden-line views, and the
    // see-through view has neither.
    for (const Expect& e : {Expect{core::Visibility::SeeThrough, false, false},
                            Expect{core::Visibility::HiddenDashed, true, true},
                            Expect{core::Visibility::HiddenRemoved, false, true}}) {
        SCOPED_TRACE(static_cast<int>(e.visibility));
        DrawnPicture drawn(-1, 1, -1, 35, 25, true, e.visibility);
        const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
        std::size_t dashed = 0;
        for (const VectorPath& path : vector.paths)
            dashed += path.dashes ? 1 : 0;
        const std::string svg = SvgText(vector);
        const std::string pdf = PdfBytes(vector);
        std::size_t svgDashes = 0;
        // Counts the attribute by searching on from one past each find; the total must equal the
        // number of dashed paths.
        for (std::size_t at = svg.find("stroke-dasharray"); at != std::string::npos;
             at = svg.find("stroke-dasharray", at + 1))
            ++svgDashes;
        EXPECT_EQ(svgDashes, dashed);
        EXPECT_EQ(dashed > 0, e.dashes);
        // Matches a dash setting with two lengths and an offset. The reset "[] 0 d" has no
        // lengths, so it is not counted and gets its own check below.
        const std::regex pdfDash(R"(\[[0-9.]+ [0-9.]+\] [0-9.]+ d\n)");
        const auto pdfDashes = static_cast<std::size_t>(
            std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), pdfDash), std::sregex_iterator()));
        EXPECT_EQ(pdfDashes, dashed);
        // A solid path after a dashed one is solid again.
        EXPECT_EQ(pdf.find("[] 0 d") != std::string::npos, e.dashes);
        EXPECT_EQ(svg.find("stroke=\"#000000\" stroke-width=\"3\" stroke-linecap=\"round\"") !=
                      std::string::npos,
                  e.outline);
        // The outline's black, three wide with round caps, in the PDF's operators; the SVG check
        // before it states the same.
        EXPECT_EQ(pdf.find("0.0000 0.0000 0.0000 RG 3 w 1 J\n") != std::string::npos, e.outline);
        if (e.dashes) {
            // The hidden mesh in its lighter tone.
            EXPECT_NE(svg.find("stroke=\"#e48080\" stroke-width=\"1\" stroke-linecap=\"butt\""),
                      std::string::npos);
            // The same tone as in the SVG: e4 is 228 and 228 / 255 is 0.8941, 80 is 128 and gives
            // 0.5020. Cap 0 is the butt cap, which does not lengthen a dash into its gap.
            EXPECT_NE(pdf.find("0.8941 0.5020 0.5020 RG 1 w 0 J ["), std::string::npos);
        }
    }
}

} // namespace
