#pragma once
// The QSO record and its file, log3: one record per QSO, written as a line
// of eight words and read back word by word, whatever the line layout.

#include <cstddef>
#include <optional>
#include <string>

#include "core/append_file.h"
#include "core/word_reader.h"
#include "records/data_store.h"

namespace records {

inline constexpr const char* kLogFile = "log3";
inline constexpr std::size_t kNameSize = 40;   // the name: 39 characters
inline constexpr std::size_t kFieldSize = 30;  // the other words: 29

// The time of the QSO, the third word of a record: kept beside the record,
// not in it (the station log's screens share one, `hor`).
using qso_time = char[kFieldSize];

// The eight fields in their order, but for the time.
// Text fields hold one word each, code-page-437 bytes, cut to the buffer.
struct qso_record {
    char nome[kNameSize] = {};     // station name or call sign
    char a_code[kFieldSize] = {};  // date, as typed
    float freq = 0.0f;             // MHz
    char modo[kFieldSize] = {};    // mode or emission
    char num[kFieldSize] = {};     // R/S report
    char aa[kFieldSize] = {};      // country or city
    char bb[kFieldSize] = {};      // notes
    // False when the fourth word read from the file was not a number.
    bool has_freq = true;
};
inline constexpr std::size_t kQsoWords = 8;       // the words of one record in the file
inline constexpr std::size_t kFreqWordSize = 64;  // longer: not a frequency

// Appends the record with its time (one word) as one line through the
// log's store (records/data_store.h), in one write flushed to the device.
// Failed when the write failed; the file is then left as it was before, but
// for what the device itself may have kept.
DataStore::Outcome write_qso(DataStore& log, const qso_record& rec, const char* time, const core::LockWait& wait);
// The line write_qso() appends, for a writer that appends many at once.
std::string qso_line(const qso_record& rec, const char* time);
// Its longest: the line ends and blanks around the words, the name and the
// six other words at their widest, and the widest frequency "%f" gives (a
// sign, the 39 digits of the largest float, six decimals). Within a page, so
// that records appended laid out in pages (core::lay_out_in_pages) never
// cross a page boundary.
inline constexpr std::size_t kMaxLineSize = 3 + (kNameSize - 1) + 6 * (kFieldSize - 1) + 47 + 7 + 3;
static_assert(kMaxLineSize <= core::kPageSize);

enum class ReadResult {
    None,     // the file ended before the first word: no record
    Whole,    // eight words, the fourth a number
    Damaged,  // the file ended inside the record, or the fourth word is not
              // a number
};
// Reads the next eight words into `rec` and `time`, then skips the white
// space after them, so the end of the file is met right after the last
// record. Every record takes eight words, whatever they hold: the fourth is
// taken whole and is the frequency when the whole word is a decimal number.
// The fields a damaged record lacks are set to kMissingWord.
ReadResult read_qso(core::WordReader& log, qso_record& rec, qso_time& time);
inline constexpr const char* kMissingWord = "?";

// read_qso in two steps, so that a reader can pass over a record on its
// text fields before the frequency is decoded: the words (the fourth into
// `freq_word`), how many were read (none when a read error came while they
// were read: the last one may be cut); then the frequency and the result.
std::size_t read_qso_words(core::WordReader& log, qso_record& rec, qso_time& time, char (&freq_word)[kFreqWordSize]);
ReadResult decode_qso(qso_record& rec, std::size_t words_read, const char* freq_word);
// Passes over the records whose key word (the key_word-th, from 0), stored
// in its field of `rec`, `keep(context)` turns down, as
// core::WordReader::skip_records() does (keep() accepts only key words that
// begin with `prefix`); the other fields are left as they were. True when
// the reader stands before a record it kept.
bool skip_unwanted_qsos(core::WordReader& log, qso_record& rec, qso_time& time, std::size_t key_word,
                        core::WordReader::KeyPrefix prefix, bool (*keep)(void*), void* context);

// A whole word as a frequency: a decimal number (sign, digits, point,
// exponent) within the float's range, converted to the nearest float.
bool parse_frequency(const char* word, float& freq_mhz);

// The wavelength in metres, 300 / freq in single precision; none for a
// frequency of 0 (or one so small that the quotient overflows).
std::optional<float> qso_wavelength(float freq_mhz);

// What the screens and the QSL report show for the frequency and the
// wavelength: six decimals, or the fixed texts for what cannot be shown.
inline constexpr const char* kNoWavelength = "n.d.";
std::string frequency_text(const qso_record& rec);
std::string wavelength_text(const qso_record& rec);

// The reading loop of every reader: until the end-of-file indicator is set,
// read a record (and its time) and hand over each one read (whole or
// damaged) that `wanted` accepts on its text fields.
template <class Wanted, class OnRecord>
void for_each_qso(core::WordReader& log, qso_record& rec, qso_time& time, Wanted&& wanted, OnRecord&& on_record) {
    char freq_word[kFreqWordSize];
    while (!log.eof()) {
        const std::size_t words = read_qso_words(log, rec, time, freq_word);
        if (words == 0 || !wanted(rec)) continue;
        decode_qso(rec, words, freq_word);
        on_record(rec);
    }
}
// The same for a `wanted` that looks at the key_word-th word of a record
// only, and accepts only words that begin with `prefix`: a record it turns
// down on that word is passed over without its other words being copied,
// and `rec` keeps them as they were (so after the loop it need not hold one
// record whole).
template <class Wanted, class OnRecord>
void for_each_qso(core::WordReader& log, qso_record& rec, qso_time& time, std::size_t key_word,
                  core::WordReader::KeyPrefix prefix, Wanted&& wanted, OnRecord&& on_record) {
    char freq_word[kFreqWordSize];
    auto keep = [&] { return wanted(static_cast<const qso_record&>(rec)); };
    auto call = [](void* k) { return (*static_cast<decltype(keep)*>(k))(); };
    while (!log.eof()) {
        skip_unwanted_qsos(log, rec, time, key_word, prefix, call, &keep);
        const std::size_t words = read_qso_words(log, rec, time, freq_word);
        if (words == 0 || !wanted(rec)) continue;
        decode_qso(rec, words, freq_word);
        on_record(rec);
    }
}
template <class OnRecord>
void for_each_qso(core::WordReader& log, qso_record& rec, qso_time& time, OnRecord&& on_record) {
    for_each_qso(
        log, rec, time, [](const qso_record&) { return true; }, on_record);
}

}  // namespace records
