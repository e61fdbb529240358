/*
 * Encodes equally sized bitmaps as one looping GIF held in memory. Sizes are checked first, then a
 * pass over all pixels builds a shared colour table, and a second pass writes each frame as
 * indices into it. The encoder hands its output to a callback that appends to a string, and that
 * string reaches the result only after the encoder has closed without error. Bad input and encoder
 * errors come back as text, while failed allocations of encoder objects throw.
 */
#include "gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <new>

namespace {

// The encoder's write callback; UserData is the string given to EGifOpen. Returning the full
// length tells the library that nothing was cut short.
int Append(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data),
                                                    static_cast<std::size_t>(length));
    return length;
}

// Packs a colour into one ordered number for the map: red 1, green 2, blue 3 gives 0x010203.
std::uint32_t Key(core::TRgb c) { return static_cast<std::uint32_t>(c.red) << 16 | c.green << 8 | c.blue; }

// Closes the encoder on the early returns, where an error is already being reported, so the
// close's own status is dropped.
struct CloseGif {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

} // namespace

// The pointers must not be null; the frames are only read. On an error return `bytes` stays empty.
GifResult EncodeAnimatedGif(const std::vector<const core::TBitmap*>& frames, int delayCentiseconds)
{
    GifResult result;
    if (frames.empty()) {
        result.error = "no frame to write";
        return result;
    }
    const int width = frames.front()->Width();
    const int height = frames.front()->Height();
    // GIF stores width and height in 16 bits. The lower bound also guarantees the pixel at 0, 0
    // that is read below to start the look-up.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        result.error = "the picture's size does not fit a GIF file";
        return result;
    }
    for (const core::TBitmap* frame : frames)
        if (frame->Width() != width || frame->Height() != height) {
            result.error = "the frames differ in size";
            return result;
        }

    // One colour table for all frames, colours in order of first use.
    std::map<std::uint32_t, int> index;
    std::vector<core::TRgb> colours;
    // Runs of one colour are the rule (white above all): the last look-up
    // is kept.
    std::uint32_t lastKey = Key(core::LoadPixel(frames.front()->ScanLine(0), 0));
    int lastIndex = 0;
    // Returns the colour's table index, adding the colour if it is new. The very first call has a
    // key equal to lastKey, so the test for an empty table is what makes it enter that colour.
    const auto indexOf = [&](core::TRgb c) {
        const std::uint32_t key = Key(c);
        if (key != lastKey || colours.empty()) {
            const auto [at, added] = index.emplace(key, static_cast<int>(colours.size()));
            if (added)
                colours.push_back(c);
            lastKey = key;
            lastIndex = at->second;
        }
        return lastIndex;
    };
    // First pass: only the side effect of indexOf counts. The table must be complete before the
    // screen descriptor, which carries it, is written.
    for (const core::TBitmap* frame : frames)
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* line = frame->ScanLine(y);
            for (int x = 0; x < width; ++x) {
                indexOf(core::LoadPixel(line, static_cast<std::size_t>(x)));
            }
        }
    // Beyond this check each index is at most 255 and fits the one-byte GifPixelType.
    if (colours.size() > 256) {
        result.error = "the picture has more than 256 colours";
        return result;
    }
    // GifMakeMapObject accepts only powers of two: 5 colours give 8 entries, a single colour gives
    // 2.
    int tableSize = 2;
    while (tableSize < static_cast<int>(colours.size()))
        tableSize *= 2;

    // Declared before `gif` so that it is destroyed after it: closing the encoder on an early
    // return still appends here.
    std::string bytes;
    int status = 0;
    std::unique_ptr<GifFileType, CloseGif> gif(EGifOpen(&bytes, Append, &status));
    if (!gif)
        throw std::bad_alloc();
    // Reads the live encoder, so it cannot be used once `gif` has been released; the close below
    // reports through `status` instead.
    const auto failed = [&gif]() {
        return std::string("GIF encoder: ") + GifErrorString(gif->Error);
    };
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(tableSize, nullptr),
                                                                  GifFreeMapObject);
    if (!map)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < colours.size(); ++i)
        map->Colors[i] = {colours[i].red, colours[i].green, colours[i].blue};

    // Must come before the screen descriptor, since the version is written in the header with it;
    // the extensions used here belong to GIF89a.
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR) {
        result.error = failed();
        return result;
    }
    // The application extension that makes viewers loop: count 0 is for ever.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), sizeof kNetscape, kNetscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), sizeof kLoop, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.get()) == GIF_ERROR) {
        result.error = failed();
        return result;
    }

    GraphicsControlBlock control{};
    // Each frame covers the whole picture without transparency, so it replaces the one before and
    // nothing need be cleared in between.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The delay field has 16 bits: -5 becomes 0 and 70000 becomes 65535.
    control.DelayTime = std::clamp(delayCentiseconds, 0, 65535);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionLength = EGifGCBToExtension(&control, extension);

    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (const core::TBitmap* frame : frames) {
        // A graphics control block applies only to the next image, so it is repeated before each
        // frame. The null colour map makes the frame use the shared table.
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) ==
                GIF_ERROR ||
            EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR) {
            result.error = failed();
            return result;
        }
        // Second pass: the colours are all in the table by now, so indexOf only looks them up.
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* line = frame->ScanLine(y);
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] =
                    static_cast<GifPixelType>(indexOf(core::LoadPixel(line, static_cast<std::size_t>(x))));
            if (EGifPutLine(gif.get(), row.data(), width) == GIF_ERROR) {
                result.error = failed();
                return result;
            }
        }
    }
    // Released first, so that the deleter does not close the encoder a second time; closing by
    // hand gives access to the status.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &status) == GIF_ERROR) {
        result.error = std::string("GIF encoder: ") + GifErrorString(status);
        return result;
    }
    // Only now is the file whole, because closing writes the GIF's end mark through Append.
    result.bytes = std::move(bytes);
    return result;
}
