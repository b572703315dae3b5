/*
 * Reads, writes and looks up the lines that mark a contact as confirmed. Text goes through
 * read_lines(), take_line() and parse_line(), which make a tab-separated key, a kind and a day;
 * these enter a hash table that keeps two hashes of the key, never the key itself. Lines read from
 * a file wait in a small batch, so add_now() has to run before the table is asked.
 * ConfirmationStore keeps such a table in step with a file by reading only what was added since
 * its last look, and adds or drops lines through its DataStore.
 */
#include "records/confirmations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/append_file.h"
#include "core/ascii.h"
#include "core/file_io.h"
#include "core/input_file.h"
#include "records/data_files.h"
#include "records/qso_record.h"

namespace records {

namespace {

constexpr std::size_t kKeyParts = 5;  // call, date, time, band, mode
// Problems past this many are only counted, in more_problems, so a file of the wrong kind does not
// pile up messages.
constexpr std::size_t kMostProblems = 100;

bool is_blank(char c) { return core::ascii::is_word_space(static_cast<unsigned char>(c)); }

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only and does not check for overflow; the callers here pass at most four digits,
// after all_digits().
unsigned number(std::string_view digits) {
    unsigned n = 0;
    for (const char c : digits) n = n * 10 + static_cast<unsigned>(c - '0');
    return n;
}

// The lines of `bytes`, each without its line end, handed to `line`; a
// last line without its line end too.
template <class OnLine>
void each_line(std::string_view bytes, OnLine&& line) {
    // Text that ends in a line end gives no empty line after it: "a\nb\n" and "a\nb" both hand
    // over "a" and "b".
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        line(bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return;
        at = end + 1;
    }
}

bool parse_line(std::string_view text, std::string& key, Confirmation& kind, std::uint32_t& date, std::string& why);

// One line of the file taken into `into`, or told as a problem.
void take_line(std::string_view text, std::size_t number, bool too_long, Confirmations& into, ConfirmationsRead& read) {
    // Kept from line to line for their storage, so a long file does not allocate for each key.
    thread_local std::string key, why;
    Confirmation kind;
    std::uint32_t date;
    if (too_long) {
        why = "longer than " + std::to_string(kMaxLine) + " characters";
    } else if (parse_line(text, key, kind, date, why)) {
        into.add_soon(key, kind, date);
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
    // pos is where the next block is read; whole_end stays just after the last line end seen, so
    // it can lag behind pos by an unfinished line.
    std::uint64_t pos = from, whole_end = from;
    for (;;) {
        int error = 0;
        const std::size_t got = core::read_at(fd, block.data(), kBlock, pos, &error);
        if (error != 0) {
            // Lines read before the error may still wait in the batch. They are added first and
            // errno is set last, so nothing done in between can change it.
            into.add_now();
            errno = error;
            return std::nullopt;
        }
        if (got == 0) {
            // This line is taken, but whole_end does not move past it: a caller that goes on from
            // the returned offset reads it again, with whatever has been added to it since.
            if (!pending.empty()) take_line(pending, ++line_number, pending.size() > kMaxLine, into, read);
            into.add_now();
            return whole_end;
        }
        std::string_view bytes(block.data(), got);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find('\n', at);
            const std::string_view piece = bytes.substr(at, end == std::string_view::npos ? bytes.npos : end - at);
            if (end != std::string_view::npos && pending.empty()) {
                // A line within the block: read where it is.
                take_line(piece, ++line_number, piece.size() > kMaxLine, into, read);
            } else {
                // One character more than kMaxLine is kept on purpose: it is what makes
                // pending.size() > kMaxLine true for a line that is too long, while the rest of
                // that line is dropped.
                if (pending.size() <= kMaxLine) pending.append(piece.substr(0, kMaxLine + 1 - pending.size()));
                if (end == std::string_view::npos) break;
                take_line(pending, ++line_number, pending.size() > kMaxLine, into, read);
                pending.clear();
            }
            // end counts within the block, so pos is added: a line end at 9 in a block read from
            // 1048576 gives 1048586.
            whole_end = pos + end + 1;
            at = end + 1;
        }
        pos += got;
    }
}

}  // namespace

// The standard log gets the standard name in its own folder; another log gets its full name, a dot
// and that name, so two logs in one folder do not share a file.
std::string confirmations_path(std::string_view log_path) {
    const std::size_t slash = log_path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : log_path.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? log_path : log_path.substr(slash + 1);
    if (name == kLogFile) return std::string(folder) + kConfirmationsFile;
    return std::string(log_path) + "." + kConfirmationsFile;
}

// The position in kConfirmationWords is the value of the enum, so the two must keep the same
// order. Only ASCII letters are folded.
std::optional<Confirmation> confirmation_kind(std::string_view word) {
    const auto same = [word](std::string_view lower) {
        if (word.size() != lower.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if ((word[i] >= 'A' && word[i] <= 'Z' ? word[i] - 'A' + 'a' : word[i]) != lower[i]) return false;
        return true;
    };
    for (std::size_t i = 0; i < kConfirmationWords.size(); ++i)
        if (same(kConfirmationWords[i])) return static_cast<Confirmation>(i);
    return std::nullopt;
}

// Splits YYYYMMDD by division: 20240305 gives 2024, 3 and 5, so "2024-03-05". Day 0 stands for no
// date and is written "-", as parse_line() reads it.
std::string day_text(std::uint32_t d) {
    if (d == 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", d / 10000 % 10000, d / 100 % 100, d % 100);
    return text;
}

// The reverse of parse_line(). An empty part must become "-", or the line would have fewer than
// seven words and be refused when read back.
std::string confirmation_text(const ConfirmationLine& line) {
    std::string_view parts[kKeyParts];
    std::string_view rest = line.key;
    for (std::size_t i = 0; i < kKeyParts; ++i) {
        // The last part takes all that is left. A key with too few tabs leaves the later parts
        // empty instead of failing.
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

namespace {

// A day of the file's forms as YYYYMMDD, without a string made.
std::optional<std::uint32_t> day_of(std::string_view w) {
    char digits[8];
    if (w.size() == 10 && w[4] == '-' && w[7] == '-') {
        std::memcpy(digits, w.data(), 4);
        std::memcpy(digits + 4, w.data() + 5, 2);
        std::memcpy(digits + 6, w.data() + 8, 2);
    } else if (w.size() == 8) {
        std::memcpy(digits, w.data(), 8);
    } else {
        return std::nullopt;
    }
    if (!all_digits({digits, 8})) return std::nullopt;
    const unsigned y = number({digits, 4}), m = number({digits + 4, 2}), d = number({digits + 6, 2});
    // February has 29 here so that the table serves all years; the next check but one refuses the
    // 29th outside leap years, as in 1900 but not in 2000.
    static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return std::nullopt;
    if (m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) return std::nullopt;
    return y * 10000 + m * 100 + d;
}

// Changes only what it appends, from `at` on, so the parts of the key already in `out` keep their
// case.
void append_cased(std::string& out, std::string_view word, bool upper) {
    const std::size_t at = out.size();
    out.append(word);
    for (std::size_t i = at; i < out.size(); ++i) {
        const char c = out[i];
        if (upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
    }
}

// A line read into `key` (made anew), `kind` and `date`: true; false with
// `why` (empty for a blank line or a comment). Nothing is allocated but
// what `key` and `why` need.
bool parse_line(std::string_view text, std::string& key, Confirmation& kind, std::uint32_t& date, std::string& why) {
    // An empty `why` together with false is how a blank line or a comment is told from a bad line,
    // so no earlier message may remain.
    why.clear();
    std::string_view words[7];
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at == text.size()) break;
        // Only a line's first word can open a comment; a '#' further on is part of a word.
        if (count == 0 && text[at] == '#') return false;  // a comment
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end])) ++end;
        // The words past the seventh are counted but not stored, so the message can give the true
        // number without writing past the array.
        if (count < 7) words[count] = text.substr(at, end - at);
        ++count;
        at = end;
    }
    if (count == 0) return false;
    if (count != 7) {
        why = std::to_string(count) + " words where a line has 7";
        return false;
    }
    const auto none = [](std::string_view w) { return w.size() == 1 && w[0] == '-'; };
    std::optional<std::uint32_t> day;
    if (!none(words[1]) && !(day = day_of(words[1]))) {
        why = "\"" + std::string(words[1]) + "\" is no date of the form YYYY-MM-DD";
        return false;
    }
    char hhmm[4];
    const std::string_view t = words[2];
    if (!none(t)) {
        // Both "09:41" and "0941" are taken. hhmm is filled only when the shape fits, and the
        // check below tests the shape first, so it never reads unset characters.
        const bool colon = t.size() == 5 && t[2] == ':';
        if (colon || t.size() == 4) {
            hhmm[0] = t[0], hhmm[1] = t[1], hhmm[2] = t[colon ? 3 : 2], hhmm[3] = t[colon ? 4 : 3];
        }
        if (!(colon || t.size() == 4) || !all_digits({hhmm, 4}) || number({hhmm, 2}) > 23 ||
            number({hhmm + 2, 2}) > 59) {
            why = "\"" + std::string(t) + "\" is no time of the form HH:MM";
            return false;
        }
    }
    const std::optional<Confirmation> k = confirmation_kind(words[5]);
    if (!k) {
        why = "\"" + std::string(words[5]) + "\" is none of sent, paper, lotw, eqsl";
        return false;
    }
    std::optional<std::uint32_t> when;
    if (!none(words[6]) && !(when = day_of(words[6]))) {
        why = "\"" + std::string(words[6]) + "\" is no date of the form YYYY-MM-DD";
        return false;
    }
    // The results are written only from here on, after every check, so a refused line leaves key,
    // kind and date as they were. "ik1abc 2024-03-05 09:41 20M cw lotw -" gives the parts IK1ABC,
    // 20240305, 0941, 20m and CW with tabs between, and date 0. A "-" leaves its part empty but
    // keeps its tab.
    key.clear();
    if (!none(words[0])) append_cased(key, words[0], true);
    key += '\t';
    if (day) {
        char digits[8];
        // Fills the digits from the last to the first, since d % 10 yields the lowest one.
        for (int i = 7, d = static_cast<int>(*day); i >= 0; --i, d /= 10) digits[i] = static_cast<char>('0' + d % 10);
        key.append(digits, 8);
    }
    key += '\t';
    if (!none(t)) key.append(hhmm, 4);
    key += '\t';
    if (!none(words[3])) append_cased(key, words[3], false);
    key += '\t';
    if (!none(words[4])) append_cased(key, words[4], true);
    kind = *k;
    date = when.value_or(0);
    return true;
}

}  // namespace

std::optional<std::uint32_t> confirmation_day(std::string_view word) { return day_of(word); }

std::optional<ConfirmationLine> read_confirmation(std::string_view text, std::string& why) {
    ConfirmationLine line;
    if (!parse_line(text, line.key, line.kind, line.date, why)) return std::nullopt;
    return line;
}

// The number of slots must be a power of two, as the probing masks with size - 1; growth keeps
// this by doubling.
Confirmations::Confirmations(Days days) : slots_(1024), keep_days_(days == Days::Kept) {}

void Confirmations::clear() {
    slots_.assign(1024, Slot{});
    dates_.clear();
    qsos_ = lines_ = 0;
}

// The table is held to seven tenths full, in whole numbers: of 1024 slots 716 may be taken (7160
// against 7168), and the 717th contact asks for more.
bool Confirmations::full_for(std::size_t qsos, std::size_t slots) { return qsos * 10 > slots * 7; }

// Finds the final size first and moves the slots once: 1000 contacts in a table of 1024 go
// straight to 2048.
void Confirmations::reserve(std::size_t qsos) {
    std::size_t size = slots_.size();
    while (full_for(qsos, size)) size *= 2;
    if (size > slots_.size()) grow(size);
    if (keep_days_) dates_.reserve(qsos);
}

// Equal keys must be spelled alike to meet here, which is why parse_line() settles case and digits
// beforehand.
Confirmations::Hashes Confirmations::hashes(std::string_view key) {
    // Two lanes over the key's 8-byte words, each a multiply-xorshift mix
    // of its own constants (MurmurHash's and SplitMix's), finished with
    // the length and a last mix.
    constexpr std::uint64_t kA = 0xc6a4a7935bd1e995, kB = 0x9e3779b97f4a7c15;
    std::uint64_t a = 0x8445d61a4e774912 ^ key.size(), b = 0x2545f4914f6cdd1d ^ key.size();
    const auto take = [&](std::uint64_t w) {
        std::uint64_t x = w * kA;
        x ^= x >> 47;
        a = (a ^ x * kA) * kA;
        std::uint64_t y = (w ^ 0xbf58476d1ce4e5b9) * kB;
        y ^= y >> 31;
        b = (b ^ y) * 0x94d049bb133111eb;
    };
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, key.data() + i, 8);
        take(w);
    }
    // The last 1 to 7 bytes are filled up with zeros; the length mixed into both lanes at the
    // start keeps such a key apart from one that really ends in zero bytes.
    if (i < key.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, key.data() + i, key.size() - i);
        take(w);
    }
    const auto finish = [](std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccd;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53;
        return h ^ (h >> 33);
    };
    // Hash 0 marks an empty slot, so the lowest bit is set to keep a real key from ever giving it.
    return {finish(a) | 1, static_cast<std::uint32_t>(finish(b) >> 32)};
}

// Gives the key's slot, or the empty one where it would go; the caller tells them apart by hash 0.
// The loop ends because full_for() keeps some slots empty, and an empty slot proves the key absent
// because single entries are never removed.
std::size_t Confirmations::find_slot(const Hashes& h) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h.hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.hash == 0 || (s.hash == h.hash && s.check == h.check)) return i;
    }
}

// `size` must be a power of two with room for all entries. Each slot moves with its qso number, so
// dates_ stays as it is, but references to slots no longer hold.
void Confirmations::grow(std::size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

bool Confirmations::add(std::string_view key, Confirmation kind, std::uint32_t date) {
    return add(hashes(key), kind, date);
}

// Asks for the slot's memory now and adds later, so that it can arrive while further lines are
// parsed. If the table grows in between, only the hint is wasted, as add() searches anew.
void Confirmations::add_soon(std::string_view key, Confirmation kind, std::uint32_t date) {
    const Hashes h = hashes(key);
    __builtin_prefetch(&slots_[h.hash & (slots_.size() - 1)]);
    soon_[soon_count_++] = {h, kind, date};
    if (soon_count_ == soon_.size()) add_now();
}

void Confirmations::add_now() {
    for (std::size_t i = 0; i < soon_count_; ++i) add(soon_[i].hashes, soon_[i].kind, soon_[i].date);
    soon_count_ = 0;
}

bool Confirmations::add(const Hashes& h, Confirmation kind, std::uint32_t date) {
    // Comes before find_slot(), since growing moves the slots and would leave `s` pointing into
    // the old table.
    if (full_for(qsos_ + 1, slots_.size())) grow(slots_.size() * 2);
    Slot& s = slots_[find_slot(h)];
    if (s.hash == 0) {
        if (qsos_ >= kMostQsos) return false;  // past what a slot can name
        s.hash = h.hash;
        s.check = h.check;
        // The number of the contact's entry in dates_, which stays the same wherever the slot
        // moves.
        s.qso = static_cast<std::uint32_t>(qsos_);
        if (keep_days_) dates_.emplace_back();
        ++qsos_;
    }
    // The first line of a kind wins: a repeat does not change its date or count in lines_.
    if (s.kinds & bit(kind)) return false;
    s.kinds = static_cast<std::uint8_t>(s.kinds | bit(kind)) & 0xf;
    if (keep_days_) dates_[s.qso][static_cast<std::size_t>(kind)] = date;
    ++lines_;
    return true;
}

void Confirmations::prefetch(const Hashes& h) const { __builtin_prefetch(&slots_[h.hash & (slots_.size() - 1)]); }

// An unknown key ends at an empty slot, whose kinds no add has set.
std::uint8_t Confirmations::kinds(const Hashes& h) const {
    return qsos_ == 0 ? 0 : static_cast<std::uint8_t>(slots_[find_slot(h)].kinds);
}

std::uint8_t Confirmations::kinds(std::string_view key) const { return qsos_ == 0 ? 0 : kinds(hashes(key)); }

// Unlike kinds(), this tells an unknown contact by nullopt. Without kept days the dates are all 0,
// the same as for lines with no date.
std::optional<QsoMarks> Confirmations::find(std::string_view key) const {
    if (qsos_ == 0) return std::nullopt;
    const Slot& s = slots_[find_slot(hashes(key))];
    if (s.hash == 0) return std::nullopt;
    return QsoMarks{static_cast<std::uint8_t>(s.kinds),
                    keep_days_ ? dates_[s.qso] : std::array<std::uint32_t, kConfirmationKinds>{}};
}

ConfirmationsRead read_confirmations(const std::string& path, Confirmations& into) {
    ConfirmationsRead read;
    const int fd = open_own_file(path, read.absent, read.error);
    if (fd < 0) return read;
    // Room for the lines the file's size promises, so that the table does
    // not grow on the way.
    struct stat st {};
    // Reckons 48 bytes to a line, the length of "IK1ABC 2024-03-05 09:41 20m CW lotw 2024-03-10"
    // with CR LF. It is only an estimate, and add() still grows the table when lines are shorter.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) into.reserve(static_cast<std::size_t>(st.st_size) / 48);
    std::size_t line_number = 0;
    // errno is taken before close(), which may change it.
    if (!read_lines(fd, 0, into, read, line_number)) read.error = errno;
    ::close(fd);
    return read;
}

ConfirmationStore::ConfirmationStore(std::string path, bool create)
    : store_(std::move(path), create), create_(create) {}

// Brings known_ up to the file as it stands. On a failed read known_size_ is not moved on, so the
// next call reads that part again, and lines already in the table count as repeats.
bool ConfirmationStore::catch_up(const DataStore::Locked& file) {
    if (!file.regular) {
        errno = EINVAL;
        return false;
    }
    // The same file, grown only: its line before the part not read yet
    // still ends where it did.
    char before = '\n';
    if (known_size_ > 0 && core::read_at(file.fd, &before, 1, known_size_ - 1) != 1) before = 0;
    // Another device or inode means the file was replaced, a smaller size that it was cut. With
    // known_size_ 96, byte 95 must still be a line end; anything else makes the whole file be read
    // anew.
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
        // No file counts as an empty one, not as a failure. loaded_ is cleared so that a file that
        // appears later is read from its start.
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
        // Done before the lines are compared, so that those another program has added meanwhile
        // count as already there.
        if (!catch_up(file)) return false;
        // A last line a hand left without its line end is ended first.
        char last = '\n';
        if (file.size > 0 && core::read_at(file.fd, &last, 1, file.size - 1) != 1) last = '\n';
        if (last != '\n') records += "\r\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // known_ takes each line at once, so a line given twice in the same call is written
            // only once.
            if (!known_.add(lines[i])) continue;
            result.new_line[i] = true;
            taken.push_back(i);
            records += confirmation_text(lines[i]);
            // Where each line ends within `records`: two lines of 48 bytes give 48 and 96, or 50
            // and 98 when a line end had to go first.
            ends.push_back(records.size());
        }
        return true;
    };
    // On success known_size_ follows the size the store reports, which spares the next catch_up()
    // the lines just written, since known_ has them already.
    result.outcome =
        store_.append_records(compose, wait, [this](const DataStore::Locked& file) { known_size_ = file.size; });
    if (result.outcome != Outcome::Stored) {
        // Saved before anything else can change errno.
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

// Writes the file anew without the lines `drop` picks. Comments, blank lines and lines that cannot
// be read are never offered to it and stay byte for byte.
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
            // each_line() does not tell offsets, so they are counted along: the text plus one for
            // its '\n'.
            const std::size_t from = at;
            at += text.size() + 1;
            std::string why;
            std::string_view line = text;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (const std::optional<ConfirmationLine> c = read_confirmation(line, why); c && drop(*c)) {
                ++result.dropped;
                return;
            }
            // Copies from the old bytes to keep the line end as it was. A last line without one
            // has no byte more to copy: 10 characters at 96 of 106 give min(11, 10) = 10.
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
