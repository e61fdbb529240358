#pragma once
// Animated GIF pictures: frames of one size, every pixel kept (the pictures
// have a handful of colours, far below the format's 256), looping for ever.
#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/bitmap.h"

// Adds the colours of `frame` not yet in `colours`, in order of first use.
void CollectColours(const core::TBitmap& frame, std::vector<core::TRgb>& colours);

// Writes the frames one by one as they come, so that neither the frames nor
// the file need be held whole: the bytes go to `output` in pieces of up to
// 64 kB, which returns false when it could not take them.  The colour table
// (every colour of every frame) is given at the start.  Each call returns an
// empty string, or one line saying why the file cannot be made; after a
// failure the encoder takes no more frames.  Throws std::bad_alloc when
// memory runs out, and what `output` throws.
class GifEncoder {
public:
    using Output = std::function<bool(const char* data, std::size_t size)>;
    GifEncoder(int width, int height, const std::vector<core::TRgb>& colours, int delayCentiseconds,
               Output output);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    std::string Add(const core::TBitmap& frame);
    // The end of the file, once every frame is added.
    std::string Finish();

private:
    static int Put(GifFileType* gif, const GifByteType* data, int length);
    bool Flush();
    std::string Fail(const std::string& why);
    int IndexOf(core::TRgb colour);

    int width_;
    int height_;
    int delay_;
    Output output_;
    std::string pending_; // bytes not yet given to output_
    std::exception_ptr thrown_;
    bool refused_ = false; // output_ refused bytes
    std::string error_;
    GifFileType* gif_ = nullptr;
    std::map<std::uint32_t, int> index_;
    std::uint32_t lastKey_ = 0xffffffff;
    int lastIndex_ = 0;
    std::vector<GifPixelType> row_;
};

struct GifResult {
    std::string bytes; // the whole file
    std::string error; // empty on success, otherwise one line saying why
};

// The frames in order, each shown for `delayCentiseconds` (GIF's unit), as
// one file in memory.
GifResult EncodeAnimatedGif(const std::vector<const core::TBitmap*>& frames, int delayCentiseconds);
