#pragma once
// An ADIF file imported into the station log: its QSOs in the log's own
// format (adif/log_entry.h), leaving out those the log already holds, a
// batch at a time through the log's store (adif/log_store.h: the same
// prepare, duplicate check and append as the live store of the
// digital-mode programs). The confirmations its records carry go into the
// log's confirmations file, each on the log's QSO it belongs to, after the
// batch that holds a new QSO (adif/confirmations.h).
//
// The log's lock: when the ADIF file is a regular file, whose reads never
// wait on anyone, it is held from the import's start to its end, so that
// the import's records follow each other in the log and a second import
// waits, then finds them all; otherwise (a FIFO, a pipe, a terminal) it is
// taken only to append a batch that has been read, so that an input that
// keeps silent never keeps the other writers out.
//
// Nothing is printed: what the import meets goes to its ImportEvents as it
// goes, and what it did comes back as an ImportResult. karven adif-import
// (cli/adif_import.h) says both.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "adif/confirmations.h"
#include "adif/log_store.h"
#include "core/file_lock.h"
#include "records/qso_record.h"

namespace adif {

struct ImportOptions {
    std::string adif_path;
    std::string log_path = records::kLogFile;
    bool dry_run = false;
    // Asked between records and while the log's lock is waited for: true
    // ends the import there (a service told to stop during its catch-up).
    std::function<bool()> stopped = {};
};

class ImportEvents {
public:
    virtual ~ImportEvents() = default;
    // Another writer holds the log; the import waits for it. Told once.
    virtual void waiting_for_log(const std::optional<core::LockHolder>& holder) = 0;
    // A note on the whole ADIF file (lengths counted in characters).
    virtual void file_note(const std::string& note) = 0;
    // A record not imported: its number, the byte of its fault, why.
    virtual void record_refused(std::size_t number, std::size_t offset, const std::string& why) = 0;
    // A note on a record that is imported (or would be, in a dry run).
    virtual void record_note(std::size_t number, std::size_t offset, const std::string& note) = 0;
};

struct ImportResult {
    // Why the import did not begin, if it did not.
    enum class Refusal {
        None,
        IntoItself,     // the ADIF file is the log
        LogNotRegular,  // a FIFO, a device, a folder
        LogUnopened,    // error: the log's reason
        AdifUnopened,   // error: the ADIF file's reason (also a first read that failed)
        LogUnreadable,  // error: the log could not be read to its end (its QSOs not all known)
    };
    Refusal refused = Refusal::None;
    int error = 0;

    std::size_t appended = 0;  // (a dry run: would be)
    std::size_t skipped = 0;   // duplicates
    std::size_t bad = 0;       // records not importable
    // Of the QSOs appended: how many lacked each field (log_entry.h's names).
    std::map<std::string, std::size_t> lacked;
    // The fields no ADIF field that records had, with how many records had
    // each (at most kMaxUnknownNames names; then a count of the others).
    static constexpr std::size_t kMaxUnknownNames = 256;
    std::map<std::string, std::size_t> unknown_fields;
    std::size_t other_unknown = 0;
    // A batch that could not be appended: the errno, and the first record
    // of it (it and those after it are not imported).
    int write_error = 0;
    std::size_t unwritten_from = 0;
    // A read of the ADIF file that failed on the way: its errno.
    int read_error = 0;
    // Ended by options.stopped before the end of the file.
    bool stopped = false;
    // What became of the confirmations the records carried
    // (adif/confirmations.h): into the log's confirmations file.
    ConfirmationCounts confirmations;

    // Every record taken (appended or skipped as already there), and its
    // confirmations.
    bool complete() const {
        return refused == Refusal::None && bad == 0 && write_error == 0 && read_error == 0 && !stopped &&
               confirmations.write_error == 0 && confirmations.read_error == 0;
    }
};

// A large regular file (four parts or more) is read in parts of this many
// bytes on the helper threads (core/parts_ahead.h), each taken in order,
// after its first record on this thread.
inline constexpr std::size_t kImportPartBytes = 128 * 1024;

ImportResult import_adif(const ImportOptions& options, ImportEvents& events);
// The same into a store already open (the listener's, for its catch-up):
// its keys are brought up to date, not loaded again.
ImportResult import_adif(const ImportOptions& options, LogStore& log, ImportEvents& events);

}  // namespace adif
