#pragma once
// Reads ADIF's tagged text (.adi): an optional header ended by <EOH>, then
// records of <NAME:length[:type]>value fields, each ended by <EOR>. Names
// in any case, anything between fields ignored, lengths counted in bytes.
// The text is given whole, or read from a descriptor as a stream: then only
// the record being read is held (and the header, while it is looked for),
// so memory does not grow with the file. Offsets are bytes from its start.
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
    // The file open on `fd` (which stays the caller's), read in blocks of
    // `block_size` bytes. A regular file is read up to the size it has now.
    static constexpr std::size_t kBlockSize = 256 * 1024;
    explicit Reader(int fd, std::size_t block_size = kBlockSize);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // A read of the descriptor failed: the file was taken as ending there.
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

    enum class Next { Record, Error, End };
    // The next record, or the fault that spoils it (the record is then
    // skipped and reading goes on after it where the file allows), or the
    // end of the file.
    Next next(Record& rec, RecordError& err);

    // The header's PROGRAMID (trimmed); "" when there is none.
    const std::string& program_id() const { return program_id_; }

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
    void read_header();

    // The bytes [base_, base_ + text_.size()) of the file are at hand; when
    // streamed, they are buf_'s and a read adds a block after them.
    bool read_more();
    // Whether the `len` bytes from `from` can be had (reading on for them).
    bool have(std::size_t from, std::size_t len);
    std::string_view bytes(std::size_t from, std::size_t len) const { return text_.substr(from - base_, len); }
    char byte(std::size_t at) const { return text_[at - base_]; }
    // The bytes before `at` are no longer needed.
    void drop_before(std::size_t at);
    std::size_t window_end() const { return base_ + text_.size(); }

    std::string_view text_;
    std::string buf_;
    int fd_ = -1;
    std::size_t block_size_ = 0;
    std::size_t base_ = 0;
    std::size_t size_ = std::string_view::npos;  // the file's size, once known
    int error_ = 0;
    std::size_t pos_ = 0;
    std::size_t records_ = 0;
    std::size_t scanned_ = 0;
    std::set<std::string, std::less<>> user_fields_;  // named by USERDEFn
    std::string program_id_;
};

}  // namespace adif
