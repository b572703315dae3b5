#pragma once
// karven adif-export: the station log as ADIF, one record per QSO.

#include <string>
#include <string_view>
#include <vector>

#include "adif/qso_fields.h"
#include "dxcc/prefix_table.h"
#include "records/qso_record.h"

namespace adif {

// One QSO as read from the log: the record, the fourth word as it stands,
// and how many of the eight words the file had (fewer when it ends inside
// the record).
struct QsoWords {
    const records::qso_record& rec;
    std::string_view freq_word;
    std::size_t words = records::kQsoWords;
    const dxcc::PrefixTable* countries = nullptr;  // adif/dxcc_fields.h; none: left out
};

// What the user chooses about an export.
struct ExportChoices {
    // What the rig's data modes (PKTUSB, FM-D, ...) are written as: the log
    // does not say which data mode the computer ran. Their word is kept in
    // APP_KARVEN_MODE as well.
    AdifMode data_mode{"FT8", nullptr};
};

// Appends the QSO as an ADIF record to `out`, `more_fields` (written
// already) before its end; what could not be converted goes to `problems`,
// one text per field, and the rest is written all the same.
void qso_to_adif(const QsoWords& qso, std::string& out, std::vector<std::string>& problems,
                 const ExportChoices& choices = {}, std::string_view more_fields = {});

// The record's words as the log holds them (UTF-8, for messages).
std::string record_words(const QsoWords& qso);

// The station that made the QSOs (cli/station.h), code page 437; what is
// empty is not written.
struct ExportStation {
    std::string call;           // STATION_CALLSIGN
    std::string operator_call;  // OPERATOR (else the station's call)
    std::string locator;        // MY_GRIDSQUARE
    std::string name;           // MY_NAME
    std::string qth;            // MY_CITY
};
// Appends the station's fields for a record.
void station_fields(const ExportStation& station, std::string& out);

struct ExportOptions {
    std::string log_path = records::kLogFile;
    std::string output_path;  // empty: standard output
    ExportChoices choices;
    const dxcc::PrefixTable* countries = nullptr;  // the country file's fields, when there is one
    ExportStation station;
};
// Each QSO with the station's fields and with its confirmations, from the
// log's confirmations file (records/confirmations.h) when there is one.
// Status 0 when the file was written (warnings or not), 1 when the log
// or its confirmations could not be read or the output not written.
int run_export(const ExportOptions& options);

}  // namespace adif
