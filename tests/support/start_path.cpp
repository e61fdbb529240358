/*
 * Drives the real windows with arbitrary field texts and judges whether each step ended in one of
 * the permitted ways. Run sets the texts, fires the exit handler of one edit field, then fires
 * "Start", and reads the outcome from the recorded messages and from the values the handlers leave
 * in the globals and the view. The constructor keeps a new program's picture in design_, and
 * CheckDesignPicture goes through Run again to show that earlier inputs have not changed it.
 * Windows and error reporter are global, so instances would share them.
 */
#include "start_path.h"

#include <algorithm>
#include <cstring>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/surface.h"
#include "oracles.h"
#include "tests/support/error_texts.h"
#include "tests/support/fresh_program.h"
#include "toolkit/application.h"

namespace oracle {

namespace {

const std::string kZeroDivide = ZeroDivideReport();
const std::string kOverflow = OverflowReport();
const std::string kInvalid = InvalidOpReport();

bool IsArithmeticReport(const std::string& text)
{
    return text == kZeroDivide || text == kOverflow || text == kInvalid;
}

// Never a whole number, so never an angle that ReadParameters stores: tells
// how far "Start" got before it failed.
constexpr double kUnread = 0.5;

// The spin edit's text as if pasted, with its change handler held back:
// "Start" reads both angles anyway, and one redraw per input keeps the
// fuzzer's rate up.
void SetSpinQuietly(tk::TSpinEdit* spin, const std::string& text)
{
    tk::TNotifyEvent handler = std::move(spin->OnChange);
    // Clearing is explicit because a moved-from handler need not be empty.
    spin->OnChange = nullptr;
    spin->SetText(text);
    spin->OnChange = std::move(handler);
}

std::string List(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "\"" : ", \"") + t + "\"";
    return "[" + out + "]";
}

} // namespace

PanelTexts SplitTexts(const std::uint8_t* data, std::size_t size)
{
    PanelTexts t;
    std::string* fields[] = {&t.x1, &t.x2, &t.y1, &t.alfa, &t.beta};
    std::size_t field = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        // Only the first four line breaks separate fields; a fifth stays in beta as text, which
        // also keeps the index within the array. For example, "1\n2\n\n20" gives x1 "1", x2 "2",
        // an empty y1, alfa "20" and an empty beta.
        if (c == '\n' && field < 4)
            ++field;
        else
            *fields[field] += c;
    }
    return t;
}

StartPath::StartPath()
{
    tk::Application->SetErrorReporter([this](const std::string& caption, const std::string& text) {
        captions_.push_back(caption);
        errors_.push_back(text);
    });
    StartProgramAfresh();

    tk::Application->Fire(Control_Panel->Start_Button->OnClick, Control_Panel->Start_Button);
    design_ = Picture();
}

// The reporter captures this object, so it must not stay installed once the object is gone.
StartPath::~StartPath() { tk::Application->SetErrorReporter(nullptr); }

std::vector<std::uint8_t> StartPath::Picture()
{
    tk::TBitmap& bitmap = Draw3D->Image->Picture().Bitmap();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
    for (int row = 0; row < bitmap.Height(); ++row) {
        const std::uint8_t* line = bitmap.ScanLine(row);
        bytes.insert(bytes.end(), line, line + 3 * static_cast<std::size_t>(bitmap.Width()));
    }
    return bytes;
}

void StartPath::Type(const PanelTexts& texts)
{
    Control_Panel->EditX1->SetText(texts.x1);
    Control_Panel->EditX2->SetText(texts.x2);
    Control_Panel->EditY1->SetText(texts.y1);
    SetSpinQuietly(Control_Panel->SpinEditAlfa, texts.alfa);
    SetSpinQuietly(Control_Panel->SpinEditBeta, texts.beta);
}

std::string StartPath::Run(const PanelTexts& texts)
{
    errors_.clear();
    captions_.clear();
    Type(texts);
    TDraw3D& view = *Draw3D;

    // Leaving an edit field: the upper y limit is derived and shown.  Only
    // an input or a derived value beyond the double range can fail.
    const std::string shownBefore = Control_Panel->EditY2->Text();
    tk::Application->Fire(Control_Panel->EditX1->OnExit, Control_Panel->EditX1);
    if (errors_.size() > 1)
        return "leaving a field reported more than once: " + List(errors_);
    if (!errors_.empty()) {
        if (errors_[0] != kOverflow)
            return "leaving a field reported " + List(errors_) + ", only overflow can occur";
        if (Control_Panel->EditY2->Text() != shownBefore)
            return "the upper y limit was shown although deriving it failed";
    } else {
        const std::string shown = Control_Panel->EditY2->Text();
        if (std::string bad = CheckTwoDecimalPattern(view.Y2, shown); !bad.empty())
            return "upper y limit shown wrongly: " + bad;
    }
    // The messages so far belong to leaving the field. If that overflowed and "Start" then divides
    // by zero, errors_ holds two texts, leaveErrors is 1 and start gets only the second.
    const std::size_t leaveErrors = errors_.size();

    // "Start".
    Alfa = kUnread;
    Beta = kUnread;
    tk::Application->Fire(Control_Panel->Start_Button->OnClick, Control_Panel->Start_Button);
    const std::vector<std::string> start(errors_.begin() + static_cast<long>(leaveErrors), errors_.end());
    for (const std::string& caption : captions_)
        if (caption != tk::Application->Title())
            return "report captioned \"" + caption + "\"";
    if (start.size() > 1)
        return "\"Start\" reported more than once: " + List(start);
    if (!start.empty() && !IsArithmeticReport(start[0]))
        return "\"Start\" reported " + List(start);

    const std::string message = start.empty() ? std::string() : start[0];
    // Beta still holds the marker 0.5 only if "Start" stopped before storing it. The checks
    // further down rely on the limits and angles of this run, so they are skipped in that case.
    if (Beta == kUnread) {
        // Reading the edit fields failed: nothing but an overflow can stop it.
        if (message != kOverflow)
            return "\"Start\" stopped before reading the angles, with " + List(start);
        return {};
    }
    if (view.X1 == view.X2 && message != kZeroDivide)
        return "equal x limits gave " + (message.empty() ? std::string("a picture") : message);
    // Here an overflow is accepted as well as a division by zero; equal x limits, checked first,
    // leave only the latter.
    if ((Alfa == 0 || Beta == 0) && message != kZeroDivide && message != kOverflow)
        return "an angle of 0 gave " + (message.empty() ? std::string("a picture") : message);
    // The comparison is exact: 1.0200000000000005 is not the double nearest to 1.02, so a change
    // in how the view steps U or V can fail here even if the picture looks the same.
    if (message.empty() &&
        !(view.U == 1.0200000000000005 && view.V == 1.0200000000000005 && view.DU == 0.02 && view.DV == 0.02))
        return "\"Start\" reported nothing but did not finish the drawing";
    return {};
}

std::string StartPath::CheckDesignPicture()
{
    const std::string bad = Run({"-1", "1", "-1", "20", "30"});
    if (!bad.empty())
        return "the design inputs: " + bad;
    // An empty result from Run is not enough, since Run also accepts inputs that ended in a
    // permitted message.
    if (!errors_.empty())
        return "the design inputs reported " + List(errors_);
    if (Picture() != design_)
        return "the design inputs no longer draw the design picture";
    return {};
}

} // namespace oracle
