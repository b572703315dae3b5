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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr std::size_t kMaxWords = 8;

struct FileLayout {
    const char* record_name;  // "QSO", "card"
    std::size_t words;        // per record
    std::optional<std::size_t> number_word;  // the index of the word that must be a number
    std::array<const char*, kMaxWords> word_names;
    std::array<std::size_t, kMaxWords> max_bytes;  // 0: no limit
};
const FileLayout& log_layout();
const FileLayout& card_layout();

struct Finding {
    std::size_t line;
    std::string message;  // UTF-8
};

// Checks the file's lines as they are fed in, one at a time, without the
// line end.
class FileCheck {
public:
    explicit FileCheck(const FileLayout& layout) : layout_(layout) {}
    void line(std::string_view bytes);
    void finish();  // the end of the file

    const std::vector<Finding>& findings() const { return findings_; }
    // What is worth knowing but misleads no reader (a byte order mark).
    const std::vector<Finding>& notes() const { return notes_; }
    std::size_t records() const { return records_; }

private:
    struct Word {
        std::string bytes;
        std::size_t line;
    };
    void check_bytes(std::string_view bytes);
    void whole_record(const std::vector<Word>& words);
    void short_record(const std::vector<Word>& words, std::string_view why);

    const FileLayout& layout_;
    std::size_t line_ = 0;
    std::size_t records_ = 0;
    std::vector<Word> pending_;  // a record begun on an earlier line
    std::vector<Finding> findings_;
    std::vector<Finding> notes_;
};

// Whether a line holds text a UTF-8 editor wrote: at least one multi-byte
// UTF-8 sequence, and no byte above 0x7F outside one.
bool is_utf8_text(std::string_view line);

struct CheckTarget {
    std::string path;
    bool named = false;  // given on the command line: must exist
};
struct CheckOptions {
    CheckTarget log, phone, swl;
};
CheckOptions default_check_options();

// Status 0 when nothing was found, 1 otherwise.
int run_check(const CheckOptions& options);

// karven check --fix-utf8 FILE: a copy of FILE beside it, FILE.cp437, in
// which the lines of UTF-8 text are code page 437 (characters the code page
// lacks as their ASCII letters, else '?'), the rest byte for byte and a
// byte order mark left out. Never written over FILE or an existing copy.
// Status 0 when the copy was written, 1 otherwise.
int run_fix_utf8(const std::string& path);
inline constexpr const char* kFixedSuffix = ".cp437";

}  // namespace cli
