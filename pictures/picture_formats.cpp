/*
 * Holds the format table and answers questions about it: which row a format has, which format a
 * file name means, and how the formats read in a message. The lookups and lists walk this one
 * table, so a new row reaches them unaided, and its position decides where its name stands in a
 * list. The refusal text is built from the table once, at start-up.
 */
#include "pictures/picture_formats.h"

#include "pictures/vector_picture.h"

const std::array<PictureFormatRow, 6> kPictureFormats = {{
    {PictureFormat::Png, "png", "PNG", "PNG picture (*.png)", PictureKind::Raster, EncodePng, nullptr, true,
     true},
    {PictureFormat::Bmp, "bmp", "BMP", "BMP picture (*.bmp)", PictureKind::Raster, EncodeBmp, nullptr, true,
     true},
    {PictureFormat::Ppm, "ppm", "PPM", "PPM picture (*.ppm)", PictureKind::Raster, EncodePpm, nullptr, true,
     true},
    {PictureFormat::Svg, "svg", "SVG", "SVG vector picture (*.svg)", PictureKind::Vector, nullptr, SvgText,
     false, true},
    {PictureFormat::Pdf, "pdf", "PDF", "PDF vector picture (*.pdf)", PictureKind::Vector, nullptr, PdfBytes,
     false, true},
    {PictureFormat::Gif, "gif", "GIF", nullptr, PictureKind::Animation, nullptr, nullptr, false, false},
}};

namespace {

// "a, b or c": the parts of the rows taken, in the table's order.
template <class Take, class Part>
std::string Listed(Take take, Part part, std::string_view conjunction = "or")
{
    std::string list;
    // Counted first because the conjunction goes before the last row taken, which need not be the
    // table's last; `take` so runs twice per row and must answer alike both times.
    std::size_t count = 0;
    for (const PictureFormatRow& row : kPictureFormats)
        count += take(row);
    std::size_t i = 0;
    for (const PictureFormatRow& row : kPictureFormats) {
        if (!take(row))
            continue;
        // With three rows taken, i = 1 puts ", " and i = 2 puts " or "; a single row gets neither.
        if (i > 0 && i + 1 == count) {
            list += ' ';
            list += conjunction;
            list += ' ';
        } else if (i > 0) {
            list += ", ";
        }
        list += part(row);
        ++i;
    }
    return list;
}

// Every format a single picture is written in.
std::string UnknownFormatText()
{
    return "unknown picture format (use a " +
           Listed([](const PictureFormatRow& row) { return row.kind != PictureKind::Animation; },
                  [](const PictureFormatRow& row) { return std::string(".") + row.suffix; }) +
           " file name)";
}

} // namespace

const std::string kUnknownFormat = UnknownFormatText();

const PictureFormatRow& RowOf(PictureFormat format)
{
    for (const PictureFormatRow& row : kPictureFormats)
        if (row.format == format)
            return row;
    // Reached only for a value that has no row; the reference returned is then the PNG row's.
    return kPictureFormats.front();
}

std::optional<PictureFormat> PictureFormatOf(std::string_view path)
{
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept. Cutting here first keeps a
    // directory's dot from counting: "a.png/b" has no format.
    const std::string_view base = path.substr(path.rfind('/') + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string suffix(base.substr(dot + 1));
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const PictureFormatRow& row : kPictureFormats)
        if (suffix == row.suffix)
            return row.format;
    return std::nullopt;
}

std::string FormatNames(PictureKind kind)
{
    return FormatNames([kind](const PictureFormatRow& row) { return row.kind == kind; });
}

std::string FormatNames(const std::function<bool(const PictureFormatRow&)>& picks,
                        std::string_view conjunction)
{
    return Listed(
        picks, [](const PictureFormatRow& row) { return std::string(row.name); }, conjunction);
}
