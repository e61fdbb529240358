#pragma once
// Buttons, edits, static texts and panels.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "application.h"

namespace tk {

enum class TAlign { alNone, alClient };

// Places a widget: left, top, width, height relative to its parent's client area.
void SetBounds(QWidget* w, int left, int top, int width, int height);
// The fallback face for "MS Sans Serif" at a character height in pixels.
QFont SansSerif(int pixelHeight);
// A narrow sans-serif face at a character height in pixels (static texts).
QFont NarrowSansSerif(int pixelHeight);
// Aligns a child control: alClient makes it fill its parent's contents
// rectangle and follow the parent's resizes (a hidden parent's resizes
// reach it when the parent is shown); alNone leaves its geometry.
void ApplyAlign(QWidget* w, TAlign align);

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TNotifyEvent OnClick;

protected:
    // Enter and the keypad's Enter press the focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);
    std::string Text() const;
    // Outside editing the start of a long text shows; in the edit with the
    // focus the text behaves as it always does (the cursor at its end).
    void SetText(const std::string& text);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled);
    void Show() { show(); }
    // Fired when the focus moves from this edit to another control (not
    // when the window merely loses activation).
    TNotifyEvent OnExit;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A field's undo history serves while the field is being edited; kept after
// that it would grow with every key typed for as long as the program runs.
// Called when the focus has moved on to another control (not when the window
// merely loses activation): once the field has handled that, and unless it
// has the focus again, the history is dropped and the field is left as it
// was, with the same text, cursor and modified flag, and no change reported.
void EndEditHistoryOnceLeft(QLineEdit* edit);

// Scrolls a line edit that is not being edited back to the start of its
// text.  Being edited means being the focus control of its window, also
// while that window is not the active one.
void ShowTextStart(QLineEdit* edit);

class TStaticText : public QLabel {
    Q_OBJECT
public:
    explicit TStaticText(QWidget* parent);
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetFontPixelHeight(int pixelHeight);
};

// A panel with the usual one-pixel raised border.  With alClient it fills its
// parent's client area (inside the parent's border when the parent is a panel).
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetWidth(int w);
    void SetHeight(int h);

private:
    TAlign align_ = TAlign::alNone;
};

} // namespace tk
