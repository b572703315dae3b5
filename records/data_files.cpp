#include "records/data_files.h"

#include "core/output_file.h"
#include "records/card_record.h"
#include "records/qso_record.h"

namespace records {

void protect_data_files() {
    for (const char* data_file : {records::kLogFile, records::kPhoneBookFile, records::kSwlLogFile})
        core::protect_data_file(data_file);
}

}  // namespace records
