#include "adif/import_batch.h"

namespace adif {

bool ImportBatch::has_room_for(std::string_view line) const {
    return records_ == 0 || (records_ < kMaxRecords && bytes_.size() + line.size() <= kMaxBytes);
}

void ImportBatch::add(std::string_view line, std::size_t record_number) {
    if (records_ == 0) first_number_ = record_number;
    bytes_ += line;
    ends_.push_back(bytes_.size());
    ++records_;
}

bool ImportBatch::flush(core::AppendFile& log, const char* path) {
    if (records_ == 0) return true;
    // Laid out so that a kill in the middle of the write, which the
    // kernel cuts at a page boundary, leaves whole records only.
    if ((!log.is_open() && !log.open(path)) || !log.append_records(bytes_, ends_)) return false;
    bytes_.clear();
    ends_.clear();
    records_ = 0;
    return true;
}

}  // namespace adif
