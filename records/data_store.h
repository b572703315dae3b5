#pragma once
// The one store of a data file (log3, telefon2, freq2): every writer of the
// program appends to a data file through one of these, the entry screens,
// the import and the digital-mode programs' live store alike, so that all
// take turns by one rule.
//
// An append takes the file's lock (core/file_lock.h) on the descriptor it
// writes with, after following the file's name (core::AppendFile: a file
// saved by rename or removed meanwhile is the name's new file), and checks
// under the lock that the name still leads to the locked file; then it
// writes in one write (laid out in pages for many records), syncs to the
// device, and gives the lock back. A write that fails is taken back whole.
//
// While another writer holds the lock the store does not block: each time
// it finds the lock held it asks its caller's core::LockWait, with who
// holds it, which lets time pass as the caller sees fit and says whether to
// try again. An entry screen waits without bound, saying so beside the
// screen; the live store gives up at its stop; an import waits as long as
// the other writer takes. Giving up writes nothing (Stopped).
//
// A file the program rewrites (the station file, the confirmations) is
// rewritten only by rewrite(): under the same lock, the new contents go to
// a new file of the same folder, synced, which is then renamed over the
// name, and the folder synced: a crash leaves the old file or the new one,
// each whole, never a mix. A writer that waited on the old file's lock then
// finds the name leads to another file, and locks that one.
//
// A store built on this one (adif/log_store.h, the log's duplicate keys)
// is shown the file under the lock before it says what to append: its
// size, identity and a descriptor to read it with, so that it can bring
// what it knows up to date with what others appended.
//
// Results are returned, never printed: the caller says them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "core/append_file.h"
#include "core/file_lock.h"

namespace records {

class DataStore {
public:
    // `create`: the file is made (empty) when missing, by open() or by the
    // first look under the lock; else a missing file is ENOENT.
    explicit DataStore(std::string path, bool create = true) : path_(std::move(path)), create_(create) {}
    ~DataStore() { close(); }
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // Opens the file for appending; false with errno. An append opens it
    // when it is not open yet, so a writer that looks before it writes (an
    // import) reads a log it may not write and fails only at its append.
    bool open();
    bool is_open() const { return file_.is_open(); }
    void close();
    const std::string& path() const { return path_; }

    // What the name leads to, opened for reading without waiting on it (a
    // FIFO, a device): created first when missing, if `create` was set
    // and `now` asks for it.
    enum class Kind { Regular, Absent, Other, Failed };
    Kind examine(bool now = true);

    enum class Outcome {
        Stored,   // written and synced (or nothing to write)
        Failed,   // errno says why; the file is as it was
        Stopped,  // the LockWait gave up: nothing written
    };

    // Takes the lock and keeps it until release(); the appends meanwhile
    // find it theirs. For a writer whose run never waits on anything but
    // the disk (an import of a regular file), so that its records follow
    // each other in the file.
    Outcome hold(const core::LockWait& wait);
    void release();

    // Appends the bytes in one write, synced.
    Outcome append(std::string_view bytes, const core::LockWait& wait);

    // The file under the lock, as a store on top of this one sees it.
    struct Locked {
        int fd;              // open for reading (pread; its offset is the reader's)
        std::uint64_t size;  // its size now
        dev_t device;
        ino_t inode;
        bool regular;
    };
    // Under the lock, `compose` sees the file and fills `records` (`ends`:
    // where each one ends in it, in order) with what to append, laid out
    // in pages (core::lay_out_in_pages); false from it: Failed, with the
    // errno it left. Nothing to append is Stored.
    // Then, still under the lock and only when it was Stored, `after` sees
    // the file as the write left it.
    using Compose = std::function<bool(const Locked& file, std::string& records, std::vector<std::size_t>& ends)>;
    Outcome append_records(const Compose& compose, const core::LockWait& wait,
                           const std::function<void(const Locked& file)>& after = {});
    // Only a look under the lock; false from `look` is Failed.
    Outcome look(const std::function<bool(const Locked& file)>& look, const core::LockWait& wait);

    // Under the lock, `compose` sees the file and gives its whole new
    // contents; false from it: Failed, with the errno it left. They take
    // the file's place by rename (see above), the file's permissions kept
    // (a new file's are 0666 less the umask). Not while the lock is held
    // by hold(): Failed with EBUSY.
    using Rewrite = std::function<bool(const Locked& file, std::string& contents)>;
    Outcome rewrite(const Rewrite& compose, const core::LockWait& wait);

private:
    // The lock on the file the name leads to, unless it is taken already:
    // on the append descriptor when the file is open for appending, else
    // on one opened for reading.
    Outcome lock(const core::LockWait& wait);
    bool reader_follows_name();
    void unlock_unless_held();
    Outcome locked(const Compose& compose, const std::function<void(const Locked&)>& after);
    // The locked file as a Locked view; false with errno.
    bool see_locked(Locked& view);

    std::string path_;
    bool create_;
    core::AppendFile file_;
    int reader_ = -1;     // the file for reading, to lock and look at
    int locked_fd_ = -1;  // the descriptor that holds the lock, or -1
    bool held_ = false;
};

}  // namespace records
