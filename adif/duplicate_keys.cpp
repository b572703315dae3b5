#include "adif/duplicate_keys.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/ascii.h"
#include "core/file_io.h"
#include "core/word_reader.h"

namespace adif {

namespace {

// A word as an import of the export stores it back, upper-cased: the
// export's ASCII (with FromUnderscore, '_' written as a blank), without the
// blanks at its ends (which readers trim), those between as '_', cut to the
// log's width.
std::string imported(std::string_view cp437, Blanks blanks, std::size_t width) {
    std::string text = upper_ascii(to_ascii(cp437, blanks).text);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(text.find_last_not_of(' ') + 1).erase(0, first);
    std::replace(text.begin(), text.end(), ' ', '_');
    if (text.size() > width) text.resize(width);
    return text;
}

// The station name as the key holds it: imported, and without the '_' and
// '-' at its ends, which the export drops from a call when it has the
// country file (and writes the name as it stands without one).
std::string name_part(std::string_view nome) {
    std::string name = imported(nome, Blanks::FromUnderscore, records::kNameSize - 1);
    const std::size_t first = name.find_first_not_of("_-");
    if (first == std::string::npos) return {};
    name.erase(name.find_last_not_of("_-") + 1).erase(0, first);
    return name;
}

}  // namespace

std::string duplicate_key(const records::qso_record& rec, std::string_view time) {
    // Each part in the form the export writes and an import reads back, so
    // that the log's own export finds all of its QSOs: what the export
    // leaves out (a date or time of no known form) is no part at all.
    std::string key = name_part(rec.nome);
    key += '\t';
    key += adif_date(rec.a_code).value_or("");
    key += '\t';
    const std::optional<std::string> hhmm = adif_time(time);
    key += hhmm ? hhmm->substr(0, 4) : std::string();
    key += '\t';
    if (const std::optional<std::int64_t> hz = rec.has_freq ? frequency_hz(rec.freq) : std::nullopt) {
        const char* band = band_for(*hz);
        // Outside the bands: the frequency as the log keeps it, six decimals.
        key += band ? std::string(band) : records::frequency_text(rec);
    }
    key += '\t';
    // No mode: the no-value word, or a word the file lacked (which the
    // export leaves out and an import writes back as the no-value word).
    const std::string word = imported(rec.modo, Blanks::Keep, records::kFieldSize - 1);
    const std::optional<AdifMode> mode = adif_mode(word);
    const std::string modo = mode ? std::string(mode->mode) : word;
    if (modo != kNoValue && modo != records::kMissingWord) key += modo;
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

    bool contains(std::string_view key) const {
        if (slots_.empty()) return false;
        const std::size_t hash = std::hash<std::string_view>{}(key);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask)
            if ((slots_[i] & kTagMask) == tag(hash) && stored(slots_[i] >> kTagBits) == key) return true;
        return false;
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

}  // namespace

struct DuplicateKeys::Set {
    KeySet keys;
};
DuplicateKeys::DuplicateKeys() : set_(std::make_unique<Set>()) {}
DuplicateKeys::~DuplicateKeys() = default;
bool DuplicateKeys::insert(std::string_view key) { return set_->keys.insert(key); }
bool DuplicateKeys::contains(std::string_view key) const { return set_->keys.contains(key); }
void DuplicateKeys::reserve(std::size_t keys) { set_->keys.reserve(keys); }

namespace {

// The records of the log as read_qso() gives them, each handed to
// `on_record`; how many words its last record had (0: none read).
template <class OnRecord>
std::size_t read_records(core::WordReader& log, OnRecord&& on_record) {
    records::qso_record rec;
    char freq_word[records::kFreqWordSize];
    std::size_t last_words = 0;
    while (!log.eof()) {
        const std::size_t words = records::read_qso_words(log, rec, freq_word);
        if (words == 0) continue;
        records::decode_qso(rec, words, freq_word);
        last_words = words;
        on_record(rec);
    }
    return last_words;
}

// A few hundred kilobytes (what others appended between two batches) cost
// less read on this thread than handed about.
constexpr std::uint64_t kFewBytes = 256 * 1024;

// The keys are what costs: one thread reads the records, a few make their
// keys, this one keeps them; a few thousand at a time handed on, and at
// most a few such lots waiting at each step.
std::size_t load_on_threads(core::WordReader& log, DuplicateKeys& keys) {
    constexpr std::size_t kLot = 4096, kLotsWaiting = 4;
    const unsigned makers = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<records::qso_record>> records;
    std::deque<std::vector<std::string>> made;
    bool read_all = false;
    unsigned making = makers;
    std::size_t last_words = 0;
    std::thread reader([&] {
        std::vector<records::qso_record> lot;
        auto hand_on = [&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return records.size() < kLotsWaiting; });
            records.push_back(std::move(lot));
            changed.notify_all();
            lot.clear();
        };
        last_words = read_records(log, [&](const records::qso_record& r) {
            lot.push_back(r);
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
                const std::vector<records::qso_record> lot = std::move(records.front());
                records.pop_front();
                changed.notify_all();
                lock.unlock();
                std::vector<std::string> lot_keys;
                lot_keys.reserve(lot.size());
                for (const records::qso_record& r : lot) lot_keys.push_back(duplicate_key(r, r.ora));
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
    return last_words;
}

}  // namespace

KeysLoaded load_duplicate_keys(int fd, std::uint64_t from, DuplicateKeys& keys) {
    KeysLoaded loaded;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        loaded.error = errno;
        return loaded;
    }
    const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    loaded.end = from;
    loaded.ends_in_step = true;
    if (size <= from) return loaded;
    // A reader of its own, from the offset on.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    core::WordReader log;
    if (own < 0 || ::lseek(own, static_cast<off_t>(from), SEEK_SET) < 0 || !log.open_descriptor(own)) {
        loaded.error = errno;
        if (own >= 0 && !log.is_open()) ::close(own);
        return loaded;
    }
    // A record takes some 50 bytes or more: room for them all at once
    // spares the table its growing, which a large log pays for in time.
    keys.reserve((size - from) / 50);
    const std::size_t last_words =
        size - from <= kFewBytes
            ? read_records(log, [&](const records::qso_record& r) { keys.insert(duplicate_key(r, r.ora)); })
            : load_on_threads(log, keys);
    if (log.failed()) {
        loaded.error = log.error();
        return loaded;
    }
    // As far as it was read: the writers that take turns by the lock append
    // nothing meanwhile.
    loaded.end = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : size;
    char last = ' ';
    loaded.ends_in_step = (last_words == 0 || last_words == records::kQsoWords) &&
                          core::read_at(fd, &last, 1, loaded.end - 1) == 1 && core::ascii::is_word_space(last);
    return loaded;
}

}  // namespace adif
