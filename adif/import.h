#pragma once
// karven adif-import: QSOs from an ADIF file appended to the station log,
// in the log's own format, leaving out those the log already holds.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adif/adif_reader.h"
#include "records/qso_record.h"

namespace adif {

// What a record may lack, for the counts: FREQ (BAND used in its place),
// or both; the others by their own names.
inline constexpr const char* kLackedFreq = "FREQ (BAND used)";
inline constexpr const char* kLackedFreqAndBand = "FREQ and BAND";

// One ADIF record as the log will hold it.
struct LogEntry {
    station_log::qso_record rec;
    std::string time;                // the time word of the record
    std::vector<std::string> notes;  // what was changed to fit (cut, '?'), what was missing
    std::vector<const char*> lacking;  // CALL, QSO_DATE, TIME_ON, MODE, kLackedFreq, kLackedFreqAndBand
    // For a record that gave BAND alone: the frequency word to write
    // (band_edge_word), which marks the frequency as no measurement.
    std::string band_edge;
};
struct EntryError {
    std::size_t offset = 0;
    std::string message;
};
// COUNTRY stands for the place when the record has no QTH, unless
// `country_is_place` is false: in this program's own files, whose COUNTRY
// is the entity the country file gave the call (the place is always QTH).
std::variant<LogEntry, EntryError> to_log_entry(const Record& record, bool country_is_place = true);
// The entry's record line, as an import appends it to the log.
std::string log_line(const LogEntry& entry);

// What makes two QSOs the same: call, date, time to the minute, band (or
// the frequency, outside the bands) and ADIF mode.
std::string duplicate_key(const station_log::qso_record& rec, std::string_view time);

// The duplicate keys of QSOs, held compactly, as a large log has many.
class DuplicateKeys {
public:
    DuplicateKeys();
    ~DuplicateKeys();
    DuplicateKeys(const DuplicateKeys&) = delete;
    DuplicateKeys& operator=(const DuplicateKeys&) = delete;
    // False when the key was there already.
    bool insert(std::string_view key);

private:
    friend int load_duplicate_keys(const char*, DuplicateKeys&, bool&);
    struct Set;
    std::unique_ptr<Set> set_;
};
// The key of every QSO of the log into `keys`. 0 when the log was read to
// its end or does not exist; else the errno of the fault, and `opened`
// tells a log that could not be opened from one that could not be read to
// its end (whose keys are then not all known).
int load_duplicate_keys(const char* log_path, DuplicateKeys& keys, bool& opened);

struct ImportOptions {
    std::string adif_path;
    std::string log_path = station_log::kLogFile;
    bool dry_run = false;
};
// Status 0 when every record was taken (appended or skipped as already
// there), 1 when a record was malformed or a file could not be read or
// written.
int run_import(const ImportOptions& options);

}  // namespace adif
