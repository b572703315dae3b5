#include "records/confirmations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/append_file.h"
#include "core/ascii.h"
#include "core/file_io.h"
#include "core/input_file.h"
#include "records/qso_record.h"

namespace records {

namespace {

constexpr std::size_t kKeyParts = 5;  // call, date, time, band, mode
constexpr std::size_t kMostProblems = 100;

bool is_blank(char c) { return core::ascii::is_word_space(static_cast<unsigned char>(c)); }

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

unsigned number(std::string_view digits) {
    unsigned n = 0;
    for (const char c : digits) n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}

// HHMM from HH:MM or HHMM; nullopt for no time of the day.
std::optional<std::string> time_part(std::string_view word) {
    std::string digits;
    if (word.size() == 5 && word[2] == ':')
        digits = std::string(word.substr(0, 2)) + std::string(word.substr(3));
    else if (word.size() == 4)
        digits = word;
    if (!all_digits(digits) || number(digits.substr(0, 2)) > 23 || number(digits.substr(2)) > 59) return std::nullopt;
    return digits;
}

std::string cased(std::string_view word, bool upper) {
    std::string s(word);
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key) | 1; }

// The lines of `bytes`, each without its line end, handed to `line`; a
// last line without its line end too.
template <class OnLine>
void each_line(std::string_view bytes, OnLine&& line) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        line(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return;
        at = end + 1;
    }
}

// One line of the file taken into `into`, or told as a problem.
void take_line(std::string_view text, std::size_t number, bool too_long, Confirmations& into, ConfirmationsRead& read) {
    std::string why;
    if (too_long) {
        why = "longer than " + std::to_string(kMaxLine) + " characters";
    } else if (const std::optional<ConfirmationLine> line = read_confirmation(text, why)) {
        into.add(*line);
        return;
    }
    if (why.empty()) return;  // blank, or a comment
    if (read.problems.size() < kMostProblems)
        read.problems.push_back("line " + std::to_string(number) + ": " + why + "; passed over");
    else
        ++read.more_problems;
}

// Reads the file open on `fd` from `from` to its end into `into`, a block
// at a time (a line longer than kMaxLine is not held): the offset after its
// last line that has its line end, or nullopt with errno. A last line
// without one is read too.
std::optional<std::uint64_t> read_lines(int fd, std::uint64_t from, Confirmations& into, ConfirmationsRead& read,
                                        std::size_t& line_number) {
    constexpr std::size_t kBlock = 1 << 20;
    std::string block(kBlock, '\0');
    std::string pending;  // the line being read, at most kMaxLine + 1 of it
    std::uint64_t pos = from, whole_end = from;
    for (;;) {
        int error = 0;
        const std::size_t got = core::read_at(fd, block.data(), kBlock, pos, &error);
        if (error != 0) {
            errno = error;
            return std::nullopt;
        }
        if (got == 0) {
            if (!pending.empty()) take_line(pending, ++line_number, pending.size() > kMaxLine, into, read);
            return whole_end;
        }
        std::string_view bytes(block.data(), got);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find('\n', at);
            const std::string_view piece = bytes.substr(at, end == std::string_view::npos ? bytes.npos : end - at);
            if (pending.size() <= kMaxLine) pending.append(piece.substr(0, kMaxLine + 1 - pending.size()));
            if (end == std::string_view::npos) break;
            take_line(pending, ++line_number, pending.size() > kMaxLine, into, read);
            pending.clear();
            whole_end = pos + end + 1;
            at = end + 1;
        }
        pos += got;
    }
}

}  // namespace

std::string confirmations_path(std::string_view log_path) {
    const std::size_t slash = log_path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : log_path.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? log_path : log_path.substr(slash + 1);
    if (name == kLogFile) return std::string(folder) + kConfirmationsFile;
    return std::string(log_path) + "." + kConfirmationsFile;
}

std::optional<Confirmation> confirmation_kind(std::string_view word) {
    for (std::size_t i = 0; i < kConfirmationWords.size(); ++i)
        if (cased(word, false) == kConfirmationWords[i]) return static_cast<Confirmation>(i);
    return std::nullopt;
}

std::optional<std::uint32_t> confirmation_day(std::string_view word) {
    std::string digits(word);
    if (word.size() == 10 && word[4] == '-' && word[7] == '-')
        digits = std::string(word.substr(0, 4)) + std::string(word.substr(5, 2)) + std::string(word.substr(8));
    if (digits.size() != 8 || !all_digits(digits)) return std::nullopt;
    const unsigned y = number(digits.substr(0, 4)), m = number(digits.substr(4, 2)), d = number(digits.substr(6));
    static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return std::nullopt;
    if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return std::nullopt;
    return y * 10000 + m * 100 + d;
}

std::string day_text(std::uint32_t d) {
    if (d == 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", d / 10000 % 10000, d / 100 % 100, d % 100);
    return text;
}

std::string confirmation_text(const ConfirmationLine& line) {
    std::string_view parts[kKeyParts];
    std::string_view rest = line.key;
    for (std::size_t i = 0; i < kKeyParts; ++i) {
        const std::size_t tab = i + 1 < kKeyParts ? rest.find('\t') : std::string_view::npos;
        parts[i] = rest.substr(0, tab);
        rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    }
    const auto word = [](std::string_view part) { return part.empty() ? std::string("-") : std::string(part); };
    std::string date = word(parts[1]), time = word(parts[2]);
    if (date.size() == 8) date = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6);
    if (time.size() == 4) time = time.substr(0, 2) + ":" + time.substr(2);
    return word(parts[0]) + ' ' + date + ' ' + time + ' ' + word(parts[3]) + ' ' + word(parts[4]) + ' ' +
           kConfirmationWords[static_cast<std::size_t>(line.kind)] + ' ' + day_text(line.date) + "\r\n";
}

std::optional<ConfirmationLine> read_confirmation(std::string_view text, std::string& why) {
    why.clear();
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at == text.size()) break;
        if (words.empty() && text[at] == '#') return std::nullopt;  // a comment
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end])) ++end;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.empty()) return std::nullopt;
    if (words.size() != 7) {
        why = std::to_string(words.size()) + " words where a line has 7";
        return std::nullopt;
    }
    const auto value = [](std::string_view w) { return w == "-" ? std::string_view() : w; };
    ConfirmationLine line;
    std::string date, time;
    if (!value(words[1]).empty()) {
        const std::optional<std::uint32_t> day = confirmation_day(words[1]);
        if (!day) {
            why = "\"" + std::string(words[1]) + "\" is no date of the form YYYY-MM-DD";
            return std::nullopt;
        }
        date = std::to_string(*day);
    }
    if (!value(words[2]).empty()) {
        const std::optional<std::string> hhmm = time_part(words[2]);
        if (!hhmm) {
            why = "\"" + std::string(words[2]) + "\" is no time of the form HH:MM";
            return std::nullopt;
        }
        time = *hhmm;
    }
    const std::optional<Confirmation> kind = confirmation_kind(words[5]);
    if (!kind) {
        why = "\"" + std::string(words[5]) + "\" is none of sent, paper, lotw, eqsl";
        return std::nullopt;
    }
    std::uint32_t when = 0;
    if (words[6] != "-") {
        const std::optional<std::uint32_t> day = confirmation_day(words[6]);
        if (!day) {
            why = "\"" + std::string(words[6]) + "\" is no date of the form YYYY-MM-DD";
            return std::nullopt;
        }
        when = *day;
    }
    line.key = cased(value(words[0]), true) + '\t' + date + '\t' + time + '\t' + cased(value(words[3]), false) + '\t' +
               cased(value(words[4]), true);
    line.kind = *kind;
    line.date = when;
    return line;
}

Confirmations::Confirmations() : slots_(1024) {}

void Confirmations::clear() {
    slots_.assign(1024, Slot{});
    keys_.clear();
    used_ = lines_ = 0;
}

Confirmations::Slot* Confirmations::slot_for(std::string_view key, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.used || (s.hash == hash && std::string_view(keys_).substr(s.at, s.size) == key)) return &s;
    }
}

const Confirmations::Slot* Confirmations::find_slot(std::string_view key) const {
    const std::uint64_t hash = hash_of(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.used) return nullptr;
        if (s.hash == hash && std::string_view(keys_).substr(s.at, s.size) == key) return &s;
    }
}

void Confirmations::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (!s.used) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

bool Confirmations::add(std::string_view key, Confirmation kind, std::uint32_t date) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hash_of(key);
    Slot* s = slot_for(key, hash);
    if (!s->used) {
        s->used = true;
        s->hash = hash;
        s->at = static_cast<std::uint32_t>(keys_.size());
        s->size = static_cast<std::uint32_t>(key.size());
        keys_ += key;
        ++used_;
    }
    if (s->marks.has(kind)) return false;
    s->marks.kinds = static_cast<std::uint8_t>(s->marks.kinds | bit(kind));
    s->marks.dates[static_cast<std::size_t>(kind)] = date;
    ++lines_;
    return true;
}

bool Confirmations::contains(std::string_view key, Confirmation kind) const {
    const Slot* s = find_slot(key);
    return s && s->marks.has(kind);
}

const QsoMarks* Confirmations::find(std::string_view key) const {
    const Slot* s = find_slot(key);
    return s ? &s->marks : nullptr;
}

void Confirmations::for_each(const std::function<void(std::string_view, const QsoMarks&)>& each) const {
    for (const Slot& s : slots_)
        if (s.used) each(std::string_view(keys_).substr(s.at, s.size), s.marks);
}

ConfirmationsRead read_confirmations(const std::string& path, Confirmations& into) {
    ConfirmationsRead read;
    const int fd = core::open_regular_file(path.c_str());
    if (fd < 0) {
        if (errno == ENOENT)
            read.absent = true;
        else
            read.error = errno;
        return read;
    }
    std::size_t line_number = 0;
    if (!read_lines(fd, 0, into, read, line_number)) read.error = errno;
    ::close(fd);
    return read;
}

ConfirmationStore::ConfirmationStore(std::string path, bool create)
    : store_(std::move(path), create), create_(create) {}

bool ConfirmationStore::catch_up(const DataStore::Locked& file) {
    if (!file.regular) {
        errno = EINVAL;
        return false;
    }
    // The same file, grown only: its line before the part not read yet
    // still ends where it did.
    char before = '\n';
    if (known_size_ > 0 && core::read_at(file.fd, &before, 1, known_size_ - 1) != 1) before = 0;
    const bool same =
        loaded_ && file.device == device_ && file.inode == inode_ && file.size >= known_size_ && before == '\n';
    if (!same) {
        known_.clear();
        read_ = {};
        known_size_ = 0;
    }
    std::size_t line_number = 0;
    const std::optional<std::uint64_t> end = read_lines(file.fd, known_size_, known_, read_, line_number);
    if (!end) return false;
    known_size_ = *end;
    device_ = file.device;
    inode_ = file.inode;
    loaded_ = true;
    return true;
}

ConfirmationStore::Outcome ConfirmationStore::load(const core::LockWait& wait) {
    // A missing file is not made by a look: only the first line makes it.
    if (store_.examine(false) == DataStore::Kind::Absent) {
        known_.clear();
        read_ = {};
        read_.absent = true;
        loaded_ = false;
        return Outcome::Stored;
    }
    return store_.look([this](const DataStore::Locked& file) { return catch_up(file); }, wait);
}

ConfirmationStore::Appended ConfirmationStore::append(std::span<const ConfirmationLine> lines,
                                                      const core::LockWait& wait) {
    Appended result;
    result.new_line.assign(lines.size(), false);
    if (lines.empty()) return result;
    if (!create_) {
        // A dry run: taken as written.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            result.new_line[i] = known_.add(lines[i]);
            (result.new_line[i] ? result.added : result.already) += 1;
        }
        return result;
    }
    std::vector<std::size_t> taken;  // the lines added to known_ under the lock, to be taken back on failure
    const auto compose = [&](const DataStore::Locked& file, std::string& records, std::vector<std::size_t>& ends) {
        if (!catch_up(file)) return false;
        // A last line a hand left without its line end is ended first.
        char last = '\n';
        if (file.size > 0 && core::read_at(file.fd, &last, 1, file.size - 1) != 1) last = '\n';
        if (last != '\n') records += "\r\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!known_.add(lines[i])) continue;
            result.new_line[i] = true;
            taken.push_back(i);
            records += confirmation_text(lines[i]);
            ends.push_back(records.size());
        }
        return true;
    };
    result.outcome =
        store_.append_records(compose, wait, [this](const DataStore::Locked& file) { known_size_ = file.size; });
    if (result.outcome != Outcome::Stored) {
        result.error = errno;
        // What the file does not hold is known no more: read again next time.
        loaded_ = false;
        result.new_line.assign(lines.size(), false);
        return result;
    }
    result.added = taken.size();
    result.already = lines.size() - taken.size();
    return result;
}

ConfirmationStore::Rewritten ConfirmationStore::drop(const std::function<bool(const ConfirmationLine&)>& drop,
                                                     const core::LockWait& wait) {
    Rewritten result;
    const auto compose = [&](const DataStore::Locked& file, std::string& contents) {
        std::string old;
        old.resize(static_cast<std::size_t>(file.size));
        int error = 0;
        old.resize(core::read_at(file.fd, old.data(), old.size(), 0, &error));
        if (error != 0) {
            errno = error;
            return false;
        }
        std::size_t at = 0;
        each_line(old, [&](std::string_view text) {
            const std::size_t from = at;
            at += text.size() + 1;
            std::string why;
            std::string_view line = text;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (const std::optional<ConfirmationLine> c = read_confirmation(line, why); c && drop(*c)) {
                ++result.dropped;
                return;
            }
            contents.append(old, from, std::min(text.size() + 1, old.size() - from));
        });
        return true;
    };
    result.outcome = store_.rewrite(compose, wait);
    if (result.outcome != Outcome::Stored) result.error = errno;
    loaded_ = false;  // the file is another now
    return result;
}

}  // namespace records
