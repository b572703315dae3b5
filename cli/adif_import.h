#pragma once
// karven adif-import FILE [--log FILE] [--dry-run]: the import of an ADIF
// file into the log (adif/import.h), said on the terminal: a line on
// standard error for each record not imported and each note, the counts
// on standard output at the end. Status 0 when every record was taken
// (appended or skipped as already there), 1 when a record was malformed or
// a file could not be read or written.

#include <string>

#include "adif/import.h"

namespace cli {

int run_adif_import(const adif::ImportOptions& options);

// What the import meets, said as `name` ("karven adif-import") says it,
// on standard error.
class ImportVoice : public adif::ImportEvents {
public:
    explicit ImportVoice(std::string log_path, std::string name = "karven adif-import")
        : log_path_(std::move(log_path)), name_(std::move(name)) {}
    void waiting_for_log(const std::optional<core::LockHolder>& holder) override;
    void file_note(const std::string& note) override;
    void record_refused(std::size_t number, std::size_t offset, const std::string& why) override;
    void record_note(std::size_t number, std::size_t offset, const std::string& note) override;

    // The end: the faults on standard error, the counts on standard output;
    // the exit status.
    int say(const adif::ImportOptions& options, const adif::ImportResult& result) const;

private:
    std::string log_path_;
    std::string name_;
};

}  // namespace cli
