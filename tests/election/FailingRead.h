// A read function for tests: every file is read as the system reads it, but one fails part
// way through.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "election/LineReader.h"

// Reads every file as the system does, except that the named file fails with EIO once
// `bytes` of it have been read.
inline FileSource failingAfter(const std::filesystem::path& victim, std::size_t bytes) {
    struct stat v {};
    EXPECT_EQ(::stat(victim.c_str(), &v), 0);
    auto delivered = std::make_shared<std::size_t>(0);
    FileSource source;
    source.read = [ino = v.st_ino, bytes, delivered](int fd, char* buffer,
                                                     std::size_t size) -> long {
        struct stat s {};
        if (::fstat(fd, &s) != 0 || s.st_ino != ino)
            return static_cast<long>(::read(fd, buffer, size));
        if (*delivered == bytes) {
            errno = EIO;
            return -1;
        }
        long n = static_cast<long>(::read(fd, buffer, std::min(size, bytes - *delivered)));
        if (n > 0) *delivered += static_cast<std::size_t>(n);
        return n;
    };
    return source;
}
