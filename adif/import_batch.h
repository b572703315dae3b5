#pragma once
// The records of an import on their way to the log: appended a batch at a
// time, in one write and one flush to the device, so that an import pays
// for neither once a record. A batch is laid out so that a kill in the
// middle of its write leaves whole records only (core::AppendFile's
// append_records), and a batch that fails is taken back whole.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/append_file.h"

namespace adif {

class ImportBatch {
public:
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxRecords = 10000;

    // Whether `line` can join the batch without making it too large.
    bool has_room_for(std::string_view line) const;
    // `line` is the record numbered `record_number` in the file.
    void add(std::string_view line, std::size_t record_number);
    std::size_t records() const { return records_; }
    // The file's number of the first record in the batch.
    std::size_t first_number() const { return first_number_; }
    // Appends the batch to `log` (opened at `path` when it is not open yet)
    // and empties it; false (with errno) when it could not be appended: the
    // batch is then kept.
    bool flush(core::AppendFile& log, const char* path);

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;  // where each record ends in bytes_
    std::size_t records_ = 0;
    std::size_t first_number_ = 0;
};

}  // namespace adif
