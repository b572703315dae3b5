#pragma once
// The confirmations of the log's QSOs: a file beside the log (qsl1 beside
// log3; beside a log of another name NAME, NAME.qsl1), plain text in the
// data files' manner, one line per confirmation:
//
//     W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-01
//
// First the QSO it belongs to, as the log's duplicate rule names it
// (adif/duplicate_keys.h: call, date, UTC time to the minute, band or the
// frequency outside the bands, ADIF mode), so that the line finds its QSO
// however the log grows; then what confirms it and when: `sent` a paper
// QSL sent, `paper` a paper QSL received, `lotw` a confirmation of LoTW,
// `eqsl` an eQSL received, and the day, or - when it is not known. A part
// of the QSO with no value is -. The date may be written 20240315 and the
// time 1432 as well; calls and modes are read in either case. Lines end CR
// LF as the data files' do (LF alone reads the same); blanks around the
// words, blank lines and lines that begin with # are passed over; a line
// of any other form, or longer than kMaxLine, is told with its number and
// passed over. A QSO has at most one line of each kind: the first.
//
// The file is written only through its store (ConfirmationStore), under
// its own lock (records/data_store.h), taken after the log's when both are
// held and never the other way: new lines are appended, laid out so that
// none crosses a page boundary (a write killed in the middle leaves whole
// lines), after the store has brought what it knows up to date with what
// others appended; a line taken away is taken away by rewriting the file
// by rename, the other lines kept byte for byte, so that a crash leaves
// the old file or the new one, each whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_lock.h"
#include "records/data_store.h"

namespace records {

inline constexpr const char* kConfirmationsFile = "qsl1";
// The confirmations file of the log at `log_path`.
std::string confirmations_path(std::string_view log_path);

enum class Confirmation : std::uint8_t { Sent, Paper, Lotw, Eqsl };
inline constexpr std::size_t kConfirmationKinds = 4;
// The words of the file, in the order of the enumeration.
inline constexpr std::array<const char*, kConfirmationKinds> kConfirmationWords{"sent", "paper", "lotw", "eqsl"};
std::optional<Confirmation> confirmation_kind(std::string_view word);
inline constexpr std::uint8_t bit(Confirmation c) { return static_cast<std::uint8_t>(1u << static_cast<int>(c)); }

inline constexpr std::size_t kMaxLine = 512;

// One line: the QSO's key (adif::duplicate_key's form: call, YYYYMMDD,
// HHMM, band, mode, separated by tabs, each possibly empty), the kind, the
// day as YYYYMMDD (0: not known).
struct ConfirmationLine {
    std::string key;
    Confirmation kind = Confirmation::Paper;
    std::uint32_t date = 0;
};
// The line as the file holds it, with its CR LF.
std::string confirmation_text(const ConfirmationLine& line);
// A line of the file (without its line end) read back; nullopt with `why`
// when it is of no form the file knows. A blank line or a comment gives
// nullopt with `why` empty.
std::optional<ConfirmationLine> read_confirmation(std::string_view text, std::string& why);

// A day as YYYYMMDD (0 for none), from a word of the form YYYYMMDD or
// YYYY-MM-DD; nullopt when it is no real day.
std::optional<std::uint32_t> confirmation_day(std::string_view word);
// "2024-04-01", or "-" for 0.
std::string day_text(std::uint32_t yyyymmdd);

// What the file says of one QSO.
struct QsoMarks {
    std::uint8_t kinds = 0;                                 // bit(kind)
    std::array<std::uint32_t, kConfirmationKinds> dates{};  // YYYYMMDD, 0: not known
    bool has(Confirmation c) const { return (kinds & bit(c)) != 0; }
    std::uint32_t date(Confirmation c) const { return dates[static_cast<std::size_t>(c)]; }
};

// The confirmations of a file, by the key of their QSO, held compactly (a
// log of a million QSOs may have as many): each QSO is known by two
// independent hashes of its key, 96 bits in all, so a look-up touches one
// slot of the table (two keys of a log sharing both is a chance of one in
// 2^96 for each pair: none in any log there is).
class Confirmations {
public:
    // Without their days (Left) it holds less: find() then gives days of 0.
    enum class Days { Kept, Left };
    explicit Confirmations(Days days = Days::Kept);
    // False when the QSO had a line of that kind already (its day is kept).
    bool add(std::string_view key, Confirmation kind, std::uint32_t date);
    bool add(const ConfirmationLine& line) { return add(line.key, line.kind, line.date); }
    // The same for a reader of many lines: added a few at a time, their
    // slots brought from memory meanwhile; add_now() adds those waiting.
    void add_soon(std::string_view key, Confirmation kind, std::uint32_t date);
    void add_now();
    bool contains(std::string_view key, Confirmation kind) const { return (kinds(key) & bit(kind)) != 0; }
    // The kinds the QSO has (bit(kind)), 0 when no line names it.
    std::uint8_t kinds(std::string_view key) const;
    // The same by the key's hashes, for a reader of many QSOs that keeps
    // them and looks them up later, each slot brought from memory a few
    // look-ups ahead (prefetch).
    struct Hashes {
        std::uint64_t hash;
        std::uint32_t check;
    };
    static Hashes hashes(std::string_view key);
    void prefetch(const Hashes& h) const;
    std::uint8_t kinds(const Hashes& h) const;
    // Its marks, with their days; nullopt when no line names it.
    std::optional<QsoMarks> find(std::string_view key) const;
    std::size_t lines() const { return lines_; }
    std::size_t qsos() const { return qsos_; }
    void clear();
    // Room for about this many QSOs.
    void reserve(std::size_t qsos);
    // The most QSOs it holds (more are not added).
    static constexpr std::size_t kMostQsos = std::size_t{1} << 28;

private:
    struct Slot {
        std::uint64_t hash = 0;  // 0: free
        std::uint32_t check = 0;
        std::uint32_t qso : 28 = 0;  // its days in dates_
        std::uint32_t kinds : 4 = 0;
    };
    static_assert(sizeof(Slot) == 16);
    static_assert(kConfirmationKinds <= 4);
    static bool full_for(std::size_t qsos, std::size_t slots);
    bool add(const Hashes& h, Confirmation kind, std::uint32_t date);
    std::size_t find_slot(const Hashes& h) const;  // its slot, or the free one it would take
    void grow(std::size_t size);
    std::vector<Slot> slots_;
    std::vector<std::array<std::uint32_t, kConfirmationKinds>> dates_;  // by QSO, in the order added
    bool keep_days_;
    std::size_t qsos_ = 0, lines_ = 0;
    struct Soon {
        Hashes hashes;
        Confirmation kind;
        std::uint32_t date;
    };
    std::array<Soon, 16> soon_{};
    std::size_t soon_count_ = 0;
};

// What reading a confirmations file met.
struct ConfirmationsRead {
    bool absent = false;                // no such file: no confirmations
    int error = 0;                      // a read that failed (its errno): not all are known
    std::vector<std::string> problems;  // "line 12: ..." for each line passed over (the first 100)
    std::size_t more_problems = 0;      // and how many more
};
// The file at `path` read whole into `into`, without its lock: it is only
// ever appended to in whole lines or replaced whole.
ConfirmationsRead read_confirmations(const std::string& path, Confirmations& into);

// The confirmations file's store: what the file holds as far as it knows,
// brought up to date under the file's lock before each write.
class ConfirmationStore {
public:
    using Outcome = DataStore::Outcome;
    // `create`: the file is made when the first line is appended; else (a
    // dry run) nothing is ever written.
    explicit ConfirmationStore(std::string path, bool create = true);
    const std::string& path() const { return store_.path(); }

    // Reads the file under its lock (a missing one holds nothing).
    Outcome load(const core::LockWait& wait);
    const Confirmations& known() const { return known_; }
    const ConfirmationsRead& last_read() const { return read_; }

    Outcome hold(const core::LockWait& wait) { return store_.hold(wait); }
    void release() { store_.release(); }

    struct Appended {
        Outcome outcome = Outcome::Stored;
        int error = 0;               // when Failed
        std::size_t added = 0;       // lines appended
        std::size_t already = 0;     // the file had them (or the batch gave them before)
        std::vector<bool> new_line;  // for each line given: whether it was appended
    };
    // Appends the lines the file does not hold yet (checked again under the
    // lock against what others appended), in one write, synced. When it is
    // not Stored the file is as it was.
    Appended append(std::span<const ConfirmationLine> lines, const core::LockWait& wait);

    // Rewrites the file without the lines `drop` picks (of those it can
    // read); every other line stays as it was. How many were taken away.
    struct Rewritten {
        Outcome outcome = Outcome::Stored;
        int error = 0;
        std::size_t dropped = 0;
    };
    Rewritten drop(const std::function<bool(const ConfirmationLine&)>& drop, const core::LockWait& wait);

private:
    bool catch_up(const DataStore::Locked& file);

    DataStore store_;
    bool create_;
    Confirmations known_;
    ConfirmationsRead read_;
    bool loaded_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::uint64_t known_size_ = 0;  // how far the lines are known (a line's end)
};

}  // namespace records
