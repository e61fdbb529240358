#pragma once
// The picture formats, one row each: its suffix, its name, its file type in
// the save dialog, whether it is a raster, a vector or an animated picture,
// its encoder, and which options it takes.  Adding a format is one row and
// its encoder.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {
class TBitmap;
}
struct VectorPicture;

enum class PictureFormat { Png, Bmp, Ppm, Svg, Pdf, Gif };
enum class PictureKind { Raster, Vector, Animation };

// The raster encoders (picture_file.cpp): the whole file in memory, every
// pixel kept; empty when the picture is too large for the format.
std::string EncodePng(const core::TBitmap& bitmap);
std::string EncodeBmp(const core::TBitmap& bitmap);
std::string EncodePpm(const core::TBitmap& bitmap);

struct PictureFormatRow {
    PictureFormat format;
    // Lower case, without the dot; a file name's suffix is matched in any case.
    const char* suffix;
    const char* name;
    // The save dialog's file type; none when the dialog does not offer it.
    const char* filter;
    PictureKind kind;
    // The encoder for the kind: from the bitmap, or from the drawing's
    // segments; an animation is written frame by frame (GifEncoder).
    std::string (*rasterEncoder)(const core::TBitmap&);
    std::string (*vectorEncoder)(const VectorPicture&);
    // Whether it takes --scale ("Enlarge" in the dialog) and --axes.
    bool scales;
    bool axes;
};

extern const std::array<PictureFormatRow, 6> kPictureFormats;

const PictureFormatRow& RowOf(PictureFormat format);
// By the suffix of the file name's last component, in any case.
std::optional<PictureFormat> PictureFormatOf(std::string_view path);
inline bool IsRaster(PictureFormat format) { return RowOf(format).kind == PictureKind::Raster; }
inline bool IsVector(PictureFormat format) { return RowOf(format).kind == PictureKind::Vector; }

// The names of the formats of a kind, as a list: "PNG, BMP or PPM".
std::string FormatNames(PictureKind kind);
// The names of the formats whose rows `picks` takes, joined by
// `conjunction`: "PNG, BMP and PPM".
std::string FormatNames(const std::function<bool(const PictureFormatRow&)>& picks,
                        std::string_view conjunction = "or");

// The text of the refusal of a file name without a suffix that --render and
// the save dialog write.
extern const std::string kUnknownFormat;
