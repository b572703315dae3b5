#include "core/file_lock.h"

#include "core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string_view>

namespace core {

namespace {
// A file system that keeps no locks (some network ones): nobody can hold
// one, so there is nothing to wait for.
bool no_locks_here(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL; }

// The holder's line of /proc/locks for this device and inode: "1: FLOCK
// ADVISORY WRITE 1234 08:02:131074 0 EOF" (device numbers in hex); the
// lines of writers waiting for it ("1: -> FLOCK ...") hold nothing.
std::optional<pid_t> pid_in_locks(std::string_view locks, const struct stat& st) {
    while (!locks.empty()) {
        const std::size_t end = locks.find('\n');
        std::string line(locks.substr(0, end));
        locks.remove_prefix(end == std::string_view::npos ? locks.size() : end + 1);
        if (line.find("->") != std::string::npos) continue;
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned major_number = 0, minor_number = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %ld %x:%x:%lu", kind, mode, access, &pid, &major_number,
                        &minor_number, &inode) != 7)
            continue;
        if (major_number == major(st.st_dev) && minor_number == minor(st.st_dev) && inode == st.st_ino && pid > 0)
            return static_cast<pid_t>(pid);
    }
    return std::nullopt;
}
}  // namespace

Lock try_lock(int fd) {
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (r == 0 || no_locks_here(errno)) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Held : Lock::Failed;
}

void unlock(int fd) {
    const int err = errno;
    ::flock(fd, LOCK_UN);
    errno = err;
}

std::string LockHolder::text() const {
    return "process " + std::to_string(pid) + (command.empty() ? std::string() : " (" + command + ")");
}

std::string holder_text(const std::optional<LockHolder>& holder, const char* unknown) {
    return holder ? holder->text() : std::string(unknown);
}

std::optional<LockHolder> lock_holder(int fd) {
    struct stat st {};
    std::string locks;
    if (::fstat(fd, &st) != 0 || !read_whole_file("/proc/locks", locks)) return std::nullopt;
    const std::optional<pid_t> pid = pid_in_locks(locks, st);
    if (!pid) return std::nullopt;
    // A holder that has gone left the lock to whoever inherited its
    // descriptor: not known by the number.
    std::string comm;
    if (!read_whole_file(("/proc/" + std::to_string(*pid) + "/comm").c_str(), comm)) return std::nullopt;
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
    for (char& c : comm)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return LockHolder{*pid, comm};
}

}  // namespace core
