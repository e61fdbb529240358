// Digests of the pictures "Start" draws, one line per window and angle
// pair, for comparing builds of the drawing core: the x87 one against the
// integer extended type, or against a cross-built copy run on another
// processor.  Uses nothing but the core.
//
//   picture_digest [--window X1 X2 Y1]... [--alfa FIRST LAST] [--beta FIRST LAST]
//                  [--shard K N] [--pairs FILE] [--path exact|fast]
//   picture_digest --arithmetic
//
// Without --pairs: every whole-degree pair of the two ranges (default
// Alfa 1..359, Beta 1..89) in every window given (default -1 1 -1), window
// by window, Alfa outer, Beta inner.  --pairs FILE (or - for the standard
// input) reads lines "X1 X2 Y1 Alfa Beta" instead.  --shard K N keeps the
// K-th of N contiguous blocks of that list, so that the shards' outputs,
// concatenated in order, are the output of one run.
//
// Each line: X1 X2 Y1 Alfa Beta, then 64-bit digests of every bitmap byte,
// of the plotter's fields and of the drawing's globals, then "ok" or the
// text of the error that stopped the drawing (the picture and fields being
// digested as the error left them).  Numbers are printed in the shortest
// form that reads back to the same double, so a line can be fed back
// through --pairs.  --arithmetic prints which extended type the core was
// built with, "x87" or "soft", so that a comparison can make sure it holds
// two different ones against each other.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/plotter.h"
#include "core/surface.h"
#include "runtime/extended.h"
#include "runtime/float_error.h"

namespace {

struct Pair {
    double x1, x2, y1, alfa, beta;
};

// Multiply-xorshift over 64-bit words read in little-endian order on every
// machine, so that every machine gets the same value.
class Digest {
public:
    void Word(std::uint64_t w) { h_ = Mix(h_ ^ w); }
    void Double(double d)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Word(bits);
    }
    void Point(const Point3D& p)
    {
        Double(p.x);
        Double(p.y);
        Double(p.z);
    }
    // Four independent lanes keep the multiplier busy on a whole bitmap.
    void Bytes(const std::uint8_t* data, std::size_t size)
    {
        std::uint64_t lane[4] = {h_, h_ ^ 1, h_ ^ 2, h_ ^ 3};
        std::size_t i = 0;
        for (; i + 32 <= size; i += 32)
            for (int k = 0; k < 4; ++k)
                lane[k] = Mix(lane[k] ^ Load(data + i + 8 * k));
        for (; i + 8 <= size; i += 8)
            lane[0] = Mix(lane[0] ^ Load(data + i));
        for (const std::uint64_t l : lane)
            Word(l);
        for (; i < size; ++i)
            Word(data[i]);
        Word(size);
    }
    std::uint64_t Value() const { return h_; }

private:
    static std::uint64_t Mix(std::uint64_t h)
    {
        h *= 0x9e3779b97f4a7c15u;
        return h ^ h >> 29;
    }
    static std::uint64_t Load(const std::uint8_t* p)
    {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        return w;
    }
    std::uint64_t h_ = 0xcbf29ce484222325u;
};

std::string Number(double v)
{
#if defined(__cpp_lib_to_chars)
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
#else
    // Without floating-point to_chars (emscripten's C++ library): as it
    // does, the shorter of the fewest fixed and the fewest scientific
    // digits that read back, fixed on a tie.  (Exact for the windows' and
    // angles' numbers; a number printed otherwise would show as a
    // differing line, not pass unseen.)
    auto fewest = [v](const char* format, int most) {
        std::string best;
        for (int digits = 0; digits <= most; ++digits) {
            char candidate[400];
            std::snprintf(candidate, sizeof candidate, format, digits, v);
            best = candidate;
            if (std::strtod(candidate, nullptr) == v)
                break;
        }
        return best;
    };
    // Past 25 decimals a fixed text is longer than any scientific one.
    const std::string fixed = fewest("%.*f", 25);
    const std::string scientific = fewest("%.*e", 16);
    return fixed.size() <= scientific.size() && std::strtod(fixed.c_str(), nullptr) == v ? fixed : scientific;
#endif
}

// Everything a pair may leave behind, back to what a new picture and a new
// program hold, so that each line depends on its own pair alone (a failed
// drawing keeps whatever the one before stored in the fields it never
// reached).
void Reset(core::Plotter& p)
{
    p.ScaleX = p.ScaleY = p.OffsetX = p.OffsetY = 0;
    p.AxisX = p.AxisY = p.AxisZ = Point2D{};
    p.X1 = p.X2 = p.Y1 = p.Y2 = 0;
    p.U = p.DU = p.V = p.DV = 0;
    p.Bitmap().Canvas().Pen = core::TPen{};
    p.Bitmap().Canvas().MoveTo(0, 0);
    EdgeU0 = EdgeU1 = EdgeV0 = EdgeV1 = Point3D{};
    P00 = P10 = P11 = P01 = Point3D{};
    CurvePoints.fill(Point3D{});
}

#ifdef PALVORAN_PICTURE_DAMAGE
// Negative controls, one pair each: 1 flips the lowest bit of one pixel's
// blue byte after drawing, 2 draws at an Alfa one ulp above the one printed.
bool Damaged(const Pair& p) { return p.x1 == -1 && p.x2 == 1 && p.y1 == -1 && p.alfa == 45 && p.beta == 30; }
#endif

// How the digest draws: with the program's default path unless told.
core::DrawingOptions drawingOptions;

std::string Draw(core::OwnedPicture& picture, const Pair& pair)
{
    Reset(picture);
    double alfa = pair.alfa;
#if defined(PALVORAN_PICTURE_DAMAGE) && PALVORAN_PICTURE_DAMAGE == 2
    if (Damaged(pair))
        alfa = std::nextafter(alfa, 1e300);
#endif
    std::string outcome = "ok";
    try {
        // What "Start" does: the window's inputs, the corners, a white page
        // and the drawing; Y2 is derived by the drawing itself.
        picture.X1 = pair.x1;
        picture.X2 = pair.x2;
        picture.Y1 = pair.y1;
        SetCorners();
        picture.ClearImage(255, 255, 255);
        core::DrawSurface(picture, alfa, pair.beta, drawingOptions);
    } catch (const rt::FloatError& e) {
        outcome = e.what();
    } catch (const std::exception& e) {
        // Not one of the run time's errors: still an outcome to compare.
        outcome = std::string("unexpected: ") + e.what();
    }
#if defined(PALVORAN_PICTURE_DAMAGE) && PALVORAN_PICTURE_DAMAGE == 1
    if (Damaged(pair))
        picture.Bitmap().ScanLine(250)[3 * 250] ^= 1;
#endif
    return outcome;
}

std::string Line(core::OwnedPicture& picture, const Pair& pair, const std::string& outcome)
{
    const core::TBitmap& bitmap = picture.Bitmap();
    Digest pixels;
    const std::size_t row = 3 * static_cast<std::size_t>(bitmap.Width());
    for (int r = 0; r < bitmap.Height(); ++r)
        pixels.Bytes(bitmap.Pixels() + r * bitmap.BytesPerLine(), row);

    Digest fields;
    for (const double v :
         {picture.ScaleX, picture.ScaleY, picture.OffsetX, picture.OffsetY, picture.AxisX.x, picture.AxisX.y,
          picture.AxisY.x, picture.AxisY.y, picture.AxisZ.x, picture.AxisZ.y, picture.X1, picture.X2,
          picture.Y1, picture.Y2, picture.U, picture.DU, picture.V, picture.DV})
        fields.Double(v);
    const core::TCanvas& canvas = picture.Bitmap().Canvas();
    fields.Word(static_cast<std::uint32_t>(canvas.PenX()));
    fields.Word(static_cast<std::uint32_t>(canvas.PenY()));
    fields.Word(canvas.Pen.Color);
    fields.Word(static_cast<std::uint32_t>(canvas.Pen.Width));

    Digest globals;
    for (const Point3D* p : {&EdgeU0, &EdgeU1, &EdgeV0, &EdgeV1, &P00, &P10, &P11, &P01})
        globals.Point(*p);
    for (const Point3D& p : CurvePoints)
        globals.Point(p);

    char digests[64];
    std::snprintf(
        digests, sizeof digests, "%016llx %016llx %016llx", static_cast<unsigned long long>(pixels.Value()),
        static_cast<unsigned long long>(fields.Value()), static_cast<unsigned long long>(globals.Value()));
    return Number(pair.x1) + ' ' + Number(pair.x2) + ' ' + Number(pair.y1) + ' ' + Number(pair.alfa) + ' ' +
           Number(pair.beta) + ' ' + digests + ' ' + outcome;
}

[[noreturn]] void Usage(const char* why)
{
    std::fprintf(stderr,
                 "picture_digest: %s\nusage: picture_digest [--window X1 X2 Y1]... [--alfa FIRST LAST] "
                 "[--beta FIRST LAST] [--shard K N] [--pairs FILE] [--path exact|fast]\n",
                 why);
    std::exit(2);
}

double Parse(const char* text)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0')
        Usage("not a number");
    return v;
}

std::vector<Pair> ReadPairs(const char* name)
{
    std::FILE* in = std::strcmp(name, "-") == 0 ? stdin : std::fopen(name, "r");
    if (in == nullptr)
        Usage("cannot open the pairs file");
    std::vector<Pair> pairs;
    char line[512];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        Pair p;
        char* at = line;
        double* slots[] = {&p.x1, &p.x2, &p.y1, &p.alfa, &p.beta};
        for (double* slot : slots) {
            char* end = nullptr;
            *slot = std::strtod(at, &end);
            if (end == at)
                Usage("a pairs line needs X1 X2 Y1 Alfa Beta");
            at = end;
        }
        pairs.push_back(p);
    }
    if (in != stdin)
        std::fclose(in);
    return pairs;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Pair> windows;
    int alfa[2] = {1, 359};
    int beta[2] = {1, 89};
    long shard = 0;
    long shards = 1;
    const char* pairsFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&](int n) {
            if (i + n >= argc)
                Usage("an option lacks its values");
        };
        if (a == "--window") {
            need(3);
            windows.push_back({Parse(argv[i + 1]), Parse(argv[i + 2]), Parse(argv[i + 3]), 0, 0});
            i += 3;
        } else if (a == "--alfa" || a == "--beta") {
            need(2);
            int* range = a == "--alfa" ? alfa : beta;
            range[0] = static_cast<int>(Parse(argv[i + 1]));
            range[1] = static_cast<int>(Parse(argv[i + 2]));
            i += 2;
        } else if (a == "--shard") {
            need(2);
            shard = static_cast<long>(Parse(argv[i + 1]));
            shards = static_cast<long>(Parse(argv[i + 2]));
            if (shards < 1 || shard < 0 || shard >= shards)
                Usage("--shard K N needs 0 <= K < N");
            i += 2;
        } else if (a == "--path") {
            // The drawing's own routines alone, or (the default) with the
            // fast path the program draws with.
            need(1);
            const std::string path = argv[++i];
            if (path != "exact" && path != "fast")
                Usage("--path takes exact or fast");
            drawingOptions.path = path == "exact" ? core::DrawingPath::Exact : core::DrawingPath::Fast;
        } else if (a == "--arithmetic") {
            std::puts(PALVORAN_SOFT_EXTENDED ? "soft" : "x87");
            return 0;
        } else if (a == "--pairs") {
            need(1);
            pairsFile = argv[++i];
        } else {
            Usage("unknown option");
        }
    }

    std::vector<Pair> pairs;
    if (pairsFile != nullptr) {
        pairs = ReadPairs(pairsFile);
    } else {
        if (windows.empty())
            windows.push_back({-1, 1, -1, 0, 0});
        for (const Pair& w : windows)
            for (int a = alfa[0]; a <= alfa[1]; ++a)
                for (int b = beta[0]; b <= beta[1]; ++b)
                    pairs.push_back({w.x1, w.x2, w.y1, static_cast<double>(a), static_cast<double>(b)});
    }
    const std::size_t n = pairs.size();
    const std::size_t first = n * static_cast<std::size_t>(shard) / static_cast<std::size_t>(shards);
    const std::size_t last = n * static_cast<std::size_t>(shard + 1) / static_cast<std::size_t>(shards);

    // The view window's image size.
    core::OwnedPicture picture(500, 505);
    for (std::size_t i = first; i < last; ++i) {
        const std::string outcome = Draw(picture, pairs[i]);
        std::puts(Line(picture, pairs[i], outcome).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
