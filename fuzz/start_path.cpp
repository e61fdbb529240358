// The whole "Start" road with five arbitrary texts for EditX1, EditX2,
// EditY1, SpinEditAlfa and SpinEditBeta (separated by line breaks): leaving
// a field and pressing "Start" must each give the picture or one of the
// three messages, and the program must go on drawing the design picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "finding.h"
#include "tests/support/start_path.h"
#include "toolkit/application.h"

namespace {

// Never destroyed: libFuzzer ends the process through exit(), when Qt's own
// statics may already be gone; both stay reachable, so no leak is reported.
tk::TApplication* application = nullptr;
oracle::StartPath* program = nullptr;

// Texts past this length add nothing but time; the bound keeps every input's
// work to one redraw of fixed cost plus the conversion of short texts.
constexpr std::size_t kMaxInput = 1024;
// How often the design picture is checked for (it costs a redraw).
constexpr unsigned kDesignEvery = 32;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    application = new tk::TApplication(qtArgc, qtArgv);
    program = new oracle::StartPath();
    Finding(program->CheckDesignPicture());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return -1; // not added to the corpus
    static unsigned runs = 0;
    Finding(program->Run(oracle::SplitTexts(data, size)));
    if (++runs % kDesignEvery == 0)
        Finding(program->CheckDesignPicture());
    return 0;
}
