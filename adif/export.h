#pragma once
// karven adif-export: the station log as ADIF, one record per QSO.

#include <string>
#include <string_view>
#include <vector>

#include "log/qso_record.h"

namespace adif {

// Appends one QSO (its time given apart, as the log keeps it) as an ADIF
// record to `out`; what could not be converted goes to `problems`, one
// text per field, and the rest is written all the same.
void qso_to_adif(const station_log::qso_record& rec, std::string_view time, station_log::ReadResult read,
                 std::string& out, std::vector<std::string>& problems);

// The record's eight words as the log holds them (UTF-8, for messages).
std::string record_words(const station_log::qso_record& rec, std::string_view time);

struct ExportOptions {
    std::string log_path = station_log::kLogFile;
    std::string output_path;  // empty: standard output
};
// Status 0 when the file was written (warnings or not), 1 when the log
// could not be read or the output not written.
int run_export(const ExportOptions& options);

}  // namespace adif
