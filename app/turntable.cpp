#include "turntable.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "core/inputs.h"
#include "gif_file.h"
#include "picture_file.h"
#include "quoted.h"
#include "render.h"

namespace {

// The angles of the turntable, first to last.
std::vector<int> Angles(const CommandLine& request)
{
    std::vector<int> angles;
    for (long long a = request.from; request.step > 0 ? a <= request.to : a >= request.to; a += request.step)
        angles.push_back(static_cast<int>(a));
    return angles;
}

// A line on standard error that rewrites itself, for a person watching a
// terminal; only once the work has taken more than a second.
class Progress {
public:
    explicit Progress(std::size_t total)
        : total_(total), start_(Clock::now()), shown_(isatty(STDERR_FILENO) == 1)
    {
    }
    void Step(const char* what, std::size_t done)
    {
        if (!shown_ || Clock::now() - start_ < std::chrono::seconds(1))
            return;
        std::cerr << '\r' << "palvoran: " << what << ' ' << done << " of " << total_ << " frames"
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
    std::size_t total_;
    Clock::time_point start_;
    bool shown_;
    bool pending_ = false;
};

} // namespace

int Turntable(const CommandLine& request)
{
    const std::vector<int> angles = Angles(request);
    CommandLine frame = request;
    const auto draw = [&frame](int angle) {
        frame.alfa = std::to_string(angle);
        return Draw(frame);
    };

    // Two passes, so that only one frame is held at a time: the colours of
    // every frame first (the file's colour table comes before the frames),
    // then the frames.  A redraw costs far less than the encoding.
    Progress progress(2 * angles.size());
    std::vector<core::TRgb> colours;
    std::vector<int> drawn;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        progress.Step("drawing", i);
        const Rendering rendering = draw(angles[i]);
        if (!rendering.error.empty()) {
            progress.End();
            std::cerr << "palvoran: the frame at " << angles[i] << " degrees is left out: " << rendering.error
                      << '\n';
            continue;
        }
        CollectColours(rendering.picture->Bitmap(), colours);
        drawn.push_back(angles[i]);
    }
    if (drawn.empty()) {
        progress.End();
        std::cerr << "palvoran: no frame of the turntable could be drawn; " << Quoted(request.file)
                  << " is not written\n";
        return 1;
    }

    // GIF counts in hundredths of a second.
    GifEncoder encoder(core::kPictureWidth, core::kPictureHeight, colours, (request.delay + 5) / 10);
    std::string failure;
    for (std::size_t i = 0; i < drawn.size() && failure.empty(); ++i) {
        progress.Step("writing", angles.size() + i);
        failure = encoder.Add(draw(drawn[i]).picture->Bitmap());
    }
    std::string bytes;
    if (failure.empty())
        failure = encoder.Finish(bytes);
    progress.End();
    if (failure.empty())
        failure = SaveBytes(bytes, request.file);
    else
        failure = "cannot write " + Quoted(request.file) + ": " + failure;
    if (!failure.empty()) {
        std::cerr << "palvoran: " << failure << '\n';
        return 1;
    }
    return 0;
}
