#pragma once
// The QSO record and its file, log3: one record per QSO, written as a line
// of eight words and read back word by word, whatever the line layout.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/data_file.h"

namespace station_log {

inline constexpr const char* kLogFile = "log3";
inline constexpr std::size_t kNameSize = 40;   // the name: 39 characters
inline constexpr std::size_t kFieldSize = 30;  // the other words: 29

// The time of the QSO: the one buffer all the station log's screens share.
extern char hor[kFieldSize];

// The eight fields in their order, but for the time, which is kept in `hor`.
// Text fields hold one word each, code-page-437 bytes, cut to the buffer.
struct qso_record {
    char nome[kNameSize] = {};   // station name or call sign
    char a_code[kFieldSize] = {};  // date, as typed
    float freq = 0.0f;             // MHz
    char modo[kFieldSize] = {};    // mode or emission
    char num[kFieldSize] = {};     // R/S report
    char aa[kFieldSize] = {};      // country or city
    char bb[kFieldSize] = {};      // notes
    // False when the fourth word read from the file was not a number.
    bool has_freq = true;
};

// Appends the record (with `hor`) as one line, in one write, flushed to the
// device. False when the write failed; the file is then left as it was
// before, but for what the device itself may have kept.
bool write_qso(pc::AppendFile& log, const qso_record& rec);

enum class ReadResult {
    None,     // the file ended before the first word: no record
    Whole,    // eight words, the fourth a number
    Damaged,  // the file ended inside the record, or the fourth word was not
              // a number (it is taken as the frequency's word all the same)
};
// Reads the next eight words into `rec` and `hor`, then skips the white
// space after them, so the end of the file is met right after the last
// record. The fields a damaged record lacks are set to kMissingWord.
ReadResult read_qso(pc::WordReader& log, qso_record& rec);
inline constexpr const char* kMissingWord = "?";

// The wavelength in metres, 300 / freq in single precision; none for a
// frequency of 0 (or one so small that the quotient overflows).
std::optional<float> qso_wavelength(float freq_mhz);

// What the screens and the QSL report show for the frequency and the
// wavelength: six decimals, or the fixed texts for what cannot be shown.
inline constexpr const char* kNoWavelength = "n.d.";
std::string frequency_text(const qso_record& rec);
std::string wavelength_text(const qso_record& rec);

// The reading loop of every reader: until the end-of-file indicator is set,
// read a record and hand over each one read (whole or damaged).
template <class OnRecord>
void for_each_qso(pc::WordReader& log, qso_record& rec, OnRecord&& on_record) {
    while (!log.eof())
        if (read_qso(log, rec) != ReadResult::None) on_record(rec);
}

}  // namespace station_log
