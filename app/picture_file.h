#pragma once
// Writing pictures to files: the encoders of the raster formats, and the
// one safe way every picture file is written.
#include <sys/types.h>

#include <string>

#include "picture_formats.h"

namespace core {
class TBitmap;
}

// Writes `bytes`, a whole file made elsewhere, to `path` as SavePicture
// writes a picture; the same messages.
std::string SaveBytes(const std::string& bytes, const std::string& path);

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
    int (*rename)(const char* from, const char* to);
};
PictureFileCalls& PictureFileCallsForTesting();
