#include "windows/save_dialog.h"

#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTreeView>

#include "pictures/picture_formats.h"
#include "toolkit/application.h"

SaveDialog::SaveDialog(QWidget* parent, const QString& folder)
    : QFileDialog(parent, "Save Picture As", folder.isEmpty() ? QDir::currentPath() : folder)
{
    // The same dialog everywhere: a platform's own dialog may add the
    // suffix only after its check for an existing file.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PictureFormatRow& row : kPictureFormats)
        if (row.filter)
            filters << row.filter;
    setNameFilters(filters);
    selectFile(QString("palvoran.") + RowOf(PictureFormat::Png).suffix);

    // How many times a raster picture is enlarged, each pixel a block:
    // a row of its own below the file type.
    scale_ = new QSpinBox(this);
    scale_->setObjectName("scale");
    scale_->setRange(1, 8);
    scale_->setSuffix(" x");
    auto* label = new QLabel("&Enlarge:", this);
    label->setBuddy(scale_);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(scale_, row, 1, Qt::AlignLeft);
    }
    connect(this, &QFileDialog::filterSelected, scale_, [this](const QString& filter) {
        const PictureFormatRow* row = RowOfFilter(filter);
        scale_->setEnabled(!row || row->scales);
    });

    // Wide enough for the detail view's name, size, type and date
    // columns side by side, the name taking what the others leave;
    // Qt's own sizes cut the date.
    resize(sizeHint().expandedTo(QSize(kDialogWidth, kDialogHeight)));
    if (auto* details = findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

int SaveDialog::Scale() const { return scale_->value(); }

void SaveDialog::accept()
{
    const PictureFormatRow* row = RowOfFilter(selectedNameFilter());
    setDefaultSuffix(row ? QString(row->suffix) : QString());
    QFileDialog::accept();
}

const PictureFormatRow* SaveDialog::RowOfFilter(const QString& filter)
{
    for (const PictureFormatRow& row : kPictureFormats)
        if (row.filter && filter == row.filter)
            return &row;
    return nullptr;
}

void ShowableOrGone(QDialog* dialog)
{
    try {
        tk::EnsureRoomForWindow();
    } catch (...) {
        delete dialog;
        throw;
    }
}
