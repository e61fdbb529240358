#pragma once
// Writing pictures to files: the encoders of the raster formats, and the
// one safe way every picture file is written.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "pictures/picture_formats.h"

namespace core {
class TBitmap;
}

// Writes `bytes`, a whole file made elsewhere, to `path` as SavePicture
// writes a picture; the same messages.
std::string SaveBytes(const std::string& bytes, const std::string& path);

// A file written in pieces the way SavePicture writes one whole, for a file
// made as it is written: Open, Write as often as needed, Commit.  Each
// returns an empty string or the one line of what failed, after which the
// writer is done and nothing new is left behind; so is a writer destroyed
// before its Commit succeeded.  The target is replaced only by Commit.
class PictureFileWriter {
public:
    explicit PictureFileWriter(std::string path);
    ~PictureFileWriter();
    PictureFileWriter(const PictureFileWriter&) = delete;
    PictureFileWriter& operator=(const PictureFileWriter&) = delete;

    std::string Open();
    std::string Write(std::string_view bytes);
    std::string Commit();

private:
    std::string Fail(int error);
    std::string Create(const struct stat* old);
    void Release();

    std::string path_;
    std::string prefix_;
    std::string failure_;
    int dirFd_ = -1;   // the directory the new file is made in
    std::string name_; // the file it replaces there
    int fd_ = -1;
    bool stream_ = false; // written into, not replaced
    bool held_ = false;   // a new file exists
};

// Where a file made piece by piece goes: the writer of a file being made.
class FileSink {
public:
    explicit FileSink(PictureFileWriter& file) : file_(file) {}
    // Writes all of `data`; false once a write has failed, this one or an
    // earlier one: the maker should then stop.
    bool Write(const void* data, std::size_t size);
    // Empty, or the one line of the write that failed.
    const std::string& Failure() const { return failure_; }

private:
    PictureFileWriter& file_;
    std::string failure_;
};

// Writes into the sink what is to become the file.  Returns an empty string,
// or one line saying why no file is to be made.
using FileContent = std::function<std::string(FileSink&)>;

// Writes a file to `path` as SaveBytes does, made while it is written: the
// target is checked, and the new file beside it opened, before `content`
// runs, so that a target that cannot be written is reported before any work
// is done, with the same message, and the content is never held whole.  A
// failed write gives SaveBytes's message; a line that `content` returns is
// returned as it is, and no file is then made (a stream keeps what it was
// given).  An exception from `content` goes on after the new file is removed.
std::string SaveStreamed(const std::string& path, const FileContent& content);

// Writes every pixel of `bitmap` losslessly to `path`, a file name taken as
// the bytes it is: PNG, BMP or PPM by the file's suffix (a vector or
// animated format's suffix is refused as unknown here).  A regular file (or
// a link to one) is written as a new file beside the real target, which then
// replaces it with the old file's permission bits and, where the process may,
// its owner and group; an existing file is so never left half-written.  An
// existing target that is no regular file (a device, a FIFO) is written into
// as a stream and never replaced.
// Returns an empty string on success, otherwise one line saying what failed;
// nothing new is then left behind.  Throws std::bad_alloc when memory runs out.
std::string SavePicture(const core::TBitmap& bitmap, const std::string& path);

// Writes `bitmap` as PNG into the open descriptor `fd` (standard output for
// "--render -"); `shown` names it in the message on failure.
std::string StreamPicture(const core::TBitmap& bitmap, int fd, const std::string& shown);

// The system calls the writer makes after encoding, replaceable so that tests
// can make a failure that cannot be made for real.
struct PictureFileCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
};
namespace detail {
// The calls the writer makes; only the probes (picture_file_probe.h) replace
// them.
extern PictureFileCalls pictureFileCalls;
} // namespace detail
