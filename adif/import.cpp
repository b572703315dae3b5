#include "adif/import.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_set>
#include <variant>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/adif_writer.h"
#include "adif/log_entry.h"
#include "core/file_io.h"
#include "core/parts_ahead.h"
#include "core/input_file.h"

namespace adif {

namespace {

// The fields no ADIF field that records had, counted into the result.
void count_unknown(const std::vector<std::string>& unknown, ImportResult& result) {
    bool other = false;
    for (const std::string& name : unknown) {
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

// The records of a stretch of the ADIF file as the import takes them, in
// order: each one's QSO ready to store (its line and key in `bytes`), or
// why it is refused, and what to say of it.
struct Records {
    // What few records have: kept apart, so that a record costs a few
    // words beside its line and key.
    struct Said {
        std::string why;        // refused
        std::string file_note;  // the reader's note on the file, given with this record
        std::vector<std::string> unknown, notes;
        std::vector<const char*> lacking;
        std::vector<Mark> marks;  // the confirmations its QSL fields give
        bool named = true;        // it names a QSO: a call and a day
    };
    struct One {
        bool refused = false;
        bool counted = false;    // read whole: its unknown fields are counted
        std::size_t number = 0;  // counted from its reader's first record
        std::size_t offset = 0;  // of the fault (refused), else of the record
        std::size_t end = 0;     // where its reading ended in the file
        std::size_t line_at = 0, key_at = 0, key_end = 0;
        DuplicateKeys::Hash hash;
        std::unique_ptr<Said> said;
        Said& say() {
            if (!said) said = std::make_unique<Said>();
            return *said;
        }
    };
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t start = kNone;  // where they were read from (kNone: no record begins there)
    std::size_t end = 0;        // where the reading stopped
    std::vector<One> records;
    std::string bytes;
    int error = 0;  // a read that failed: the file was taken as ending there

    std::string_view line(const One& r) const {
        return std::string_view(bytes).substr(r.line_at, r.key_at - r.line_at);
    }
    std::string_view key(const One& r) const { return std::string_view(bytes).substr(r.key_at, r.key_end - r.key_at); }
};

// The next record of `reader` into `into`; false at the end.
bool read_next(Reader& reader, Record& record, RecordError& error, Records& into) {
    const Reader::Next next = reader.next(record, error);
    if (next == Reader::Next::End) return false;
    Records::One& r = into.records.emplace_back();
    std::string note;
    if (reader.take_file_note(note)) r.say().file_note = std::move(note);
    if (next == Reader::Next::Error) {
        r.refused = true;
        r.number = error.number;
        r.offset = error.offset;
        r.say().why = std::move(error.message);
    } else {
        r.counted = true;
        r.number = record.number;
        if (!record.unknown.empty()) r.say().unknown = std::move(record.unknown);
        std::variant<LogEntry, EntryError> converted = to_log_entry(record, reader.program_id() != kProgramId);
        if (EntryError* e = std::get_if<EntryError>(&converted)) {
            r.refused = true;
            r.offset = e->offset;
            r.say().why = std::move(e->message);
        } else {
            LogEntry& entry = std::get<LogEntry>(converted);
            r.offset = record.offset;
            r.line_at = into.bytes.size();
            append_log_line(entry, into.bytes);
            DuplicateKey key;
            make_duplicate_key(entry.rec, entry.time, key);
            r.key_at = into.bytes.size();
            into.bytes.append(key.view());
            r.key_end = into.bytes.size();
            r.hash = DuplicateKeys::hash(key.view());
            // The header's PROGRAMID, known by now, says what kind of source.
            if (std::vector<Mark> marks = marks_of(record, source_of(reader.program_id())); !marks.empty()) {
                r.say().marks = std::move(marks);
                r.said->named = names_a_qso(entry);
            }
            if (!entry.notes.empty()) r.say().notes = std::move(entry.notes);
            if (!entry.lacking.empty()) r.say().lacking = std::move(entry.lacking);
        }
    }
    r.end = reader.position();
    return true;
}

// The records of a regular file from `from` on, read while the scan stands
// before `to`: those that begin before it (or after the junk that ends the
// stretch).
Records read_records(int fd, std::size_t from, std::size_t to, const Reader& header) {
    Records part;
    part.start = from;
    Reader reader(fd, from, header, 64 * 1024);
    Record record;
    RecordError error;
    while (reader.position() < to && read_next(reader, record, error, part)) {}
    part.end = reader.position();
    part.error = reader.error();
    // Kept until taken, a part's worth: no more room than it fills.
    part.records.shrink_to_fit();
    part.bytes.shrink_to_fit();
    return part;
}

// A large regular file is read in parts of kPartBytes on the helper
// threads (core/parts_ahead.h), each part's records from the end of its
// first <EOR> (any case) on, taken by the import in order. A part is right
// when it begins where the one before it ended, or at the end of one of
// its own records (a record that runs past its part ends the next one's
// first); else (an <EOR> inside a value, which only a reading from the
// file's start tells apart) the import reads it again itself from there.
constexpr std::size_t kPartBytes = kImportPartBytes;

// The offset after the first <EOR> whose '<' is among the `size` bytes at
// `buf` (file offset `at`; four more can be read), or kNone.
std::size_t after_first_eor(const char* buf, std::size_t size, std::size_t at) {
    for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '<', size - (p - buf)))) != nullptr; ++p)
        if ((p[1] | 0x20) == 'e' && (p[2] | 0x20) == 'o' && (p[3] | 0x20) == 'r' && p[4] == '>')
            return at + static_cast<std::size_t>(p - buf) + 5;
    return Records::kNone;
}

// Part i of the file from `from` (of `size` bytes) read in `buf`.
Records read_part(int fd, std::size_t from, std::size_t size, std::uint64_t i, const Reader& header, char* buf) {
    const std::size_t begin = from + i * kPartBytes;
    const std::size_t to = std::min(begin + kPartBytes, size);
    std::size_t start = begin;
    if (i > 0) {
        const std::size_t want = to - begin + 4;
        const std::size_t got = core::read_aligned(fd, buf, want, begin);
        char* const bytes = buf + begin % core::kReadAlign;
        std::memset(bytes + got, ' ', want + 1 - got);
        start = after_first_eor(bytes, std::min(got, to - begin), begin);
        if (start == Records::kNone) return Records{};
    }
    return read_records(fd, start, to, header);
}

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

    // The QSOs read since the last append. Holding the lock from start to
    // end, the import claims each QSO's key as it takes it (a dry run
    // claims them too, and writes nothing); else they are checked against
    // the log and the batch, and again under the lock when appended.
    static constexpr std::size_t kBatchBytes = 1 << 20, kBatchRecords = 10000;
    const bool claims = release.held || options.dry_run;
    QsoBatch batch;
    // Unclaimed: views of the batch's keys, which never move (room for the
    // most a batch holds is made once).
    std::unordered_set<std::string_view> batch_keys;
    if (!claims) batch.reserve_keys(kBatchRecords * DuplicateKey::kMaxBytes);
    std::size_t first_number = 0;  // the batch's first record
    ConfirmationImport confirmations(options.log_path, options.dry_run);
    auto append_batch = [&] {
        if (batch.empty()) return true;
        const LogStore::Appended a = log.append(batch, wait, claims);
        if (a.outcome == LogStore::Outcome::Stopped) result.stopped = true;
        if (a.outcome == LogStore::Outcome::Failed) {
            result.write_error = a.error != 0 ? a.error : EIO;
            result.unwritten_from = first_number;
        }
        if (a.outcome != LogStore::Outcome::Stored) return false;
        result.appended += batch.size() - a.already.size();
        result.skipped += a.already.size();
        batch.clear();
        batch_keys.clear();
        return true;
    };
    // The log's batch first, then the confirmations, which may name its QSOs.
    auto flush = [&] {
        const bool stored = append_batch();
        confirmations.flush(stored, wait);
        return stored;
    };
    // Each record in the order of the file; false ends the import.
    bool note_given = false;
    auto take = [&](const Records& from, const Records::One& r, std::size_t number) {
        if (confirmations.full() && !flush()) return false;
        const Records::Said* said = r.said.get();
        if (said && !said->file_note.empty() && !note_given) {
            events.file_note(said->file_note);
            note_given = true;
        }
        if (r.counted && said) count_unknown(said->unknown, result);
        if (r.refused) {
            events.record_refused(number, r.offset, said->why);
            ++result.bad;
            return true;
        }
        const std::string_view key = from.key(r);
        // A confirmation of a QSO the log holds under its own time or mode
        // is that QSO's, not one more: a record with confirmations claims
        // its key only once it is one more.
        static const std::vector<Mark> kNoMarks;
        const std::vector<Mark>& marks = said ? said->marks : kNoMarks;
        bool known = claims && marks.empty() ? !log.claim(r.hash) : log.knows(r.hash) || batch_keys.contains(key);
        if (confirmations.take(marks, !said || said->named, key, known, wait) == ConfirmationImport::Verdict::Held)
            known = true;
        else if (claims && !marks.empty() && !known)
            log.claim(r.hash);
        if (known) {
            ++result.skipped;
            return true;
        }
        if (said) {
            for (const std::string& note : said->notes) events.record_note(number, r.offset, note);
            for (const char* field : said->lacking) ++result.lacked[field];
        }
        if (options.dry_run) {
            ++result.appended;
            return true;
        }
        const std::string_view line = from.line(r);
        if (!batch.empty() && (batch.size() >= kBatchRecords || batch.bytes() + line.size() > kBatchBytes) && !flush())
            return false;
        if (batch.empty()) first_number = number;
        batch.add(line, key, r.hash);
        if (!claims) batch_keys.insert(batch.key(batch.size() - 1));
        return true;
    };
    // Records taken from `part`, from its record `first` on, numbered on
    // from `base` (the records read before it: 0 for the first reader,
    // which counts from the file's start); false ends the import.
    std::size_t numbered = 0;  // records read so far
    auto take_part = [&](const Records& part, std::size_t first, std::size_t base) {
        const std::size_t before = first > 0 ? part.records[first - 1].number : 0;
        for (std::size_t k = first; k < part.records.size(); ++k)
            if (stopped() || !take(part, part.records[k], base + part.records[k].number - before)) return false;
        if (part.records.size() > first) numbered = base + part.records.back().number - before;
        return true;
    };
    Record record;
    RecordError error;
    // The first record (and the header before it) on this thread; a large
    // regular file's rest in parts on the helper threads.
    Records one;
    bool going = true;
    if (!stopped() && read_next(reader, record, error, one)) going = take_part(one, 0, 0);
    const std::size_t from = reader.position(), size = reader.size();
    if (going && never_waits && !reader.in_header() && size != std::string_view::npos && size > from &&
        size - from >= 4 * kPartBytes) {
        core::PartsAhead<Records, 16> ahead;
        ahead.start((size - from + kPartBytes - 1) / kPartBytes, core::kReadAlign + kPartBytes + 64,
                    [&](std::uint64_t i, char* buf) { return read_part(adif_fd, from, size, i, reader, buf); });
        std::size_t expected = from;
        for (std::uint64_t i = 0; going && i < ahead.parts(); ++i) {
            Records part = ahead.take(i);
            // As many QSOs in the file as the first part has for its bytes:
            // room for their keys made at once, when the log has fewer (a
            // file mostly in the log already needs none).
            if (i == 0 && part.end > part.start)
                log.expect(part.records.size() * (size - from) / (part.end - part.start));
            if (part.start == Records::kNone) continue;
            std::size_t k = 0;  // the first record of the part that is right
            if (part.start != expected) {
                const auto at = std::find_if(part.records.begin(), part.records.end(),
                                             [&](const Records::One& r) { return r.end == expected; });
                if (at != part.records.end()) {
                    k = static_cast<std::size_t>(at - part.records.begin()) + 1;
                } else if (expected < part.end) {
                    part = read_records(adif_fd, expected, std::min(from + (i + 1) * kPartBytes, size), reader);
                } else {
                    continue;  // its records were read with the part before
                }
            }
            going = take_part(part, k, numbered);
            expected = part.end;
            if (part.error != 0) {
                result.read_error = part.error;
                going = false;
            }
        }
        // A record begun past the last part's first <EOR> (or in parts
        // without one) that no part went on to read.
        if (going && expected < size) {
            const Records rest = read_records(adif_fd, expected, size, reader);
            going = take_part(rest, 0, numbered);
            if (rest.error != 0) result.read_error = rest.error;
        }
    } else {
        // Record by record, their room kept.
        while (going && !stopped()) {
            one.records.clear();
            one.bytes.clear();
            if (!read_next(reader, record, error, one)) break;
            going = take_part(one, 0, 0);
        }
    }
    // What was read goes in, when the log is free, stopped or not.
    if (result.write_error == 0)
        flush();
    else
        confirmations.flush(false, wait);
    result.confirmations = confirmations.counts();
    result.stopped = result.stopped || stopped();
    if (reader.failed() && result.read_error == 0) result.read_error = reader.error();
    return result;
}

}  // namespace adif
