#include "records/data_files.h"

#include "core/file_io.h"
#include "records/card_record.h"
#include "records/confirmations.h"
#include "records/qso_record.h"
#include "records/station_file.h"

namespace records {

const char* data_file_at(const char* path) {
    for (const char* data_file : {records::kLogFile, records::kPhoneBookFile, records::kSwlLogFile,
                                  records::kConfirmationsFile, records::kStationFile})
        if (core::same_file(path, data_file)) return data_file;
    return nullptr;
}

}  // namespace records
