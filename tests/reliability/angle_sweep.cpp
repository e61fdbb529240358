// Every whole pair of angles through the drawing: the design window as
// "Start" reads it, then for each pair the redraw that a change of an angle
// makes (clear to white, DrawSurface).  Each redraw must either complete or
// raise one of the three arithmetic errors; an angle of 0 must raise the
// division by zero, and the angles the spin edits' buttons reach (1 to 89)
// must always draw.
//
//   angle_sweep [--alfa-from N] [--alfa-to N] [--beta-from N] [--beta-to N]
//               [--shard I/N] [--time R]
//
// --shard I/N takes every N-th Alfa of the range, starting with the I-th
// (interleaved, so that shards cost about the same).  --time R only times R
// redraws at the design angles and prints the cost of one.
// Prints the count of pairs ending in each outcome; exits 1 on any violation.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "runtime/float_error.h"
#include "tests/support/error_texts.h"
#include "toolkit/application.h"

namespace {

struct Options {
    long alfaFrom = -720;
    long alfaTo = 720;
    long betaFrom = -720;
    long betaTo = 720;
    long shard = 0;
    long shards = 1;
    long timeRedraws = 0;
};

[[noreturn]] void Usage(const char* why)
{
    std::fprintf(stderr,
                 "angle_sweep: %s\nusage: angle_sweep [--alfa-from N] [--alfa-to N] [--beta-from N] "
                 "[--beta-to N] [--shard I/N] [--time R]\n",
                 why);
    std::exit(2);
}

long Number(const char* text)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0')
        Usage("not a whole number");
    return v;
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--alfa-from")
            o.alfaFrom = Number(value);
        else if (arg == "--alfa-to")
            o.alfaTo = Number(value);
        else if (arg == "--beta-from")
            o.betaFrom = Number(value);
        else if (arg == "--beta-to")
            o.betaTo = Number(value);
        else if (arg == "--time")
            o.timeRedraws = Number(value);
        else if (arg == "--shard") {
            const char* slash = std::strchr(value, '/');
            if (!slash)
                Usage("--shard needs I/N");
            o.shard = Number(std::string(value, slash).c_str());
            o.shards = Number(slash + 1);
            if (o.shards < 1 || o.shard < 0 || o.shard >= o.shards)
                Usage("--shard I/N needs 0 <= I < N");
        } else
            Usage(("unknown option " + arg).c_str());
    }
    return o;
}

enum Outcome { kCompleted, kZeroDivide, kOverflow, kInvalidOp, kOutcomes };
const char* const kNames[kOutcomes] = {"completed", ErrorText(rt::FloatErrorKind::ZeroDivide),
                                       ErrorText(rt::FloatErrorKind::Overflow),
                                       ErrorText(rt::FloatErrorKind::InvalidOp)};

// One redraw as a change of an angle makes it.  Anything thrown that is not
// one of the three arithmetic errors ends the sweep.
Outcome Redraw(double alfa, double beta)
{
    try {
        Draw3D->ClearImage(255, 255, 255);
        Control_Panel->DrawSurface(alfa, beta);
        return kCompleted;
    } catch (const rt::FloatError& e) {
        switch (e.kind()) {
        case rt::FloatErrorKind::ZeroDivide:
            return kZeroDivide;
        case rt::FloatErrorKind::Overflow:
            return kOverflow;
        case rt::FloatErrorKind::InvalidOp:
            return kInvalidOp;
        }
        std::fprintf(stderr, "VIOLATION: Alfa %g, Beta %g: unknown arithmetic error kind\n", alfa, beta);
        std::exit(1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VIOLATION: Alfa %g, Beta %g: unexpected exception: %s\n", alfa, beta, e.what());
        std::exit(1);
    } catch (...) {
        std::fprintf(stderr, "VIOLATION: Alfa %g, Beta %g: unexpected exception of no standard type\n", alfa,
                     beta);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    tk::TApplication app(qtArgc, qtArgv);

    std::string reported;
    tk::Application->SetErrorReporter(
        [&](const std::string&, const std::string& text) { reported += text + " "; });
    tk::Application->CreateForm(Control_Panel);
    // "Start" with the design inputs: the window -1, 1, -1 and the corners.
    tk::Application->Fire(Control_Panel->Start_Button->OnClick, Control_Panel->Start_Button);
    if (!reported.empty() || Draw3D->X1 != -1 || Draw3D->X2 != 1 || Draw3D->Y1 != -1) {
        std::fprintf(stderr, "VIOLATION: \"Start\" with the design inputs: %s\n", reported.c_str());
        return 1;
    }

    if (o.timeRedraws > 0) {
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < o.timeRedraws; ++i)
            if (Redraw(20, 30) != kCompleted) {
                std::fprintf(stderr, "VIOLATION: the design angles did not draw\n");
                return 1;
            }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("one redraw: %.1f us (%ld redraws in %.2f s)\n", 1e6 * s / o.timeRedraws, o.timeRedraws,
                    s);
        return 0;
    }

    long counts[kOutcomes] = {};
    long violations = 0;
    // Where the errors other than an angle of 0 come from: Alfa -> count.
    std::map<long, long> unusual[kOutcomes];
    const auto t0 = std::chrono::steady_clock::now();
    for (long alfa = o.alfaFrom + o.shard; alfa <= o.alfaTo; alfa += o.shards) {
        for (long beta = o.betaFrom; beta <= o.betaTo; ++beta) {
            const Outcome r = Redraw(static_cast<double>(alfa), static_cast<double>(beta));
            ++counts[r];
            if (r != kCompleted && alfa != 0 && beta != 0)
                ++unusual[r][alfa];
            const bool zero = alfa == 0 || beta == 0;
            const bool buttons = alfa >= 1 && alfa <= 89 && beta >= 1 && beta <= 89;
            const char* broken = nullptr;
            if (zero && r != kZeroDivide)
                broken = "an angle of 0 must raise the division by zero";
            else if (buttons && r != kCompleted)
                broken = "angles from 1 to 89 must draw";
            else if (r == kCompleted && !(Draw3D->Y2 == 1.02 && Draw3D->U == 1.0200000000000005 &&
                                          Draw3D->V == 1.0200000000000005))
                broken = "reported no error but did not finish the drawing";
            if (broken) {
                ++violations;
                if (violations <= 20)
                    std::fprintf(stderr, "VIOLATION: Alfa %ld, Beta %ld: %s (got: %s)\n", alfa, beta, broken,
                                 kNames[r]);
            }
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    long total = 0;
    for (long c : counts)
        total += c;
    std::printf("shard %ld/%ld: Alfa %ld..%ld, Beta %ld..%ld: %ld pairs in %.1f s\n", o.shard, o.shards,
                o.alfaFrom, o.alfaTo, o.betaFrom, o.betaTo, total, s);
    for (int r = kZeroDivide; r < kOutcomes; ++r) {
        if (unusual[r].empty())
            continue;
        std::printf("%s with no angle 0, at Alfa (number of Betas):", kNames[r]);
        for (const auto& [alfa, n] : unusual[r])
            std::printf(" %ld (%ld)", alfa, n);
        std::printf("\n");
    }
    // Machine-readable line that the stage adds up over the shards.
    std::printf("COUNTS completed=%ld zero_divide=%ld overflow=%ld invalid_op=%ld violations=%ld\n",
                counts[kCompleted], counts[kZeroDivide], counts[kOverflow], counts[kInvalidOp], violations);
    return violations == 0 ? 0 : 1;
}
