#pragma once
// The duplicate rule of an import: what makes two QSOs the same, the keys
// of a whole log held compactly, and the log's keys loaded (a large log,
// which has millions of QSOs, on a few threads), the whole log or only
// what others appended since the store last looked (adif/log_store.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "records/qso_record.h"

namespace adif {

// What makes two QSOs the same: call, date, time to the minute, band (or
// the frequency, outside the bands) and ADIF mode, each as an import of the
// export stores it back, so that the log's own export finds all of its
// QSOs whatever the words; of the call, the '_' and '-' at its ends aside,
// which the export drops when it has the country file.
//
// The key is the name, date (YYYYMMDD), time (HHMM), band (or frequency)
// and mode between tabs, made in a buffer of its own without allocating
// (but for names and modes beyond plain ASCII); never longer than kMaxBytes.
struct DuplicateKey {
    static constexpr std::size_t kMaxBytes = 39 + 1 + 8 + 1 + 4 + 1 + 47 + 1 + 29;
    char bytes[kMaxBytes];
    std::size_t size = 0;
    std::string_view view() const { return {bytes, size}; }
};
void make_duplicate_key(const records::qso_record& rec, std::string_view time, DuplicateKey& key);
std::string duplicate_key(const records::qso_record& rec, std::string_view time);

// The duplicate keys of QSOs, held compactly, as a large log has many:
// each as 128 bits of SipHash-2-4 keyed with bytes drawn at random when
// the program starts (16 bytes a key, where the keys themselves take 20 or
// more and then a table of where they are). Two different keys are taken
// for one with a chance of about n^2 / 2^129 among n keys: below 10^-24 in
// a log of ten million QSOs, and no file can be made to meet it, the hash's
// key being unknown. The hash (hash()) may be reckoned beforehand, on any
// thread.
class DuplicateKeys {
public:
    struct Hash {
        std::uint64_t high = 0, low = 0;
        bool operator==(const Hash&) const = default;
    };
    static Hash hash(std::string_view key);

    DuplicateKeys();
    ~DuplicateKeys();
    DuplicateKeys(const DuplicateKeys&) = delete;
    DuplicateKeys& operator=(const DuplicateKeys&) = delete;
    // False when the key was there already.
    bool insert(std::string_view key) { return insert(hash(key)); }
    bool insert(const Hash& hash);
    bool contains(std::string_view key) const { return contains(hash(key)); }
    bool contains(const Hash& hash) const;
    // Room for about this many keys, so that loading them does not grow
    // the table on the way.
    void reserve(std::size_t keys);
    std::size_t size() const;

private:
    struct Set;
    std::unique_ptr<Set> set_;
};

// SipHash-2-4 with its 128-bit output, for the tests of it: the key's
// bytes are k0 and k1 as little-endian words.
DuplicateKeys::Hash siphash_128(std::string_view data, std::uint64_t k0, std::uint64_t k1);

// What loading the keys of a log, or of the part of it from an offset on,
// met.
struct KeysLoaded {
    int error = 0;              // 0 when read to its end, else the errno of the read that failed
    std::uint64_t end = 0;      // how far the file was read: its size then
    bool ends_in_step = false;  // its last record had all its words, and white space follows it
};
// The key of every QSO of the file open on `fd` from `from` on (the start
// of a record: 0, or where a load that ended in step ended) into `keys`.
// The descriptor stays the caller's. When an error comes the keys read
// are kept, but not all of the file's are known.
KeysLoaded load_duplicate_keys(int fd, std::uint64_t from, DuplicateKeys& keys);

}  // namespace adif
