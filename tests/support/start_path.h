#pragma once
// The whole road from typed texts to the picture: the real control panel and
// view window, driven through their wired handlers inside the application's
// error boundary, with the error report recorded instead of shown.
//
// Needs tk::Application (offscreen platform).  Creating a StartPath builds a
// fresh program, as at start-up, and draws the design picture once as the
// reference for "the program still answers".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

// EditX1, EditX2, EditY1, SpinEditAlfa, SpinEditBeta.
struct PanelTexts {
    std::string x1, x2, y1, alfa, beta;
};

// Fuzzer bytes to texts: fields separated by '\n'; missing ones are empty,
// the last one takes the rest.
PanelTexts SplitTexts(const std::uint8_t* data, std::size_t size);

class StartPath {
public:
    StartPath();
    ~StartPath();
    StartPath(const StartPath&) = delete;
    StartPath& operator=(const StartPath&) = delete;

    // Types the texts, leaves an edit field (SetY2) and presses "Start".
    // Returns an empty string when each step gave the picture or one of the
    // three messages as the rules allow, otherwise what went wrong.
    std::string Run(const PanelTexts& texts);

    // The design inputs typed again, a field left and "Start" pressed: no
    // message and exactly the picture drawn when the program was new.
    std::string CheckDesignPicture();

    // Messages reported during the last Run.
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    void Type(const PanelTexts& texts);
    static std::vector<std::uint8_t> Picture();

    std::vector<std::string> errors_;
    std::vector<std::string> captions_;
    std::vector<std::uint8_t> design_;
};

} // namespace oracle
