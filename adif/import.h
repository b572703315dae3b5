#pragma once
// karven adif-import: QSOs from an ADIF file appended to the station log,
// in the log's own format (adif/log_entry.h), leaving out those the log
// already holds (adif/duplicate_keys.h), a batch at a time
// (adif/import_batch.h).

#include <string>

#include "records/qso_record.h"

namespace adif {

struct ImportOptions {
    std::string adif_path;
    std::string log_path = records::kLogFile;
    bool dry_run = false;
};
// Status 0 when every record was taken (appended or skipped as already
// there), 1 when a record was malformed or a file could not be read or
// written.
int run_import(const ImportOptions& options);

}  // namespace adif
