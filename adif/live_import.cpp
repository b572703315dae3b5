#include "adif/live_import.h"

#include <cerrno>
#include <cstring>

#include "adif/log_entry.h"
#include "core/file_lock.h"

namespace adif {

std::variant<LiveQso, std::string> prepare_live_qso(const Record& record) {
    std::variant<LogEntry, EntryError> converted = to_log_entry(record);
    if (const EntryError* e = std::get_if<EntryError>(&converted)) return e->message;
    const LogEntry& entry = std::get<LogEntry>(converted);
    // A band without a frequency is a QSO still: its lower edge is written.
    for (const char* lacked : entry.lacking)
        if (std::strcmp(lacked, kLackedFreq) != 0) return std::string("no ") + lacked;
    return LiveQso{log_line(entry), duplicate_key(entry.rec, entry.time)};
}

std::string LiveLog::open() {
    bool opened = false;
    if (const int err = load_duplicate_keys(path_.c_str(), keys_, opened))
        return "cannot read " + path_ + ": " + std::strerror(err);
    return {};
}

bool LiveLog::append(std::span<const LiveQso> qsos) {
    if (qsos.empty()) return true;
    std::string lines;
    std::vector<std::size_t> ends;
    for (const LiveQso& qso : qsos) {
        lines += qso.line;
        ends.push_back(lines.size());
    }
    // An import appending to the log goes first, as for a store at the
    // entry screen (a bounded wait; a failed append is tried again with the
    // next QSOs). The append itself is one write on an O_APPEND
    // descriptor, whole or taken back.
    core::FileLock lock;
    if (lock.take(path_.c_str(), true, core::kStoreLockWait) != core::FileLock::Taken::Yes) return false;
    return (file_.is_open() || file_.open(path_.c_str())) && file_.append_records(lines, ends);
}

}  // namespace adif
