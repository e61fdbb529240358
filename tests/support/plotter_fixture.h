#pragma once
// A plotter with a 500 x 505 picture, cleared to white before every test,
// and the pixel helpers its tests read it with.  The view window's tests
// point it at the window; the core's tests use a picture of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/plotter.h"
#include "runtime/float_error.h"
#include "tests/support/error_texts.h"
#include "tests/support/pixels.h"

class PlotterTest : public ::testing::Test {
public:
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 505;

    // The plotter the tests draw with, made on first use unless a derived
    // fixture has set one.
    static core::Plotter& Target()
    {
        if (!target_) {
            static core::OwnedPicture picture(kWidth, kHeight);
            target_ = &picture;
        }
        return *target_;
    }

protected:
    static void SetTarget(core::Plotter& plotter) { target_ = &plotter; }

    void SetUp() override { Target().ClearImage(255, 255, 255); }

    static core::Plotter& View() { return Target(); }
    static core::TBitmap& Bitmap() { return Target().Bitmap(); }

    // The colour as blue, green, red: the tests write it in memory order.
    static std::array<std::uint8_t, 3> Bytes(int column, int row)
    {
        const core::TRgb c = PixelAt(Bitmap(), column, row);
        return {c.blue, c.green, c.red};
    }
    static bool IsWhite(int column, int row)
    {
        return Bytes(column, row) == std::array<std::uint8_t, 3>{255, 255, 255};
    }
    static void SetWhite(int column, int row)
    {
        std::uint8_t* p = Bitmap().ScanLine(row) + 3 * static_cast<std::size_t>(column);
        p[0] = p[1] = p[2] = 255;
    }

    // Every pixel byte, row after row.
    static std::vector<std::uint8_t> Snapshot()
    {
        std::vector<std::uint8_t> all;
        all.reserve(3u * kWidth * kHeight);
        for (int r = 0; r < kHeight; ++r) {
            const std::uint8_t* line = Bitmap().ScanLine(r);
            all.insert(all.end(), line, line + 3 * kWidth);
        }
        return all;
    }

    // The first pixel that is not white, as "column,row", or "" if none.
    static std::string FirstNonWhite()
    {
        static const std::vector<std::uint8_t> white(3 * kWidth, 255);
        for (int r = 0; r < kHeight; ++r) {
            const std::uint8_t* line = Bitmap().ScanLine(r);
            if (std::memcmp(line, white.data(), white.size()) != 0) {
                for (int c = 0; c < kWidth; ++c)
                    if (!IsWhite(c, r))
                        return std::to_string(c) + "," + std::to_string(r);
            }
        }
        return "";
    }

    // The non-white pixels as (column, row), row after row.
    static std::vector<PixelPoint> NonWhitePixels()
    {
        std::vector<PixelPoint> out;
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c)
                if (!IsWhite(c, r))
                    out.push_back({c, r});
        return out;
    }

private:
    inline static core::Plotter* target_ = nullptr;
};

// Runs `body`, which must raise the arithmetic error `kind`, and checks its text.
template <class Body>
void ExpectFloatError(rt::FloatErrorKind kind, const char* message, Body body)
{
    try {
        body();
        ADD_FAILURE() << "no error raised; expected \"" << message << "\"";
    } catch (const rt::FloatError& e) {
        EXPECT_EQ(e.kind(), kind);
        EXPECT_STREQ(e.what(), message);
    }
}

inline const char* const kZeroDivideText = ErrorText(rt::FloatErrorKind::ZeroDivide);
inline const char* const kOverflowText = ErrorText(rt::FloatErrorKind::Overflow);
inline const char* const kInvalidOpText = ErrorText(rt::FloatErrorKind::InvalidOp);
