#include "core/file_io.h"

#include "core/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>

namespace core {

bool read_whole_file(const char* path, std::string& bytes) {
    bytes.clear();
    const int fd = open_file(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = read_bounded(fd, std::numeric_limits<std::size_t>::max(), bytes);
    const int err = errno;
    ::close(fd);
    errno = err;
    return read;
}

int open_file(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::size_t read_at(int fd, char* buf, std::size_t want, std::uint64_t offset, int* error) {
    std::size_t got = 0;
    if (error) *error = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, buf + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && error) *error = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t read_aligned(int fd, char* buf, std::size_t want, std::uint64_t offset, int* error) {
    const std::size_t lead = static_cast<std::size_t>(offset % kReadAlign);
    const std::size_t got = read_at(fd, buf, lead + want, offset - lead, error);
    return got > lead ? got - lead : 0;
}

void FreeAligned::operator()(char* p) const { std::free(p); }

AlignedBytes aligned_bytes(std::size_t size) {
    void* p = std::aligned_alloc(kReadAlign, (size + kReadAlign - 1) / kReadAlign * kReadAlign);
    if (p == nullptr) throw std::bad_alloc();
    return AlignedBytes(static_cast<char*>(p));
}

int write_all(int fd, std::string_view bytes, std::size_t* written,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::size_t done = 0;
    auto result = [&](int err) {
        if (written) *written = done;
        return err;
    };
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int r;
            do {
                int wait_ms = -1;
                if (deadline) {
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now())
                            .count();
                    wait_ms = left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
                }
                r = ::poll(&p, 1, wait_ms);
            } while (r < 0 && errno == EINTR);
            if (r == 0) return result(ETIMEDOUT);
            continue;  // writable, or an error the next write names
        }
        return result(n < 0 ? errno : EIO);  // no progress and no reason: none of ours to give
    }
    return result(0);
}

namespace {
bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

namespace fs = std::filesystem;

// The absolute path a name leads to, every symbolic link followed, the
// last one too when what it names does not exist (yet).
std::optional<fs::path> resolved(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (const fs::path real = fs::canonical(p, ec); !ec) return real;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            const fs::path folder = fs::canonical(fs::absolute(p, ec).parent_path(), ec);
            if (ec) return std::nullopt;
            return folder / p.filename();
        }
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = to.is_absolute() ? to : fs::absolute(p, ec).parent_path() / to;
    }
    return std::nullopt;  // a loop of links
}

// What a name leads to: a file that is there, or nothing at all (no
// entry of that name, not even a link), or neither of those for sure.
struct Found {
    bool there = false, absent = false;
    struct stat st {};
};

Found look_up(const char* name) {
    Found f;
    if (::stat(name, &f.st) == 0) {
        f.there = true;
    } else if (errno == ENOENT) {
        struct stat link {};
        f.absent = ::lstat(name, &link) != 0 && errno == ENOENT;
    }
    return f;
}
}  // namespace

bool same_file(const char* a, const char* b) {
    const Found fa = look_up(a), fb = look_up(b);
    if (fa.there && fb.there) return same_inode(fa.st, fb.st);
    // A name that is absent leads to its folder and its own last part, a
    // path where nothing is: never a file that is there, and another name
    // only with the same last part. Only the rest needs the links followed.
    if ((fa.absent && fb.there) || (fa.there && fb.absent)) return false;
    if (fa.absent && fb.absent && fs::path(a).filename() != fs::path(b).filename()) return false;
    const auto ra = resolved(a), rb = resolved(b);
    return ra && rb && *ra == *rb;
}

bool same_file(int fd, const char* path) {
    struct stat sa {};
    struct stat sb {};
    return ::fstat(fd, &sa) == 0 && ::stat(path, &sb) == 0 && same_inode(sa, sb);
}

}  // namespace core
