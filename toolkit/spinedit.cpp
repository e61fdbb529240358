#include "spinedit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>
#include <cstdint>

#include "accessible.h"
#include "controls.h"
#include "runtime/number_text.h"

namespace tk {

namespace {

constexpr int kButtonWidth = 15;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    return button;
}

// The characters a spin edit accepts from the keyboard: digits, signs, the
// locale's decimal separator, and control characters (editing keys) other
// than carriage return.  Delete is one of them: X11 gives its key the text
// 0x7F.
bool AcceptedText(const QString& text)
{
    const QString point = QLocale().decimalPoint();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\r') || u == 0x7F)
            continue;
        if ((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || point.contains(c))
            continue;
        return false;
    }
    return true;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QWidget(parent)
{
    InstallAccessibleControls();
    editor_ = new QLineEdit(this);
    // Input methods would bypass the key filter.
    editor_->setAttribute(Qt::WA_InputMethodEnabled, false);
    editor_->installEventFilter(this);
    up_ = MakeArrow(this, Qt::UpArrow);
    down_ = MakeArrow(this, Qt::DownArrow);

    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(editor_);

    // A step happens when the button goes down and at every auto-repeat
    // (the repeat re-emits pressed); releasing it does not step again.
    connect(up_, &QToolButton::pressed, this, [this] { StepUp(); });
    connect(down_, &QToolButton::pressed, this, [this] { StepDown(); });
    connect(editor_, &QLineEdit::textChanged, this, [this] { TextChanged(); });

    if (parent && parent->isVisible())
        show();
}

std::string TSpinEdit::Text() const { return editor_->text().toStdString(); }

void TSpinEdit::SetText(const std::string& text)
{
    // QLineEdit reports only a real change, which TextChanged turns into OnChange.
    editor_->setText(QString::fromStdString(text));
    ShowTextStart(editor_);
}

int TSpinEdit::Value() const { return rt::SpinValue(Text(), min_); }

void TSpinEdit::SetValue(int value) { SetText(std::to_string(value)); }

void TSpinEdit::StepUp() { Step(1); }

void TSpinEdit::StepDown() { Step(-1); }

void TSpinEdit::Step(int direction)
{
    SetText(std::to_string(rt::SpinStep(Value(), std::int64_t{direction} * increment_, min_, max_)));
}

void TSpinEdit::TextChanged()
{
    std::string text = Text();
    if (text == lastText_)
        return;
    lastText_ = std::move(text);
    AccessibleValueChanged(this);
    if (Application)
        Application->Fire(OnChange, this);
}

void TSpinEdit::CorrectIntoRange()
{
    if (const auto bound = rt::SpinIntoRange(Text(), min_, max_))
        SetText(std::to_string(*bound));
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor_)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            CorrectIntoRange();
            // Left: the start of the text shows, corrected or not.
            editor_->setCursorPosition(0);
            EndEditHistoryOnceLeft(editor_);
        }
        return false;
    }

    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Up:
        StepUp();
        return true;
    case Qt::Key_Down:
        StepDown();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QApplication::beep();
        return true;
    default:
        break;
    }
    // Shortcuts (copy, paste, select all, ...) go through unfiltered.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    return !AcceptedText(key->text());
}

void TSpinEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int buttonWidth = std::min(kButtonWidth, w);
    const int upHeight = h / 2;
    editor_->setGeometry(0, 0, w - buttonWidth, h);
    up_->setGeometry(w - buttonWidth, 0, buttonWidth, upHeight);
    down_->setGeometry(w - buttonWidth, upHeight, buttonWidth, h - upHeight);
}

} // namespace tk
