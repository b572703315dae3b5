#include "records/qso_record.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/ascii.h"
#include "core/six_decimals.h"

namespace records {

void append_qso_line(const qso_record& rec, std::string& out) {
    // An empty line, then the eight fields between single blanks, with a
    // blank before and after; DOS line ends, the frequency with six decimals
    // ("%f"'s, without printf: an import writes a million of them).
    char freq[core::kSixDecimalsSize];
    out += "\r\n";
    for (const std::string_view word :
         {std::string_view(rec.nome), std::string_view(rec.a_code), std::string_view(rec.ora),
          core::six_decimals(rec.freq, freq), std::string_view(rec.modo), std::string_view(rec.num),
          std::string_view(rec.aa), std::string_view(rec.bb)})
        out.append(" ").append(word);
    out += " \r\n";
}

std::string qso_line(const qso_record& rec) {
    std::string line;
    append_qso_line(rec, line);
    return line;
}

DataStore::Outcome write_qso(DataStore& log, const qso_record& rec, const core::LockWait& wait) {
    return log.append(qso_line(rec), wait);
}

namespace {

void set_missing(char* buf, std::size_t cap) { std::snprintf(buf, cap, "%s", kMissingWord); }

using core::ascii::is_digit;

constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

bool parse_frequency(const char* word, float& freq_mhz) {
    // Sign, digits with an optional point (at least one digit), then an
    // optional exponent; nothing else.
    const char* w = word;
    const bool negative = *w == '-';
    if (*w == '+' || *w == '-') ++w;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool exact = true;  // the mantissa holds every digit
    auto take_digits = [&](bool fraction) {
        for (; is_digit(*w); ++w) {
            if (++digits > 18) exact = false;
            if (exact) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*w - '0');
            decimals += fraction && exact;
        }
    };
    take_digits(false);
    if (*w == '.') {
        ++w;
        take_digits(true);
    }
    if (digits == 0) return false;
    if (*w == 'e' || *w == 'E') {
        ++w;
        if (*w == '+' || *w == '-') ++w;
        if (!is_digit(*w)) return false;
        while (is_digit(*w)) ++w;
        exact = false;
    }
    if (*w != '\0') return false;
    // What the entry screen writes (six decimals, no exponent) takes an exact
    // short way: a mantissa of at most 2^24 and a power of ten up to 10^10
    // are both floats, and one correctly rounded division gives the float
    // nearest to their quotient. Anything else goes to strtof.
    while (exact && decimals > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --decimals;
    }
    float value;
    if (exact && mantissa <= (std::uint64_t{1} << 24) && decimals <= 10) {
        value = static_cast<float>(mantissa) / kPowersOfTen[decimals];
        if (negative) value = -value;
    } else {
        value = std::strtof(word, nullptr);
    }
    if (!std::isfinite(value)) return false;
    freq_mhz = value;
    return true;
}

namespace {

// The fields of the eight words in their order, each with its size: to be
// read into (Slot a core::WordReader::WordSlot) or looked at.
template <class Slot, class Record, class Char>
std::array<Slot, kQsoWords> word_fields(Record& rec, Char* freq_word) {
    return {{{rec.nome, sizeof rec.nome},
             {rec.a_code, sizeof rec.a_code},
             {rec.ora, sizeof rec.ora},
             {freq_word, kFreqWordSize},
             {rec.modo, sizeof rec.modo},
             {rec.num, sizeof rec.num},
             {rec.aa, sizeof rec.aa},
             {rec.bb, sizeof rec.bb}}};
}
struct Field {
    const char* text;
    std::size_t cap;
};

}  // namespace

std::size_t read_qso_words(core::WordReader& log, qso_record& rec, char (&freq_word)[kFreqWordSize]) {
    const auto slots = word_fields<core::WordReader::WordSlot>(rec, freq_word);
    const std::size_t read = log.read_words(slots);
    // A read error while the words were read may have cut the last one:
    // what was read is no record.
    if (log.failed()) return 0;
    log.skip_space();
    if (read == 0) return 0;
    for (std::size_t i = read; i < kQsoWords; ++i) set_missing(slots[i].buf, slots[i].cap);
    return read;
}

const char* qso_word(const qso_record& rec, const char* freq_word, std::size_t i) {
    return i < kQsoWords ? word_fields<Field>(rec, freq_word)[i].text : "";
}

std::size_t qso_word_cap(std::size_t i) {
    static const qso_record blank;
    return i < kQsoWords ? word_fields<Field>(blank, "")[i].cap : 0;
}

ReadResult decode_qso(qso_record& rec, std::size_t words_read, const char* freq_word) {
    if (words_read == 0) return ReadResult::None;
    // A word that fills its buffer may have been cut: no frequency.
    rec.freq = 0.0f;
    rec.has_freq = words_read > 3 && std::strlen(freq_word) < kFreqWordSize - 1 && parse_frequency(freq_word, rec.freq);
    return words_read == kQsoWords && rec.has_freq ? ReadResult::Whole : ReadResult::Damaged;
}

ReadResult read_qso(core::WordReader& log, qso_record& rec) {
    char freq_word[kFreqWordSize];
    return decode_qso(rec, read_qso_words(log, rec, freq_word), freq_word);
}

std::optional<float> qso_wavelength(float freq_mhz) {
    if (freq_mhz == 0.0f) return std::nullopt;
    const float mt = 300.0f / freq_mhz;
    if (!std::isfinite(mt)) return std::nullopt;
    return mt;
}

namespace {

std::string six_decimals(float value) {
    char text[core::kSixDecimalsSize];
    return std::string(core::six_decimals(value, text));
}

}  // namespace

std::string frequency_text(const qso_record& rec) {
    return rec.has_freq ? six_decimals(rec.freq) : std::string(kMissingWord);
}

std::string wavelength_text(const qso_record& rec) {
    const std::optional<float> mt = rec.has_freq ? qso_wavelength(rec.freq) : std::nullopt;
    return mt ? six_decimals(*mt) : std::string(kNoWavelength);
}

}  // namespace records
