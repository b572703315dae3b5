/*
 * Lets several writers take turns on one data file. Appends, looks and rewrites all pass through
 * lock(), which records the locked descriptor in locked_fd_; a guard then gives the lock back on
 * return unless hold() has set held_. append_records() and look() share locked(), which shows the
 * caller the file before anything is written, while rewrite() replaces the file as a whole.
 * Failures are told through errno, so cleanup must not disturb it.
 */
#include "records/data_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/append_file.h"
#include "core/file_io.h"

namespace records {

namespace {

constexpr int kMostRenames = 1000;
// How often a held lock whose holder /proc does not name is tried again at
// once, a millisecond apart, before the wait is told of an unknown holder.
constexpr int kUnnamedRetries = 20;

// Inode numbers are unique only within one device, so both are compared. A failed fstat counts as
// a different file.
bool same_inode(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The lock given back (and errno kept) on every way out of an append.
template <class Done>
struct OnExit {
    Done done;
    ~OnExit() {
        const int err = errno;
        done();
        errno = err;
    }
};
template <class Done>
OnExit(Done) -> OnExit<Done>;

}  // namespace

bool DataStore::open() { return file_.is_open() || file_.open(path_.c_str()); }

void DataStore::close() {
    // The unlock comes first because locked_fd_ is a copy of file_'s descriptor or of reader_, and
    // must still be open when it is used.
    release();
    file_.close();
    close_fd(reader_);
}

DataStore::Kind DataStore::examine(bool now) {
    close_fd(reader_);
    reader_ = core::open_data_file(path_.c_str(), create_ && now);
    if (reader_ < 0) return errno == ENOENT ? Kind::Absent : Kind::Failed;
    struct stat st {};
    if (::fstat(reader_, &st) != 0) return Kind::Failed;
    // reader_ stays open, so a later lock() can use it if the name still leads to the same file.
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

bool DataStore::reader_follows_name() {
    if (reader_ >= 0 && core::same_file(reader_, path_.c_str())) return true;
    // The new descriptor is opened before the old one is closed, so a failed open leaves reader_
    // as it was.
    const int fd = core::open_data_file(path_.c_str(), create_);
    if (fd < 0) return false;
    close_fd(reader_);
    reader_ = fd;
    return true;
}

DataStore::Outcome DataStore::lock(const core::LockWait& wait) {
    // The lock is already ours, as after hold(): wait is not asked.
    if (locked_fd_ >= 0) return Outcome::Stored;
    // A name given to another file each time it is locked gives up at
    // last, as a write that failed.
    for (int renamed = 0, unnamed = 0;;) {
        const bool appending = file_.is_open();
        if (appending ? !file_.follow_name() : !reader_follows_name()) return Outcome::Failed;
        const int fd = appending ? file_.descriptor() : reader_;
        switch (core::try_lock(fd)) {
            case core::Lock::Taken:
                // Renamed or removed while we waited: the name's file is
                // the one to lock.
                if (!core::same_file(fd, path_.c_str())) {
                    core::unlock(fd);
                    // The thousandth mismatch gives up. errno is set after the unlock, which could
                    // otherwise overwrite it.
                    if (++renamed == kMostRenames) {
                        errno = ESTALE;
                        return Outcome::Failed;
                    }
                    continue;
                }
                locked_fd_ = fd;
                return Outcome::Stored;
            case core::Lock::Held: {
                // A holder that is ending lets go of the lock a moment
                // after /proc stops naming it: before saying "another
                // program", try again a few times at once.
                const std::optional<core::LockHolder> holder = core::lock_holder(fd);
                // Twenty sleeps of a millisecond at most; the next look that still finds no name
                // goes on to wait with an empty holder.
                if (!holder && unnamed < kUnnamedRetries) {
                    ++unnamed;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                // Once the caller has been asked, a nameless holder gets its quick retries afresh.
                unnamed = 0;
                // An empty wait function means giving up here instead of trying again.
                if (!wait || !wait(holder)) return Outcome::Stopped;
                continue;
            }
            case core::Lock::Failed: return Outcome::Failed;
        }
    }
}

void DataStore::unlock_unless_held() {
    if (locked_fd_ < 0 || held_) return;
    core::unlock(locked_fd_);
    locked_fd_ = -1;
}

DataStore::Outcome DataStore::hold(const core::LockWait& wait) {
    const Outcome o = lock(wait);
    if (o == Outcome::Stored) held_ = true;
    return o;
}

void DataStore::release() {
    // Cleared first, since unlock_unless_held() does nothing while it is set.
    held_ = false;
    unlock_unless_held();
}

DataStore::Outcome DataStore::append(std::string_view bytes, const core::LockWait& wait) {
    // Opened before locking, so that lock() takes the lock on the append descriptor.
    if (!open()) return Outcome::Failed;
    if (const Outcome o = lock(wait); o != Outcome::Stored) return o;
    // Made only once the lock is taken, so a failed or stopped lock() has nothing to undo.
    const OnExit unlock{[this] { unlock_unless_held(); }};
    return file_.append(bytes) ? Outcome::Stored : Outcome::Failed;
}

DataStore::Outcome DataStore::look(const std::function<bool(const Locked&)>& look, const core::LockWait& wait) {
    if (const Outcome o = lock(wait); o != Outcome::Stored) return o;
    const OnExit unlock{[this] { unlock_unless_held(); }};
    // The callback leaves the records empty, so locked() skips the write and file_ need not be
    // open.
    return locked([&look](const Locked& file, std::string&, std::vector<std::size_t>&) { return look(file); }, {});
}

DataStore::Outcome DataStore::append_records(const Compose& compose, const core::LockWait& wait,
                                             const std::function<void(const Locked&)>& after) {
    if (!open()) return Outcome::Failed;
    if (const Outcome o = lock(wait); o != Outcome::Stored) return o;
    const OnExit unlock{[this] { unlock_unless_held(); }};
    return locked(compose, after);
}

bool DataStore::see_locked(Locked& view) {
    // A descriptor for reading the locked file itself, whatever its names
    // do meanwhile.
    if (reader_ < 0 || !same_inode(reader_, locked_fd_)) {
        close_fd(reader_);
        // Opening this path reaches the locked file even after its name has moved to another; the
        // name itself is tried only if that fails.
        const std::string self = "/proc/self/fd/" + std::to_string(locked_fd_);
        reader_ = core::open_data_file(self.c_str(), false);
        if (reader_ < 0) reader_ = core::open_data_file(path_.c_str(), false);
        if (reader_ < 0) return false;
    }
    struct stat st {};
    if (::fstat(reader_, &st) != 0) return false;
    view = Locked{reader_, st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0, st.st_dev, st.st_ino,
                  S_ISREG(st.st_mode)};
    return true;
}

DataStore::Outcome DataStore::locked(const Compose& compose, const std::function<void(const Locked&)>& after) {
    Locked view{};
    std::string records;
    std::vector<std::size_t> ends;
    if (!see_locked(view) || !compose(view, records, ends)) return Outcome::Failed;
    if (!records.empty() && !file_.append_records(records, ends)) return Outcome::Failed;
    // The view is taken again because its size predates the write. If that fails, after is skipped
    // but the result is still Stored, as the records are already in the file.
    if (after && see_locked(view)) after(view);
    return Outcome::Stored;
}

DataStore::Outcome DataStore::rewrite(const Rewrite& compose, const core::LockWait& wait) {
    // The rename puts a new file under the name, so a lock kept by hold() would stay on the old
    // one and no longer keep other writers out.
    if (held_) {
        errno = EBUSY;
        return Outcome::Failed;
    }
    if (const Outcome o = lock(wait); o != Outcome::Stored) return o;
    const OnExit unlock{[this] { unlock_unless_held(); }};
    Locked view{};
    std::string contents;
    if (!see_locked(view) || !compose(view, contents)) return Outcome::Failed;
    struct stat st {};
    if (::fstat(view.fd, &st) != 0) return Outcome::Failed;
    // The mask drops the file type and keeps the permission bits: a regular file's mode 0100644
    // gives 0644.
    return core::replace_data_file(path_, contents, st.st_mode & 07777) ? Outcome::Stored : Outcome::Failed;
}

}  // namespace records
