#include "front/turntable.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/inputs.h"
#include "front/render.h"
#include "pictures/gif_file.h"
#include "pictures/picture_file.h"
#include "pictures/quoted.h"

namespace {

// A line on standard error that rewrites itself, for a person watching a
// terminal; only once the work has taken more than a second.
class Progress {
public:
    Progress() : start_(Clock::now()), shown_(isatty(STDERR_FILENO) == 1) {}
    void Step(const char* what, std::int64_t done, std::int64_t total)
    {
        if (!shown_ || Clock::now() - start_ < std::chrono::seconds(1))
            return;
        std::cerr << '\r' << "palvoran: " << what << ' ' << done << " of " << total << " frames"
                  << std::flush;
        pending_ = true;
    }
    void End()
    {
        if (pending_)
            std::cerr << "\r\033[K" << std::flush;
        pending_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
    bool shown_;
    bool pending_ = false;
};

} // namespace

std::int64_t TurntableFrames(const CommandLine& request)
{
    const std::int64_t span = static_cast<std::int64_t>(request.to) - request.from;
    if (request.step == 0 || (request.step > 0 ? span < 0 : span > 0))
        return 0;
    return span / request.step + 1;
}

int Turntable(const CommandLine& request)
{
    const std::int64_t frames = TurntableFrames(request);
    const auto angle = [&request](std::int64_t i) { return request.from + i * request.step; };
    CommandLine frame = request;
    const auto draw = [&frame](std::int64_t angle) {
        frame.alfa = std::to_string(angle);
        return DrawRequest(frame, core::DrawingOptions{core::kDefaultDrawingPath, frame.visibility});
    };

    // The file is opened first, so that a target that cannot be written is
    // reported before any drawing.  Then two passes, so that only one frame
    // is held at a time and the file is written as it is made: the colours
    // of every frame first (the file's colour table comes before the
    // frames), then the frames.  A redraw costs far less than the encoding.
    Progress progress;
    const std::string failure = SaveStreamed(request.file, [&](FileSink& sink) -> std::string {
        std::vector<core::TRgb> colours;
        std::int64_t drawn = 0;
        for (std::int64_t i = 0; i < frames; ++i) {
            progress.Step("drawing", i, frames);
            const Rendering rendering = draw(angle(i));
            if (!rendering.error.empty()) {
                progress.End();
                std::cerr << "palvoran: the frame at " << angle(i)
                          << " degrees is left out: " << rendering.error << '\n';
                continue;
            }
            CollectColours(rendering.picture->Bitmap(), colours);
            ++drawn;
        }
        if (drawn == 0)
            return "no frame of the turntable could be drawn; " + Quoted(request.file) + " is not written";

        // GIF counts in hundredths of a second.
        GifEncoder encoder(core::kPictureWidth, core::kPictureHeight, colours, (request.delay + 5) / 10,
                           [&sink](const char* data, std::size_t size) { return sink.Write(data, size); });
        std::string error;
        std::int64_t written = 0;
        for (std::int64_t i = 0; i < frames && error.empty(); ++i) {
            // The frames left out above are left out again, without a word.
            const Rendering rendering = draw(angle(i));
            if (!rendering.error.empty())
                continue;
            progress.Step("writing", written, drawn);
            error = encoder.Add(rendering.picture->Bitmap());
            ++written;
        }
        if (error.empty())
            error = encoder.Finish();
        return error.empty() ? error : "cannot write " + Quoted(request.file) + ": " + error;
    });
    progress.End();
    if (!failure.empty()) {
        std::cerr << "palvoran: " << failure << '\n';
        return 1;
    }
    return 0;
}
