#pragma once
// The duplicate rule of an import: what makes two QSOs the same, the keys
// of a whole log held compactly, and the log's keys loaded on a few
// threads (a large log has millions of QSOs).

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

private:
    friend int load_duplicate_keys(const char*, DuplicateKeys&, bool&);
    struct Set;
    std::unique_ptr<Set> set_;
};
// The key of every QSO of the log into `keys`. 0 when the log was read to
// its end or does not exist; else the errno of the fault, and `opened`
// tells a log that could not be opened from one that could not be read to
// its end (whose keys are then not all known).
int load_duplicate_keys(const char* log_path, DuplicateKeys& keys, bool& opened);

}  // namespace adif
