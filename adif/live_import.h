#pragma once
// QSOs into the station log one at a time as they are made, stored as
// karven adif-import stores them: the same conversion of an ADIF record to
// the log's words, the same duplicate rule against the whole log (its keys
// loaded once, when the log is opened), the same append that follows the
// log's name (an editor saving by rename) and flushes each write.
//
// Unlike a file import, a record that lacks what makes a QSO (CALL,
// QSO_DATE, TIME_ON, MODE, and FREQ or BAND) is refused, not stored with
// "-" in its place: a live announcement that lacks them is a broken one.
// A write that fails is taken back whole: the caller keeps the QSOs and
// gives them again with the next ones.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/duplicate_keys.h"
#include "core/append_file.h"

namespace adif {

// An ADIF record ready to be stored: its log line and its duplicate key.
struct LiveQso {
    std::string line;  // as log_line() gives it
    std::string key;   // duplicate_key()
};
// The record as the log would hold it, or why it is no whole QSO.
std::variant<LiveQso, std::string> prepare_live_qso(const Record& record);

class LiveLog {
public:
    explicit LiveLog(std::string path) : path_(std::move(path)) {}
    // Loads the duplicate keys of the log: "" when done, else the message
    // (the log exists and cannot be read to its end: its keys are not all
    // known, and storing would append duplicates).
    std::string open();
    const std::string& path() const { return path_; }

    // False when the log already holds the QSO (or was given it before).
    bool is_new(const LiveQso& qso) { return keys_.insert(qso.key); }
    // Appends the lines of QSOs is_new() took, in one write flushed to the
    // disk. False with errno when the write failed: the log is then as it
    // was, and the QSOs are the caller's to keep and give again.
    bool append(std::span<const LiveQso> qsos);

private:
    std::string path_;
    DuplicateKeys keys_;
    core::AppendFile file_;
};

}  // namespace adif
