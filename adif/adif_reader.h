#pragma once
// Reads ADIF's tagged text (.adi): an optional header ended by <EOH>, then
// records of <NAME:length[:type]>value fields, each ended by <EOR>. Names
// in any case, anything between fields ignored, lengths counted in bytes.
// The whole file is held in memory; offsets are bytes from its start.
// Every length is checked against what is left of the file and every scan
// moves forward, so the time taken grows with the file's size alone.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace adif {

struct Field {
    std::string name;   // upper case
    std::string value;  // the bytes as they stand
    std::size_t offset = 0;  // of the tag's '<'
};

struct Record {
    std::size_t number = 0;  // 1 for the first record after the header
    std::size_t offset = 0;  // of its first tag
    std::vector<Field> fields;
    // The field by that name, or nullptr when the record has none.
    const Field* find(std::string_view upper_name) const;
};

struct RecordError {
    std::size_t number = 0;  // the record's number
    std::size_t offset = 0;  // where the fault is
    std::string message;
};

// Whether ADIF defines the field (header or QSO field, application-defined
// APP_ fields included).
bool is_adif_field(std::string_view upper_name);

class Reader {
public:
    explicit Reader(std::string_view text);

    enum class Next { Record, Error, End };
    // The next record, or the fault that spoils it (the record is then
    // skipped and reading goes on after it where the file allows), or the
    // end of the file.
    Next next(Record& rec, RecordError& err);

    // The bytes the reader's scans have passed over so far: at most twice
    // the file's size whatever it holds (for the check of that).
    std::size_t bytes_scanned() const { return scanned_; }

private:
    // One tag, "<NAME:length:type>" or "<NAME>", taken apart.
    struct Tag {
        std::string name;  // upper case
        bool has_length = false;
        bool length_ok = false;
        std::size_t length = 0;
        std::size_t data_at = 0;  // just after the '>'
    };
    enum class TagShape { Ok, Unclosed, StrayOpen };
    TagShape read_tag(std::size_t lt, Tag& tag, std::size_t& stray_at);
    // The first of `chars` at or after `from`, or npos; counted.
    std::size_t find(std::string_view chars, std::size_t from);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t records_ = 0;
    std::size_t scanned_ = 0;
    std::set<std::string, std::less<>> user_fields_;  // named by USERDEFn
};

}  // namespace adif
