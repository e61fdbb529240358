#include "windows/viewer_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>

#include <functional>
#include <stdexcept>
#include <string>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/surface.h"
#include "pictures/shown_file.h"
#include "pictures/shown_picture.h"
#include "toolkit/application.h"
#include "windows/axes_overlay.h"
#include "windows/help_windows.h"
#include "windows/print_picture.h"
#include "windows/save_dialog.h"
#include "windows/view_steering.h"

ViewerActions::ViewerActions(TDraw3D& view, TControl_Panel& panel)
    : QObject(&view), view_(view), panel_(panel)
{
    // Actions of the window, so that their keys work there and the menu
    // shows them.
    auto addAction = [this, &view](const char* text, const QKeySequence& key) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        view.addAction(action);
        return action;
    };
    save_ = addAction("Save Picture As...", QKeySequence::Save);
    connect(save_, &QAction::triggered, this, [this] { SavePictureAs(); });
    copy_ = addAction("Copy Picture", QKeySequence::Copy);
    connect(copy_, &QAction::triggered, this, [this] { CopyPicture(); });
    print_ = addAction("Print...", QKeySequence::Print);
    connect(print_, &QAction::triggered, this, [this] { Print(); });
    // F9: in desktop programs it shows or hides a side panel, and neither
    // the desktops nor the usual window managers take it for themselves.
    showPanel_ = addAction("Show Control Panel", QKeySequence(Qt::Key_F9));
    connect(showPanel_, &QAction::triggered, this, [this] { ShowControlPanel(); });
    resetView_ = addAction("Reset View", QKeySequence(Qt::Key_Home));
    connect(resetView_, &QAction::triggered, this,
            [this] { tk::Application->Guard([this] { ResetView(); }); });
    showAxes_ = new QAction("Show Axes", this);
    showAxes_->setCheckable(true);
    connect(showAxes_, &QAction::toggled, this, [this](bool shown) { ShowAxes(shown); });
    auto* visibilityGroup = new QActionGroup(this);
    for (int k = 0; k < 3; ++k) {
        const core::Visibility visibility = core::kVisibilityNames[k].visibility;
        visibility_[k] = visibilityGroup->addAction(QString::fromUtf8(
            core::kVisibilityNames[k].menuText.data(), core::kVisibilityNames[k].menuText.size()));
        visibility_[k]->setCheckable(true);
        visibility_[k]->setChecked(panel_.Model().Options().visibility == visibility);
        connect(visibility_[k], &QAction::triggered, this,
                [this, visibility = visibility] { panel_.SetVisibility(visibility); });
    }
    help_ = addAction("Help", QKeySequence(Qt::Key_F1));
    connect(help_, &QAction::triggered, this, [this] { ShowHelp(); });
    about_ = new QAction("About Palvoran", this);
    connect(about_, &QAction::triggered, this, [this] { ShowAbout(); });
    axes_ = new AxesOverlay(view, [this]() -> std::optional<QImage> {
        if (!ShownAxes())
            return std::nullopt;
        return ShownImage();
    });

    // The keyboard's ways to the context menu.  On X11 the Menu key comes
    // as a context menu event of the window itself, and then as the key,
    // which finds the menu already open: a window's shortcuts are not
    // matched while a menu is open, so it never opens twice.  Shift+F10
    // comes only as a key.
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu(view_.mapToGlobal(pos)); });
    auto* menuKeys = new QShortcut(&view);
    menuKeys->setKeys({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    menuKeys->setContext(Qt::WindowShortcut);
    // At the middle of the window, where the platform puts it too.
    connect(menuKeys, &QShortcut::activated, this,
            [this] { PopupMenu(view_.mapToGlobal(QPoint(view_.width() / 2, view_.height() / 2))); });

    // Zoom and pan keys: window shortcuts too, but not in the menu.
    auto addKeys = [this, &view](const QList<QKeySequence>& keys, std::function<void()> step) {
        auto* shortcut = new QShortcut(&view);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [step] { tk::Application->Guard(step); });
    };
    // Ctrl+= as well: on many layouts "+" is the shifted "=".
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { ZoomAtCentre(1); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { ZoomAtCentre(-1); });
    constexpr int step = core::kPanStepPixels;
    addKeys({QKeySequence(Qt::SHIFT | Qt::Key_Left)}, [this] { Pan(-step, 0); });
    addKeys({QKeySequence(Qt::SHIFT | Qt::Key_Right)}, [this] { Pan(step, 0); });
    addKeys({QKeySequence(Qt::SHIFT | Qt::Key_Up)}, [this] { Pan(0, -step); });
    addKeys({QKeySequence(Qt::SHIFT | Qt::Key_Down)}, [this] { Pan(0, step); });

    new ViewSteering(view.Image,
                     {[this](const QPoint& at) { PopupMenu(at); }, [this](int dx, int dy) { Turn(dx, dy); },
                      [this](int dx, int dy) { Pan(dx, dy); },
                      [this](int notches, QPointF at) { Zoom(notches, at); }});
    view.Image->setAccessibleName("Picture");
    view.Image->setAccessibleDescription("The surface as a wireframe; drag to turn it, the right button or "
                                         "the Menu key for the menu, F1 for help");
}

void ViewerActions::SavePictureAs()
{
    // On the heap: the view window may be destroyed while the dialog is open,
    // and its children, this object and the dialog, with it.
    tk::EnsureRoomForWindow(kDialogBuilding);
    const QPointer<SaveDialog> dialog = new SaveDialog(&view_, saveFolder_);
    ShowableOrGone(dialog);
    const int result = dialog->exec();
    if (!dialog)
        return;
    const QStringList files = dialog->selectedFiles();
    const int scale = dialog->Scale();
    delete dialog;
    if (result != QDialog::Accepted || files.isEmpty())
        return;
    // Guarded: running out of memory while encoding is reported, not thrown
    // into the event loop.
    tk::Application->Guard([this, &files, scale] {
        const std::string path = QFile::encodeName(files.first()).toStdString();
        const std::string failure = WriteShown(panel_.Model(), path, scale, AxesShown());
        if (!failure.empty())
            throw std::runtime_error(failure);
        saveFolder_ = QFileInfo(files.first()).absolutePath();
    });
}

void ViewerActions::CopyPicture()
{
    // A copy of its own: the bitmap changes with the next drawing.
    tk::Application->Guard([this] { QGuiApplication::clipboard()->setImage(ShownImage()); });
}

std::optional<VectorPicture> ViewerActions::ShownVectorPicture()
{
    return ShownVector(panel_.Model(), AxesShown());
}

void ViewerActions::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // On the heap, as the save dialog: the window may go while it is open.
    tk::EnsureRoomForWindow(kDialogBuilding);
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, &view_);
    ShowableOrGone(dialog);
    const int result = dialog->exec();
    if (!dialog)
        return;
    delete dialog;
    if (result == QDialog::Accepted)
        PrintTo(printer);
}

void ViewerActions::PrintTo(QPrinter& printer)
{
    tk::Application->Guard([this, &printer] {
        const QImage raster = ShownImage();
        const std::string failure = PrintPage(printer, ShownVectorPicture(), raster);
        if (!failure.empty())
            throw std::runtime_error(failure);
    });
}

void ViewerActions::ShowControlPanel()
{
    // A panel minimised on its own is still shown as far as Qt is
    // concerned: only leaving the minimised state maps it again.
    if (panel_.isMinimized())
        panel_.setWindowState(panel_.windowState() & ~Qt::WindowMinimized);
    panel_.Show();
    panel_.raise();
    panel_.activateWindow();
}

namespace {

void Bring(QPointer<QDialog>& window, QDialog* (*make)(QWidget*), QWidget* parent)
{
    tk::Application->Guard([&] {
        if (!window) {
            tk::EnsureRoomForWindow();
            window = make(parent);
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
}

} // namespace

void ViewerActions::ShowHelp() { Bring(helpWindow_, NewHelpWindow, &view_); }

void ViewerActions::ShowAbout() { Bring(aboutWindow_, NewAboutWindow, &view_); }

void ViewerActions::ShowAxes(bool shown)
{
    panel_.Handle([=](core::PanelModel& m) { return m.ShowAxes(shown); });
    showAxes_->setChecked(panel_.Model().AxesShown());
    axes_->setVisible(panel_.Model().AxesShown());
}

bool ViewerActions::AxesShown() const { return panel_.Model().AxesShown(); }

std::optional<AxesFigure> ViewerActions::ShownAxes() const
{
    return ShownAxesFigure(panel_.Model(), AxesShown());
}

void ViewerActions::ShownPicture(tk::TBitmap& shown) const
{
    ShownRaster(panel_.Model(), AxesShown(), 1, shown);
}

QImage ViewerActions::ShownImage() const
{
    tk::TBitmap shown;
    ShownPicture(shown);
    return tk::RgbCopyOf(shown);
}

void ViewerActions::PopupMenu(const QPoint& globalPos)
{
    QMenu menu(&view_);
    menu.addAction(save_);
    menu.addAction(copy_);
    menu.addAction(print_);
    menu.addSeparator();
    menu.addAction(showAxes_);
    menu.addAction(resetView_);
    QMenu* visibility = menu.addMenu("Visibility");
    visibility->menuAction()->setShortcutVisibleInContextMenu(true);
    for (QAction* action : visibility_)
        visibility->addAction(action);
    menu.addAction(showPanel_);
    menu.addSeparator();
    menu.addAction(help_);
    menu.addAction(about_);
    menu.exec(globalPos);
}

void ViewerActions::Turn(int dx, int dy)
{
    panel_.Handle([=](core::PanelModel& m) { return m.Turn(dx, dy); });
}

void ViewerActions::Zoom(int notches, QPointF pixel)
{
    panel_.Handle([=](core::PanelModel& m) { return m.Zoom(notches, pixel.x(), pixel.y()); });
}

void ViewerActions::ZoomAtCentre(int notches)
{
    Zoom(notches, QPointF(view_.ImageWidth() / 2.0, view_.ImageHeight() / 2.0));
}

void ViewerActions::Pan(int dx, int dy)
{
    panel_.Handle([=](core::PanelModel& m) { return m.Pan(dx, dy); });
}

void ViewerActions::ResetView()
{
    panel_.Handle([](core::PanelModel& m) { return m.ResetView(); });
}
