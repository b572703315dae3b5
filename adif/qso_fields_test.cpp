// The log's typed words as ADIF fields: the mapping of one QSO, and the
// tables of dates, times, modes, band edges and call signs it rests on.

#include <gtest/gtest.h>

#include <cstring>

#include "adif/export.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/cp437.h"

namespace {

using adif::adif_date;
using adif::adif_time;

TEST(AdifFields, TypedDatesAsYyyymmdd) {
    // An empty expectation stands for a refused word; a converted date has eight characters, so
    // the two cannot be mixed up. The cases sit on both sides of the pivot (69 and 68) and of the
    // leap rule (29/02 in 2000 and in 1900).
    const std::pair<const char*, const char*> cases[] = {
        {"21/12/91", "19911221"},
        {"1/2/91", "19910201"},
        {"21/12/1991", "19911221"},
        {"21.12.91", "19911221"},
        {"21-12-91", "19911221"},
        {"01/01/69", "19690101"},
        {"31/12/68", "20681231"},
        {"29/02/00", "20000229"},
        {"29/02/1900", ""},
        {"30/02/91", ""},
        {"31/04/91", ""},
        {"21/13/91", ""},
        {"00/12/91", ""},
        {"21/12/991", ""},
        {"21/12.91", ""},
        {"21/12", ""},
        {"ieri", ""},
        {"211291", ""},
        {"121/12/91", ""},
        {"21//91", ""},
    };
    for (const auto& [typed, adif] : cases) EXPECT_EQ(adif_date(typed).value_or(""), adif) << typed;
}

TEST(AdifFields, DatesBackInTheLogsFormWithTheSamePivot) {
    // 19681231 and 20690101 are the days just outside the pivot years, and 19690101 and 20681231
    // the first and last days inside them, so a pivot shifted by one year fails here.
    const std::pair<const char*, const char*> cases[] = {
        {"19911221", "21/12/91"},   {"20050201", "01/02/05"},   {"19690101", "01/01/69"}, {"20681231", "31/12/68"},
        {"19681231", "31/12/1968"}, {"20690101", "01/01/2069"}, {"19910230", ""},         {"1991122", ""},
        {"1991-12-21", ""},
    };
    for (const auto& [adif, logged] : cases) {
        EXPECT_EQ(adif::log_date(adif).value_or(""), logged) << adif;
        // Refused dates have no way back. The others must return to the same eight digits, which
        // is what the extra century digits are for.
        if (*logged) {
            EXPECT_EQ(adif_date(logged).value_or(""), adif) << "the way back for " << adif;
        }
    }
}

TEST(AdifFields, TypedTimesAsHhmmOrHhmmss) {
    // One-digit hours pass, one-digit minutes and seconds do not. "940" is refused because three
    // digits without a separator do not show where the hour ends, and "10:40.30" because it mixes
    // two separators.
    const std::pair<const char*, const char*> cases[] = {
        {"10:40", "1040"},    {"9:05", "0905"},  {"1040", "1040"},  {"10.40", "1040"},      {"10:40:30", "104030"},
        {"104030", "104030"}, {"1040z", "1040"}, {"00:00", "0000"}, {"23:59:59", "235959"}, {"24:00", ""},
        {"10:60", ""},        {"10:4", ""},      {"940", ""},       {"10:40:3", ""},        {"10:40.30", ""},
        {"dieci", ""},
    };
    for (const auto& [typed, adif] : cases) EXPECT_EQ(adif_time(typed).value_or(""), adif) << typed;
    EXPECT_EQ(adif::log_time("1040").value_or(""), "10:40");
    EXPECT_EQ(adif::log_time("104030").value_or(""), "10:40");  // as the log's own times
    // The way back has the same limits as the typed form, so hour 24 is refused here too.
    EXPECT_FALSE(adif::log_time("2460"));
}

TEST(AdifFields, BandEdgesIncludedAndGapsWithoutBand) {
    // Edges are paired with a value just outside them, and nullptr means that no band is expected.
    // 54.0 must be 6m, as 5m starts one hertz above it, and 27.125 lies in the gap between 12m and
    // 10m.
    const std::pair<float, const char*> cases[] = {
        {1.8f, "160m"},     {2.0f, "160m"},     {2.0001f, nullptr}, {1.7999f, nullptr},  {3.5f, "80m"},
        {7.3f, "40m"},      {7.3001f, nullptr}, {14.35f, "20m"},    {14.3501f, nullptr}, {28.0f, "10m"},
        {54.0f, "6m"},      {54.01f, "5m"},     {144.0f, "2m"},     {148.0f, "2m"},      {432.1f, "70cm"},
        {27.125f, nullptr}, {0.1357f, "2190m"},
    };
    for (const auto& [mhz, band] : cases) {
        const std::optional<std::int64_t> hz = adif::frequency_hz(mhz);
        // Stops the test here when there is no value, since the next line dereferences it.
        ASSERT_TRUE(hz) << mhz;
        const char* found = adif::band_for(*hz);
        // A missing band is turned into the same word on both sides, so that two missing bands
        // compare equal and a failure prints something readable.
        EXPECT_STREQ(found ? found : "(none)", band ? band : "(none)") << mhz;
    }
    // Zero, a negative value and one far beyond the last band are refused before any band is
    // looked for.
    for (const float none : {0.0f, -7.05f, 1e30f}) EXPECT_FALSE(adif::frequency_hz(none)) << none;
    EXPECT_EQ(adif::frequency_hz(29.7f).value_or(0), 29'700'000);  // the typed edge, not the float above it
    EXPECT_STREQ(adif::band_name("40M"), "40m");
    // The word an import writes for BAND alone: the band's first whole kHz.
    EXPECT_EQ(adif::band_edge_word("20M"), "14.000");
    EXPECT_EQ(adif::band_edge_word("5m"), "54.001");  // 54.000 is 6m's
    EXPECT_EQ(adif::band_edge_word("2190m"), "0.136");
    EXPECT_EQ(adif::band_edge_word("11m"), "");
    // These are the words of 20m, 5m, 2190m and 2m, just as band_edge_word() writes them.
    for (const char* edge : {"14.000", "54.001", "0.136", "144.000"})
        EXPECT_TRUE(adif::is_band_edge_word(edge)) << edge;
    // Each is refused for its own reason: the wrong number of decimals, a frequency that is not
    // its band's first kilohertz (54.000 is in 6m, which starts at 50), no band at all, a stray
    // letter, no digits before the point, or no point.
    for (const char* typed : {"14.000000", "14.0", "14.001", "54.000", "27.125", "14.000x", ".000", "-"})
        EXPECT_FALSE(adif::is_band_edge_word(typed)) << typed;
}

TEST(AdifFields, TypedModesAsModeAndSubmode) {
    // A null submode means that the mode must come without one.
    struct Case {
        const char* typed;
        const char* mode;
        const char* submode;
    };
    const Case cases[] = {
        {"SSB", "SSB", nullptr},    {"usb", "SSB", "USB"},          {"LSB", "SSB", "LSB"},
        {"CW", "CW", nullptr},      {"A1A", "CW", nullptr},         {"fm", "FM", nullptr},
        {"AM", "AM", nullptr},      {"RTTY", "RTTY", nullptr},      {"FT8", "FT8", nullptr},
        {"FT4", "MFSK", "FT4"},     {"PSK31", "PSK", "PSK31"},      {"J3E", "SSB", nullptr},
        {"packet", "PKT", nullptr}, {"DMR", "DIGITALVOICE", "DMR"},
    };
    for (const Case& c : cases) {
        const std::optional<adif::AdifMode> m = adif::adif_mode(c.typed);
        ASSERT_TRUE(m) << c.typed;
        EXPECT_STREQ(m->mode, c.mode) << c.typed;
        // Null becomes an empty string on both sides, so an unexpected submode fails just as a
        // missing one does.
        EXPECT_STREQ(m->submode ? m->submode : "", c.submode ? c.submode : "") << c.typed;
    }
    // "VARA" is only the beginning of ADIF's names such as "VARA HF", and "SSB2" only begins with
    // one; neither may match in part.
    for (const char* unknown : {"fonia", "VARA", "SSB2", ""}) EXPECT_FALSE(adif::adif_mode(unknown)) << unknown;
}

TEST(AdifFields, Cp437TextAsAsciiAndAdifTextAsCp437) {
    using adif::Blanks;
    // The log's text is in code page 437, so the UTF-8 literal is converted before it goes in.
    const std::string accented = core::cp437::from_utf8("Nicolò_Müller_Ñandú_Straße");
    const adif::AsciiText ascii = adif::to_ascii(accented, Blanks::FromUnderscore);
    // An accent dropped for its base letter does not count as a loss, and ß becomes two letters,
    // so the text may grow.
    EXPECT_EQ(ascii.text, "Nicolo Muller Nandu Strasse");
    EXPECT_FALSE(ascii.lossy);
    const adif::AsciiText box = adif::to_ascii(core::cp437::from_utf8("░ok"), Blanks::Keep);
    // A character with no ASCII letter to stand for it becomes '?', and this one does set the
    // flag.
    EXPECT_EQ(box.text, "?ok");
    EXPECT_TRUE(box.lossy);

    // UTF-8 in: kept where code page 437 has the letter, else its base letter.
    const adif::LogWord word = adif::to_log_word("  Nicolò Łukasz\tŽ ☃ ", 39);
    // The blanks at both ends go, while the blank and the tab inside become underscores. The ò is
    // kept, Ł and Ž fall back to their base letters, and the snowman becomes '?'.
    EXPECT_EQ(word.word, core::cp437::from_utf8("Nicolò_Lukasz_Z_?"));
    EXPECT_TRUE(word.lossy);
    EXPECT_FALSE(word.cut);
    // Latin-1 bytes (not UTF-8) are taken as Latin-1.
    EXPECT_EQ(adif::to_log_word("Nicol\xF2", 29).word, "Nicol\x95");
    const adif::LogWord long_word = adif::to_log_word(std::string(40, 'x'), 29);
    // The limit is the length of the result itself: 40 characters with a limit of 29 leave 29.
    EXPECT_EQ(long_word.word, std::string(29, 'x'));
    EXPECT_TRUE(long_word.cut);
}

// One QSO's fields as they come out of the mapping.
std::string exported(const char* nome, const char* date, const char* time, float freq, const char* modo,
                     std::vector<std::string>* problems = nullptr) {
    records::qso_record rec;
    // Each snprintf is bounded by its own array, so a longer argument is cut and still terminated.
    std::snprintf(rec.nome, sizeof rec.nome, "%s", nome);
    std::snprintf(rec.a_code, sizeof rec.a_code, "%s", date);
    std::snprintf(rec.ora, sizeof rec.ora, "%s", time);
    rec.freq = freq;
    std::snprintf(rec.modo, sizeof rec.modo, "%s", modo);
    std::snprintf(rec.num, sizeof rec.num, "59");
    std::snprintf(rec.aa, sizeof rec.aa, "Roma");
    // The log's word for no value, so the expected records below have no field for it.
    std::snprintf(rec.bb, sizeof rec.bb, "-");
    std::string out;
    std::vector<std::string> ignored;
    // A caller that passes no list still needs somewhere for the messages to go, so they land in a
    // local one and are dropped.
    adif::qso_to_adif({rec, "(freq)"}, out, problems ? *problems : ignored);
    return out;
}

TEST(AdifExportMapping, OneQsoWithEveryField) {
    // The number after each colon is the length of the value, so it has to be changed along with
    // it: IK2ABC has 6 characters. BAND is derived from the frequency, and "usb" gives both MODE
    // and SUBMODE.
    EXPECT_EQ(exported("ik2abc", "21/12/91", "10:40", 7.05f, "usb"),
              "<CALL:6>IK2ABC <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <BAND:3>40m <MODE:3>SSB "
              "<SUBMODE:3>USB <RST_SENT:2>59 <QTH:4>Roma <EOR>\n");
}

TEST(AdifExportMapping, WhatCannotBeConvertedIsLeftOutAndListed) {
    std::vector<std::string> problems;
    // What is no call sign is kept as NAME and the unknown mode under the application field. The
    // date, time and frequency leave no field at all, and without a frequency there is no BAND
    // either.
    EXPECT_EQ(exported("ALFA", "ieri", "25:00", 0.0f, "fonia", &problems),
              "<NAME:4>ALFA <APP_KARVEN_MODE:5>fonia <RST_SENT:2>59 <QTH:4>Roma <EOR>\n");
    // Must be an ASSERT, as the lines below index the list up to 4. They also fix the order of the
    // messages: call sign, date, time, frequency, mode.
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_NE(problems[0].find("no call sign"), std::string::npos);
    EXPECT_NE(problems[1].find("QSO_DATE"), std::string::npos);
    EXPECT_NE(problems[2].find("TIME_ON"), std::string::npos);
    EXPECT_NE(problems[3].find("FREQ"), std::string::npos);
    EXPECT_NE(problems[4].find("APP_KARVEN_MODE"), std::string::npos);
}

}  // namespace
