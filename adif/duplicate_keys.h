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
std::string duplicate_key(const records::qso_record& rec, std::string_view time);

// The duplicate keys of QSOs, held compactly, as a large log has many.
class DuplicateKeys {
public:
    DuplicateKeys();
    ~DuplicateKeys();
    DuplicateKeys(const DuplicateKeys&) = delete;
    DuplicateKeys& operator=(const DuplicateKeys&) = delete;
    // False when the key was there already.
    bool insert(std::string_view key);
    bool contains(std::string_view key) const;
    // Room for about this many keys, so that loading them does not grow
    // the table on the way.
    void reserve(std::size_t keys);

private:
    struct Set;
    std::unique_ptr<Set> set_;
};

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
