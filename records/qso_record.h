#pragma once
// The QSO record and its file, log3: one record per QSO, written as a line
// of eight words and read back word by word, whatever the line layout; and
// the loops that read the log, all of it or what a search's key matches.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/append_file.h"
#include "core/word_reader.h"
#include "records/data_store.h"
#include "records/key_rule.h"

namespace records {

inline constexpr const char* kLogFile = "log3";
inline constexpr std::size_t kNameSize = 40;   // the name: 39 characters
inline constexpr std::size_t kFieldSize = 30;  // the other words: 29

// The eight fields in their order, as the file holds them.
// Text fields hold one word each, code-page-437 bytes, cut to the buffer.
struct qso_record {
    char nome[kNameSize] = {};     // station name or call sign
    char a_code[kFieldSize] = {};  // date, as typed
    char ora[kFieldSize] = {};     // time, as typed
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

// Appends the record as one line through the log's store
// (records/data_store.h), in one write flushed to the device. Failed when
// the write failed; the file is then left as it was before, but for what
// the device itself may have kept.
DataStore::Outcome write_qso(DataStore& log, const qso_record& rec, const core::LockWait& wait);
// The line write_qso() appends, for a writer that appends many at once;
// append_qso_line() puts it at the end of `out`.
std::string qso_line(const qso_record& rec);
void append_qso_line(const qso_record& rec, std::string& out);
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
// Reads the next eight words into `rec`, then skips the white space after
// them, so the end of the file is met right after the last record. Every
// record takes eight words, whatever they hold: the fourth is taken whole
// and is the frequency when the whole word is a decimal number. The fields
// a damaged record lacks are set to kMissingWord.
ReadResult read_qso(core::WordReader& log, qso_record& rec);
inline constexpr const char* kMissingWord = "?";

// read_qso in two steps, so that a reader can pass over a record on its
// text fields before the frequency is decoded: the words (the fourth into
// `freq_word`), how many were read (none when a read error came while they
// were read: the last one may be cut); then the frequency and the result.
std::size_t read_qso_words(core::WordReader& log, qso_record& rec, char (&freq_word)[kFreqWordSize]);
ReadResult decode_qso(qso_record& rec, std::size_t words_read, const char* freq_word);
// The i-th word (from 0) as read_qso_words() stored it, the fourth in
// `freq_word`; "" for none of the eight. And the size of its field.
const char* qso_word(const qso_record& rec, const char* freq_word, std::size_t i);
std::size_t qso_word_cap(std::size_t i);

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
// read a record and hand over each one read, whole or damaged.
template <class OnRecord>
void for_each_qso(core::WordReader& log, qso_record& rec, OnRecord&& on_record) {
    char freq_word[kFreqWordSize];
    while (!log.eof()) {
        const std::size_t words = read_qso_words(log, rec, freq_word);
        if (words == 0) continue;
        decode_qso(rec, words, freq_word);
        on_record(static_cast<const qso_record&>(rec));
    }
}
// The searches' loop: the same for just the records whose key word `rule`
// matches `key` (records/key_rule.h); the file core passes over the others
// without reading their words. `rec` is the loop's buffer: afterwards it
// holds whatever was read last.
template <class OnRecord>
void for_each_qso(core::WordReader& log, qso_record& rec, const KeyRule& rule, std::string_view key,
                  OnRecord&& on_record) {
    const core::RecordKey scan = rule.scan_key(key, qso_word_cap(rule.word));
    char freq_word[kFreqWordSize];
    while (!log.eof()) {
        log.skip_records(kQsoWords, scan);
        const std::size_t words = read_qso_words(log, rec, freq_word);
        if (words == 0 || !rule.matches(key, qso_word(rec, freq_word, rule.word))) continue;
        decode_qso(rec, words, freq_word);
        on_record(static_cast<const qso_record&>(rec));
    }
}

}  // namespace records
