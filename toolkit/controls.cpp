#include "controls.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace tk {

namespace {

// Keeps a client-aligned control filling its parent: it watches the parent
// for size and contents-margin changes.  Owned by the control, so it goes
// away with it or when the alignment is dropped.
class ClientAligner : public QObject {
public:
    explicit ClientAligner(QWidget* control) : QObject(control), control_(control)
    {
        setObjectName(QStringLiteral("tk_client_aligner"));
        if (QWidget* parent = control->parentWidget())
            parent->installEventFilter(this);
        Fit();
    }

    void Fit()
    {
        if (QWidget* parent = control_->parentWidget())
            control_->setGeometry(parent->contentsRect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == control_->parentWidget() &&
            (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange))
            Fit();
        return false;
    }

private:
    QWidget* control_;
};

ClientAligner* FindAligner(QWidget* w)
{
    return w->findChild<ClientAligner*>(QStringLiteral("tk_client_aligner"), Qt::FindDirectChildrenOnly);
}

// Controls are visible unless told otherwise, also when they are created
// on a window that is already shown.
void ShowWithParent(QWidget* w)
{
    if (w->parentWidget() && w->parentWidget()->isVisible())
        w->show();
}

} // namespace

void SetBounds(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(left, top, width, height);
}

QFont SansSerif(int pixelHeight)
{
    // Liberation Sans keeps the proportions the designs were laid out for;
    // DejaVu Sans, wider, is the fallback.
    QFont font(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    return font;
}

QFont NarrowSansSerif(int pixelHeight)
{
    // Label boxes were measured for a narrower face than the common sans
    // serifs: at the same character height only a narrow one fits them.
    QFont font(QStringList{QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                           QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    return font;
}

void ApplyAlign(QWidget* w, TAlign align)
{
    ClientAligner* aligner = FindAligner(w);
    if (align == TAlign::alClient) {
        if (aligner)
            aligner->Fit();
        else
            new ClientAligner(w);
    } else {
        delete aligner;
    }
}

// ---------------------------------------------------------------------------

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (Application)
            Application->Fire(OnClick, this);
    });
    ShowWithParent(this);
}

std::string TButton::Caption() const { return text().toStdString(); }

void TButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

void TButton::keyPressEvent(QKeyEvent* event)
{
    // Qt presses a button by Enter only when it is a dialog's default; here
    // every focused button takes it.  With Ctrl, Alt or Meta it stays a
    // shortcut's key.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { ShowWithParent(this); }

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(const std::string& text)
{
    setText(QString::fromStdString(text));
    ShowTextStart(this);
}

void TEdit::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    setReadOnly(!enabled);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move to another control counts as leaving the edit; the window
    // losing activation (or a popup opening) leaves the focus where it is.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    setCursorPosition(0); // left: the start of the text shows
    EndEditHistoryOnceLeft(this);
    if (Application)
        Application->Fire(OnExit, this);
}

void EndEditHistoryOnceLeft(QLineEdit* edit)
{
    // After the field has handled its leaving; by then the focus may also
    // have come back.
    QTimer::singleShot(0, edit, [edit] {
        if (edit->hasFocus() || !(edit->isUndoAvailable() || edit->isRedoAvailable()))
            return;
        // Setting the text anew drops the history; nothing else may change.
        const QSignalBlocker quiet(edit);
        const int cursor = edit->cursorPosition();
        const bool modified = edit->isModified();
        edit->setText(edit->text());
        edit->setCursorPosition(cursor);
        edit->setModified(modified);
    });
}

void ShowTextStart(QLineEdit* edit)
{
    // A line edit scrolls to keep its cursor in view, and setting a text puts
    // the cursor at its end.  The window's focus control, not the
    // application's: a window that is merely inactive keeps its edit as it was.
    if (edit->window()->focusWidget() != edit)
        edit->setCursorPosition(0);
}

// ---------------------------------------------------------------------------

TStaticText::TStaticText(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    ShowWithParent(this);
}

std::string TStaticText::Caption() const { return text().toStdString(); }

void TStaticText::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

void TStaticText::SetFontPixelHeight(int pixelHeight) { setFont(NarrowSansSerif(pixelHeight)); }

// ---------------------------------------------------------------------------

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    ShowWithParent(this);
}

void TPanel::SetAlign(TAlign align)
{
    align_ = align;
    ApplyAlign(this, align);
}

void TPanel::SetWidth(int w) { resize(w, height()); }

void TPanel::SetHeight(int h) { resize(width(), h); }

} // namespace tk
