#pragma once
// karven check: looks through the three data files for what would mislead
// their readers, and says where, by line.
//
// A record is expected where the program puts it: starting on a line of its
// own. It may go on over the next lines (a record split by hand) and a line
// may hold several whole records (records joined by hand); a record that a
// line leaves short and the next line does not complete, or a line whose
// words are no whole number of records, has the wrong word count. The
// readers would take the next words in its place and every later record
// would be out of step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/word_reader.h"
#include "core/word_scan.h"

namespace cli {

inline constexpr std::size_t kMaxWords = 8;

struct FileLayout {
    const char* record_name;                 // "QSO", "card"
    std::size_t words;                       // per record
    std::optional<std::size_t> number_word;  // the index of the word that must be a number
    std::array<const char*, kMaxWords> word_names;
    std::array<std::size_t, kMaxWords> max_bytes;  // 0: no limit
    // The words that must be a date and a time of a form adif-export
    // writes (else a note: the export leaves them out).
    std::optional<std::size_t> date_word, time_word;
};
const FileLayout& log_layout();
const FileLayout& card_layout();

struct Finding {
    std::size_t line;
    std::string message;  // UTF-8
    bool note = false;    // worth saying, but no problem
};

// What a word of the file is to the check: its first kKeptBytes bytes and
// its length, so that a word of any length costs the same.
inline constexpr std::size_t kKeptBytes = 128;
struct Word {
    char bytes[kKeptBytes + 1];  // cut to kKeptBytes, with a terminator
    std::size_t size = 0;        // the whole word's
    std::size_t line = 0;
    bool cut() const { return size > kKeptBytes; }
};

// Whether the bytes of a line so far hold text a UTF-8 editor wrote: at
// least one multi-byte UTF-8 sequence, and no byte above 0x7F outside one.
// Fed byte by byte, so a line of any length costs the same.
class Utf8Line {
public:
    void byte(unsigned char b) {
        if (b >= 0x80 || want_ > 0) sequence_byte(b);
    }
    bool text() const;  // at the end of the line
    bool between_sequences() const { return want_ == 0; }
    void clear() { *this = Utf8Line{}; }

private:
    void sequence_byte(unsigned char b);
    void end_sequence();
    unsigned char seq_[4] = {};
    std::size_t have_ = 0, want_ = 0;  // of the sequence begun
    bool multi_byte_ = false, broken_ = false;
};

// Checks the file's bytes as they are fed in, in pieces of any size, and
// hands each finding to `report` as soon as it is sure: the memory it
// holds does not grow with the file, a line or a word. A line that is no
// whole number of records lists its first kListedWords words.
class FileCheck {
public:
    using Report = std::function<void(const Finding&, bool note)>;
    FileCheck(const FileLayout& layout, Report report)
        : layout_(layout), report_(std::move(report)), text_mask_(core::WordReader::text_mask()) {}
    // The file began with a byte order mark (the reader passed over it).
    void byte_order_mark();
    void feed(std::string_view bytes);
    void finish();  // the end of the file

    std::size_t records() const { return records_; }
    std::size_t problems() const { return problems_; }
    std::size_t notes() const { return notes_; }
    std::size_t lines() const { return line_; }  // begun so far
    // At the start of a line, with no record pending from the lines before:
    // where a check of the lines that follow starts the same from scratch.
    bool between_records() const { return !in_line_ && pending_count_ == 0; }
    // Lines another check read from scratch, between records, and found
    // nothing in: their lines and records counted as if fed here.
    void take_clean_lines(std::size_t lines, std::size_t records) {
        line_ += lines;
        records_ += records;
    }
    static constexpr std::size_t kListedWords = 16;
    // The line's first words are kept where they are read, a whole number
    // of records of either layout; the later ones only a record at a time.
    static constexpr std::size_t kFirstWords = 40;
    static_assert(kFirstWords % 8 == 0 && kFirstWords % 5 == 0 && kFirstWords >= kListedWords);

private:
    void start_line();
    void end_line();
    void end_word();
    void plain_window(const char* p, unsigned n, unsigned readable, const core::word_scan::TextMasks& m);
    void whole_record(const Word* words, std::vector<Finding>& into) const;
    void short_record(const Word* words, std::size_t count, std::string_view why);
    void found(std::size_t line, std::string message);
    void noted(std::size_t line, std::string message);
    void take(Finding& f) { f.note ? noted(f.line, std::move(f.message)) : found(f.line, std::move(f.message)); }
    std::string shown_word(const Word& w) const;

    const FileLayout& layout_;
    Report report_;
    core::word_scan::TextMask text_mask_;  // 64 bytes at a time where they are plain text
    core::word_scan::TextMasks window_;
    const char* window_start_ = nullptr;
    const char* window_end_ = nullptr;
    std::size_t line_ = 0;
    std::size_t records_ = 0, problems_ = 0, notes_ = 0;
    bool in_line_ = false;
    // The line so far: its length, its bytes no editor shows, its UTF-8.
    std::size_t column_ = 0, bad_ = 0, first_bad_ = 0;
    unsigned char first_bad_byte_ = 0;
    Utf8Line utf8_;
    // The word that holds the line's first byte above 0x7F (from the blank
    // or tab before it to the blank, tab or CR after it).
    char high_word_[kKeptBytes];
    std::size_t high_size_ = 0;
    bool high_seen_ = false, high_done_ = false;
    // The words: the line's first ones, the record the line's later words
    // make now, and the records they made (with what they found, kept until
    // the line's count says they are records).
    bool in_word_ = false;
    std::size_t words_ = 0;
    std::size_t slot_ = 0;  // of the word being read in its record
    Word& current_word() { return words_ < kFirstWords ? listed_[words_] : group_[slot_]; }
    Word listed_[kFirstWords];
    Word group_[kMaxWords];
    std::size_t line_records_ = 0;
    std::vector<Finding> line_findings_;
    std::size_t line_findings_dropped_ = 0, line_notes_dropped_ = 0;
    Word pending_[kMaxWords];  // a record begun on an earlier line
    std::size_t pending_count_ = 0;
};

// Feeds the regular file `fd` from offset `from` to its end into `check`
// (of `layout`), with the findings one feed() after another would give, in
// the same order, and returns 0, or the errno of a read that failed (the
// bytes before it fed). A file of four parts or more (`part_size` bytes
// each; the tests give small ones) is read ahead on helper threads
// (core/parts_ahead.h): each checks the lines that begin in a part
// from scratch, in a check of its own; where that found nothing, ended
// between records and the check here stands between records at the part's
// first line, only the counts are taken; any other part is fed here, in
// order. A file that grows or is cut short meanwhile is read to the end
// the plain reads meet.
inline constexpr std::size_t kCheckPartSize = 256 * 1024;
int check_in_parts(int fd, std::uint64_t from, FileCheck& check, const FileLayout& layout,
                   std::size_t part_size = kCheckPartSize);

// Whether a line holds text a UTF-8 editor wrote (Utf8Line over it).
bool is_utf8_text(std::string_view line);

struct CheckTarget {
    std::string path;
    bool named = false;  // given on the command line: must exist
};
struct CheckOptions {
    CheckTarget log, phone, swl;
};
CheckOptions default_check_options();

// Status 0 when nothing was found, 1 otherwise. Each file is opened by a
// core::WordReader and read in blocks (check_in_parts: a part with findings
// twice), its findings written as they are found; a file that is not a
// regular one (a device, a FIFO) is not read.
int run_check(const CheckOptions& options);

// karven check --fix-utf8 FILE: a copy of FILE beside it, FILE.cp437, in
// which the lines of UTF-8 text are code page 437 (characters the code page
// lacks as their ASCII letters, else '?'), the rest byte for byte and a
// byte order mark left out. Never written over FILE or an existing copy.
// FILE is read twice in blocks, once to tell each line's kind and once to
// copy it, so the memory does not grow with the file.
// Status 0 when the copy was written, 1 otherwise.
int run_fix_utf8(const std::string& path);
inline constexpr const char* kFixedSuffix = ".cp437";

}  // namespace cli
