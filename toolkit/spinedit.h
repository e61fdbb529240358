#pragma once
// A spin edit: a line edit with an up and a down arrow.
//
// Unlike QSpinBox it never clamps what is typed: Value() reads the text as
// a whole number (the minimum when it is not one), and the text is brought
// into the range only when the control loses the focus or is stepped.
#include <QWidget>

#include <string>

#include "application.h"

class QLineEdit;
class QToolButton;

namespace tk {

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetMinValue(int v) { min_ = v; }
    void SetMaxValue(int v) { max_ = v; }
    void SetIncrement(int v) { increment_ = v; }
    int Increment() const { return increment_; }

    std::string Text() const;
    // Fires OnChange when the text differs from the current one.  Unless
    // the spin edit is being edited the start of a long text shows, as it
    // does once the spin edit is left.
    void SetText(const std::string& text);
    int Value() const;
    void SetValue(int value);

    // The value read plus or minus the increment, limited to the range.
    // No change event when the text stays the same.
    void StepUp();
    void StepDown();

    // Fired once for every change of the text.
    TNotifyEvent OnChange;

    QLineEdit* Editor() const { return editor_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int direction);
    void TextChanged();
    void CorrectIntoRange();

    QLineEdit* editor_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int min_ = 0;
    int max_ = 0;
    int increment_ = 1;
    std::string lastText_;
};

} // namespace tk
