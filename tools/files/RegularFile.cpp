/*
 * Reads a regular file into a string, with its kind and size checked by path before opening and
 * its kind again on the open descriptor. The limit is applied first to the reported size and then
 * to the bytes that arrive, as the two can differ. Each way out after a successful open closes the
 * descriptor.
 */
#include "tools/files/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorask::files {

namespace {

std::string WhatItIs(mode_t mode) {
    return S_ISDIR(mode)                    ? "it is a folder"
           : S_ISFIFO(mode)                 ? "it is a FIFO, not a regular file"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "it is a device, not a regular file"
           : S_ISSOCK(mode)                 ? "it is a socket, not a regular file"
                                            : "it is not a regular file";
}

} // namespace

Result<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
    struct stat status {};
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &status) != 0) {
        return Failure(errno == ENOENT ? "cannot read the file: it does not exist"
                                       : std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure("cannot read the file: " + WhatItIs(status.st_mode));
    }
    if (static_cast<unsigned long long>(status.st_size) > limit) {
        return Failure("cannot read the file: it is larger than " + std::to_string(limit) + " bytes");
    }
    // Opened without blocking: the path may have been replaced by a FIFO since it was looked at.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return Failure(std::string("cannot read the file: ") + std::strerror(errno));
    }
    struct stat opened {};
    // This describes the file actually opened, whatever the path names by now.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return Failure("cannot read the file: " + WhatItIs(opened.st_mode));
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Kept because close may overwrite errno.
            const int reason = errno;
            ::close(descriptor);
            return Failure(std::string("cannot read the file: ") + std::strerror(reason));
        }
        if (got == 0) {
            break;
        }
        // Tested before appending, so text never exceeds the limit: with a limit of 100 and 90
        // bytes held, 20 more are refused, while 10 more just fit.
        if (text.size() + static_cast<std::size_t>(got) > limit) {
            ::close(descriptor);
            return Failure("cannot read the file: it is larger than " + std::to_string(limit) + " bytes");
        }
        // Appended by count, so zero bytes in binary files are kept.
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return text;
}

} // namespace vorask::files
