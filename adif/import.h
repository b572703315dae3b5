#pragma once
// karven adif-import: QSOs from an ADIF file appended to the station log,
// in the log's own format, leaving out those the log already holds.

#include <cstddef>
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

// What makes two QSOs the same: call, date, time to the minute, band (or
// the frequency, outside the bands) and ADIF mode.
std::string duplicate_key(const station_log::qso_record& rec, std::string_view time);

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
