#include "pictures/picture_file.h"

#include <png.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bitmap.h"
#include "pictures/file_signals.h"
#include "pictures/quoted.h"

namespace {

using Format = PictureFormat;

} // namespace

namespace detail {
PictureFileCalls pictureFileCalls = {::write, ::fsync, ::close, ::renameat};
} // namespace detail
using detail::pictureFileCalls;

namespace {

using Bytes = std::string;

} // namespace

// Binary PPM: the header, then red, green, blue for every pixel, top row first.
Bytes EncodePpm(const core::TBitmap& bitmap)
{
    Bytes bytes = "P6\n" + std::to_string(bitmap.Width()) + ' ' + std::to_string(bitmap.Height()) + "\n255\n";
    const std::size_t header = bytes.size();
    const std::size_t width = static_cast<std::size_t>(bitmap.Width());
    bytes.resize(header + width * static_cast<std::size_t>(bitmap.Height()) * 3);
    char* out = bytes.data() + header;
    const std::uint8_t* line = bitmap.Pixels();
    for (int y = 0; y < bitmap.Height(); ++y, line += bitmap.BytesPerLine()) {
        for (std::size_t x = 0; x < width; ++x) {
            const core::TRgb pixel = core::LoadPixel(line, x);
            *out++ = static_cast<char>(pixel.red);
            *out++ = static_cast<char>(pixel.green);
            *out++ = static_cast<char>(pixel.blue);
        }
    }
    return bytes;
}

namespace {

void PutLittleEndian(char*& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i, value >>= 8)
        *out++ = static_cast<char>(value & 0xff);
}

} // namespace

// Uncompressed 24-bit BMP: the file header, a BITMAPINFOHEADER, then the
// rows bottom row first, each blue, green, red per pixel and padded to a
// multiple of four bytes.  Empty when the picture is too large for the
// format's 32-bit sizes.
Bytes EncodeBmp(const core::TBitmap& bitmap)
{
    constexpr std::uint32_t kHeaders = 14 + 40;
    const std::uint64_t width = static_cast<std::uint64_t>(bitmap.Width());
    const std::uint64_t height = static_cast<std::uint64_t>(bitmap.Height());
    const std::uint64_t row = (width * 3 + 3) / 4 * 4;
    const std::uint64_t size = kHeaders + row * height;
    if (size > 0x7fffffff)
        return {};
    Bytes bytes(static_cast<std::size_t>(size), '\0');
    char* out = bytes.data();
    *out++ = 'B';
    *out++ = 'M';
    PutLittleEndian(out, static_cast<std::uint32_t>(size), 4);
    PutLittleEndian(out, 0, 4);        // reserved
    PutLittleEndian(out, kHeaders, 4); // where the pixels begin
    PutLittleEndian(out, 40, 4);       // the info header's size
    PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4); // positive: bottom row first
    PutLittleEndian(out, 1, 2);                                  // planes
    PutLittleEndian(out, 24, 2);                                 // bits per pixel
    PutLittleEndian(out, 0, 4);                                  // no compression
    PutLittleEndian(out, static_cast<std::uint32_t>(row * height), 4);
    PutLittleEndian(out, 0, 4); // resolution: not given
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4); // no palette
    PutLittleEndian(out, 0, 4);
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
        const std::uint8_t* line = bitmap.Pixels() + static_cast<std::size_t>(y) * bitmap.BytesPerLine();
        char* pixels = out;
        for (std::size_t x = 0; x < width; ++x) {
            const core::TRgb pixel = core::LoadPixel(line, x);
            *pixels++ = static_cast<char>(pixel.blue);
            *pixels++ = static_cast<char>(pixel.green);
            *pixels++ = static_cast<char>(pixel.red);
        }
        out += row; // the padding is already zero
    }
    return bytes;
}

namespace {

// libpng reports failures by calling back, and its callbacks may not return
// or throw: a failure jumps back to EncodePngInto, which says so.
struct PngSink {
    Bytes* bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t size)
{
    bool stored = false;
    try {
        static_cast<PngSink*>(png_get_io_ptr(png))->bytes->append(reinterpret_cast<const char*>(data), size);
        stored = true;
    } catch (...) {
    }
    if (!stored)
        png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarn(png_structp, png_const_charp) {}

// 8-bit RGB, not interlaced, zlib's default compression, no row filter: the
// pictures are lines on white, which the filters only make larger and
// slower to write (measured on the design picture: 14 kB against 16 kB).  `row` has room for one row of RGB
// bytes.  No object with a destructor lives between the setjmp and a jump back to it.  Returns false when
// libpng failed, which into memory it can only do for want of memory.
bool EncodePngInto(const core::TBitmap& bitmap, std::uint8_t* row, Bytes& bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    PngSink sink{&bytes};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    const int width = bitmap.Width();
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(bitmap.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const std::uint8_t* line = bitmap.Pixels();
    for (int y = 0; y < bitmap.Height(); ++y, line += bitmap.BytesPerLine()) {
        std::uint8_t* out = row;
        for (int x = 0; x < width; ++x) {
            const core::TRgb pixel = core::LoadPixel(line, static_cast<std::size_t>(x));
            *out++ = pixel.red;
            *out++ = pixel.green;
            *out++ = pixel.blue;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Bytes EncodePng(const core::TBitmap& bitmap)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.Width()) * 3);
    Bytes bytes;
    if (!EncodePngInto(bitmap, row.data(), bytes))
        throw std::bad_alloc();
    return bytes;
}

namespace {

const char* const kEmpty = "the picture is empty";
const char* const kTooLarge = "the picture is too large for a BMP file";

bool Empty(const core::TBitmap& bitmap) { return bitmap.Width() == 0 || bitmap.Height() == 0; }

// The whole file in memory: the system calls then see every byte, and no
// library writes to the file or reports its failures in its own words.
Bytes Encode(const core::TBitmap& bitmap, Format format)
{
    const auto encoder = RowOf(format).rasterEncoder;
    return encoder ? encoder(bitmap) : Bytes();
}

std::string Cause(int error) { return std::strerror(error); }

// Returns 0 or the error of the write that failed.
int WriteAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = pictureFileCalls.write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// While a reader that went away makes a write fail with EPIPE, the signal
// it also raises is held and then dropped: the failure is reported like any
// other instead of ending the process silently.
class SigpipeHeld {
public:
    SigpipeHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeHeld()
    {
        sigset_t pending;
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

int WriteStream(int fd, std::string_view bytes)
{
    const SigpipeHeld held;
    return WriteAll(fd, bytes);
}

std::string DirectoryPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Readable where it may be, for the fsync after a rename; a directory the
// process may write into but not list is still one to make files in.
int OpenDirectory(int at, const std::string& dir)
{
    const char* name = dir.empty() ? "." : dir.c_str();
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The directory and the name in it that writing to `path` would write:
// symbolic links in the last component are followed, and one that names
// nothing names the new file.  Everything is relative to a descriptor, so
// no path grows beyond what the caller gave (a working directory deeper
// than PATH_MAX stays usable).  `dirFd` is the caller's to close, also on
// failure.  Returns 0 or the error.
int OpenFinalName(const std::string& path, int& dirFd, std::string& name)
{
    const std::string dir = DirectoryPart(path);
    name = path.substr(dir.size());
    dirFd = OpenDirectory(AT_FDCWD, dir);
    if (dirFd < 0)
        return errno;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        if (hops == 40)
            return ELOOP;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(dirFd, name.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        link.resize(static_cast<std::size_t>(n));
        const std::string linkDir = DirectoryPart(link);
        name = link.substr(linkDir.size());
        if (!linkDir.empty()) {
            // An absolute one is taken as it is.
            const int next = OpenDirectory(dirFd, linkDir);
            if (next < 0)
                return errno;
            ::close(dirFd);
            dirFd = next;
        }
    }
}

} // namespace

PictureFileWriter::PictureFileWriter(std::string path)
    : path_(std::move(path)), prefix_("cannot write " + Quoted(path_) + ": ")
{
}

PictureFileWriter::~PictureFileWriter() { Release(); }

void PictureFileWriter::Release()
{
    if (fd_ >= 0)
        pictureFileCalls.close(fd_);
    fd_ = -1;
    if (held_)
        RemoveHeldFile();
    held_ = false;
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
}

std::string PictureFileWriter::Fail(int error)
{
    Release();
    failure_ = prefix_ + Cause(error);
    return failure_;
}

std::string PictureFileWriter::Open()
{
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            // A target that is no regular file is written into, never replaced.
            stream_ = true;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            return fd_ < 0 ? Fail(errno) : std::string();
        }
        if (const int error = OpenFinalName(path_, dirFd_, name_))
            return Fail(error);
        // A file that may not be written is not replaced either.
        if (::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0)
            return Fail(errno);
        return Create(&st);
    }
    if (errno != ENOENT)
        return Fail(errno);
    if (const int error = OpenFinalName(path_, dirFd_, name_))
        return Fail(error);
    return Create(nullptr);
}

// The new file beside the one it replaces, hidden and unique.
std::string PictureFileWriter::Create(const struct stat* old)
{
    std::string temp;
    fd_ = CreateHeldFile(dirFd_, name_, temp);
    if (fd_ < 0)
        return Fail(errno);
    held_ = true;
    mode_t mode = 0666 & ~CurrentUmask();
    if (old) {
        // The owner first: a change of owner may clear mode bits.  Where the
        // process may not give the file away, it may still keep the group.
        // Where it may do neither, the file stays the process's own.
        const bool owned = ::fchown(fd_, old->st_uid, old->st_gid) == 0 ||
                           ::fchown(fd_, static_cast<uid_t>(-1), old->st_gid) == 0;
        static_cast<void>(owned);
        mode = old->st_mode & 0777;
    }
    if (::fchmod(fd_, mode) != 0)
        return Fail(errno);
    return {};
}

std::string PictureFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0)
        return failure_;
    const int error = stream_ ? WriteStream(fd_, bytes) : WriteAll(fd_, bytes);
    return error ? Fail(error) : std::string();
}

std::string PictureFileWriter::Commit()
{
    if (fd_ < 0)
        return failure_;
    if (!stream_ && pictureFileCalls.fsync(fd_) != 0)
        return Fail(errno);
    const int closed = pictureFileCalls.close(fd_);
    fd_ = -1;
    // After EINTR the descriptor is closed all the same, and the data is on disk.
    if (closed != 0 && errno != EINTR)
        return Fail(errno);
    if (stream_)
        return {};
    if (RenameHeldFile(name_, pictureFileCalls.renameat) != 0)
        return Fail(errno);
    held_ = false;
    // The rename itself made durable; the file is in place whatever this says.
    (void)::fsync(dirFd_);
    Release();
    return {};
}

std::string SavePicture(const core::TBitmap& bitmap, const std::string& path)
{
    const std::string prefix = "cannot write " + Quoted(path) + ": ";
    const std::optional<Format> format = PictureFormatOf(path);
    if (!format || !IsRaster(*format))
        return prefix + kUnknownFormat;
    if (Empty(bitmap))
        return prefix + kEmpty;
    const Bytes bytes = Encode(bitmap, *format);
    if (bytes.empty())
        return prefix + kTooLarge;
    return SaveBytes(bytes, path);
}

std::string SaveBytes(const std::string& bytes, const std::string& path)
{
    return SaveStreamed(path, [&bytes](FileSink& sink) {
        sink.Write(bytes.data(), bytes.size());
        return std::string();
    });
}

bool FileSink::Write(const void* data, std::size_t size)
{
    if (failure_.empty())
        failure_ = file_.Write(std::string_view(static_cast<const char*>(data), size));
    return failure_.empty();
}

std::string SaveStreamed(const std::string& path, const FileContent& content)
{
    PictureFileWriter file(path);
    if (std::string failure = file.Open(); !failure.empty())
        return failure;
    FileSink sink(file);
    // An exception, a refusal or a failed write leaves the writer uncommitted,
    // and its end removes the new file.
    std::string refused = content(sink);
    if (!sink.Failure().empty())
        return sink.Failure();
    if (!refused.empty())
        return refused;
    return file.Commit();
}

std::string StreamPicture(const core::TBitmap& bitmap, int fd, const std::string& shown)
{
    const std::string prefix = "cannot write " + shown + ": ";
    if (Empty(bitmap))
        return prefix + kEmpty;
    const Bytes bytes = Encode(bitmap, Format::Png);
    if (const int error = WriteStream(fd, bytes))
        return prefix + Cause(error);
    return {};
}
