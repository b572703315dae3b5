#include "adif/duplicate_keys.h"

#include <algorithm>
#include <chrono>
#include <random>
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
#include "core/six_decimals.h"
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

namespace {

// The name part when the name is printable ASCII (no blank, no byte above
// 0x7E): what name_part() makes of it, without its copies.
bool plain_name_part(std::string_view nome, char* out, std::size_t& size) {
    for (const char c : nome)
        if (c <= ' ' || c > '~') return false;
    // The '_' at its ends are blanks the readers trim; cut to the width,
    // then without the '_' and '-' at its ends.
    std::size_t first = 0, last = nome.size();
    while (first < last && nome[first] == '_') ++first;
    while (last > first && nome[last - 1] == '_') --last;
    if (last - first > records::kNameSize - 1) last = first + records::kNameSize - 1;
    while (first < last && (nome[first] == '_' || nome[first] == '-')) ++first;
    while (last > first && (nome[last - 1] == '_' || nome[last - 1] == '-')) --last;
    for (std::size_t i = first; i < last; ++i) {
        const char c = nome[i];
        out[i - first] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    size = last - first;
    return true;
}

}  // namespace

void make_duplicate_key(const records::qso_record& rec, std::string_view time, DuplicateKey& key) {
    // Each part in the form the export writes and an import reads back, so
    // that the log's own export finds all of its QSOs: what the export
    // leaves out (a date or time of no known form) is no part at all.
    char* const k = key.bytes;
    std::size_t n = 0;
    auto put = [&](std::string_view part) {
        std::memcpy(k + n, part.data(), part.size());
        n += part.size();
    };
    if (!plain_name_part(rec.nome, k, n)) put(name_part(rec.nome));
    put("\t");
    if (const std::optional<std::string> ymd = adif_date(rec.a_code)) put(*ymd);
    put("\t");
    if (const std::optional<std::string> hhmm = adif_time(time)) put(std::string_view(*hhmm).substr(0, 4));
    put("\t");
    if (const std::optional<std::int64_t> hz = rec.has_freq ? frequency_hz(rec.freq) : std::nullopt) {
        // Outside the bands: the frequency as the log keeps it, six decimals.
        char text[core::kSixDecimalsSize];
        const char* band = band_for(*hz);
        put(band ? std::string_view(band) : core::six_decimals(rec.freq, text));
    }
    put("\t");
    // No mode: the no-value word, or a word the file lacked (which the
    // export leaves out and an import writes back as the no-value word).
    const std::string word = imported(rec.modo, Blanks::Keep, records::kFieldSize - 1);
    const std::optional<AdifMode> mode = adif_mode(word);
    const std::string_view modo = mode ? std::string_view(mode->mode) : std::string_view(word);
    if (modo != kNoValue && modo != records::kMissingWord) put(modo);
    key.size = n;
}

std::string duplicate_key(const records::qso_record& rec, std::string_view time) {
    DuplicateKey key;
    make_duplicate_key(rec, time, key);
    return std::string(key.view());
}

namespace {

std::uint64_t rotate(std::uint64_t x, int b) { return x << b | x >> (64 - b); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;
    void round() {
        v0 += v1;
        v1 = rotate(v1, 13);
        v1 ^= v0;
        v0 = rotate(v0, 32);
        v2 += v3;
        v3 = rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate(v1, 17);
        v1 ^= v2;
        v2 = rotate(v2, 32);
    }
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};

std::uint64_t little_endian(const unsigned char* p, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{p[i]} << (8 * i);
    return w;
}

// The process's own hash key.
struct HashKey {
    std::uint64_t k0 = 0, k1 = 0;
    HashKey() {
        try {
            std::random_device random;
            k0 = std::uint64_t{random()} << 32 | random();
            k1 = std::uint64_t{random()} << 32 | random();
        } catch (const std::exception&) {  // no source of randomness: the clock's and the process's own
            k0 = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            k1 = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u;
        }
    }
};

// The hashes of the keys met so far in an open-addressing table kept
// between half and three quarters full: a hash's place is its high bits
// scaled to the table's size, so any size will do. All zeros is no hash.
class HashSet {
public:
    using Hash = DuplicateKeys::Hash;
    // False when the hash was there already.
    bool insert(Hash hash) {
        hash = stored(hash);
        if ((count_ + 1) * 4 > slots_.size() * 3) grow((count_ + 1) * 2);
        for (std::size_t i = place(hash);; i = next(i)) {
            if (slots_[i] == Hash{}) {
                slots_[i] = hash;
                ++count_;
                return true;
            }
            if (slots_[i] == hash) return false;
        }
    }
    bool contains(Hash hash) const {
        if (slots_.empty()) return false;
        hash = stored(hash);
        for (std::size_t i = place(hash); slots_[i] != Hash{}; i = next(i))
            if (slots_[i] == hash) return true;
        return false;
    }
    std::size_t size() const { return count_; }
    // Room for `keys` hashes without growing on the way.
    void reserve(std::size_t keys) {
        if (keys * 4 > slots_.size() * 3) grow(keys * 4 / 3 + 1);
    }

private:
    static Hash stored(Hash hash) { return hash == Hash{} ? Hash{0, 1} : hash; }
    std::size_t place(const Hash& hash) const {
        return static_cast<std::size_t>((hash.high >> 32) * slots_.size() >> 32);
    }
    std::size_t next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    // At least `size` slots, and half as many again as before (fewer than
    // 2^32: place() scales 32 bits of the hash).
    void grow(std::size_t size) {
        std::vector<Hash> old(std::max<std::size_t>({1024, size, slots_.size() * 3 / 2}));
        old.swap(slots_);
        for (const Hash& hash : old) {
            if (hash == Hash{}) continue;
            std::size_t i = place(hash);
            while (slots_[i] != Hash{}) i = next(i);
            slots_[i] = hash;
        }
    }

    std::vector<Hash> slots_;
    std::size_t count_ = 0;
};

}  // namespace

DuplicateKeys::Hash siphash_128(std::string_view data, std::uint64_t k0, std::uint64_t k1) {
    SipState s{k0 ^ 0x736f6d6570736575u, k1 ^ 0x646f72616e646f6du ^ 0xee, k0 ^ 0x6c7967656e657261u,
               k1 ^ 0x7465646279746573u};
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) s.compress(little_endian(p + i, 8));
    s.compress(std::uint64_t{data.size()} << 56 | little_endian(p + whole, data.size() - whole));
    s.v2 ^= 0xee;
    for (int i = 0; i < 4; ++i) s.round();
    const std::uint64_t low = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    s.v1 ^= 0xdd;
    for (int i = 0; i < 4; ++i) s.round();
    return {s.v0 ^ s.v1 ^ s.v2 ^ s.v3, low};
}

DuplicateKeys::Hash DuplicateKeys::hash(std::string_view key) {
    static const HashKey k;
    return siphash_128(key, k.k0, k.k1);
}

struct DuplicateKeys::Set {
    HashSet hashes;
};
DuplicateKeys::DuplicateKeys() : set_(std::make_unique<Set>()) {}
DuplicateKeys::~DuplicateKeys() = default;
bool DuplicateKeys::insert(const Hash& hash) { return set_->hashes.insert(hash); }
bool DuplicateKeys::contains(const Hash& hash) const { return set_->hashes.contains(hash); }
void DuplicateKeys::reserve(std::size_t keys) { set_->hashes.reserve(keys); }
std::size_t DuplicateKeys::size() const { return set_->hashes.size(); }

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
    constexpr std::size_t kLot = 1024, kLotsWaiting = 4;
    const unsigned makers = std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<records::qso_record>> records;
    std::deque<std::vector<DuplicateKeys::Hash>> made;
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
                std::vector<DuplicateKeys::Hash> lot_keys;
                lot_keys.reserve(lot.size());
                DuplicateKey key;
                for (const records::qso_record& r : lot) {
                    make_duplicate_key(r, r.ora, key);
                    lot_keys.push_back(DuplicateKeys::hash(key.view()));
                }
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
        const std::vector<DuplicateKeys::Hash> lot_keys = std::move(made.front());
        made.pop_front();
        changed.notify_all();
        lock.unlock();
        for (const DuplicateKeys::Hash& key : lot_keys) keys.insert(key);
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
    const std::size_t last_words = size - from <= kFewBytes ? read_records(log,
                                                                           [&](const records::qso_record& r) {
                                                                               DuplicateKey key;
                                                                               make_duplicate_key(r, r.ora, key);
                                                                               keys.insert(key.view());
                                                                           })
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
