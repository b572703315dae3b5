#pragma once
// Confirmations between ADIF files and the log's confirmations file
// (records/confirmations.h): what a record of another program says of its
// QSO's QSLs, the rule that finds the log's QSO a confirmation belongs to,
// the import's part in them, and the export's fields.
//
// What a record says, by where the file comes from (its PROGRAMID):
// - a LoTW report (PROGRAMID LoTW, or a record with APP_LoTW_ fields):
//   QSL_RCVD (or LOTW_QSL_RCVD) Y is LoTW's confirmation, on QSLRDATE (or
//   LOTW_QSLRDATE); nothing else of it is ours (its QSL_SENT is not);
// - an eQSL inbox (PROGRAMID beginning with eQSL): every record is an
//   eQSL received, on EQSL_QSLRDATE, else on the day it was sent
//   (QSLSDATE): the inbox holds the other station's cards, whose QSL_SENT
//   is theirs, not ours;
// - any other program (a logger, QRZ, Club Log, this program's export):
//   QSL_SENT Y a paper QSL sent (QSLSDATE), QSL_RCVD Y or V one received
//   (QSLRDATE; an eQSL when QSL_RCVD_VIA is E), LOTW_QSL_RCVD Y or V
//   LoTW's (LOTW_QSLRDATE), EQSL_QSL_RCVD Y or V an eQSL (EQSL_QSLRDATE).
// A date that is no real day is taken as not known.
//
// The matching rule is LoTW's, which the ARRL awards rest on: the same
// call (portable parts and all), the same band, the same mode group (SSB
// and PHONE match, FT8 and RTTY match), and times within kMatchMinutes.
// A confirmation whose QSO the log holds exactly (the duplicate rule,
// adif/duplicate_keys.h) is that QSO's; else the log's QSO of the same
// call, band and group nearest in time within the tolerance, the earlier
// of two as near; else none. A tolerance wider than the services' would
// give one QSO the confirmation of another made the same hour.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/log_entry.h"
#include "adif/log_store.h"
#include "core/file_lock.h"
#include "records/confirmations.h"
#include "records/qso_record.h"

namespace adif {

inline constexpr int kMatchMinutes = 30;

// ---- what a record says ----
enum class Source { Logger, Lotw, Eqsl };
Source source_of(std::string_view program_id);
struct Mark {
    records::Confirmation kind;
    std::uint32_t date = 0;  // YYYYMMDD, 0: not known
};
// At most one of each kind, in the order of records::Confirmation.
std::vector<Mark> marks_of(const Record& record, Source source);
// Whether a confirmation of the entry names a QSO: it has a call and a day.
bool names_a_qso(const LogEntry& entry);

// ---- the log's QSOs by their keys ----
// The key adif::duplicate_key(rec, rec.ora) gives, made faster for a pass
// over the whole log: each part depends on one word of the record, and the
// parts of the words a log repeats (its frequencies and modes, its calls
// of letters and digits) are worked out once.
class QsoKeyMaker {
public:
    const std::string& key(const records::qso_record& rec);
    // The same for a reader that has the date already: adif_date()'s
    // value, or "" for none.
    const std::string& key(const records::qso_record& rec, std::string_view date);

private:
    std::string key_;
    std::unordered_map<std::uint64_t, std::string> bands_;  // by the frequency's bits and has_freq
    // By the typed word, looked up without a copy of it.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, WordHash, std::equal_to<>> modes_;
};

// A key's parts (views into it).
struct KeyParts {
    std::string_view call, date, time, band, mode;
};
KeyParts key_parts(std::string_view key);
// Minutes since 1970-01-01 00:00 of a key's YYYYMMDD and HHMM; nullopt when
// either is missing.
std::optional<std::int64_t> key_minutes(const KeyParts& parts);

// The log's QSOs by call, band and mode group, for the rule's tolerance:
// match() gives the QSO a confirmation belongs to when none has its key.
class QsoIndex {
public:
    void add(std::string_view key);
    // The key of the QSO a confirmation of `key` belongs to, or nullopt.
    std::optional<std::string> match(std::string_view key) const;

private:
    struct Entry {
        std::int64_t minutes;
        std::uint32_t mode;  // in modes_
    };
    std::unordered_map<std::string, std::vector<Entry>> groups_;  // "CALL\tBAND\tGROUP"
    std::vector<std::string> modes_;
    std::unordered_map<std::string, std::uint32_t> mode_ids_;
};

// ---- the import's part ----
// What an import did with the confirmations its file carried.
struct ConfirmationCounts {
    std::size_t seen = 0;             // confirmations the records carried
    std::size_t confirmed = 0;        // QSOs of the log given a new confirmation
    std::size_t added_confirmed = 0;  // QSOs appended with theirs
    std::size_t already = 0;          // confirmations the file held already
    std::size_t matched_nothing = 0;  // of records that name no QSO (no call or no date), or were not stored
    std::size_t lines = 0;            // lines appended to the confirmations file (a dry run: would be)
    int write_error = 0;              // the confirmations file could not be written (errno)
    int read_error = 0;               // it, or the log for the rule's tolerance, could not be read
    std::string path;                 // the confirmations file
};

class ConfirmationImport {
public:
    // The log's confirmations file (records::confirmations_path); a dry run
    // writes nothing.
    ConfirmationImport(const std::string& log_path, bool dry_run);
    ~ConfirmationImport();

    enum class Verdict {
        Import,  // as without confirmations: appended when new
        Held,    // a QSO the log holds under its own key (within the tolerance): not appended
    };
    // A record of the file: the marks its fields give (marks_of, for the
    // source of the file's PROGRAMID), whether it names a QSO (names_a_qso),
    // its QSO's key, whether the log holds it (exactly), the wait for the
    // confirmations file's lock. In the order of the file.
    Verdict take(const std::vector<Mark>& marks, bool named, std::string_view key, bool known,
                 const core::LockWait& wait);
    // Whether enough lines wait for a write.
    bool full() const { return pending_.size() >= kMostPending; }
    // After the log's batch was stored: the lines waiting into the file. A
    // batch that was not stored: its QSOs' lines are dropped (`stored`
    // false), counted as matching nothing.
    void flush(bool stored, const core::LockWait& wait);
    const ConfirmationCounts& counts() const { return counts_; }

private:
    static constexpr std::size_t kMostPending = 10000;
    bool ready(const core::LockWait& wait);
    const QsoIndex& index();

    std::string log_path_;
    bool dry_run_;
    records::ConfirmationStore store_;
    bool loaded_ = false;
    std::unique_ptr<QsoIndex> index_;
    // The keys of QSOs to be appended since the last flush, end to end.
    std::string unstored_;
    std::vector<std::size_t> unstored_ends_;
    struct Pending {
        records::ConfirmationLine line;
        std::size_t record;  // which record gave it, to count QSOs once
        bool added;          // its QSO is appended by this import
    };
    std::vector<Pending> pending_;
    std::size_t records_ = 0;
    ConfirmationCounts counts_;
};

// ---- the export's fields ----
// Appends the marks as ADIF fields: QSL_SENT Y and QSLSDATE, QSL_RCVD Y and
// QSLRDATE, LOTW_QSL_RCVD Y and LOTW_QSLRDATE, EQSL_QSL_RCVD Y and
// EQSL_QSLRDATE (a date only when it is known).
void append_confirmation_fields(const records::QsoMarks& marks, std::string& out);

}  // namespace adif
