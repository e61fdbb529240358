/*
 * Encodes frames as a looping GIF through giflib and hands the bytes on in large pieces. The
 * constructor writes the screen header, the shared colour table and the loop extension; then comes
 * one Add per frame and a single Finish. giflib passes its bytes to Put, which gathers them in
 * pending_ until Flush gives them to output_. A failure stays in error_ and is returned again by
 * later calls, while an exception from output_ waits in thrown_ until giflib has returned.
 * EncodeAnimatedGif runs the whole sequence into memory.
 */
#include "pictures/gif_file.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// How many bytes are gathered before they go out: giflib writes in blocks
// of at most 255 bytes, one system call each were they not gathered.
constexpr std::size_t kPiece = 64 * 1024;

// In place of giflib's words, which guess at the cause ("disk full?").
const char* const kRefused = "the file's bytes could not be written";

// Uses only the low 24 bits, so 0xffffffff can stand for "no colour yet" in CollectColours and in
// lastKey_.
std::uint32_t Key(core::TRgb c) { return static_cast<std::uint32_t>(c.red) << 16 | c.green << 8 | c.blue; }

} // namespace

void CollectColours(const core::TBitmap& frame, std::vector<core::TRgb>& colours)
{
    // Runs of one colour are the rule (white above all): the last colour
    // found is checked first.
    std::uint32_t last = 0xffffffff;
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* line = frame.ScanLine(y);
        for (int x = 0; x < frame.Width(); ++x) {
            const core::TRgb c = core::LoadPixel(line, static_cast<std::size_t>(x));
            if (Key(c) == last)
                continue;
            last = Key(c);
            if (std::find(colours.begin(), colours.end(), c) == colours.end())
                colours.push_back(c);
        }
    }
}

// A size or colour count that does not fit is not thrown but kept in error_, and the first Add or
// Finish returns it. The delay is clamped because GIF stores it in 16 bits.
GifEncoder::GifEncoder(int width, int height, const std::vector<core::TRgb>& colours, int delayCentiseconds,
                       Output output)
    : width_(width), height_(height), delay_(std::clamp(delayCentiseconds, 0, 65535)),
      output_(std::move(output))
{
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        error_ = "the picture's size does not fit a GIF file";
        return;
    }
    if (colours.size() > 256) {
        error_ = "the picture has more than 256 colours";
        return;
    }
    row_.resize(static_cast<std::size_t>(width));
    // Room for a whole piece and the block that fills it, so that giflib's
    // callback never allocates.
    pending_.reserve(kPiece + 256);
    // A GIF colour table has a power of two entries, at least two: 5 colours take a table of 8,
    // and none or one take 2.
    int tableSize = 2;
    while (tableSize < static_cast<int>(colours.size()))
        tableSize *= 2;
    // giflib copies the map into its own handle, so this one can be freed when the constructor
    // ends.
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(tableSize, nullptr),
                                                                   GifFreeMapObject);
    if (!map)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        map->Colors[i] = {colours[i].red, colours[i].green, colours[i].blue};
        // emplace keeps the first index if a colour is listed twice.
        index_.emplace(Key(colours[i]), static_cast<int>(i));
    }

    int status = 0;
    // giflib keeps this pointer as UserData for Put, so the encoder must stay at one address;
    // copying is deleted.
    gif_ = EGifOpen(this, Put, &status);
    if (!gif_)
        throw std::bad_alloc();
    // Selects GIF89a, the version that has the extension blocks written below and before each
    // frame.
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, map.get()) == GIF_ERROR) {
        Fail("");
        return;
    }
    // The application extension that makes viewers loop: count 0 is for ever.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block number 1, then the loop count as two bytes, low byte first.
    static const GifByteType kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        Fail("");
}

GifEncoder::~GifEncoder()
{
    // Reached with a handle only when Finish did not take it, as after a failed Add.
    if (gif_) {
        // Whatever giflib still writes on closing goes nowhere.
        output_ = nullptr;
        EGifCloseFile(gif_, nullptr);
    }
}

// giflib's output function: C code calls it, so nothing may be thrown
// through it; what `output_` throws waits in thrown_.
int GifEncoder::Put(GifFileType* gif, const GifByteType* data, int length)
{
    auto* self = static_cast<GifEncoder*>(gif->UserData);
    // A return other than length makes giflib report a failed write, which stops the encoding at
    // the caller.
    if (!self->output_ || self->thrown_)
        return 0;
    self->pending_.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    if (self->pending_.size() >= kPiece && !self->Flush())
        return 0;
    return length;
}

// Empties pending_ even when the bytes were refused, which keeps it within its reserved room. An
// exception leaves taken false, so it counts as a refusal too.
bool GifEncoder::Flush()
{
    bool taken = false;
    try {
        taken = output_(pending_.data(), pending_.size());
    } catch (...) {
        thrown_ = std::current_exception();
    }
    pending_.clear();
    refused_ = refused_ || !taken;
    return taken;
}

// Picks the cause closest to the source: a waiting exception first, then a refusal by output_,
// then `why`, and giflib's own text only when `why` is empty. An error already set is kept.
std::string GifEncoder::Fail(const std::string& why)
{
    if (thrown_)
        std::rethrow_exception(thrown_);
    if (error_.empty()) {
        if (refused_)
            error_ = kRefused;
        else
            error_ = why.empty() && gif_ ? std::string("GIF encoder: ") + GifErrorString(gif_->Error) : why;
    }
    return error_;
}

// Remembers the last lookup, including a miss (-1), so a run of one colour searches the map once.
int GifEncoder::IndexOf(core::TRgb colour)
{
    const std::uint32_t key = Key(colour);
    if (key != lastKey_) {
        const auto at = index_.find(key);
        lastIndex_ = at == index_.end() ? -1 : at->second;
        lastKey_ = key;
    }
    return lastIndex_;
}

std::string GifEncoder::Add(const core::TBitmap& frame)
{
    if (!error_.empty())
        return error_;
    if (frame.Width() != width_ || frame.Height() != height_)
        return Fail("the frames differ in size");
    GraphicsControlBlock control{};
    // Each frame covers the whole screen, so the one before it need not be cleared.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionLength = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) == GIF_ERROR)
        return Fail("");
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* line = frame.ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            const int index = IndexOf(core::LoadPixel(line, static_cast<std::size_t>(x)));
            if (index < 0)
                return Fail("a frame has a colour that is not in the colour table");
            row_[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(index);
        }
        if (EGifPutLine(gif_, row_.data(), width_) == GIF_ERROR)
            return Fail("");
    }
    return {};
}

std::string GifEncoder::Finish()
{
    if (!error_.empty())
        return error_;
    int status = 0;
    // Closing frees the handle whether or not it succeeds, so gif_ is cleared first to keep the
    // destructor from closing it again. Neither Add nor Finish may follow.
    GifFileType* gif = gif_;
    gif_ = nullptr;
    // Closing still writes the trailer through Put. The error is read from status because the
    // handle is gone.
    if (EGifCloseFile(gif, &status) == GIF_ERROR) {
        if (thrown_)
            std::rethrow_exception(thrown_);
        return error_ = refused_ ? kRefused : std::string("GIF encoder: ") + GifErrorString(status);
    }
    // Sends the last piece, shorter than kPiece. A failed Flush has set refused_ or thrown_, so
    // Fail has a cause without the handle.
    if (!pending_.empty() && !Flush())
        return Fail("");
    return {};
}

GifResult EncodeAnimatedGif(const std::vector<const core::TBitmap*>& frames, int delayCentiseconds)
{
    GifResult result;
    if (frames.empty()) {
        result.error = "no frame to write";
        return result;
    }
    std::vector<core::TRgb> colours;
    for (const core::TBitmap* frame : frames) {
        CollectColours(*frame, colours);
        // Past 256 the constructor refuses the table anyway, so the remaining frames need not be
        // scanned.
        if (colours.size() > 256)
            break;
    }
    std::string bytes;
    // The first frame sets the size; Add rejects a later one that differs.
    GifEncoder encoder(frames.front()->Width(), frames.front()->Height(), colours, delayCentiseconds,
                       [&bytes](const char* data, std::size_t size) {
                           bytes.append(data, size);
                           return true;
                       });
    for (const core::TBitmap* frame : frames)
        if (std::string error = encoder.Add(*frame); !error.empty()) {
            result.error = error;
            return result;
        }
    result.error = encoder.Finish();
    // Handed over only on success, so a failed run returns no partial file.
    if (result.error.empty())
        result.bytes = std::move(bytes);
    return result;
}
