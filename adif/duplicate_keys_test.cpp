// The duplicate keys, made without allocating, against the rule written
// out plainly, the reference model, over QSOs of every form of each field;
// SipHash, which keeps them; and the frequency in hertz the band comes
// from, against the decimal it stands for read back by strtod.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "adif/duplicate_keys.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"

namespace {

// The rule as text: each part as an import of the export reads it back,
// between tabs.
std::string read_back(std::string_view cp437, adif::Blanks blanks, std::size_t width) {
    // The folding comes first, so the trim and the cut below count the letters that the export
    // writes: "M\x81ller" turns into "Muller" and then "MULLER", the same word as the plain
    // "MULLER" in the list of names.
    const std::string folded = adif::upper_ascii(adif::to_ascii(cp437, blanks).text);
    const std::size_t from = folded.find_first_not_of(' ');
    // A word of blanks alone folds to nothing; with Blanks::FromUnderscore that is also what
    // becomes of "_", whose underscore is a blank by now.
    if (from == std::string::npos) return {};
    std::string word = folded.substr(from, folded.find_last_not_of(' ') + 1 - from);
    // Blanks inside the word go back to '_', as a word of the log can hold none: "IK2_ABC" passes
    // through "IK2 ABC" and comes out as it went in.
    for (char& c : word)
        if (c == ' ') c = '_';
    // The cut follows the trim, so what was trimmed takes no room: '_' and forty W give the same
    // 39 W as forty-five W do.
    return word.substr(0, width);
}
std::string text_key(const records::qso_record& rec, std::string_view time) {
    std::string name = read_back(rec.nome, adif::Blanks::FromUnderscore, records::kNameSize - 1);
    // The name is already cut to its width when its ends are stripped. "-IK2ABC-" leaves "IK2ABC",
    // and a name of nothing but '_' and '-', such as "_-_", leaves an empty part, which
    // find_first_not_of tells by npos.
    const std::size_t first = name.find_first_not_of("_-");
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of("_-") + 1 - first);
    std::string key = name + '\t' + adif::adif_date(rec.a_code).value_or("") + '\t';
    const std::optional<std::string> hhmm = adif::adif_time(time);
    // Four digits keep the minute and drop the seconds, so "10:40:30" and "1040" both give 1040. A
    // time that cannot be read adds nothing, but its tab stays and the parts after it keep their
    // places.
    key += (hhmm ? hhmm->substr(0, 4) : std::string()) + '\t';
    // The part stays empty both when the record has no frequency and when frequency_hz refuses the
    // one it has, as for 0 or -1.
    if (const std::optional<std::int64_t> hz = rec.has_freq ? adif::frequency_hz(rec.freq) : std::nullopt) {
        const char* band = adif::band_for(*hz);
        // Two frequencies inside one band are the same QSO: 7.05 and 7.050001 both give 40m.
        // Outside the bands, as at 27.125, the frequency's own text takes the band's place.
        key += band ? std::string(band) : records::frequency_text(rec);
    }
    key += '\t';
    const std::string word = read_back(rec.modo, adif::Blanks::Keep, records::kFieldSize - 1);
    const std::optional<adif::AdifMode> mode = adif::adif_mode(word);
    // The ADIF mode replaces the typed word, so USB, LSB and ssb all give SSB, while a word that
    // ADIF does not know, such as fonia, stands for itself in capitals.
    const std::string modo = mode ? std::string(mode->mode) : word;
    // The two words that stand for no mode are dropped, which makes them equal to an empty mode;
    // the key then ends with its last tab.
    if (modo != adif::kNoValue && modo != records::kMissingWord) key += modo;
    return key;
}

template <std::size_t N>
void set(char (&field)[N], const std::string& text) {
    // The size of the field comes from its array type, and snprintf cuts longer text to N - 1
    // characters and ends it with a NUL, so the names of forty-five letters can be given whole.
    std::snprintf(field, N, "%s", text.c_str());
}

TEST(DuplicateKeys, KeysAreTheRuleWrittenOut) {
    // Near twins that must meet in one key or stay apart: case, odd ends, accents, one '_' against
    // two, and names at and beyond the width. The literal with \x7f is split in two because a hex
    // escape takes in every hex digit that follows it, and 'b' is one.
    const std::vector<std::string> names = {"IK2ABC",
                                            "ik2abc",
                                            "IK2ABC_",
                                            "_IK2ABC",
                                            "-IK2ABC-",
                                            "IK2_ABC",
                                            "IK2__ABC",
                                            "IK2-ABC",
                                            "DL/IK2ABC/P",
                                            "Mario",
                                            "MARIO",
                                            "Nicol\x95",
                                            "Nicolo",
                                            "M\x81ller",
                                            "MULLER",
                                            "\xb0\xb1",
                                            "??",
                                            "_",
                                            "-",
                                            "_-_",
                                            "x",
                                            std::string(45, 'W'),
                                            std::string(39, 'W') + "X",
                                            "_" + std::string(40, 'W'),
                                            "a\x7f"
                                            "b",
                                            "S\xe1o"};
    // One day in several spellings, days that do not exist (30/02/91) beside one that does
    // (29/02/00, 2000 being a leap year), and words that are no date.
    const std::vector<std::string> dates = {"21/12/91", "21.12.91", "21-12-1991", "1/2/05",   "01/02/05",
                                            "30/02/91", "29/02/00", "31/12/68",   "01/01/69", "1/1/1900",
                                            "9/9/9999", "-",        "ieri",       ""};
    const std::vector<std::string> times = {"10:40", "1040",  "10.40", "10:40:30", "104030", "10:41", "9:05",
                                            "0905",  "1040Z", "23:59", "24:00",    "dieci",  "-",     ""};
    // Neighbours around the edges of bands, values in no band, and values that frequency_hz must
    // refuse, such as 0, -1 and 7.6e6, the last being above its limit of 7.5e6 MHz.
    const std::vector<float> freqs = {7.05f,   7.050001f, 14.2f,      14.35f,  29.7f, 29.700001f, 144.0f,
                                      0.1357f, 100.5f,    27.125f,    0.0f,    -1.0f, 5e6f,       7.6e6f,
                                      1e-30f,  3.5f,      3.4999998f, 54.001f, 54.0f, 1e30f};
    const std::vector<std::string> modes = {
        "SSB",       "ssb", "USB",   "LSB",   "CW", "cw", "FT8", "ft8", "FT4", "MFSK",         "PSK31", "PSK",
        "JT9H_FAST", "JT9", "fonia", "FONIA", "-",  "?",  "",    "A1A", "J3E", "DIGITALVOICE", "C4FM",  "RTTY"};
    // The seed is fixed, and the standard lays down what mt19937 yields, so a failing combination
    // comes back on the next run.
    std::mt19937 rng(20270103);
    auto pick = [&](const auto& v) { return v[rng() % v.size()]; };
    for (int i = 0; i < 40000; ++i) {
        records::qso_record rec;
        set(rec.nome, pick(names));
        set(rec.a_code, pick(dates));
        set(rec.modo, pick(modes));
        rec.freq = pick(freqs);
        // About one record in eight has no frequency although rec.freq holds a value, which shows
        // that the key goes by the flag.
        rec.has_freq = rng() % 8 != 0;
        const std::string time = pick(times);
        adif::DuplicateKey key;
        adif::make_duplicate_key(rec, time, key);
        // The size is checked before view() reads that many bytes of the buffer.
        ASSERT_LE(key.size, adif::DuplicateKey::kMaxBytes);
        ASSERT_EQ(key.view(), text_key(rec, time)) << rec.nome << " " << rec.a_code << " " << time << " " << rec.modo;
        ASSERT_EQ(adif::duplicate_key(rec, time), key.view());
    }
}

// The hashes the keys are kept as: SipHash-2-4's 128-bit output as its
// authors' reference vectors give it (key 00 01 .. 0f, message 00 01 ..),
// the bytes of the first word then the second, little-endian; and a set of
// them that holds what was put in and nothing else.
TEST(DuplicateKeys, HashesAreSipHashAndTheSetHoldsWhatWasPutIn) {
    // The row's number is the length of its message: the first is for the empty message, the
    // second for the single byte 00.
    const unsigned char vectors[][16] = {
        {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93},  // ""
        {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45},  // 00
    };
    // The key's bytes 00 to 0f read as two little-endian words, so 00 is the lowest byte of k0 and
    // 08 the lowest of k1.
    const std::uint64_t k0 = 0x0706050403020100u, k1 = 0x0f0e0d0c0b0a0908u;
    std::string message;
    for (const auto& expected : vectors) {
        const adif::DuplicateKeys::Hash h = adif::siphash_128(message, k0, k1);
        unsigned char got[16];
        // Shifts take the bytes out lowest first, so the result does not depend on the byte order
        // of the machine; low gives the first eight bytes and high the last eight.
        for (int i = 0; i < 8; ++i) {
            got[i] = static_cast<unsigned char>(h.low >> (8 * i));
            got[8 + i] = static_cast<unsigned char>(h.high >> (8 * i));
        }
        EXPECT_EQ(std::memcmp(got, expected, 16), 0) << message.size() << " bytes";
        // The next message is this one with its own length added as a byte: the empty message
        // becomes 00.
        message += static_cast<char>(message.size());
    }
    // Every byte of a key counts, wherever it is.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> seen;
    // Sizes 0 to 39 run over several of the hash's 8-byte blocks with every length of remainder.
    // The max lets the empty key through once for each letter, where a plain bound of 0 would skip
    // it.
    for (std::size_t size = 0; size < 40; ++size)
        for (std::size_t at = 0; at < std::max<std::size_t>(size, 1); ++at)
            for (const char c : {'A', 'B', '\0', '\xff'}) {
                std::string key(size, 'x');
                if (size > 0) key[at] = c;
                const adif::DuplicateKeys::Hash h = adif::DuplicateKeys::hash(key);
                // emplace keeps the first key that had this hash. For sizes above 0 the keys all
                // differ, so a hash met again is a collision; the empty key comes four times and
                // is excused by the comparison of the texts.
                const auto [it, fresh] = seen.emplace(std::pair{h.high, h.low}, key);
                EXPECT_TRUE(fresh || it->second == key) << key.size();
            }
    adif::DuplicateKeys set;
    // Nothing is reserved, so the table has to grow while it is filled and keep what it holds.
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(set.insert("k" + std::to_string(i)));
    EXPECT_EQ(set.size(), 100000u);
    for (int i = 0; i < 100000; ++i) {
        ASSERT_FALSE(set.insert("k" + std::to_string(i)));
        ASSERT_TRUE(set.contains("k" + std::to_string(i)));
        ASSERT_FALSE(set.contains("j" + std::to_string(i)));
    }
}

TEST(DuplicateKeys, FrequencyInHertzIsTheDecimalTheFloatStandsFor) {
    auto reference = [](float mhz) -> std::optional<std::int64_t> {
        // The refusals come before the conversion: NaN and infinity, zero and below, and anything
        // above 7.5e6 MHz.
        if (!std::isfinite(mhz) || mhz <= 0.0f || mhz > 7.5e6f) return std::nullopt;
        // Going by way of the text matters: 29.7f really holds about 29.70000076, which times 1e6
        // would round to 29700001 Hz, while its decimal 29.7 gives 29700000.
        const std::int64_t hz = std::llround(std::strtod(adif::freq_text(mhz).c_str(), nullptr) * 1e6);
        // A positive frequency can still round to no hertz at all: 4e-7 MHz is 0.4 Hz.
        if (hz <= 0) return std::nullopt;
        return hz;
    };
    std::vector<float> freqs = {29.7f, 14.35f, 0.1357f, 0.1378f, 7.5e6f, 1e-30f, 1e-6f, 5e-7f, 4e-7f, 1.0f};
    std::mt19937 rng(7);
    for (int i = 0; i < 300000; ++i) {
        // The exponent field runs from 40 to 149 with the sign bit clear, so the floats are
        // positive, normal and finite. The highest of them pass 7.5e6, so the upper limit is tried
        // as well.
        const std::uint32_t bits = (rng() % (127 + 23 - 40) + 40) << 23 | (rng() & 0x7FFFFF);  // 2^-87 to 2^23
        float f;
        std::memcpy(&f, &bits, sizeof f);
        freqs.push_back(f);
    }
    // Decimals as an operator would type them, from 0 to 29999.999 MHz in steps of 1 kHz, where
    // the random bits above seldom give a short decimal.
    for (int i = 0; i < 100000; ++i)
        freqs.push_back(std::strtof(std::to_string(rng() % 30000000 / 1e3).c_str(), nullptr));
    for (const float f : freqs) ASSERT_EQ(adif::frequency_hz(f), reference(f)) << f;
}

}  // namespace
