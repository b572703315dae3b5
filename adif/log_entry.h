#pragma once
// An ADIF record as the station log holds it: each field one word of the
// log's format that fits its buffer (cut, or '?' for characters the log
// cannot hold, each change told in a note), the frequency read as the file
// means it (a decimal comma, kHz or Hz put right where that puts it in its
// band; of several such readings, without BAND, the lowest band's, the
// others named in the note), and what the record lacks told and counted. A date, time,
// frequency or band of no form the log knows is an EntryError at its
// offset: the record is then not stored.

#include <cstddef>
#include <string>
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
    records::qso_record rec;
    std::string time;                  // the time word of the record
    std::vector<std::string> notes;    // what was changed to fit (cut, '?'), what was missing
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
// The entry's record line, as an import appends it to the log;
// append_log_line() puts it at the end of `out`.
std::string log_line(const LogEntry& entry);
void append_log_line(const LogEntry& entry, std::string& out);

}  // namespace adif
