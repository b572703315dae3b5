#include "core/file_lock.h"

#include "core/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {
// A file system that keeps no locks (some network ones): nobody can hold
// one, so there is nothing to wait for.
bool no_locks_here(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL; }
}  // namespace

bool lock_file(int fd, std::optional<std::chrono::milliseconds> limit, const std::function<void()>& waiting) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || no_locks_here(errno)) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waiting) waiting();
    if (!limit) {
        int r;
        while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
        return r == 0 || no_locks_here(errno);
    }
    // flock has no time limit of its own: tried again every few ms.
    const auto deadline = std::chrono::steady_clock::now() + *limit;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        ::usleep(5000);
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // and the lock with it
}

FileLock::Taken FileLock::take(const char* path, bool create, std::optional<std::chrono::milliseconds> limit,
                               const std::function<void()>& waiting) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = open_file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd_ < 0) return errno == ENOENT ? Taken::Absent : Taken::Failed;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Taken::Failed;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return Taken::NotRegular;
    }
    if (lock_file(fd_, limit, waiting)) return Taken::Yes;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
    return err == EWOULDBLOCK ? Taken::Busy : Taken::Failed;
}

}  // namespace core
