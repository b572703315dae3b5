#pragma once
// The station log as the import and the digital-mode programs' live store
// write to it: the log's one store (records/data_store.h) with the
// duplicate keys of every QSO in it (adif/duplicate_keys.h), and one path
// for both writers: a QSO is prepared (its log line and its duplicate key),
// checked against the keys as far as the store knows them (knows()), then
// appended with the others of its batch under the log's lock.
//
// Under the lock the keys are first brought up to date with what other
// writers (the entry screen, another import, another listener) appended
// since the store last looked: only the part past the size it knew is
// read; a log that shrank, was replaced by another file of the same name,
// no longer holds the bytes it ended with where they were (written anew
// meanwhile), or ended out of step with its records (a record cut short,
// a last word with no blank after it) is read again whole. Then each QSO is checked
// again, against the log and against those before it in the batch, and
// the new ones are appended in one write laid out in pages, synced. So a
// QSO is in the log once, whoever stored it first.
//
// Only a regular file is a log here: open() says what else the name leads
// to without ever waiting on it (a FIFO, a device). Results are returned:
// the command line and the listener say them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/duplicate_keys.h"
#include "adif/log_entry.h"
#include "core/file_lock.h"
#include "records/data_store.h"

namespace adif {

// A QSO ready to be stored: its line as the log holds it (log_line()) and
// its duplicate key.
struct QsoToStore {
    std::string line;
    std::string key;
};
QsoToStore prepare_qso(const LogEntry& entry);

// QSOs ready to be stored, laid end to end: their lines, their keys, each
// key's hash (DuplicateKeys::hash).
class QsoBatch {
public:
    std::size_t size() const { return line_ends_.size(); }
    bool empty() const { return line_ends_.empty(); }
    std::size_t bytes() const { return lines_.size(); }
    const std::string& lines() const { return lines_; }
    std::string_view line(std::size_t i) const { return part(lines_, line_ends_, i); }
    std::string_view key(std::size_t i) const { return part(keys_, key_ends_, i); }
    const DuplicateKeys::Hash& hash(std::size_t i) const { return hashes_[i]; }
    void add(std::string_view line, std::string_view key, const DuplicateKeys::Hash& hash);
    // Room for keys of so many bytes in all: until then, adding moves none.
    void reserve_keys(std::size_t bytes) { keys_.reserve(bytes); }
    void clear();

private:
    static std::string_view part(const std::string& all, const std::vector<std::size_t>& ends, std::size_t i) {
        const std::size_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(all).substr(from, ends[i] - from);
    }
    std::string lines_, keys_;
    std::vector<std::size_t> line_ends_, key_ends_;
    std::vector<DuplicateKeys::Hash> hashes_;
};

// A record as the digital-mode programs announce it, ready to be stored, or
// why it is no whole QSO. Unlike a file import, a record that lacks what
// makes a QSO (CALL, QSO_DATE, TIME_ON, MODE, and FREQ or BAND) is refused,
// not stored with "-" in its place, and so is a call of "-" (no call at
// all): a live announcement that lacks them is a broken one.
std::variant<QsoToStore, std::string> prepare_live_qso(const Record& record);

class LogStore {
public:
    using Outcome = records::DataStore::Outcome;

    // `create`: a missing log is made, empty, when opened; else (a dry run)
    // a missing log is one with no QSOs, and nothing is ever written.
    explicit LogStore(std::string path, bool create = true);
    const std::string& path() const { return store_.path(); }

    enum class Opened { Yes, Absent, NotRegular, Failed };
    // What the name leads to, opened without waiting on it; a missing log
    // is made now when `create_now` is set (else at the first append).
    Opened open(bool create_now = true);
    // Brings the keys up to date with the log under its lock (waiting as
    // `wait` says). Failed with errno when the log cannot be read to its
    // end: its keys are then not all known.
    Outcome load(const core::LockWait& wait);
    // The same without the lock, for a writer that starts while another
    // holds it (a listener): what it reads of a batch being written is put
    // right under the lock, before its first append. False with errno.
    bool load_now();

    // The lock kept from now until release(), for an import whose input
    // never makes it wait (records/data_store.h).
    Outcome hold(const core::LockWait& wait) { return store_.hold(wait); }
    void release() { store_.release(); }

    // Whether the log holds the QSO of this key, as far as the store knows.
    bool knows(std::string_view key) const { return keys_->contains(key); }
    bool knows(const DuplicateKeys::Hash& hash) const { return keys_->contains(hash); }
    // A QSO taken as stored (a dry run's, or one of a writer that holds the
    // lock until its appends are done, which appends it `claimed`): false
    // when it was known already.
    bool claim(std::string_view key) { return keys_->insert(key); }
    bool claim(const DuplicateKeys::Hash& hash) { return keys_->insert(hash); }
    // Room for the keys of about so many QSOs in all, made at once.
    void expect(std::size_t qsos) { keys_->reserve(qsos); }

    struct Appended {
        Outcome outcome = Outcome::Stored;
        int error = 0;                     // when Failed
        std::vector<std::size_t> already;  // the QSOs the log held (or the batch gave before): not appended
    };
    // Appends the QSOs that are new, in one write (see above). When it is
    // not Stored the log is as it was and the QSOs are the caller's to
    // keep and give again. `claimed`: each QSO was claimed (and none twice)
    // by a writer that holds the lock: when no other writer appended since
    // the store last looked, all of them are written without a look at
    // their keys; else they are checked as any (the keys read whole again,
    // those claimed gone with them). A claimed batch that is not written
    // leaves the keys to be read whole again at the next look.
    Appended append(const QsoBatch& qsos, const core::LockWait& wait, bool claimed = false);
    Appended append(std::span<const QsoToStore> qsos, const core::LockWait& wait);

private:
    // The keys brought up to date with the locked file; false with errno.
    // `changed`: when given, set when anything was read.
    bool catch_up(const records::DataStore::Locked& file, bool* changed = nullptr);
    // The bytes the file holds just before `known_`, to tell it the same
    // file still where a look left it.
    std::string bytes_before_known(int fd) const;

    records::DataStore store_;
    std::unique_ptr<DuplicateKeys> keys_;
    // The file the keys are of, how far they go, and whether it ended
    // there in step with its records.
    bool loaded_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::uint64_t known_ = 0;
    bool in_step_ = true;
    std::string ended_with_;  // bytes_before_known() when it last looked
};

}  // namespace adif
