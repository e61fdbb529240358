#pragma once
// The save dialog of the view window: the picture formats' file types, the
// name completed with the chosen type's suffix before the check for an
// existing file, and how many times a raster picture is enlarged.  And the
// room a dialog needs, checked before and after it is built.
#include <QDialog>
#include <QFileDialog>
#include <QString>

#include <cstddef>

class QSpinBox;
struct PictureFormatRow;

// The name is completed with the selected filter's suffix when none is typed,
// before the dialog looks for an existing file of that name: replacing a file
// is then always asked first, and the filter decides the format unless a
// typed suffix does.
class SaveDialog : public QFileDialog {
public:
    // Opens in `folder` when one is given, else in the working directory
    // (not in the folder Qt's settings keep from an earlier run).
    SaveDialog(QWidget* parent, const QString& folder);

    // How many times a raster picture is to be enlarged.
    int Scale() const;

    void accept() override;

private:
    static const PictureFormatRow* RowOfFilter(const QString& filter);

    static constexpr int kDialogWidth = 820;
    static constexpr int kDialogHeight = 480;

    QSpinBox* scale_;
};

// What building a file or print dialog takes in address space, with room:
// the file dialog starts a thread (its stack, 8 MB by default) and fills a
// model of the directory.
inline constexpr std::size_t kDialogBuilding = std::size_t{16} << 20;

// The room the dialog's window takes is checked again once the dialog is
// built: building it may have used up more than foreseen.  Without that
// room the dialog goes and bad_alloc is thrown.
void ShowableOrGone(QDialog* dialog);
