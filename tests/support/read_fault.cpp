// A disk with a bad sector, for the program under test: loaded with
// LD_PRELOAD, it makes the reads of one file (KARVEN_READ_FAULT_FILE, its
// device and inode taken when first asked) fail with EIO from byte
// KARVEN_READ_FAULT_AT on, as a read that meets the bad sector does; a read
// that starts before it ends there. Every other descriptor reads as usual.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

struct Target {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t at = 0;
};

const Target& target() {
    static const Target t = [] {
        Target found;
        const char* path = std::getenv("KARVEN_READ_FAULT_FILE");
        const char* at = std::getenv("KARVEN_READ_FAULT_AT");
        struct stat st {};
        if (path && at && ::stat(path, &st) == 0) {
            found = {true, st.st_dev, st.st_ino, static_cast<off_t>(std::strtoll(at, nullptr, 10))};
        }
        return found;
    }();
    return t;
}

// How many of `n` bytes from `offset` can be read, or -1 (errno EIO) when
// none: the bytes before the fault, for the faulty file.
ssize_t allowed(int fd, std::size_t n, off_t offset) {
    const Target& t = target();
    struct stat st {};
    if (!t.known || ::fstat(fd, &st) != 0 || st.st_dev != t.dev || st.st_ino != t.ino) return static_cast<ssize_t>(n);
    if (offset >= t.at) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(static_cast<off_t>(n) < t.at - offset ? static_cast<off_t>(n) : t.at - offset);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, std::size_t n) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t can = at < 0 ? static_cast<ssize_t>(n) : allowed(fd, n, at);
    return can < 0 ? -1 : real(fd, buf, static_cast<std::size_t>(can));
}

extern "C" ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    const ssize_t can = allowed(fd, n, offset);
    return can < 0 ? -1 : real(fd, buf, static_cast<std::size_t>(can), offset);
}

extern "C" ssize_t pread64(int fd, void* buf, std::size_t n, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64");
    const ssize_t can = allowed(fd, n, offset);
    return can < 0 ? -1 : real(fd, buf, static_cast<std::size_t>(can), offset);
}
