/*
 * Builds two small text dialogs: one renders Markdown help, the other shows the version, a
 * one-line description and the licence text. Both start from the same non-modal shell, stack their
 * widgets in a vertical layout and end with a Close row. The caller gets the dialog back not yet
 * shown.
 */
#include "windows/help_windows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "windows/help_texts.h"

namespace {

QDialog* Window(QWidget* parent, const char* name, const QString& title)
{
    auto* window = new QDialog(parent);
    window->setObjectName(name);
    window->setWindowTitle(title);
    // Closing destroys the dialog, so a pointer kept by the caller dangles from then on.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    return window;
}

void AddClose(QDialog* window, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The Close button has the reject role, so a click emits rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
}

} // namespace

QDialog* NewHelpWindow(QWidget* parent)
{
    QDialog* window = Window(parent, "help", "Palvoran Help");
    auto* layout = new QVBoxLayout(window);
    auto* text = new QTextBrowser(window);
    text->setObjectName("helpText");
    text->setAccessibleName("Mouse, keys and menu of the view window");
    // The blank line ends the paragraph, so kViewHelp begins a Markdown block of its own.
    text->setMarkdown(QString("In the view window:\n\n") + QString::fromUtf8(kViewHelp));
    layout->addWidget(text);
    AddClose(window, layout);
    window->resize(520, 420);
    return window;
}

QDialog* NewAboutWindow(QWidget* parent)
{
    QDialog* window = Window(parent, "about", "About Palvoran");
    auto* layout = new QVBoxLayout(window);
    auto* title = new QLabel(QString("<b>Palvoran %1</b>").arg(kProgramVersion), window);
    title->setObjectName("version");
    layout->addWidget(title);
    layout->addWidget(new QLabel("A Coons surface as a wireframe in an orthographic axonometry.", window));
    auto* licence = new QPlainTextEdit(QString::fromUtf8(kLicence), window);
    licence->setObjectName("licence");
    licence->setAccessibleName("Licence");
    licence->setReadOnly(true);
    layout->addWidget(licence);
    AddClose(window, layout);
    window->resize(520, 380);
    return window;
}
