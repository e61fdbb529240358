/*
 * Encodes drawn pictures as animated GIFs and reads them back with giflib, so that frames are
 * judged by a decoder of their own rather than by the encoder. Read serves the file from memory
 * through a Reader that keeps the position, and Decode returns a file already read to its end.
 * EncodeAnimatedGif returns the whole file at once, while GifEncoder passes pieces to a callback
 * as frames are added; the first is the yardstick for the second. GifEncoder is given its colours
 * before any frame, so TurningFrames gathers those of all frames beforehand.
 */
#include "pictures/gif_file.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "tests/support/pixels.h"

namespace {

// Refers to the bytes without copying them, so the string must outlive the decoding. The position
// never passes the end of the bytes.
struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
};

// giflib's read callback. A count below the length asked for marks the end: with 10 bytes,
// position 8 and length 5 it copies 2, and the next call returns 0.
int Read(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), reader->bytes.size() - reader->at);
    std::memcpy(out, reader->bytes.data() + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}

// Lets unique_ptr close the file on each way out of a test. The null argument is where giflib
// would otherwise store an error code.
struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// The reader is the caller's because giflib keeps a pointer to it. Failures are reported with
// EXPECT, as ASSERT cannot be used in a function that returns a value, so callers must test the
// result for null.
std::unique_ptr<GifFileType, CloseGif> Decode(Reader& reader)
{
    int error = 0;
    std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&reader, Read, &error));
    EXPECT_TRUE(gif) << GifErrorString(error);
    if (gif) {
        // Reads all the frames into SavedImages; until then ImageCount and the frames' extension
        // blocks are not filled in.
        EXPECT_EQ(DGifSlurp(gif.get()), GIF_OK) << GifErrorString(gif->Error);
    }
    return gif;
}

TEST(AnimatedGif, EveryFrameDecodesToItsPictureAndTheFileLoops)
{
    DrawnPicture a(-1, 1, -1, 20, 30, false);
    DrawnPicture b(-1, 1, -1, 21, 30, false);
    DrawnPicture c(-0.3, 0.3, -0.3, 200, 60, false);
    const core::TBitmap* frames[] = {&a.picture->Bitmap(), &b.picture->Bitmap(), &c.picture->Bitmap()};
    const GifResult gif = EncodeAnimatedGif({std::begin(frames), std::end(frames)}, 7);
    ASSERT_EQ(gif.error, "");

    Reader reader{gif.bytes};
    const auto decoded = Decode(reader);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->ImageCount, 3);
    EXPECT_EQ(decoded->SWidth, 500);
    EXPECT_EQ(decoded->SHeight, 505);
    for (int f = 0; f < 3; ++f) {
        const SavedImage& image = decoded->SavedImages[f];
        ASSERT_EQ(image.ImageDesc.Width, 500);
        ASSERT_EQ(image.ImageDesc.Height, 505);
        // A frame's own colour table takes precedence over the file's, so an index has to be
        // looked up there first.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : decoded->SColorMap;
        ASSERT_NE(map, nullptr);
        int differ = 0;
        for (int y = 0; y < 505; ++y)
            for (int x = 0; x < 500; ++x) {
                // RasterBits holds one index per pixel, row after row: pixel (3, 2) is at 2 * 500
                // + 3 = 1003.
                const GifColorType g = map->Colors[image.RasterBits[y * 500 + x]];
                const core::TRgb want = PixelAt(*frames[f], x, y);
                // Differences are counted and checked once a frame, so a broken frame gives one
                // message instead of up to 252500.
                differ += g.Red != want.red || g.Green != want.green || g.Blue != want.blue;
            }
        EXPECT_EQ(differ, 0) << "frame " << f;
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(decoded.get(), f, &control), GIF_OK);
        // GIF delays are in hundredths of a second, so 7 is 0.07 s.
        EXPECT_EQ(control.DelayTime, 7);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // The looping extension, before the first frame.
    const std::string loop = std::string("NETSCAPE2.0") + '\x03' + '\x01' + '\0' + '\0';
    // In this block 3 is the size of the data, 1 its kind, and the two zero bytes a repeat count
    // of 0, which stands for endless looping.
    const std::size_t at = gif.bytes.find(loop);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, gif.bytes.find('\x2c', at));
}

TEST(AnimatedGif, RefusesWhatItCannotKeepExactly)
{
    EXPECT_EQ(EncodeAnimatedGif({}, 5).error, "no frame to write");

    core::TBitmap small;
    small.SetPixelFormat(core::TPixelFormat::pf24bit);
    // 17 by 16 pixels, each coloured by its own column and row, make 272 different colours, just
    // too many for a table of 256.
    small.SetWidth(17);
    small.SetHeight(16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 17; ++x)
            core::StorePixel(small.ScanLine(y), static_cast<std::size_t>(x), static_cast<std::uint8_t>(x),
                             static_cast<std::uint8_t>(y), 7);
    const GifResult many = EncodeAnimatedGif({&small}, 5);
    EXPECT_EQ(many.error, "the picture has more than 256 colours");
    // A refusal leaves no bytes, so a caller cannot save part of a file by mistake.
    EXPECT_TRUE(many.bytes.empty());

    DrawnPicture design(-1, 1, -1, 20, 30, false);
    core::TBitmap other;
    other.SetWidth(500);
    other.SetHeight(504);
    EXPECT_EQ(EncodeAnimatedGif({&design.picture->Bitmap(), &other}, 5).error, "the frames differ in size");
}

// The turntable's frames, many enough that the file comes out in several
// pieces.
struct TurningFrames {
    // Owns the pictures that frames points into. Holding them by unique_ptr keeps those addresses
    // valid while the vector grows.
    std::vector<std::unique_ptr<DrawnPicture>> drawn;
    std::vector<const core::TBitmap*> frames;
    std::vector<core::TRgb> colours;
    explicit TurningFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            drawn.push_back(std::make_unique<DrawnPicture>(-1, 1, -1, 1 + 7 * i, 30, false));
            frames.push_back(&drawn.back()->picture->Bitmap());
            CollectColours(*frames.back(), colours);
        }
    }
};

TEST(AnimatedGif, StreamedFileComesInBoundedPiecesAndIsTheWholeFile)
{
    const TurningFrames turning(12);
    const GifResult whole = EncodeAnimatedGif(turning.frames, 10);
    ASSERT_EQ(whole.error, "");

    std::string streamed;
    std::vector<std::size_t> pieces;
    // The output returns true to say it took the bytes; false stops the encoder, as the next test
    // shows.
    GifEncoder encoder(500, 505, turning.colours, 10, [&](const char* data, std::size_t size) {
        streamed.append(data, size);
        pieces.push_back(size);
        return true;
    });
    // The header goes out with the first full piece, not before.
    EXPECT_TRUE(pieces.empty());
    for (std::size_t k = 1; k <= turning.frames.size(); ++k) {
        ASSERT_EQ(encoder.Add(*turning.frames[k - 1]), "");
        // Less than a piece waits: the file of the first k frames, without
        // its one-byte trailer, is what has been made so far.
        const std::vector<const core::TBitmap*> first(turning.frames.begin(), turning.frames.begin() + k);
        const std::size_t made = EncodeAnimatedGif(first, 10).bytes.size() - 1;
        EXPECT_LE(streamed.size(), made);
        EXPECT_LT(made - streamed.size(), 64u * 1024) << "after " << k << " frames";
    }
    ASSERT_EQ(encoder.Finish(), "");
    // With a single piece the bounds checked above and below would say nothing about streaming.
    EXPECT_GT(pieces.size(), 1u);
    // A piece may pass 64 KiB by up to 255 bytes, the most data one GIF sub-block can hold, which
    // makes 65791 at the utmost.
    for (const std::size_t size : pieces)
        EXPECT_LE(size, 64u * 1024 + 255);
    EXPECT_TRUE(streamed == whole.bytes);
}

TEST(AnimatedGif, AnOutputThatFailsOrThrowsStopsTheEncoder)
{
    const TurningFrames turning(12);
    int calls = 0;
    GifEncoder refusing(500, 505, turning.colours, 10, [&calls](const char*, std::size_t) {
        ++calls;
        return false;
    });
    std::string error;
    std::size_t added = 0;
    // Stops at the first error. The frame that failed is counted too, so a failure on the fifth
    // leaves added at 5.
    for (; added < turning.frames.size() && error.empty(); ++added)
        error = refusing.Add(*turning.frames[added]);
    EXPECT_EQ(error, "the file's bytes could not be written");
    // The refusal must show while frames are still being added, not only in Finish.
    EXPECT_LT(added, turning.frames.size());
    EXPECT_EQ(calls, 1);
    // The error sticks: later calls repeat it and leave the output alone, so calls stays at 1.
    EXPECT_EQ(refusing.Add(*turning.frames[0]), error);
    EXPECT_EQ(refusing.Finish(), error);
    EXPECT_EQ(calls, 1);

    struct Thrown {};
    GifEncoder throwing(500, 505, turning.colours, 10,
                        [](const char*, std::size_t) -> bool { throw Thrown(); });
    // Whether Add or Finish throws depends on when the first piece is full, so both are inside the
    // block. The output's exception must arrive with its own type.
    EXPECT_THROW(
        {
            for (const core::TBitmap* frame : turning.frames)
                (void)throwing.Add(*frame);
            (void)throwing.Finish();
        },
        Thrown);

    // The file's end fails too.
    std::size_t taken = 0;
    GifEncoder endRefused(500, 505, turning.colours, 10, [&taken](const char*, std::size_t size) {
        taken += size;
        return false;
    });
    // One frame does not fill a piece, so Add succeeds and the output is first called, and
    // refuses, in Finish.
    ASSERT_EQ(endRefused.Add(*turning.frames[0]), "");
    EXPECT_EQ(endRefused.Finish(), "the file's bytes could not be written");
    EXPECT_GT(taken, 0u);
}

} // namespace
