#include "adif/log_store.h"

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "adif/qso_fields.h"

namespace adif {

QsoToStore prepare_qso(const LogEntry& entry) { return {log_line(entry), duplicate_key(entry.rec, entry.time)}; }

std::variant<QsoToStore, std::string> prepare_live_qso(const Record& record) {
    std::variant<LogEntry, EntryError> converted = to_log_entry(record);
    if (const EntryError* e = std::get_if<EntryError>(&converted)) return e->message;
    const LogEntry& entry = std::get<LogEntry>(converted);
    // A band without a frequency is a QSO still: its lower edge is written.
    for (const char* lacked : entry.lacking)
        if (std::strcmp(lacked, kLackedFreq) != 0) return std::string("no ") + lacked;
    if (entry.rec.nome == kNoValue) return std::string("no CALL");
    return prepare_qso(entry);
}

LogStore::LogStore(std::string path, bool create)
    : store_(std::move(path), create), keys_(std::make_unique<DuplicateKeys>()) {}

LogStore::Opened LogStore::open() {
    switch (store_.examine()) {
        case records::DataStore::Kind::Regular: return Opened::Yes;
        case records::DataStore::Kind::Absent: return Opened::Absent;
        case records::DataStore::Kind::Other: return Opened::NotRegular;
        case records::DataStore::Kind::Failed: break;
    }
    return Opened::Failed;
}

bool LogStore::catch_up(const records::DataStore::Locked& file) {
    if (!file.regular) {
        errno = EINVAL;  // replaced by a FIFO or a device meanwhile
        return false;
    }
    const bool whole = !loaded_ || file.device != device_ || file.inode != inode_ || file.size < known_ || !in_step_;
    if (!whole && file.size == known_) return true;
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
    return true;
}

LogStore::Outcome LogStore::load(const core::LockWait& wait) {
    const Outcome o = store_.look([this](const records::DataStore::Locked& file) { return catch_up(file); }, wait);
    // A dry run's log that is not there yet holds no QSOs.
    if (o == Outcome::Failed && errno == ENOENT) return Outcome::Stored;
    return o;
}

LogStore::Appended LogStore::append(std::span<const QsoToStore> qsos, const core::LockWait& wait) {
    Appended result;
    std::vector<bool> is_new;
    const auto compose = [&](const records::DataStore::Locked& file, std::string& records,
                             std::vector<std::size_t>& ends) {
        if (!catch_up(file)) return false;
        result.already.clear();
        is_new.assign(qsos.size(), false);
        std::unordered_set<std::string_view> batch;
        for (std::size_t i = 0; i < qsos.size(); ++i) {
            if (keys_->contains(qsos[i].key) || !batch.insert(qsos[i].key).second) {
                result.already.push_back(i);
                continue;
            }
            is_new[i] = true;
            records += qsos[i].line;
            ends.push_back(records.size());
        }
        return true;
    };
    result.outcome = qsos.empty() ? Outcome::Stored : store_.append_records(compose, wait);
    if (result.outcome == Outcome::Failed) result.error = errno;
    if (result.outcome != Outcome::Stored) return result;
    for (std::size_t i = 0; i < qsos.size(); ++i)
        if (is_new[i]) keys_->insert(qsos[i].key);
    // What was appended is known: the file goes on in step from its end.
    if (loaded_) known_ = store_.size_after();
    return result;
}

}  // namespace adif
