/*
 * Picks the way from the view to a file: a vector suffix has the picture redrawn as paths and the
 * encoder's bytes saved, and every other name goes through the raster picture.
 */
#include "pictures/shown_file.h"

#include <optional>

#include "pictures/picture_file.h"
#include "pictures/picture_formats.h"
#include "pictures/shown_picture.h"

std::string WriteShown(const core::PanelModel& model, const std::string& path, int scale, bool axes)
{
    const std::optional<PictureFormat> format = PictureFormatOf(path);
    if (format && IsVector(*format)) {
        const std::optional<VectorPicture> vector = ShownVector(model, axes);
        // Returns before SaveBytes, so an existing file at `path` stays as it was.
        if (!vector)
            return NotWholeDrawing(path);
        return SaveBytes(RowOf(*format).vectorEncoder(*vector), path);
    }
    // SavePicture refuses a suffix it cannot write, and says so.
    core::TBitmap shown;
    ShownRaster(model, axes, scale, shown);
    return SavePicture(shown, path);
}

std::string StreamShown(const core::PanelModel& model, int fd, const std::string& shown, int scale, bool axes)
{
    // No suffix is consulted here: the output is PNG whatever `shown` says.
    core::TBitmap bitmap;
    ShownRaster(model, axes, scale, bitmap);
    return StreamPicture(bitmap, fd, shown);
}
