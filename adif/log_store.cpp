/*
 * Turns ADIF records into log lines with duplicate keys and appends them to the log, leaving out
 * those it already holds. A set of keys in memory mirrors the file up to a known offset. Before
 * each append, catch_up() brings that set level with the file, reading just the tail where it can;
 * the new lines are then composed, and the offset is moved past them once written. The keys, the
 * offset, the file's identity and its last bytes describe one state and must change together;
 * clearing loaded_ discards that state and forces a whole read.
 */
#include "adif/log_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "adif/qso_fields.h"
#include "core/file_io.h"

namespace adif {

QsoToStore prepare_qso(const LogEntry& entry) { return {log_line(entry), duplicate_key(entry.rec, entry.time)}; }

std::variant<QsoToStore, std::string> prepare_live_qso(const Record& record) {
    std::variant<LogEntry, EntryError> converted = to_log_entry(record);
    if (const EntryError* e = std::get_if<EntryError>(&converted)) return e->message;
    const LogEntry& entry = std::get<LogEntry>(converted);
    // A band without a frequency is a QSO still: its lower edge is written.
    for (const char* lacked : entry.lacking)
        if (std::strcmp(lacked, kLackedFreq) != 0) return std::string("no ") + lacked;
    // A CALL that is present but yields no word leaves the name at kNoValue without being listed
    // in lacking, so the loop above does not catch it.
    if (entry.rec.nome == kNoValue) return std::string("no CALL");
    return prepare_qso(entry);
}

LogStore::LogStore(std::string path, bool create)
    : store_(std::move(path), create), keys_(std::make_unique<DuplicateKeys>()) {}

LogStore::Opened LogStore::open(bool create_now) {
    switch (store_.examine(create_now)) {
        case records::DataStore::Kind::Regular: return Opened::Yes;
        case records::DataStore::Kind::Absent: return Opened::Absent;
        case records::DataStore::Kind::Other: return Opened::NotRegular;
        case records::DataStore::Kind::Failed: break;
    }
    return Opened::Failed;
}

// Up to 64 bytes ending at known_: for 1000, bytes 936 to 999; for 40, bytes 0 to 39. A short read
// gives a shorter string, which then differs from the remembered one.
std::string LogStore::bytes_before_known(int fd) const {
    constexpr std::uint64_t kEnding = 64;
    const std::uint64_t from = known_ > kEnding ? known_ - kEnding : 0;
    std::string bytes(static_cast<std::size_t>(known_ - from), '\0');
    bytes.resize(core::read_at(fd, bytes.data(), bytes.size(), from));
    return bytes;
}

void QsoBatch::add(std::string_view line, std::string_view key, const DuplicateKeys::Hash& hash) {
    lines_.append(line);
    line_ends_.push_back(lines_.size());
    keys_.append(key);
    key_ends_.push_back(keys_.size());
    hashes_.push_back(hash);
}

void QsoBatch::clear() {
    lines_.clear();
    keys_.clear();
    line_ends_.clear();
    key_ends_.clear();
    hashes_.clear();
}

bool LogStore::catch_up(const records::DataStore::Locked& file, bool* changed) {
    if (!file.regular) {
        errno = EINVAL;  // replaced by a FIFO or a device meanwhile
        return false;
    }
    // Reading on from known_ is right only if the file is the same one, has not shrunk, was last
    // left in step and still has the same bytes before that offset. With known_ at 1000, a size of
    // 1200 reads from 1000 on, while 900 reads everything again into a new set.
    const bool whole = !loaded_ || file.device != device_ || file.inode != inode_ || file.size < known_ || !in_step_ ||
                       bytes_before_known(file.fd) != ended_with_;
    if (!whole && file.size == known_) return true;
    if (changed) *changed = true;
    if (whole) keys_ = std::make_unique<DuplicateKeys>();
    const KeysLoaded loaded = load_duplicate_keys(file.fd, whole ? 0 : known_, *keys_);
    if (loaded.error != 0) {
        loaded_ = false;  // not all known: read whole the next time
        errno = loaded.error;
        return false;
    }
    loaded_ = true;
    device_ = file.device;
    inode_ = file.inode;
    known_ = loaded.end;
    in_step_ = loaded.ends_in_step;
    // Must follow the update of known_, which decides the bytes read.
    ended_with_ = bytes_before_known(file.fd);
    return true;
}

LogStore::Outcome LogStore::load(const core::LockWait& wait) {
    const Outcome o = store_.look([this](const records::DataStore::Locked& file) { return catch_up(file); }, wait);
    // A dry run's log that is not there yet holds no QSOs.
    if (o == Outcome::Failed && errno == ENOENT) return Outcome::Stored;
    return o;
}

bool LogStore::load_now() {
    // O_NONBLOCK keeps the open from hanging on a FIFO; catch_up() then refuses what is not a
    // regular file.
    const int fd = core::open_file(path().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        const records::DataStore::Locked file{fd, st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0,
                                              st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
        ok = catch_up(file);
    }
    // close() may change errno, and the caller needs the one catch_up() left.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

LogStore::Appended LogStore::append(std::span<const QsoToStore> qsos, const core::LockWait& wait) {
    QsoBatch batch;
    for (const QsoToStore& q : qsos) batch.add(q.line, q.key, DuplicateKeys::hash(q.key));
    return append(batch, wait);
}

// With `claimed`, the keys of the batch are already in keys_, so looking them up there would make
// each QSO its own duplicate.
LogStore::Appended LogStore::append(const QsoBatch& qsos, const core::LockWait& wait, bool claimed) {
    Appended result;
    std::vector<bool> is_new;
    bool checked = false;  // the keys were looked at, not taken as claimed
    const auto compose = [&](const records::DataStore::Locked& file, std::string& records,
                             std::vector<std::size_t>& ends) {
        bool changed = false;
        if (!catch_up(file, &changed)) return false;
        result.already.clear();
        checked = !claimed || changed;
        if (!checked) {  // each claimed and none appended by others: all of them
            records = qsos.lines();
            // The ends are running offsets: lines of 50 and 60 bytes give 50 and 110.
            for (std::size_t i = 0, end = 0; i < qsos.size(); ++i) ends.push_back(end += qsos.line(i).size());
            return true;
        }
        if (claimed) {  // what others appended may hold them: the keys read whole, without the claimed ones
            loaded_ = false;
            if (!catch_up(file)) return false;
        }
        is_new.assign(qsos.size(), false);
        // Catches repeats within the batch: keys A, B, A write the first two and put index 2 in
        // `already`. keys_ itself stays untouched until the write has succeeded.
        std::unordered_set<std::string_view> batch;
        for (std::size_t i = 0; i < qsos.size(); ++i) {
            if (keys_->contains(qsos.hash(i)) || !batch.insert(qsos.key(i)).second) {
                result.already.push_back(i);
                continue;
            }
            is_new[i] = true;
            records += qsos.line(i);
            ends.push_back(records.size());
        }
        return true;
    };
    // What was appended is known: the file goes on in step from its end.
    const auto after = [this](const records::DataStore::Locked& file) {
        if (!loaded_) return;
        // Without this the next catch_up() would take our own lines for another program's and
        // report a change.
        known_ = file.size;
        ended_with_ = bytes_before_known(file.fd);
    };
    result.outcome = qsos.empty() ? Outcome::Stored : store_.append_records(compose, wait, after);
    if (result.outcome == Outcome::Failed) result.error = errno;
    if (result.outcome != Outcome::Stored) {
        if (claimed) loaded_ = false;  // the claimed keys are not all in the log
        return result;
    }
    // Unchecked claimed keys are in the set already; in the checked case a claimed batch lost them
    // to the whole read, so they are put back.
    if (checked)
        for (std::size_t i = 0; i < qsos.size(); ++i)
            if (is_new[i]) keys_->insert(qsos.hash(i));
    return result;
}

}  // namespace adif
