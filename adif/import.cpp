#include "adif/import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <variant>

#include "adif/adif_reader.h"
#include "adif/adif_writer.h"
#include "adif/duplicate_keys.h"
#include "adif/import_batch.h"
#include "adif/log_entry.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/append_file.h"
#include "core/file_io.h"
#include "core/file_lock.h"

namespace adif {

namespace {

// The fields no ADIF field that records had: told once a name at the end,
// with how many records had it (at most kMaxNames names, then a count).
class UnknownFields {
public:
    void count(const Record& record) {
        bool other = false;
        for (const std::string& name : record.unknown) {
            const auto it = records_.find(name);
            if (it != records_.end())
                ++it->second;
            else if (records_.size() < kMaxNames)
                records_.emplace(name, 1);
            else
                other = true;
        }
        if (other) ++other_;
    }
    void tell() const {
        for (const auto& [name, records] : records_)
            std::fprintf(stderr, "karven adif-import: %zu records had the field %s, which the log has no room for\n",
                         records, terminal_safe(name).c_str());
        if (other_ > 0)
            std::fprintf(stderr, "karven adif-import: %zu records had other fields the log has no room for\n", other_);
    }

private:
    static constexpr std::size_t kMaxNames = 256;
    std::map<std::string, std::size_t> records_;
    std::size_t other_ = 0;
};

// The ADIF file open for reading, or -1 with a message.
int open_adif(const std::string& path) {
    const int fd = core::open_file(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return fd;
}

}  // namespace

int run_import(const ImportOptions& options) {
    const char* log_name = options.log_path.c_str();
    if (core::same_file(options.adif_path.c_str(), log_name)) {
        std::fprintf(stderr, "karven adif-import: %s is the log itself; a file is never imported into itself\n",
                     options.adif_path.c_str());
        return 1;
    }
    // One writer of the log at a time, from the scan for duplicates to the
    // last record: a second import waits, then finds what the first added.
    core::FileLock log_lock;
    const auto taken = log_lock.take(log_name, !options.dry_run, std::nullopt, [&] {
        std::fprintf(stderr, "karven adif-import: %s is being written by another program; waiting for it\n", log_name);
    });
    if (taken != core::FileLock::Taken::Yes && taken != core::FileLock::Taken::Absent) {
        if (taken == core::FileLock::Taken::NotRegular)
            std::fprintf(stderr, "karven adif-import: %s is not a regular file; nothing imported\n", log_name);
        else
            std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", log_name, std::strerror(errno));
        return 1;
    }
    const int adif_fd = open_adif(options.adif_path);
    if (adif_fd < 0) return 1;
    struct CloseOnReturn {
        int fd;
        ~CloseOnReturn() { ::close(fd); }
    } adif_file{adif_fd};
    // Read as a stream: only the record at hand is held, whatever the size.
    Reader reader(adif_fd);
    auto read_failed = [&] {
        std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", options.adif_path.c_str(),
                     std::strerror(reader.error()));
    };
    if (reader.failed()) {  // a folder, or a device error at once: nothing to import
        read_failed();
        return 1;
    }

    // The QSOs already in the log.
    DuplicateKeys known;
    bool log_opened = false;
    if (const int err = load_duplicate_keys(log_name, known, log_opened)) {
        // Not knowing every QSO of the log would append duplicates.
        std::fprintf(stderr, "karven adif-import: cannot read %s: %s%s\n", log_name, std::strerror(err),
                     log_opened ? "; nothing imported" : "");
        return 1;
    }

    core::AppendFile log;
    ImportBatch batch;
    std::size_t appended = 0, skipped = 0, bad = 0;
    std::map<std::string, std::size_t> lacked;  // field: how many appended records lacked it
    bool write_failed = false;
    auto flush = [&] {
        const std::size_t records = batch.records();
        if (batch.flush(log, log_name)) {
            appended += records;
            return true;
        }
        std::fprintf(stderr, "karven adif-import: cannot write to %s: %s; record %zu and those after it not imported\n",
                     log_name, std::strerror(errno), batch.first_number());
        write_failed = true;
        return false;
    };
    UnknownFields unknown;
    Record record;
    RecordError error;
    for (Reader::Next next; (next = reader.next(record, error)) != Reader::Next::End;) {
        for (std::string note; reader.take_file_note(note);)
            std::fprintf(stderr, "karven adif-import: %s\n", terminal_safe(note).c_str());
        if (next == Reader::Next::Record) unknown.count(record);
        if (next == Reader::Next::Error) {
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s; not imported\n", error.number,
                         error.offset, terminal_safe(error.message).c_str());
            ++bad;
            continue;
        }
        std::variant<LogEntry, EntryError> converted = to_log_entry(record, reader.program_id() != kProgramId);
        if (const EntryError* e = std::get_if<EntryError>(&converted)) {
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s; not imported\n", record.number,
                         e->offset, terminal_safe(e->message).c_str());
            ++bad;
            continue;
        }
        LogEntry& entry = std::get<LogEntry>(converted);
        if (!known.insert(duplicate_key(entry.rec, entry.time))) {
            ++skipped;
            continue;
        }
        for (const std::string& note : entry.notes)
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s\n", record.number, record.offset,
                         terminal_safe(note).c_str());
        for (const char* field : entry.lacking) ++lacked[field];
        if (options.dry_run) {
            ++appended;
            continue;
        }
        const std::string line = log_line(entry);
        if (!batch.has_room_for(line) && !flush()) break;
        batch.add(line, record.number);
    }
    if (!write_failed) flush();
    unknown.tell();
    const bool read_ok = !reader.failed();
    if (!read_ok) read_failed();

    if (options.dry_run)
        std::printf(
            "karven adif-import: dry run: %zu QSOs would be appended to %s, %zu duplicates skipped, "
            "%zu records not importable; %s left as it was\n",
            appended, log_name, skipped, bad, log_name);
    else
        std::printf("karven adif-import: %zu QSOs appended to %s, %zu duplicates skipped, %zu records not imported\n",
                    appended, log_name, skipped, bad);
    if (!lacked.empty()) {
        std::string counts;
        for (const char* field : {"CALL", "QSO_DATE", "TIME_ON", kLackedFreq, kLackedFreqAndBand, "MODE"}) {
            const auto it = lacked.find(field);
            if (it == lacked.end()) continue;
            counts += (counts.empty() ? "" : ", ") + std::to_string(it->second) + " without " + field;
        }
        std::printf("karven adif-import: of the QSOs %s, %s\n", options.dry_run ? "that would be appended" : "appended",
                    counts.c_str());
    }
    return bad == 0 && !write_failed && read_ok ? 0 : 1;
}

}  // namespace adif
