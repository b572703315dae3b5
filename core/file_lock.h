#pragma once
// The lock the writers of one data file take turns with.

#include <chrono>
#include <functional>
#include <optional>

namespace core {

// An exclusive advisory lock (flock) on a data file, held while the object
// lives: the way the writers of one file take turns. An import holds it on
// the log from its scan for duplicates to its last record; AppendFile's
// append() takes it on its own descriptor around each record.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Taken {
        Yes,
        Absent,      // no such file, and `create` was not asked for
        NotRegular,  // a FIFO, a device, a folder: never locked, never waited on
        Busy,        // another writer held it for all of `limit`
        Failed,      // errno says why
    };
    // Opens `path` without ever blocking on it (created, empty, when missing
    // and `create` is set) and takes the lock; when another writer holds it,
    // `waiting` is called once and the lock waited for, at most `limit`
    // (nullopt: as long as the other writer takes).
    Taken take(const char* path, bool create, std::optional<std::chrono::milliseconds> limit,
               const std::function<void()>& waiting = {});

private:
    int fd_ = -1;
};

// Takes flock(LOCK_EX) on `fd` within `limit` (nullopt: no limit); false
// with errno (EWOULDBLOCK when the limit passed). True at once on a file
// system that keeps no locks.
bool lock_file(int fd, std::optional<std::chrono::milliseconds> limit, const std::function<void()>& waiting = {});

// How long a single record's store waits for another writer of the file
// (an import) before it fails as a write that failed.
inline constexpr std::chrono::milliseconds kStoreLockWait{10000};

}  // namespace core
