/*
 * Appends a QSO to the log as one line of text, reads it back word by word, and makes the
 * frequency and wavelength texts. The time travels outside the record in hor: writing takes it
 * from there and each reading overwrites it, so a caller must use it before reading on.
 */
#include "log/qso_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/pc.h"

namespace station_log {

char hor[kFieldSize] = {};

bool write_qso(pc::AppendFile& log, const qso_record& rec) {
    // An empty line, then the eight fields between single blanks, with a
    // blank before and after; DOS line ends, the frequency with six decimals.
    const std::string line =
        pc::format_cp437("\r\n %s %s %s %f %s %s %s %s \r\n", rec.nome, rec.a_code, hor,
                         static_cast<double>(rec.freq), rec.modo, rec.num, rec.aa, rec.bb);
    return log.append(line);
}

namespace {

void set_missing(char* buf, std::size_t cap) {
    std::snprintf(buf, cap, "%s", kMissingWord);
}

}  // namespace

// Only a missing first word means no record; any later gap still yields one, marked as damaged.
ReadResult read_qso(pc::WordReader& log, qso_record& rec) {
    if (!log.read_word(rec.nome, sizeof rec.nome)) return ReadResult::None;
    bool whole = true;
    auto word = [&](char* buf, std::size_t cap) {
        if (!log.read_word(buf, cap)) {
            set_missing(buf, cap);
            whole = false;
        }
    };
    word(rec.a_code, sizeof rec.a_code);
    word(hor, sizeof hor);
    // Callers reuse one record in a loop, so the previous frequency must not show through.
    rec.has_freq = false;
    rec.freq = 0.0f;
    switch (log.read_float(rec.freq)) {
        case pc::WordReader::Number::Read:
            rec.has_freq = true;
            break;
        case pc::WordReader::Number::NotANumber: {
            // Taken as the frequency's word, so the record keeps its eight
            // words and the later ones stay in their fields.
            char skipped[kFieldSize];
            // With "abc" as the fourth word and SSB as the fifth, this uses up abc, so SSB still
            // lands in modo.
            log.read_word(skipped, sizeof skipped);
            whole = false;
            break;
        }
        case pc::WordReader::Number::End:
            whole = false;
            break;
    }
    word(rec.modo, sizeof rec.modo);
    word(rec.num, sizeof rec.num);
    word(rec.aa, sizeof rec.aa);
    word(rec.bb, sizeof rec.bb);
    // Without this, the final line end would keep eof() false and cause one more, empty, read.
    log.skip_space();
    return whole ? ReadResult::Whole : ReadResult::Damaged;
}

std::optional<float> qso_wavelength(float freq_mhz) {
    if (freq_mhz == 0.0f) return std::nullopt;
    // For example, 300 / 7.05 shows as 42.553192.
    const float mt = 300.0f / freq_mhz;
    // A frequency of 1e-37 would give 3e39, beyond a float's range.
    if (!std::isfinite(mt)) return std::nullopt;
    return mt;
}

namespace {

std::string six_decimals(float value) {
    // The largest float needs 39 digits, a sign, the point and six decimals, so 64 bytes are
    // enough.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

}  // namespace

std::string frequency_text(const qso_record& rec) {
    return rec.has_freq ? six_decimals(rec.freq) : std::string(kMissingWord);
}

// A damaged frequency and a zero one both end as kNoWavelength.
std::string wavelength_text(const qso_record& rec) {
    const std::optional<float> mt = rec.has_freq ? qso_wavelength(rec.freq) : std::nullopt;
    return mt ? six_decimals(*mt) : std::string(kNoWavelength);
}

}  // namespace station_log
