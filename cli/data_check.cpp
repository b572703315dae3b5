#include "cli/data_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/ascii.h"
#include "core/cp437.h"
#include "core/file_io.h"
#include "core/input_file.h"
#include "core/output_file.h"
#include "core/word_reader.h"
#include "core/parts_ahead.h"
#include "records/card_record.h"
#include "records/qso_record.h"

namespace cli {

namespace {

using core::ascii::is_word_space;
using core::ascii::kByteOrderMark;

// Bytes a text editor shows as characters: code page 437's printable set,
// without the control characters (but the tab and the CR of a line end),
// DEL, and the no-break space, which looks like a blank and is none.
bool printable(unsigned char b) {
    if (b == '\t' || b == '\r' || b == core::ascii::kCtrlZ) return true;
    return b >= 0x20 && b != 0x7F && b != 0xFF;
}

std::string shown(std::string_view cp437) { return core::cp437::to_utf8(cp437, core::cp437::Controls::AsGraphics); }

}  // namespace

const FileLayout& log_layout() {
    using records::kFieldSize;
    using records::kNameSize;
    static const FileLayout layout{
        "QSO",
        8,
        3,
        {"station name", "date", "time", "frequency", "mode", "report", "country/city", "note"},
        // The frequency's word: the reader takes one of up to kFreqWordSize - 2 characters.
        {kNameSize - 1, kFieldSize - 1, kFieldSize - 1, records::kFreqWordSize - 2, kFieldSize - 1, kFieldSize - 1,
         kFieldSize - 1, kFieldSize - 1},
        1,
        2,
    };
    return layout;
}

const FileLayout& card_layout() {
    static const FileLayout layout{
        "card",
        5,
        std::nullopt,
        {"field 1", "field 2", "field 3", "field 4", "field 5", nullptr, nullptr, nullptr},
        {records::kNomeCap - 1, records::kFieldCap - 1, records::kFieldCap - 1, records::kFieldCap - 1,
         records::kFieldCap - 1, 0, 0, 0},
        std::nullopt,
        std::nullopt,
    };
    return layout;
}

void Utf8Line::sequence_byte(unsigned char b) {
    if (broken_) return;
    if (want_ > 0) {
        if ((b & 0xC0) == 0x80) {
            seq_[have_++] = b;
            if (have_ == want_) end_sequence();
            return;
        }
        end_sequence();  // cut short: no sequence
        if (broken_) return;
    }
    if (b < 0x80) return;
    want_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    seq_[0] = b;
    have_ = 1;
    if (have_ == want_) end_sequence();
}

void Utf8Line::end_sequence() {
    std::size_t used = 0;
    const std::string_view seq(reinterpret_cast<const char*>(seq_), have_);
    if (have_ < 2 || !core::cp437::decode_utf8(seq, used) || used != have_)
        broken_ = true;
    else
        multi_byte_ = true;
    have_ = want_ = 0;
}

bool Utf8Line::text() const { return multi_byte_ && !broken_ && want_ == 0; }

bool is_utf8_text(std::string_view line) {
    Utf8Line utf8;
    for (const char c : line) utf8.byte(static_cast<unsigned char>(c));
    return utf8.text();
}

void FileCheck::found(std::size_t line, std::string message) {
    ++problems_;
    report_({line, std::move(message)}, false);
}

void FileCheck::noted(std::size_t line, std::string message) {
    ++notes_;
    report_({line, std::move(message), true}, true);
}

std::string FileCheck::shown_word(const Word& w) const {
    return shown(std::string_view(w.bytes, w.cut() ? kKeptBytes : w.size)) + (w.cut() ? "…" : "");
}

void FileCheck::byte_order_mark() {
    noted(1, "a UTF-8 byte order mark (left by an editor) at the start; the program skips it");
}

void FileCheck::start_line() {
    ++line_;
    in_line_ = true;
    column_ = bad_ = first_bad_ = 0;
    utf8_.clear();
    high_size_ = 0;
    high_seen_ = high_done_ = false;
    words_ = 0;
    slot_ = 0;
    line_records_ = 0;
    line_findings_.clear();
    line_findings_dropped_ = line_notes_dropped_ = 0;
}

namespace {
// Printable ASCII but the blank: no finding, no UTF-8, no word's end.
bool plain(unsigned char b) { return b > 0x20 && b < 0x7F; }

void copy_word(Word& to, const Word& from) {
    std::memcpy(to.bytes, from.bytes, (from.cut() ? kKeptBytes : from.size) + 1);
    to.size = from.size;
    to.line = from.line;
}
}  // namespace

void FileCheck::feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const e = p + bytes.size();
    window_start_ = window_end_ = nullptr;  // a window of these bytes only
    while (p < e) {
        if (!in_line_) start_line();
        // 64 bytes classified at once, and taken up to their first special
        // byte; the window serves the bytes after that one too.
        if (p >= window_end_ && e - p >= 64) {
            window_ = text_mask_(p);
            window_start_ = p;
            window_end_ = p + 64;
        }
        if (p >= window_start_ && p < window_end_ && utf8_.between_sequences() && !(high_seen_ && !high_done_)) {
            const unsigned offset = static_cast<unsigned>(p - window_start_);
            core::word_scan::TextMasks m{window_.spaces >> offset, window_.blanks >> offset, window_.special >> offset};
            const unsigned n = m.special ? static_cast<unsigned>(__builtin_ctzll(m.special)) : 64 - offset;
            if (n > 0) {
                plain_window(p, n, static_cast<unsigned>(window_end_ - p), m);
                p += n;
                continue;
            }
        }
        Word& word = current_word();
        const unsigned char b = static_cast<unsigned char>(*p);
        if (plain(b)) {
            // A run of plain bytes, taken at once: a word or the rest of one.
            const char* q = p + 1;
            while (q < e && plain(static_cast<unsigned char>(*q))) ++q;
            const std::size_t n = static_cast<std::size_t>(q - p);
            column_ += n;
            utf8_.byte(b);  // ends a sequence begun; the rest change nothing
            if (!high_done_ && high_size_ < kKeptBytes) {
                const std::size_t take = std::min(n, kKeptBytes - high_size_);
                std::memcpy(high_word_ + high_size_, p, take);
                high_size_ += take;
            }
            if (!in_word_) {
                in_word_ = true;
                word.size = 0;
                word.line = line_;
            }
            if (word.size < kKeptBytes) std::memcpy(word.bytes + word.size, p, std::min(n, kKeptBytes - word.size));
            word.size += n;
            p = q;
            continue;
        }
        ++p;
        if (b == '\n') {
            end_line();
            continue;
        }
        ++column_;
        if (!printable(b) && bad_++ == 0) {
            first_bad_ = column_;
            first_bad_byte_ = b;
        }
        utf8_.byte(b);
        // The word around the first byte above 0x7F.
        if (!high_done_) {
            if (b == ' ' || b == '\t') {
                if (high_seen_)
                    high_done_ = true;
                else
                    high_size_ = 0;
            } else if (b == '\r' && high_seen_) {
                high_done_ = true;
            } else {
                if (high_size_ < kKeptBytes) high_word_[high_size_++] = static_cast<char>(b);
                if (b >= 0x80) high_seen_ = true;
            }
        }
        if (is_word_space(b)) {
            if (in_word_) end_word();
            continue;
        }
        if (!in_word_) {
            in_word_ = true;
            word.size = 0;
            word.line = line_;
        }
        if (word.size < kKeptBytes) word.bytes[word.size] = static_cast<char>(b);
        ++word.size;
    }
}

// The first n bytes at p (masks m, bit i for p[i]; `readable` bytes there
// can be read), none of them special: only words and white space, and no
// line end.
void FileCheck::plain_window(const char* p, unsigned n, unsigned readable, const core::word_scan::TextMasks& m) {
    const std::uint64_t inside = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    const std::uint64_t spaces = (m.spaces & inside) | ~inside;  // the bytes after the n end a word
    column_ += n;
    if (!high_done_) {  // no byte above 0x7F yet: the word after the last blank or tab
        const char* from = p;
        if (const std::uint64_t blanks = m.blanks & inside) {
            from = p + (64 - __builtin_clzll(blanks));
            high_size_ = 0;
        }
        const std::size_t take = std::min(static_cast<std::size_t>(p + n - from), kKeptBytes - high_size_);
        std::memcpy(high_word_ + high_size_, from, take);
        high_size_ += take;
    }
    unsigned at = 0;
    while (at < n) {
        Word& word = current_word();
        if (in_word_) {
            const std::uint64_t ahead = spaces >> at;
            const unsigned len = ahead ? static_cast<unsigned>(__builtin_ctzll(ahead)) : n - at;
            if (len <= 16 && at + 16 <= readable && word.size + 16 <= kKeptBytes)
                std::memcpy(word.bytes + word.size, p + at, 16);  // one load: the bytes after it are not counted
            else if (word.size < kKeptBytes)
                std::memcpy(word.bytes + word.size, p + at, std::min<std::size_t>(len, kKeptBytes - word.size));
            word.size += len;
            at += len;
            if (at < n) end_word();
        } else {
            const std::uint64_t words = ~spaces >> at;
            if (!words) break;
            at += static_cast<unsigned>(__builtin_ctzll(words));
            in_word_ = true;
            word.size = 0;
            word.line = line_;
        }
    }
}

[[gnu::always_inline]] inline void FileCheck::end_word() {
    in_word_ = false;
    const std::size_t n = layout_.words;
    Word& word = current_word();
    word.bytes[word.size < kKeptBytes ? word.size : kKeptBytes] = '\0';
    ++words_;
    // The line's words, taken from its start, make a record: it counts if
    // the line turns out to hold a whole number of them.
    if (++slot_ == n) {
        slot_ = 0;
        ++line_records_;
        std::vector<Finding> found;
        whole_record(words_ <= kFirstWords ? listed_ + (words_ - n) : group_, found);
        for (Finding& f : found) {
            if (line_findings_.size() < 1000)
                line_findings_.push_back(std::move(f));
            else
                ++(f.note ? line_notes_dropped_ : line_findings_dropped_);
        }
    }
}

void FileCheck::end_line() {
    if (in_word_) end_word();
    in_line_ = false;
    if (bad_ > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "byte 0x%02X at column %zu is not a printable code-page-437 character",
                      first_bad_byte_, first_bad_);
        std::string message = text;
        if (bad_ > 1) message += " (and " + std::to_string(bad_ - 1) + " more on this line)";
        found(line_, message);
    }
    if (utf8_.text()) {
        const std::string_view high(high_word_, high_size_);
        const std::string word = std::string(high) + (high_size_ == kKeptBytes ? "…" : "");
        found(line_, "UTF-8 text in a CP437 file: \"" + adif::terminal_safe(word) + "\" (as UTF-8) shows as \"" +
                         shown(high) + "\"; karven check --fix-utf8 writes a converted copy");
    }
    if (words_ == 0) return;

    const std::size_t n = layout_.words;
    if (pending_count_ > 0) {
        if (pending_count_ + words_ <= n) {
            for (std::size_t i = 0; i < words_; ++i) copy_word(pending_[pending_count_++], listed_[i]);
            if (pending_count_ == n) {
                ++records_;
                std::vector<Finding> found_here;
                whole_record(pending_, found_here);
                for (Finding& f : found_here) take(f);
                pending_count_ = 0;
            }
            return;
        }
        short_record(pending_, pending_count_, "the next line does not complete it");
        pending_count_ = 0;
    }
    if (words_ % n == 0) {
        records_ += line_records_;
        for (Finding& f : line_findings_) take(f);
        if (line_findings_dropped_ > 0)
            found(line_,
                  "and " + std::to_string(line_findings_dropped_) + " more problems of the records on this line");
        problems_ += line_findings_dropped_ > 0 ? line_findings_dropped_ - 1 : 0;
        if (line_notes_dropped_ > 0)
            noted(line_, "and " + std::to_string(line_notes_dropped_) + " more notes of the records on this line");
        notes_ += line_notes_dropped_ > 0 ? line_notes_dropped_ - 1 : 0;
    } else if (words_ < n) {
        for (std::size_t i = 0; i < words_; ++i) copy_word(pending_[i], listed_[i]);
        pending_count_ = words_;
    } else {
        std::string message = std::to_string(words_) + " words, no whole number of " + layout_.record_name + "s (a " +
                              layout_.record_name + " has " + std::to_string(n) + "):";
        for (std::size_t i = 0; i < words_ && i < kListedWords; ++i) message += " " + shown_word(listed_[i]);
        if (words_ > kListedWords) message += " …";
        found(line_, message);
    }
}

void FileCheck::finish() {
    if (in_line_) end_line();
    if (pending_count_ > 0) short_record(pending_, pending_count_, "the file ends inside it");
    pending_count_ = 0;
}

void FileCheck::short_record(const Word* words, std::size_t count, std::string_view why) {
    std::string message = std::string("a ") + layout_.record_name + " of " + std::to_string(count) + " words (a " +
                          layout_.record_name + " has " + std::to_string(layout_.words) + "), " + std::string(why) +
                          ":";
    for (std::size_t i = 0; i < count; ++i) message += " " + shown_word(words[i]);
    found(words[0].line, message);
}

void FileCheck::whole_record(const Word* words, std::vector<Finding>& into) const {
    for (std::size_t i = 0; i < layout_.words; ++i) {
        const Word& w = words[i];
        float number = 0.0f;
        // A word longer than the reader takes is no frequency to it.
        if (layout_.number_word == i && (w.cut() || !records::parse_frequency(w.bytes, number)))
            into.push_back({w.line, std::string("the ") + layout_.word_names[i] + " \"" + shown_word(w) +
                                        "\" is not a number; the program shows no frequency for this QSO"});
        const std::size_t max = layout_.max_bytes[i];
        if (max != 0 && w.size > max) {
            into.push_back({w.line, std::string("the ") + layout_.word_names[i] + " \"" + shown_word(w) + "\" has " +
                                        std::to_string(w.size) + " characters; the program keeps " +
                                        std::to_string(max)});
            continue;
        }
        // What the export cannot write it leaves out: worth a note, as a
        // date typed in a form of one's own is no damage to the program.
        const std::string_view word(w.bytes, w.cut() ? kKeptBytes : w.size);
        if (layout_.date_word == i && word != adif::kNoValue && !adif::is_typed_date(word))
            into.push_back({w.line,
                            "the date \"" + shown_word(w) + "\" is not a date of the form dd/mm/yy; " +
                                "adif-export leaves this QSO's QSO_DATE out",
                            true});
        if (layout_.time_word == i && word != adif::kNoValue && !adif::is_typed_time(word))
            into.push_back({w.line,
                            "the time \"" + shown_word(w) + "\" is not a time of the form hh:mm; " +
                                "adif-export leaves this QSO's TIME_ON out",
                            true});
    }
}

namespace {

// A helper reads this far past its part for the line that crosses its end;
// a longer line there is left to the check in order.
constexpr std::size_t kLineReach = 4 * 1024;
// The reads of the check in order.
constexpr std::size_t kFeedBlock = 64 * 1024;

// What a helper learned of the lines that begin in a part: ok, they hold
// nothing to report and end between records.
struct PartCheck {
    bool ok = false;
    std::uint64_t begin = 0, end = 0;  // the file offsets of their first byte and of the one after them
    std::size_t lines = 0, records = 0;
};

// The lines that begin in the part_size bytes from `start` (a line begins
// after a line end), and the rest of the last one, read into `buffer` from
// the byte before `start` and checked from scratch.
PartCheck check_part(int fd, std::uint64_t start, std::size_t part_size, const FileLayout& layout, char* buffer) {
    const std::size_t want = part_size + 1 + kLineReach;
    const std::size_t got = core::read_aligned(fd, buffer, want, start - 1);
    const char* const buf = buffer + (start - 1) % core::kReadAlign;
    const bool to_end = got < want;  // the end of the file, or a read that failed: the check in order meets it again
    // buf[i] is the file's byte start - 1 + i; a line begins at index i when buf[i - 1] is a line end.
    const char* const first_end = static_cast<const char*>(std::memchr(buf, '\n', got));
    if (first_end == nullptr) return {};
    const std::size_t begin = static_cast<std::size_t>(first_end - buf) + 1;
    std::size_t end = begin;  // no line begins in the part when begin is past it
    if (begin <= part_size) {
        const char* const next =
            got > part_size ? static_cast<const char*>(std::memchr(buf + part_size, '\n', got - part_size)) : nullptr;
        if (next != nullptr) {
            end = static_cast<std::size_t>(next - buf) + 1;
        } else if (to_end) {  // the lines that end before the end of the file
            const void* const last = ::memrchr(buf + begin, '\n', got - begin);
            end = last != nullptr ? static_cast<std::size_t>(static_cast<const char*>(last) - buf) + 1 : begin;
        } else {
            return {};  // a line longer than the reach
        }
    }
    FileCheck check(layout, [](const Finding&, bool) {});
    check.feed(std::string_view(buf + begin, end - begin));
    if (check.problems() > 0 || check.notes() > 0 || !check.between_records()) return {};
    return {true, start - 1 + begin, start - 1 + end, check.lines(), check.records()};
}

}  // namespace

int check_in_parts(int fd, std::uint64_t from, FileCheck& check, const FileLayout& layout, std::size_t part_size) {
    if (part_size == 0) part_size = kCheckPartSize;
    const core::AlignedBytes block = core::aligned_bytes(core::kReadAlign + kFeedBlock);
    std::uint64_t pos = from;
    bool line_start = from == 0;  // pos is where a line begins
    bool at_end = false;
    int err = 0;
    // Feeds the file from pos to the first line start at or after `target`,
    // or to its end.
    auto feed_to = [&](std::uint64_t target) {
        while (!at_end && !(pos >= target && line_start)) {
            const std::size_t want =
                pos < target && target - pos < kFeedBlock ? static_cast<std::size_t>(target - pos) : kFeedBlock;
            const std::size_t got = core::read_aligned(fd, block.get(), want, pos, &err);
            const char* const bytes = block.get() + pos % core::kReadAlign;
            std::size_t take = got;
            if (pos >= target) {  // up to the next line end
                if (const void* nl = std::memchr(bytes, '\n', got))
                    take = static_cast<std::size_t>(static_cast<const char*>(nl) - bytes) + 1;
            }
            check.feed(std::string_view(bytes, take));
            pos += take;
            if (take > 0) line_start = bytes[take - 1] == '\n';
            at_end = take == got && got < want;
        }
    };
    struct stat st {};
    const std::uint64_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    const std::uint64_t parts = size > from ? (size + part_size - 1) / part_size : 0;
    if (parts >= 4) {
        feed_to(part_size);  // the first part here, while the helpers begin on the next ones
        core::PartsAhead<PartCheck> ahead;
        ahead.start(parts - 1, core::kReadAlign + part_size + 1 + kLineReach, [&](std::uint64_t i, char* buf) {
            return check_part(fd, (i + 1) * part_size, part_size, layout, buf);
        });
        for (std::uint64_t j = 1; j < parts && !at_end; ++j) {
            const PartCheck c = ahead.take(j - 1);
            const std::uint64_t next = (j + 1) * part_size;
            if (pos >= next) continue;  // its lines were fed with a long one before
            if (c.ok && c.begin == pos && line_start && check.between_records()) {
                check.take_clean_lines(c.lines, c.records);
                pos = c.end;
                continue;
            }
            feed_to(next);
        }
    }
    feed_to(~std::uint64_t{0});
    return err;
}

CheckOptions default_check_options() {
    return CheckOptions{{records::kLogFile, false}, {records::kPhoneBookFile, false}, {records::kSwlLogFile, false}};
}

int run_check(const CheckOptions& options) {
    std::size_t problems = 0;
    auto check_one = [&](const CheckTarget& target, const FileLayout& layout) {
        const char* path = target.path.c_str();
        core::WordReader in;
        if (!in.open(path)) {
            const int err = errno;
            if (!target.named && err == ENOENT) {
                std::printf("%s: not there; nothing to check\n", path);
            } else {
                std::printf("%s: cannot read: %s\n", path, core::error_text(err).c_str());
                ++problems;
            }
            return;
        }
        FileCheck check(layout, [&](const Finding& f, bool note) {
            std::printf("%s:%zu: %s%s\n", path, f.line, note ? "note: " : "", f.message.c_str());
        });
        if (in.skipped_byte_order_mark()) check.byte_order_mark();
        const int err =
            check_in_parts(in.descriptor(), in.skipped_byte_order_mark() ? kByteOrderMark.size() : 0, check, layout);
        if (err != 0) {
            std::printf("%s: cannot read: %s\n", path, std::strerror(err));
            ++problems;
            return;
        }
        check.finish();
        problems += check.problems();
        std::printf("%s: %zu %ss, %zu problems\n", path, check.records(), layout.record_name, check.problems());
    };
    check_one(options.log, log_layout());
    check_one(options.phone, card_layout());
    check_one(options.swl, card_layout());
    return problems == 0 ? 0 : 1;
}

namespace {

// The kinds of the file's lines, one bit a line (set: UTF-8 text), told
// from a first reading; the copy then takes them in order. Blocks of
// lines at a time, so that the bits too stay few.
class LineKinds {
public:
    explicit LineKinds(const char* path) : path_(path) {}
    bool open() { return in_.open(path_); }
    // Whether the next line is UTF-8 text; false for one past the last.
    bool next() {
        if (taken_ == kinds_.size() && !read_more()) return false;
        return kinds_[taken_++];
    }
    int error() const { return in_.failed() ? in_.error() : 0; }

private:
    static constexpr std::size_t kLinesAtOnce = 64 * 1024;
    bool read_more() {
        kinds_.clear();
        taken_ = 0;
        while (kinds_.size() < kLinesAtOnce) {
            if (rest_.empty()) {
                rest_ = in_.read_bytes();
                if (rest_.empty()) {
                    if (in_line_) kinds_.push_back(line_.text());
                    in_line_ = false;
                    break;
                }
            }
            const std::size_t end = rest_.find('\n');
            for (const char c : rest_.substr(0, end)) line_.byte(static_cast<unsigned char>(c));
            in_line_ = true;
            if (end == std::string_view::npos) {
                rest_ = {};
                continue;
            }
            kinds_.push_back(line_.text());
            line_.clear();
            in_line_ = false;
            rest_.remove_prefix(end + 1);
        }
        return !kinds_.empty();
    }
    const char* path_;
    core::WordReader in_;
    std::string_view rest_;
    Utf8Line line_;
    bool in_line_ = false;
    std::vector<bool> kinds_;
    std::size_t taken_ = 0;
};

}  // namespace

int run_fix_utf8(const std::string& path) {
    LineKinds kinds(path.c_str());
    core::WordReader in;
    if (!kinds.open() || !in.open(path.c_str())) {
        std::fprintf(stderr, "karven check: cannot read %s: %s\n", path.c_str(), core::error_text(errno).c_str());
        return 1;
    }

    // Never over a copy already there: it may be the one under review.
    const std::string copy = path + kFixedSuffix;
    core::OutputFile out;
    core::OutputFile::Options never_over;
    never_over.replace = false;
    std::string why;
    if (!out.open(copy, why, never_over)) {
        std::fprintf(stderr, "karven check: %s; %s left as it was\n", why.c_str(), path.c_str());
        return 1;
    }
    auto put = [&out](char c) { out.write(std::string_view(&c, 1)); };
    std::size_t lines = 0, unknown = 0;
    bool at_line_start = true, converting = false;
    unsigned char seq[4];
    std::size_t have = 0;
    // A character of a converted line, once its bytes are all there.
    auto put_character = [&] {
        std::size_t used = 0;
        const char32_t cp = *core::cp437::decode_utf8(std::string_view(reinterpret_cast<char*>(seq), have), used);
        have = 0;
        if (const std::optional<std::uint8_t> b = core::cp437::from_unicode(cp)) {
            put(static_cast<char>(*b));
        } else if (const char* ascii = adif::ascii_fold(cp)) {
            out.write(ascii);
        } else {
            put('?');
            ++unknown;
        }
    };
    auto length_of = [](unsigned char lead) -> std::size_t {
        return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    };
    for (std::string_view bytes = in.read_bytes(); !bytes.empty(); bytes = in.read_bytes()) {
        for (const char c : bytes) {
            if (at_line_start) {
                converting = kinds.next();
                if (converting) ++lines;
                at_line_start = false;
            }
            if (c == '\n') {
                put(c);
                at_line_start = true;
                continue;
            }
            if (!converting) {
                put(c);
                continue;
            }
            seq[have++] = static_cast<unsigned char>(c);  // a UTF-8 line: every sequence is whole
            if (have == length_of(seq[0])) put_character();
        }
    }
    if (const int err = in.failed() ? in.error() : kinds.error()) {
        std::fprintf(stderr, "karven check: cannot read %s: %s\n", path.c_str(), std::strerror(err));
        return 1;
    }
    if (!out.commit(why)) {
        std::fprintf(stderr, "karven check: %s; %s left as it was\n", why.c_str(), path.c_str());
        return 1;
    }
    std::printf("karven check: wrote %s, a copy of %s in code page 437 (lines of UTF-8 text converted: %zu)",
                copy.c_str(), path.c_str(), lines);
    if (unknown > 0) std::printf(" (%zu characters code page 437 lacks written as '?')", unknown);
    std::printf("; %s left as it was: look the copy over, then put it in its place\n", path.c_str());
    return 0;
}

}  // namespace cli
