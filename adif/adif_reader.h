#pragma once
// Reads ADIF's tagged text (.adi): an optional header ended by <EOH>, then
// records of <NAME:length[:type]>value fields, each ended by <EOR>. Names
// in any case, anything between fields ignored, lengths counted in bytes.
// The text is given whole, or read from a descriptor as a stream: then only
// the fields kept of the record being read are held, so memory does not
// grow with the file nor with a record: a value longer than kMaxValueBytes
// is passed over as it streams (its length is known) and left out, a field
// given twice in a record keeps its first value, a field that is no ADIF
// field (nor named by the header's USERDEFn) is left out and only its name
// noted, and the bytes a scan for the next tag or a tag's end passes over
// (blanks, NUL bytes, a huge tag) are let go of as it reads on, a tag's
// name and length taken from them as they pass. Offsets are bytes from the file's start. Every length is
// checked against what is left of the file and every scan moves forward,
// so the time taken grows with the file's size alone.
//
// What real files hold besides the standard, and how it is read:
// - the header is whatever precedes the first <EOH> when no <EOR> comes
//   before it, whatever its tags, unless it holds a QSO's own fields (CALL
//   and QSO_DATE): then it is read as the first record, with a note;
// - tags without a length after the last record (<EOF>, <APP_LoTW_EOF>)
//   end the file and are no record;
// - a length that counts UTF-8 characters instead of bytes (it ends inside
//   a character, or the bytes after it are no tag while the character
//   count ends just before one) is taken as a character count, with a note
//   once per file (take_file_note).

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace adif {

struct Field {
    std::string name;        // upper case
    std::string value;       // the bytes as they stand
    std::size_t offset = 0;  // of the tag's '<'
    bool repeated = false;   // the record gave the field again (left out)
};

struct Record {
    std::size_t number = 0;     // 1 for the first record after the header
    std::size_t offset = 0;     // of its first tag
    std::vector<Field> fields;  // each name once, the first the record gave
    // The names of its fields that are no ADIF field, each once, cut for
    // messages (at most kMaxUnknownNames of them).
    std::vector<std::string> unknown;
    // What was left out or read in an unusual way (at most kMaxNotes).
    std::vector<std::string> notes;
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

// The longest value kept: longer ones are more than any field of the log
// holds many times over, and are passed over unread.
inline constexpr std::size_t kMaxValueBytes = 16 * 1024;
inline constexpr std::size_t kMaxUnknownNames = 32;
inline constexpr std::size_t kMaxNotes = 16;

class Reader {
public:
    explicit Reader(std::string_view text);
    // The file open on `fd` (which stays the caller's), read in blocks of
    // `block_size` bytes. A regular file is read up to the size it has now.
    static constexpr std::size_t kBlockSize = 256 * 1024;
    explicit Reader(int fd, std::size_t block_size = kBlockSize);
    // The records of the regular file that `header` reads from `from` on
    // (the end of a record, past the header), read at offsets (pread) so
    // that several such readers go through one descriptor at once: they
    // know the header's fields, numbered from 1 again, and the file ends
    // where `header` saw it end.
    Reader(int fd, std::size_t from, const Reader& header, std::size_t block_size = kBlockSize);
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
    // Where the next record's scan begins: just after the last one's <EOR>
    // (or its <EOH>, for a header read as a record).
    std::size_t position() const { return pos_; }
    // The file's size as the reader knows it; npos while it is unknown (a
    // stream).
    std::size_t size() const { return size_; }
    bool in_header() const { return in_header_; }

    // A note on the whole file, given once (lengths counted in characters);
    // false when there is none new.
    bool take_file_note(std::string& note);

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
    // What a tag's inside gives, taken as it is scanned.
    struct TagText;
    // The first of `chars` at or after `from`, or npos; counted. The bytes
    // passed over are let go of as the scan reads on (so the window holds
    // at most a block of them), each piece of them handed to `passed` first
    // when there is one.
    std::size_t find(std::string_view chars, std::size_t from, TagText* passed = nullptr);
    // The header just read as a record's fields: the USERDEFn names kept.
    void take_header(const Record& header);
    // Passes over the bytes up to `at` without holding them; false when the
    // file ends first.
    bool skip_to(std::size_t at);
    // The byte length of a value whose tag gave `len`, when that counts
    // UTF-8 characters rather than bytes (see the contract); else nullopt.
    std::optional<std::size_t> character_length(std::size_t at, std::size_t len);
    // Whether only blanks lie between `at` and a '<' (or the file's end).
    bool before_tag(std::size_t at);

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
    bool at_offsets_ = false;  // pread from window_end(), not read()
    std::size_t block_size_ = 0;
    std::size_t base_ = 0;
    std::size_t size_ = std::string_view::npos;  // the file's size, once known
    int error_ = 0;
    std::size_t pos_ = 0;
    std::size_t records_ = 0;
    std::size_t scanned_ = 0;
    bool in_header_ = true;                           // no <EOH> nor <EOR> met yet
    std::set<std::string, std::less<>> user_fields_;  // named by USERDEFn
    std::string file_note_;
    bool file_note_given_ = false;
    std::string program_id_;
};

}  // namespace adif
