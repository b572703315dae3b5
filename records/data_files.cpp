/*
 * Names the program's data files to the file core's guard, and opens its own files for reading so
 * that a missing file is told apart from one that failed to open.
 */
#include "records/data_files.h"

#include <cerrno>

#include "core/input_file.h"
#include "core/output_file.h"
#include "records/card_record.h"
#include "records/confirmations.h"
#include "records/qso_record.h"
#include "records/station_file.h"

namespace records {

void protect_data_files() {
    for (const char* data_file : {records::kLogFile, records::kPhoneBookFile, records::kSwlLogFile,
                                  records::kConfirmationsFile, records::kStationFile})
        core::protect_data_file(data_file);
}

int open_own_file(const std::string& path, bool& absent, int& error) {
    const int fd = core::open_regular_file(path.c_str());
    // Only one of absent and error is written, and neither on success, so the caller sets both
    // beforehand.
    if (fd < 0) {
        if (errno == ENOENT)
            absent = true;
        else
            error = errno;
    }
    return fd;
}

void protect_log(const std::string& log_path) {
    core::protect_data_file(log_path);
    core::protect_data_file(confirmations_path(log_path));
}

}  // namespace records
