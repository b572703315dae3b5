#include "adif/import.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "adif/adif_writer.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "platform/core/cp437.h"
#include "platform/core/data_file.h"

namespace adif {

namespace {

std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The field, or nullptr when the record lacks it or its value is blank.
const Field* present(const Record& record, std::string_view name) {
    const Field* f = record.find(name);
    if (!f || trim(f->value).empty()) return nullptr;
    return f;
}

// Stores the value as one word in a field buffer of `cap` bytes.
template <std::size_t N>
void store(char (&field)[N], const char* adif_name, const Field* value, std::vector<std::string>& notes) {
    std::string word(kNoValue);
    if (value) {
        const LogWord w = to_log_word(value->value, N - 1);
        if (!w.word.empty()) word = w.word;
        if (w.lossy) notes.push_back(std::string(adif_name) + ": characters the log cannot hold written as '?'");
        if (w.cut) notes.push_back(std::string(adif_name) + ": cut to " + std::to_string(N - 1) + " characters");
    }
    std::snprintf(field, N, "%s", word.c_str());
}

// The mode as the log's word: a word that exports back to the same MODE
// and SUBMODE where there is one.
std::string mode_word(const Record& record) {
    if (const Field* own = present(record, kUnknownModeField)) return own->value;
    const Field* mode_field = present(record, "MODE");
    const Field* sub_field = present(record, "SUBMODE");
    const std::string mode = mode_field ? upper_ascii(trim(mode_field->value)) : "";
    const std::string sub = sub_field ? upper_ascii(trim(sub_field->value)) : "";
    if (!sub.empty()) {
        const std::optional<AdifMode> m = adif_mode(sub);
        if (m && m->submode && sub == m->submode && (mode.empty() || mode == m->mode)) return sub;
    }
    if (!mode.empty()) {
        const std::optional<AdifMode> m = adif_mode(mode);
        if (m && !m->submode && mode == m->mode) return mode;
    }
    return !sub.empty() ? sub : mode;
}

// A decimal number, the whole text (no locale, no exponent games).
std::optional<double> decimal(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The FREQ value in MHz, as the file means it. A frequency in MHz that
// lies in the record's BAND (in a band, when it gives none) is taken as it
// stands; else a reading with a decimal comma, or in kHz or Hz, that puts
// it there, with a note. Failing those a frequency in MHz is still taken
// as the file gives it, with a note when it contradicts BAND.
struct FreqReading {
    float mhz = 0.0f;
    std::string note;  // empty: read as it stands
};
std::optional<FreqReading> read_freq(const std::string& text, const char* band) {
    auto usable = [](double mhz) { return frequency_hz(static_cast<float>(mhz)).has_value(); };
    auto fits = [&](double mhz) {
        const std::optional<std::int64_t> hz = frequency_hz(static_cast<float>(mhz));
        const char* in = hz ? band_for(*hz) : nullptr;
        return in && (!band || std::strcmp(in, band) == 0);
    };
    const std::optional<double> plain = decimal(text);
    if (plain && usable(*plain) && fits(*plain)) return FreqReading{static_cast<float>(*plain), {}};
    std::string comma = text;
    std::replace(comma.begin(), comma.end(), ',', '.');
    const std::optional<double> pointed = comma != text ? decimal(comma) : std::nullopt;
    struct Try {
        std::optional<double> value;
        double scale;
        const char* why;
    };
    const Try tries[] = {
        {pointed, 1.0, "with a decimal comma"},
        {plain, 1e-3, "in kHz"},
        {pointed, 1e-3, "in kHz, with a decimal comma"},
        {plain, 1e-6, "in Hz"},
    };
    for (const Try& t : tries) {
        if (!t.value || !usable(*t.value * t.scale) || !fits(*t.value * t.scale)) continue;
        const float mhz = static_cast<float>(*t.value * t.scale);
        return FreqReading{mhz, "FREQ \"" + echoed(text) + "\" read as " + freq_text(mhz) +
                                    " MHz, the file giving it " + t.why +
                                    (band ? std::string(" (BAND ") + band + ")" : std::string())};
    }
    if (plain && usable(*plain)) {
        FreqReading r{static_cast<float>(*plain), {}};
        if (band) {
            const char* in = band_for(*frequency_hz(r.mhz));
            r.note = "FREQ " + freq_text(r.mhz) + " MHz " +
                     (in ? std::string("is in ") + in + ", not in" : "is outside") + " BAND " + band +
                     "; stored as the file gives it";
        }
        return r;
    }
    return std::nullopt;
}

std::optional<EntryError> set_frequency(const Record& record, LogEntry& e) {
    station_log::qso_record& rec = e.rec;
    rec.freq = 0.0f;
    const Field* f = present(record, "FREQ");
    const Field* b = present(record, "BAND");
    const char* band = b ? band_name(trim(b->value)) : nullptr;
    std::string unread;  // a FREQ that could not be read, BAND used in its place
    if (f) {
        const std::string text = trim(f->value);
        if (const std::optional<FreqReading> r = read_freq(text, band)) {
            rec.freq = r->mhz;
            if (!r->note.empty()) e.notes.push_back(r->note);
            return std::nullopt;
        }
        if (!band) return EntryError{f->offset, "FREQ \"" + echoed(text) + "\" is not a frequency in MHz"};
        unread = "FREQ \"" + echoed(text) + "\" is not a frequency; ";
    }
    if (band) {
        // Marked as no measurement: the export writes BAND alone for it.
        e.band_edge = band_edge_word(band);
        rec.freq = std::strtof(e.band_edge.c_str(), nullptr);
        e.lacking.push_back(kLackedFreq);
        e.notes.push_back((unread.empty() ? std::string("no FREQ; ") : unread) + e.band_edge + " MHz, in BAND " + band +
                          ", written in its place");
    } else if (b) {
        return EntryError{b->offset, "BAND \"" + echoed(trim(b->value)) + "\" is not an ADIF band"};
    } else {
        e.lacking.push_back(kLackedFreqAndBand);
        e.notes.push_back("neither FREQ nor BAND; the frequency written as 0.000000");
    }
    return std::nullopt;
}

// A field the record lacks: counted, and said with what the log holds instead.
void lacks(LogEntry& e, const char* field, const char* instead) {
    e.lacking.push_back(field);
    e.notes.push_back(std::string("no ") + field + "; " + instead);
}

// The station name as the export writes it and an import stores it back:
// ASCII, '_' for a blank, upper case, at most the name's width.
std::string folded(std::string_view cp437, Blanks blanks, std::size_t width) {
    std::string text = upper_ascii(to_ascii(cp437, blanks).text);
    if (text.size() > width) text.resize(width);
    return text;
}

}  // namespace

std::variant<LogEntry, EntryError> to_log_entry(const Record& record, bool country_is_place) {
    LogEntry e;
    e.notes = record.notes;
    station_log::qso_record& rec = e.rec;
    const Field* call = present(record, "CALL");
    const Field* name = call ? call : present(record, "NAME");
    store(rec.nome, call ? "CALL" : "NAME", name, e.notes);
    if (!call) lacks(e, "CALL", name ? "NAME written as the station name" : "the station name written as -");

    std::string date(kNoValue);
    if (const Field* f = present(record, "QSO_DATE")) {
        const std::optional<std::string> d = log_date(trim(f->value));
        if (!d)
            return EntryError{f->offset,
                              "QSO_DATE \"" + echoed(trim(f->value)) + "\" is not a date of the form YYYYMMDD"};
        date = *d;
    } else {
        lacks(e, "QSO_DATE", "the date written as -");
    }
    std::snprintf(rec.a_code, sizeof rec.a_code, "%s", date.c_str());

    e.time = kNoValue;
    if (const Field* f = present(record, "TIME_ON")) {
        const std::optional<std::string> t = log_time(trim(f->value));
        if (!t)
            return EntryError{f->offset,
                              "TIME_ON \"" + echoed(trim(f->value)) + "\" is not a time of the form HHMM or HHMMSS"};
        e.time = *t;
    } else {
        lacks(e, "TIME_ON", "the time written as -");
    }

    if (std::optional<EntryError> bad = set_frequency(record, e)) return *bad;

    const std::string mode = mode_word(record);
    if (mode.empty()) lacks(e, "MODE", "the mode written as -");
    const Field mode_value{"MODE", mode, 0};
    store(rec.modo, "MODE", mode.empty() ? nullptr : &mode_value, e.notes);
    store(rec.num, "RST_SENT", present(record, "RST_SENT"), e.notes);
    // The place: the QTH, else the country (not in this program's own
    // files, whose COUNTRY is the call's entity), else the locator (all a
    // digital-mode program logs of where the station is).
    const char* place = "QTH";
    for (const char* field : {"QTH", "COUNTRY", "GRIDSQUARE"})
        if (present(record, field) && (country_is_place || std::string_view(field) != "COUNTRY")) {
            place = field;
            break;
        }
    store(rec.aa, place, present(record, place), e.notes);
    store(rec.bb, "COMMENT", present(record, "COMMENT"), e.notes);
    return e;
}

std::string duplicate_key(const station_log::qso_record& rec, std::string_view time) {
    // Each part in the form the export writes and an import reads back, so
    // that the log's own export finds all of its QSOs: what the export
    // leaves out (a date or time of no known form) is no part at all.
    std::string key = folded(rec.nome, Blanks::FromUnderscore, station_log::kNameSize - 1);
    key += '\t';
    key += adif_date(rec.a_code).value_or("");
    key += '\t';
    const std::optional<std::string> hhmm = adif_time(time);
    key += hhmm ? hhmm->substr(0, 4) : std::string();
    key += '\t';
    if (const std::optional<std::int64_t> hz = rec.has_freq ? frequency_hz(rec.freq) : std::nullopt) {
        const char* band = band_for(*hz);
        // Outside the bands: the frequency as the log keeps it, six decimals.
        key += band ? std::string(band) : station_log::frequency_text(rec);
    }
    key += '\t';
    // No mode: the no-value word, or a word the file lacked (which the
    // export leaves out and an import writes back as the no-value word).
    const std::optional<AdifMode> mode = adif_mode(rec.modo);
    const std::string modo = mode ? std::string(mode->mode) : folded(rec.modo, Blanks::Keep, station_log::kFieldSize - 1);
    if (modo != kNoValue && modo != station_log::kMissingWord) key += modo;
    return key;
}

namespace {

// The duplicate keys met so far, held compactly, since a large log has many:
// the keys' bytes one after another in blocks that never move (each key its
// length, one byte, then its bytes), and an open-addressing table of where
// each one starts, with bits of its hash to pass over most others at once.
class KeySet {
public:
    // False when the key was there already.
    bool insert(std::string_view key) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        const std::size_t hash = std::hash<std::string_view>{}(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) {
                slots_[i] = store(key) << kTagBits | tag(hash);
                ++count_;
                return true;
            }
            if ((slots_[i] & kTagMask) == tag(hash) && stored(slots_[i] >> kTagBits) == key) return false;
        }
    }

    // Room for `keys` keys without growing on the way.
    void reserve(std::size_t keys) {
        while (keys * 4 > slots_.size() * 3) grow();
    }

private:
    static constexpr std::size_t kBlockBytes = 1 << 20;
    static constexpr int kTagBits = 16;
    static constexpr std::uint64_t kTagMask = (std::uint64_t{1} << kTagBits) - 1;
    // A slot is 0 when empty: no key is stored at 0 (the first block starts
    // with an unused byte).
    static std::uint64_t tag(std::size_t hash) { return (hash >> 40) & kTagMask; }

    std::uint64_t store(std::string_view key) {
        // A duplicate key is at most about 200 bytes: the fields it is made
        // of are cut to their widths.
        const std::size_t len = key.size() < 255 ? key.size() : 255;
        if (blocks_.empty() || used_ + 1 + len > kBlockBytes) {
            blocks_.push_back(std::make_unique<char[]>(kBlockBytes));
            used_ = blocks_.size() == 1 ? 1 : 0;
        }
        const std::uint64_t at = (blocks_.size() - 1) * kBlockBytes + used_;
        char* p = blocks_.back().get() + used_;
        p[0] = static_cast<char>(len);
        std::memcpy(p + 1, key.data(), len);
        used_ += 1 + len;
        return at;
    }
    std::string_view stored(std::uint64_t at) const {
        const char* p = blocks_[at / kBlockBytes].get() + at % kBlockBytes;
        return {p + 1, static_cast<unsigned char>(p[0])};
    }
    void grow() {
        std::vector<std::uint64_t> old(slots_.empty() ? 1024 : slots_.size() * 2, 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0) continue;
            std::size_t i = std::hash<std::string_view>{}(stored(slot >> kTagBits)) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// The records on their way to the log: appended a batch at a time, in one
// write and one flush to the device, so that an import pays for neither
// once a record. A batch that fails is taken back whole.
class Batch {
public:
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxRecords = 10000;

    // Whether `line` can join the batch without making it too large.
    bool has_room_for(std::string_view line) const {
        return records_ == 0 || (records_ < kMaxRecords && bytes_.size() + line.size() <= kMaxBytes);
    }
    void add(std::string_view line, std::size_t record_number) {
        if (records_ == 0) first_number_ = record_number;
        bytes_ += line;
        ends_.push_back(bytes_.size());
        ++records_;
    }
    std::size_t records() const { return records_; }
    std::size_t first_number() const { return first_number_; }
    // Appends the batch; false (with errno) when it could not be.
    bool flush(pc::AppendFile& log, const char* path) {
        if (records_ == 0) return true;
        // Laid out so that a kill in the middle of the write, which the
        // kernel cuts at a page boundary, leaves whole records only.
        if ((!log.is_open() && !log.open(path)) || !log.append_records(bytes_, ends_)) return false;
        bytes_.clear();
        ends_.clear();
        records_ = 0;
        return true;
    }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;  // where each record ends in bytes_
    std::size_t records_ = 0;
    std::size_t first_number_ = 0;
};

// The fields no ADIF field that records had: told once a name at the end,
// with how many records had it (at most kMaxNames names, then a count).
class UnknownFields {
public:
    void count(const Record& record) {
        bool other = false;
        for (const std::string& name : record.unknown) {
            const auto it = records_.find(name);
            if (it != records_.end())
                ++it->second;
            else if (records_.size() < kMaxNames)
                records_.emplace(name, 1);
            else
                other = true;
        }
        if (other) ++other_;
    }
    void tell() const {
        for (const auto& [name, records] : records_)
            std::fprintf(stderr, "karven adif-import: %zu records had the field %s, which the log has no room for\n",
                         records, terminal_safe(name).c_str());
        if (other_ > 0)
            std::fprintf(stderr, "karven adif-import: %zu records had other fields the log has no room for\n", other_);
    }

private:
    static constexpr std::size_t kMaxNames = 256;
    std::map<std::string, std::size_t> records_;
    std::size_t other_ = 0;
};

// Writes `word` in place of the frequency, the fourth word of a record line
// (words hold no blanks: "\r\n W1 D T F ...").
void put_frequency_word(std::string& line, std::string_view word) {
    std::size_t at = 3;  // after "\r\n "
    for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(' ', at) + 1;
    const std::size_t end = line.find(' ', at);
    if (at == 0 || end == std::string::npos) return;
    line.replace(at, end - at, word);
}

}  // namespace

std::string log_line(const LogEntry& entry) {
    station_log::qso_time time;
    std::snprintf(time, sizeof time, "%s", entry.time.c_str());
    std::string line = station_log::qso_line(entry.rec, time);
    if (!entry.band_edge.empty()) put_frequency_word(line, entry.band_edge);
    return line;
}

namespace {

// The ADIF file open for reading, or -1 with a message.
int open_adif(const std::string& path) {
    const int fd = pc::open_file(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
    return fd;
}

}  // namespace

struct DuplicateKeys::Set {
    KeySet keys;
};
DuplicateKeys::DuplicateKeys() : set_(std::make_unique<Set>()) {}
DuplicateKeys::~DuplicateKeys() = default;
bool DuplicateKeys::insert(std::string_view key) { return set_->keys.insert(key); }

int load_duplicate_keys(const char* log_path, DuplicateKeys& keys, bool& opened) {
    pc::WordReader log;
    opened = log.open(log_path);
    if (!opened) return errno == ENOENT ? 0 : errno;
    // A record takes some 50 bytes or more: room for them all at once
    // spares the table its growing, which a large log pays for in time.
    if (struct stat st{}; ::stat(log_path, &st) == 0 && S_ISREG(st.st_mode))
        keys.set_->keys.reserve(static_cast<std::size_t>(st.st_size) / 50);
    // The keys are what costs: one thread reads the records, a few make
    // their keys, this one keeps them; a few thousand at a time handed on,
    // and at most a few such lots waiting at each step.
    struct Read {
        station_log::qso_record rec;
        station_log::qso_time time;
    };
    constexpr std::size_t kLot = 4096, kLotsWaiting = 4;
    const unsigned makers = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<Read>> records;
    std::deque<std::vector<std::string>> made;
    bool read_all = false;
    unsigned making = makers;
    std::thread reader([&] {
        std::vector<Read> lot;
        auto hand_on = [&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return records.size() < kLotsWaiting; });
            records.push_back(std::move(lot));
            changed.notify_all();
            lot.clear();
        };
        station_log::qso_record rec;
        station_log::qso_time time;
        station_log::for_each_qso(log, rec, time, [&](const station_log::qso_record& r) {
            lot.push_back(Read{r, {}});
            std::memcpy(lot.back().time, time, sizeof time);
            if (lot.size() == kLot) hand_on();
        });
        if (!lot.empty()) hand_on();
        const std::lock_guard lock(mutex);
        read_all = true;
        changed.notify_all();
    });
    std::vector<std::thread> key_makers;
    for (unsigned i = 0; i < makers; ++i)
        key_makers.emplace_back([&] {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [&] { return !records.empty() || read_all; });
                if (records.empty()) break;
                const std::vector<Read> lot = std::move(records.front());
                records.pop_front();
                changed.notify_all();
                lock.unlock();
                std::vector<std::string> lot_keys;
                lot_keys.reserve(lot.size());
                for (const Read& r : lot) lot_keys.push_back(duplicate_key(r.rec, r.time));
                lock.lock();
                changed.wait(lock, [&] { return made.size() < kLotsWaiting; });
                made.push_back(std::move(lot_keys));
                changed.notify_all();
            }
            --making;
            changed.notify_all();
        });
    for (;;) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !made.empty() || making == 0; });
        if (made.empty()) break;
        const std::vector<std::string> lot_keys = std::move(made.front());
        made.pop_front();
        changed.notify_all();
        lock.unlock();
        for (const std::string& key : lot_keys) keys.insert(key);
    }
    reader.join();
    for (std::thread& t : key_makers) t.join();
    return log.failed() ? log.error() : 0;
}

int run_import(const ImportOptions& options) {
    const char* log_name = options.log_path.c_str();
    if (pc::same_file(options.adif_path.c_str(), log_name)) {
        std::fprintf(stderr, "karven adif-import: %s is the log itself; a file is never imported into itself\n",
                     options.adif_path.c_str());
        return 1;
    }
    // One writer of the log at a time, from the scan for duplicates to the
    // last record: a second import waits, then finds what the first added.
    pc::FileLock log_lock;
    const auto taken = log_lock.take(log_name, !options.dry_run, std::nullopt, [&] {
        std::fprintf(stderr, "karven adif-import: %s is being written by another program; waiting for it\n", log_name);
    });
    if (taken != pc::FileLock::Taken::Yes && taken != pc::FileLock::Taken::Absent) {
        if (taken == pc::FileLock::Taken::NotRegular)
            std::fprintf(stderr, "karven adif-import: %s is not a regular file; nothing imported\n", log_name);
        else
            std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", log_name, std::strerror(errno));
        return 1;
    }
    const int adif_fd = open_adif(options.adif_path);
    if (adif_fd < 0) return 1;
    struct CloseOnReturn {
        int fd;
        ~CloseOnReturn() { ::close(fd); }
    } adif_file{adif_fd};
    // Read as a stream: only the record at hand is held, whatever the size.
    Reader reader(adif_fd);
    auto read_failed = [&] {
        std::fprintf(stderr, "karven adif-import: cannot read %s: %s\n", options.adif_path.c_str(),
                     std::strerror(reader.error()));
    };
    if (reader.failed()) {  // a folder, or a device error at once: nothing to import
        read_failed();
        return 1;
    }

    // The QSOs already in the log.
    DuplicateKeys known;
    bool log_opened = false;
    if (const int err = load_duplicate_keys(log_name, known, log_opened)) {
        // Not knowing every QSO of the log would append duplicates.
        std::fprintf(stderr, "karven adif-import: cannot read %s: %s%s\n", log_name, std::strerror(err),
                     log_opened ? "; nothing imported" : "");
        return 1;
    }

    pc::AppendFile log;
    Batch batch;
    std::size_t appended = 0, skipped = 0, bad = 0;
    std::map<std::string, std::size_t> lacked;  // field: how many appended records lacked it
    bool write_failed = false;
    auto flush = [&] {
        const std::size_t records = batch.records();
        if (batch.flush(log, log_name)) {
            appended += records;
            return true;
        }
        std::fprintf(stderr, "karven adif-import: cannot write to %s: %s; record %zu and those after it not imported\n",
                     log_name, std::strerror(errno), batch.first_number());
        write_failed = true;
        return false;
    };
    UnknownFields unknown;
    Record record;
    RecordError error;
    for (Reader::Next next; (next = reader.next(record, error)) != Reader::Next::End;) {
        for (std::string note; reader.take_file_note(note);)
            std::fprintf(stderr, "karven adif-import: %s\n", terminal_safe(note).c_str());
        if (next == Reader::Next::Record) unknown.count(record);
        if (next == Reader::Next::Error) {
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s; not imported\n", error.number,
                         error.offset, terminal_safe(error.message).c_str());
            ++bad;
            continue;
        }
        std::variant<LogEntry, EntryError> converted = to_log_entry(record, reader.program_id() != kProgramId);
        if (const EntryError* e = std::get_if<EntryError>(&converted)) {
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s; not imported\n", record.number,
                         e->offset, terminal_safe(e->message).c_str());
            ++bad;
            continue;
        }
        LogEntry& entry = std::get<LogEntry>(converted);
        if (!known.insert(duplicate_key(entry.rec, entry.time))) {
            ++skipped;
            continue;
        }
        for (const std::string& note : entry.notes)
            std::fprintf(stderr, "karven adif-import: record %zu (byte %zu): %s\n", record.number, record.offset,
                         terminal_safe(note).c_str());
        for (const char* field : entry.lacking) ++lacked[field];
        if (options.dry_run) {
            ++appended;
            continue;
        }
        const std::string line = log_line(entry);
        if (!batch.has_room_for(line) && !flush()) break;
        batch.add(line, record.number);
    }
    if (!write_failed) flush();
    unknown.tell();
    const bool read_ok = !reader.failed();
    if (!read_ok) read_failed();

    if (options.dry_run)
        std::printf("karven adif-import: dry run: %zu QSOs would be appended to %s, %zu duplicates skipped, "
                    "%zu records not importable; %s left as it was\n",
                    appended, log_name, skipped, bad, log_name);
    else
        std::printf("karven adif-import: %zu QSOs appended to %s, %zu duplicates skipped, %zu records not imported\n",
                    appended, log_name, skipped, bad);
    if (!lacked.empty()) {
        std::string counts;
        for (const char* field : {"CALL", "QSO_DATE", "TIME_ON", kLackedFreq, kLackedFreqAndBand, "MODE"}) {
            const auto it = lacked.find(field);
            if (it == lacked.end()) continue;
            counts += (counts.empty() ? "" : ", ") + std::to_string(it->second) + " without " + field;
        }
        std::printf("karven adif-import: of the QSOs %s, %s\n", options.dry_run ? "that would be appended" : "appended",
                    counts.c_str());
    }
    return bad == 0 && !write_failed && read_ok ? 0 : 1;
}

}  // namespace adif
