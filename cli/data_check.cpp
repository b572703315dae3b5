#include "cli/data_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "adif/text_fold.h"
#include "platform/core/ascii.h"
#include "platform/core/cp437.h"
#include "platform/core/data_file.h"
#include "records/card_record.h"
#include "records/qso_record.h"

namespace cli {

namespace {

using pc::ascii::is_word_space;
using pc::ascii::kByteOrderMark;

// Bytes a text editor shows as characters: code page 437's printable set,
// without the control characters (but the tab and the CR of a line end),
// DEL, and the no-break space, which looks like a blank and is none.
bool printable(unsigned char b) {
    if (b == '\t' || b == '\r' || b == pc::ascii::kCtrlZ) return true;
    return b >= 0x20 && b != 0x7F && b != 0xFF;
}

std::string shown(std::string_view cp437) { return pc::cp437::to_utf8(cp437, pc::cp437::Controls::AsGraphics); }

// Each line of the text without its LF, as getline gives them.
template <class OnLine>
void for_each_line(std::string_view text, OnLine&& on_line) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        on_line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

const FileLayout& log_layout() {
    using station_log::kFieldSize;
    using station_log::kNameSize;
    static const FileLayout layout{
        "QSO",
        8,
        3,
        {"station name", "date", "time", "frequency", "mode", "report", "country/city", "note"},
        // The frequency's word: the reader takes one of up to kFreqWordSize - 2 characters.
        {kNameSize - 1, kFieldSize - 1, kFieldSize - 1, station_log::kFreqWordSize - 2, kFieldSize - 1,
         kFieldSize - 1, kFieldSize - 1, kFieldSize - 1},
    };
    return layout;
}

const FileLayout& card_layout() {
    static const FileLayout layout{
        "card",
        5,
        std::nullopt,
        {"field 1", "field 2", "field 3", "field 4", "field 5", nullptr, nullptr, nullptr},
        {cards::kNomeCap - 1, cards::kFieldCap - 1, cards::kFieldCap - 1, cards::kFieldCap - 1, cards::kFieldCap - 1,
         0, 0, 0},
    };
    return layout;
}

void FileCheck::check_bytes(std::string_view bytes) {
    std::size_t bad = 0, first = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (printable(static_cast<unsigned char>(bytes[i]))) continue;
        if (bad++ == 0) first = i;
    }
    if (bad == 0) return;
    char text[160];
    std::snprintf(text, sizeof text, "byte 0x%02X at column %zu is not a printable code-page-437 character",
                  static_cast<unsigned char>(bytes[first]), first + 1);
    std::string message = text;
    if (bad > 1) message += " (and " + std::to_string(bad - 1) + " more on this line)";
    findings_.push_back({line_, message});
}

bool is_utf8_text(std::string_view line) {
    bool multi_byte = false;
    for (std::size_t i = 0; i < line.size();) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t used = 0;
        if (!pc::cp437::decode_utf8(line.substr(i), used)) return false;
        multi_byte = true;
        i += used;
    }
    return multi_byte;
}

void FileCheck::line(std::string_view bytes) {
    ++line_;
    if (line_ == 1 && bytes.starts_with(kByteOrderMark)) {
        notes_.push_back({line_, "a UTF-8 byte order mark (left by an editor) at the start; the program skips it"});
        bytes.remove_prefix(kByteOrderMark.size());
    }
    check_bytes(bytes);
    if (is_utf8_text(bytes)) {
        // The first word with a letter beyond ASCII, as the editor meant it.
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        const std::size_t at = static_cast<std::size_t>(high - bytes.begin());
        const std::size_t before = bytes.find_last_of(" \t", at);
        const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
        const std::string word(bytes.substr(start, std::min(bytes.find_first_of(" \t\r", at), bytes.size()) - start));
        findings_.push_back({line_, "UTF-8 text in a CP437 file: \"" + adif::terminal_safe(word) + "\" (as UTF-8) shows as \"" +
                                        shown(word) + "\"; karven check --fix-utf8 writes a converted copy"});
    }
    std::vector<Word> words;
    for (std::size_t i = 0; i < bytes.size();) {
        while (i < bytes.size() && is_word_space(static_cast<unsigned char>(bytes[i]))) ++i;
        const std::size_t start = i;
        while (i < bytes.size() && !is_word_space(static_cast<unsigned char>(bytes[i]))) ++i;
        if (i > start) words.push_back({std::string(bytes.substr(start, i - start)), line_});
    }
    if (words.empty()) return;

    const std::size_t n = layout_.words;
    if (!pending_.empty()) {
        if (pending_.size() + words.size() <= n) {
            pending_.insert(pending_.end(), words.begin(), words.end());
            if (pending_.size() == n) {
                whole_record(pending_);
                pending_.clear();
            }
            return;
        }
        short_record(pending_, "the next line does not complete it");
        pending_.clear();
    }
    if (words.size() % n == 0) {
        for (std::size_t at = 0; at < words.size(); at += n)
            whole_record(std::vector<Word>(words.begin() + static_cast<std::ptrdiff_t>(at),
                                           words.begin() + static_cast<std::ptrdiff_t>(at + n)));
    } else if (words.size() < n) {
        pending_ = std::move(words);
    } else {
        std::string message = std::to_string(words.size()) + " words, no whole number of " + layout_.record_name +
                              "s (a " + layout_.record_name + " has " + std::to_string(n) + "):";
        for (const Word& w : words) message += " " + shown(w.bytes);
        findings_.push_back({line_, message});
    }
}

void FileCheck::finish() {
    if (!pending_.empty()) short_record(pending_, "the file ends inside it");
    pending_.clear();
}

void FileCheck::short_record(const std::vector<Word>& words, std::string_view why) {
    std::string message = std::string("a ") + layout_.record_name + " of " + std::to_string(words.size()) +
                          " words (a " + layout_.record_name + " has " + std::to_string(layout_.words) + "), " +
                          std::string(why) + ":";
    for (const Word& w : words) message += " " + shown(w.bytes);
    findings_.push_back({words.front().line, message});
}

void FileCheck::whole_record(const std::vector<Word>& words) {
    ++records_;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        float number = 0.0f;
        if (layout_.number_word == i && !station_log::parse_frequency(w.bytes.c_str(), number))
            findings_.push_back({w.line, std::string("the ") + layout_.word_names[i] + " \"" + shown(w.bytes) +
                                             "\" is not a number; the program shows no frequency for this QSO"});
        const std::size_t max = layout_.max_bytes[i];
        if (max != 0 && w.bytes.size() > max)
            findings_.push_back({w.line, std::string("the ") + layout_.word_names[i] + " \"" + shown(w.bytes) +
                                             "\" has " + std::to_string(w.bytes.size()) +
                                             " characters; the program keeps " + std::to_string(max)});
    }
}

CheckOptions default_check_options() {
    return CheckOptions{{station_log::kLogFile, false}, {cards::kPhoneBookFile, false},
                        {cards::kSwlLogFile, false}};
}

int run_check(const CheckOptions& options) {
    std::size_t problems = 0;
    auto check_one = [&](const CheckTarget& target, const FileLayout& layout) {
        const char* path = target.path.c_str();
        std::string bytes;
        if (!pc::read_whole_file(path, bytes)) {
            const int err = errno;
            if (!target.named && err == ENOENT) {
                std::printf("%s: not there; nothing to check\n", path);
            } else {
                std::printf("%s: cannot read: %s\n", path, std::strerror(err));
                ++problems;
            }
            return;
        }
        FileCheck check(layout);
        for_each_line(bytes, [&](std::string_view line) { check.line(line); });
        check.finish();
        for (const Finding& f : check.notes()) std::printf("%s:%zu: note: %s\n", path, f.line, f.message.c_str());
        for (const Finding& f : check.findings()) std::printf("%s:%zu: %s\n", path, f.line, f.message.c_str());
        problems += check.findings().size();
        std::printf("%s: %zu %ss, %zu problems\n", path, check.records(), layout.record_name, check.findings().size());
    };
    check_one(options.log, log_layout());
    check_one(options.phone, card_layout());
    check_one(options.swl, card_layout());
    return problems == 0 ? 0 : 1;
}

int run_fix_utf8(const std::string& path) {
    std::string bytes;
    if (!pc::read_whole_file(path.c_str(), bytes)) {
        std::fprintf(stderr, "karven check: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    std::string_view text = bytes;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::string fixed;
    fixed.reserve(text.size());
    std::size_t lines = 0, unknown = 0;
    for_each_line(text, [&](std::string_view line) {
        if (is_utf8_text(line)) {
            ++lines;
            for (std::size_t i = 0; i < line.size();) {
                std::size_t used = 0;
                const char32_t cp = *pc::cp437::decode_utf8(line.substr(i), used);
                i += used;
                if (const std::optional<std::uint8_t> b = pc::cp437::from_unicode(cp)) {
                    fixed.push_back(static_cast<char>(*b));
                } else if (const char* ascii = adif::ascii_fold(cp)) {
                    fixed += ascii;
                } else {
                    fixed.push_back('?');
                    ++unknown;
                }
            }
        } else {
            fixed += line;
        }
        fixed.push_back('\n');
    });
    if (!text.empty() && text.back() != '\n') fixed.pop_back();  // no line end added at the end

    const std::string copy = path + kFixedSuffix;
    const int fd = pc::open_file(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "karven check: cannot write %s: %s; %s left as it was\n", copy.c_str(),
                     std::strerror(errno), path.c_str());
        return 1;
    }
    int err = pc::write_all(fd, fixed);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        std::fprintf(stderr, "karven check: cannot write %s: %s; %s left as it was\n", copy.c_str(),
                     std::strerror(err), path.c_str());
        ::unlink(copy.c_str());
        return 1;
    }
    std::printf("karven check: wrote %s, a copy of %s in code page 437 (lines of UTF-8 text converted: %zu)", copy.c_str(),
                path.c_str(), lines);
    if (unknown > 0) std::printf(" (%zu characters code page 437 lacks written as '?')", unknown);
    std::printf("; %s left as it was: look the copy over, then put it in its place\n", path.c_str());
    return 0;
}

}  // namespace cli
