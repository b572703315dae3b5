/*
 * Opens input by kind and reads it up to a limit. One opener takes regular files alone; the other
 * also lets FIFOs and devices through, whose endless bytes read_bounded can cap. Failures leave
 * their reason in errno for error_text.
 */
#include "core/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"

namespace core {

std::string error_text(int err) { return err == kNotRegularFile ? "not a regular file" : std::strerror(err); }

namespace {

// Closes `fd` and gives -1 with `err` in errno.
int refused(int fd, int err) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = err;
    return -1;
}

}  // namespace

int open_regular_file(const char* path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // refuse it.
    const int fd = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refused(fd, errno);
    if (S_ISDIR(st.st_mode)) return refused(fd, EISDIR);
    if (!S_ISREG(st.st_mode)) return refused(fd, kNotRegularFile);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int open_stream(const char* path) {
    // A duplicate, so closing the result leaves standard input open.
    const int fd = std::strcmp(path, "-") == 0 ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                               : open_file(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refused(fd, errno);
    if (S_ISDIR(st.st_mode)) return refused(fd, EISDIR);
    return fd;
}

bool read_bounded(int fd, std::size_t limit, std::string& bytes) {
    bytes.clear();
    char block[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // Subtracting cannot wrap, since the size never passes limit: with limit 100 and 90 held,
        // 10 more fit, 11 give EFBIG.
        if (static_cast<std::size_t>(n) > limit - bytes.size()) {
            errno = EFBIG;
            return false;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace core
