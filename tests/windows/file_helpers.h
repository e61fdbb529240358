#pragma once
// Files as bytes, for the tests of picture files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

namespace {

const char* const kFormats[] = {"png", "bmp", "ppm"};

std::string Slurp(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
}

void Put(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Removes a file at the end of a scope: the temporary directories remove
// their files by names taken as text, which a name that is none escapes.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() { unlink(path.c_str()); }
};

// Every name in `dir`, hidden ones included, as the bytes they are.
std::set<std::string> Names(const std::string& dir)
{
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    closedir(d);
    return names;
}

inline QImage Decoded(const std::string& bytes)
{
    return QImage::fromData(QByteArray::fromStdString(bytes)).convertToFormat(QImage::Format_RGB888);
}

// A character device like /dev/full, made in the test's own directory, so
// that a fault can never cost the system its own device; empty where the
// process may not make one but could replace /dev/full.
inline std::string FullDevice(const std::string& dir)
{
    const std::string path = dir + "/full";
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        unlink(path.c_str());
    }
    return geteuid() == 0 ? std::string() : std::string("/dev/full");
}

} // namespace
