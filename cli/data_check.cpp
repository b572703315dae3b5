#include "cli/data_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "records/card_record.h"
#include "records/qso_record.h"

namespace adif {

namespace {

using pc::ascii::is_space;

// Bytes a text editor shows as characters: code page 437's printable set,
// without the control characters (but the tab and the CR of a line end),
// DEL, and the no-break space, which looks like a blank and is none.
bool printable(unsigned char b) {
    if (b == '\t' || b == '\r') return true;
    return b >= 0x20 && b != 0x7F && b != 0xFF;
}

std::string shown(std::string_view cp437) { return pc::cp437::to_utf8(cp437, pc::cp437::Controls::AsGraphics); }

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

void FileCheck::line(std::string_view bytes) {
    ++line_;
    check_bytes(bytes);
    std::vector<Word> words;
    for (std::size_t i = 0; i < bytes.size();) {
        while (i < bytes.size() && is_space(static_cast<unsigned char>(bytes[i]))) ++i;
        const std::size_t start = i;
        while (i < bytes.size() && !is_space(static_cast<unsigned char>(bytes[i]))) ++i;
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
        std::ifstream in(target.path, std::ios::binary);
        if (!in) {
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
        for (std::string line; std::getline(in, line);) check.line(line);
        if (in.bad()) {
            std::printf("%s: cannot read: %s\n", path, std::strerror(errno));
            ++problems;
            return;
        }
        check.finish();
        for (const Finding& f : check.findings()) std::printf("%s:%zu: %s\n", path, f.line, f.message.c_str());
        problems += check.findings().size();
        std::printf("%s: %zu %ss, %zu problems\n", path, check.records(), layout.record_name, check.findings().size());
    };
    check_one(options.log, log_layout());
    check_one(options.phone, card_layout());
    check_one(options.swl, card_layout());
    return problems == 0 ? 0 : 1;
}

}  // namespace adif
