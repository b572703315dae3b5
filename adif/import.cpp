#include "adif/import.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <unordered_set>
#include <variant>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/adif_writer.h"
#include "adif/log_entry.h"
#include "core/file_io.h"
#include "core/input_file.h"

namespace adif {

namespace {

// The fields no ADIF field that records had, counted into the result.
void count_unknown(const Record& record, ImportResult& result) {
    bool other = false;
    for (const std::string& name : record.unknown) {
        const auto it = result.unknown_fields.find(name);
        if (it != result.unknown_fields.end())
            ++it->second;
        else if (result.unknown_fields.size() < ImportResult::kMaxUnknownNames)
            result.unknown_fields.emplace(name, 1);
        else
            other = true;
    }
    if (other) ++result.other_unknown;
}

// The QSOs read since the last append, and their keys for the check of
// those that follow (views of the QSOs' own, which never move: room for
// the most a batch holds is made once).
struct Batch {
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxRecords = 10000;
    Batch() { qsos.reserve(kMaxRecords); }
    std::vector<QsoToStore> qsos;
    std::unordered_set<std::string_view> keys;
    std::size_t bytes = 0;
    std::size_t first_number = 0;

    bool has_room_for(const QsoToStore& q) const {
        return qsos.empty() || (qsos.size() < kMaxRecords && bytes + q.line.size() <= kMaxBytes);
    }
    void add(QsoToStore q, std::size_t number) {
        if (qsos.empty()) first_number = number;
        bytes += q.line.size();
        qsos.push_back(std::move(q));
        keys.insert(qsos.back().key);
    }
    void clear() {
        qsos.clear();
        keys.clear();
        bytes = 0;
    }
};

struct CloseOnReturn {
    int fd;
    ~CloseOnReturn() { ::close(fd); }
};

}  // namespace

ImportResult import_adif(const ImportOptions& options, ImportEvents& events) {
    LogStore log(options.log_path, !options.dry_run);
    return import_adif(options, log, events);
}

ImportResult import_adif(const ImportOptions& options, LogStore& log, ImportEvents& events) {
    ImportResult result;
    auto refuse = [&result](ImportResult::Refusal why, int error = 0) {
        result.refused = why;
        result.error = error;
        return result;
    };
    if (core::same_file(options.adif_path.c_str(), log.path().c_str()))
        return refuse(ImportResult::Refusal::IntoItself);
    switch (log.open()) {
        case LogStore::Opened::Yes:
        case LogStore::Opened::Absent: break;
        case LogStore::Opened::NotRegular: return refuse(ImportResult::Refusal::LogNotRegular);
        case LogStore::Opened::Failed: return refuse(ImportResult::Refusal::LogUnopened, errno);
    }
    // A stream (core/input_file.h): a file, a FIFO, standard input's pipe.
    const int adif_fd = core::open_stream(options.adif_path.c_str());
    if (adif_fd < 0) return refuse(ImportResult::Refusal::AdifUnopened, errno);
    const CloseOnReturn adif_file{adif_fd};
    // Read as a stream: only the record at hand is held, whatever the size.
    Reader reader(adif_fd);
    if (reader.failed())  // a folder, or a device error at once: nothing to import
        return refuse(ImportResult::Refusal::AdifUnopened, reader.error());

    // Another writer goes first, as long as it takes.
    const auto stopped = [&options] { return options.stopped && options.stopped(); };
    bool told = false;
    const core::LockWait wait = [&](const std::optional<core::LockHolder>& holder) {
        if (stopped()) return false;
        if (!told) events.waiting_for_log(holder);
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !stopped();
    };
    struct stat st {};
    const bool never_waits = ::fstat(adif_fd, &st) == 0 && S_ISREG(st.st_mode);
    struct Release {
        LogStore& log;
        bool held;
        ~Release() {
            if (held) log.release();
        }
    } release{log, never_waits && !options.dry_run};
    if (release.held && log.hold(wait) == LogStore::Outcome::Stopped) {
        result.stopped = true;
        return result;
    }
    // The QSOs already in the log. Not knowing every one would append
    // duplicates.
    switch (log.load(wait)) {
        case LogStore::Outcome::Stored: break;
        case LogStore::Outcome::Failed: return refuse(ImportResult::Refusal::LogUnreadable, errno);
        case LogStore::Outcome::Stopped: result.stopped = true; return result;
    }

    Batch batch;
    ConfirmationImport confirmations(options.log_path, options.dry_run);
    auto append_batch = [&] {
        if (batch.qsos.empty()) return true;
        const LogStore::Appended a = log.append(batch.qsos, wait);
        if (a.outcome == LogStore::Outcome::Stopped) result.stopped = true;
        if (a.outcome == LogStore::Outcome::Failed) {
            result.write_error = a.error != 0 ? a.error : EIO;
            result.unwritten_from = batch.first_number;
        }
        if (a.outcome != LogStore::Outcome::Stored) return false;
        result.appended += batch.qsos.size() - a.already.size();
        result.skipped += a.already.size();
        batch.clear();
        return true;
    };
    // The log's batch first, then the confirmations, which may name its QSOs.
    auto flush = [&] {
        const bool stored = append_batch();
        confirmations.flush(stored, wait);
        return stored;
    };
    Record record;
    RecordError error;
    for (Reader::Next next; !stopped() && (next = reader.next(record, error)) != Reader::Next::End;) {
        if (confirmations.full() && !flush()) break;
        for (std::string note; reader.take_file_note(note);) events.file_note(note);
        if (next == Reader::Next::Record) count_unknown(record, result);
        if (next == Reader::Next::Error) {
            events.record_refused(error.number, error.offset, error.message);
            ++result.bad;
            continue;
        }
        std::variant<LogEntry, EntryError> converted = to_log_entry(record, reader.program_id() != kProgramId);
        if (const EntryError* e = std::get_if<EntryError>(&converted)) {
            events.record_refused(record.number, e->offset, e->message);
            ++result.bad;
            continue;
        }
        const LogEntry& entry = std::get<LogEntry>(converted);
        QsoToStore qso = prepare_qso(entry);
        bool known = options.dry_run ? !log.claim(qso.key) : log.knows(qso.key) || batch.keys.contains(qso.key);
        // A confirmation of a QSO the log holds under its own time or mode
        // is that QSO's, not one more.
        known = confirmations.take(record, reader.program_id(), entry, qso, known, wait) ==
                    ConfirmationImport::Verdict::Held ||
                known;
        if (known) {
            ++result.skipped;
            continue;
        }
        for (const std::string& note : entry.notes) events.record_note(record.number, record.offset, note);
        for (const char* field : entry.lacking) ++result.lacked[field];
        if (options.dry_run) {
            ++result.appended;
            continue;
        }
        if (!batch.has_room_for(qso) && !flush()) break;
        batch.add(std::move(qso), record.number);
    }
    // What was read goes in, when the log is free, stopped or not.
    if (result.write_error == 0)
        flush();
    else
        confirmations.flush(false, wait);
    result.confirmations = confirmations.counts();
    result.stopped = result.stopped || stopped();
    if (reader.failed()) result.read_error = reader.error();
    return result;
}

}  // namespace adif
