/*
 * Saves a bitmap as PNG, BMP or PPM, chosen by the file name's suffix. The output goes through a
 * QSaveFile, so the target changes only at the final commit. PPM is written here by hand, the
 * other two by Qt's image writer, and failures come back as a line of text.
 */
#include "picture_file.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include "toolkit/graphics.h"

namespace {

enum class Format { Png, Bmp, Ppm, Unknown };

Format FormatOf(const QString& path)
{
    // Only the part after the last dot counts, in any case: "a.b.PNG" is a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png")
        return Format::Png;
    if (suffix == "bmp")
        return Format::Bmp;
    if (suffix == "ppm")
        return Format::Ppm;
    return Format::Unknown;
}

// Binary PPM: the header, then red, green, blue for every pixel, top row first.
bool WritePpm(const tk::TBitmap& bitmap, QIODevice& out)
{
    const QByteArray header =
        QByteArray("P6\n") + QByteArray::number(bitmap.Width()) + ' ' +
        QByteArray::number(bitmap.Height()) + "\n255\n";
    if (out.write(header) != header.size())
        return false;
    QByteArray row(bitmap.Width() * 3, '\0');
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // The bitmap's lines hold blue, green, red, and PPM wants red first. Pixel 2 takes its
            // red from byte 8 and puts it at byte 6.
            row[3 * x] = static_cast<char>(line[3 * x + 2]);
            row[3 * x + 1] = static_cast<char>(line[3 * x + 1]);
            row[3 * x + 2] = static_cast<char>(line[3 * x]);
        }
        // A short write counts as failure too.
        if (out.write(row) != row.size())
            return false;
    }
    return true;
}

} // namespace

std::string SavePicture(const tk::TBitmap& bitmap, const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const std::string prefix = "cannot write " + path + ": ";
    // Decided before the file is opened, so an unknown suffix touches nothing on disk.
    const Format format = FormatOf(file);
    if (format == Format::Unknown)
        return prefix + "unknown picture format (use a .png, .bmp or .ppm file name)";

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return prefix + out.errorString().toStdString();

    bool written = false;
    if (format == Format::Ppm) {
        written = WritePpm(bitmap, out);
    } else {
        // A deep copy in RGB order: the writers then see plain 24-bit pixels.
        const QImage image = bitmap.View().convertToFormat(QImage::Format_RGB888);
        QImageWriter writer(&out, format == Format::Png ? "png" : "bmp");
        written = writer.write(image);
        if (!written) {
            // Drops the partial output; the message comes from the writer, which knows about
            // encoding errors as well.
            out.cancelWriting();
            return prefix + writer.errorString().toStdString();
        }
    }
    if (!written) {
        // The reason is fetched before cancelling, so that it is the write's own.
        const std::string why = out.errorString().toStdString();
        out.cancelWriting();
        return prefix + why;
    }
    // Puts the finished file in the target's place. This can still fail, so success is reported
    // only after it.
    if (!out.commit())
        return prefix + out.errorString().toStdString();
    return {};
}
