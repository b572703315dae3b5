// Confirmations read from what each kind of source writes, the matching
// rule's table, and the fast keys held to the duplicate rule itself.
#include "adif/confirmations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "adif/duplicate_keys.h"

namespace {

using records::Confirmation;

// Parses the first record of the text. A failed read is reported with the text but doesn't stop
// the test, so the comparisons that follow then run on whatever the reader left in the record.
adif::Record record_of(const std::string& text) {
    adif::Reader reader(text);
    adif::Record record;
    adif::RecordError error;
    EXPECT_EQ(reader.next(record, error), adif::Reader::Next::Record) << text;
    return record;
}

// The length is counted from the value, so a case can't state a wrong one: CALL with W1AW gives
// "<CALL:4>W1AW ". The blank at the end lies outside the counted length and just parts the fields.
std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// Writes the marks in the order they come, as word@date and a blank, so one string comparison
// checks kinds, dates, order and number together; no marks give "". The kind is the index into
// kConfirmationWords, so the enum and that table must keep the same order.
std::string marks_text(const std::vector<adif::Mark>& marks) {
    std::string s;
    for (const adif::Mark& m : marks)
        s += std::string(records::kConfirmationWords[static_cast<std::size_t>(m.kind)]) + "@" + std::to_string(m.date) +
             " ";
    return s;
}

TEST(ConfirmationSources, WhatEachKindOfFileSaysOfItsQsos) {
    const std::string qso = field("CALL", "W1AW") + field("QSO_DATE", "20240315") + field("TIME_ON", "1432") +
                            field("BAND", "20M") + field("MODE", "SSB");
    struct Case {
        const char* what;
        const char* program;
        std::string fields;
        const char* marks;
    };
    // Two expectations to trace: the eQSL card has no EQSL_QSLRDATE, so its date comes from
    // QSLSDATE, and its QSL_SENT Y adds no "sent@". The Club Log record gives QSL_RCVD before
    // QSL_SENT, yet "sent@" is expected first, since marks follow the order of the kinds, not of
    // the fields.
    const Case cases[] = {
        {"a LoTW report's confirmed QSO", "LoTW",
         field("APP_LoTW_OWNCALL", "IK2XYZ") + field("QSL_RCVD", "Y") + field("QSLRDATE", "20240401") +
             field("APP_LoTW_RXQSL", "2024-04-01 11:22:33"),
         "lotw@20240401 "},
        {"a LoTW report's QSO not confirmed", "LoTW", field("QSL_RCVD", "N"), ""},
        {"a LoTW report's QSL_SENT is not ours", "LoTW", field("QSL_SENT", "Y") + field("QSL_RCVD", "Y"), "lotw@0 "},
        {"LoTW's records without the header", "", field("APP_LoTW_MODEGROUP", "PHONE") + field("QSL_RCVD", "Y"),
         "lotw@0 "},
        {"an eQSL inbox card", "eQSL.cc DownloadInBox",
         field("QSL_SENT", "Y") + field("QSL_SENT_VIA", "E") + field("QSLSDATE", "20240320"), "eqsl@20240320 "},
        {"a QRZ export", "QRZLogbook",
         field("LOTW_QSL_RCVD", "Y") + field("LOTW_QSLRDATE", "20240402") + field("QSL_RCVD", "N") +
             field("EQSL_QSL_RCVD", "Y") + field("EQSL_QSLRDATE", "20240403") + field("APP_QRZLOG_STATUS", "C"),
         "lotw@20240402 eqsl@20240403 "},
        {"a Club Log export", "Club Log",
         field("QSL_RCVD", "Y") + field("QSLRDATE", "20240501") + field("QSL_SENT", "Y") +
             field("QSLSDATE", "20240316") + field("LOTW_QSL_RCVD", "N"),
         "sent@20240316 paper@20240501 "},
        {"a logger's card verified for the award", "", field("QSL_RCVD", "V"), "paper@0 "},
        {"a logger's card requested, queued, not sent", "", field("QSL_SENT", "Q") + field("QSL_RCVD", "R"), ""},
        {"a logger's electronic card", "", field("QSL_RCVD", "Y") + field("QSL_RCVD_VIA", "E"), "eqsl@0 "},
        {"a date that is no day", "", field("QSL_RCVD", "Y") + field("QSLRDATE", "20240231"), "paper@0 "},
    };
    for (const Case& c : cases) {
        const adif::Record r = record_of(qso + c.fields + "<EOR>");
        EXPECT_EQ(marks_text(adif::marks_of(r, adif::source_of(c.program))), c.marks) << c.what;
    }
}

// A key of the duplicate rule's form.
std::string key(const char* call, const char* date, const char* time, const char* band, const char* mode) {
    // The parts stand in the order make_duplicate_key() writes them, and are taken as given: the
    // caller passes them already in the key's form (YYYYMMDD, HHMM). An empty part keeps its tab,
    // so the parts after it stay in their places.
    return std::string(call) + '\t' + date + '\t' + time + '\t' + band + '\t' + mode;
}

TEST(ConfirmationMatching, TheServicesRule) {
    const std::string ours = key("W1AW", "20240315", "1432", "20m", "SSB");
    struct Case {
        const char* what;
        std::string theirs;
        bool matches;
    };
    // The tolerance is inclusive on both sides: 1432 reaches 1402 and 1502, and 1503 is already
    // out. The next day's case has the same HHMM but lies 1440 minutes away, so it fails if the
    // date is left out of the sum.
    const Case cases[] = {
        {"the same minute", key("W1AW", "20240315", "1432", "20m", "SSB"), true},
        {"30 minutes later", key("W1AW", "20240315", "1502", "20m", "SSB"), true},
        {"30 minutes earlier", key("W1AW", "20240315", "1402", "20m", "SSB"), true},
        {"31 minutes later", key("W1AW", "20240315", "1503", "20m", "SSB"), false},
        {"the next day", key("W1AW", "20240316", "1432", "20m", "SSB"), false},
        {"another band", key("W1AW", "20240315", "1432", "40m", "SSB"), false},
        {"another mode group", key("W1AW", "20240315", "1432", "20m", "CW"), false},
        {"a mode of the same group", key("W1AW", "20240315", "1432", "20m", "FM"), true},
        {"LoTW's own name of the group", key("W1AW", "20240315", "1432", "20m", "PHONE"), true},
        {"a portable call is another call", key("W1AW/P", "20240315", "1432", "20m", "SSB"), false},
        {"no time", key("W1AW", "20240315", "", "20m", "SSB"), false},
    };
    // With a single QSO in the index, whether match() returns anything is enough to tell the cases
    // apart.
    adif::QsoIndex index;
    index.add(ours);
    for (const Case& c : cases) EXPECT_EQ(index.match(c.theirs).has_value(), c.matches) << c.what;
    // Across midnight, data modes together.
    index.add(key("K1ABC", "20231231", "2350", "40m", "RTTY"));
    // 2350 to 0010 is 20 minutes, though day, month and year all change. What comes back is the
    // log's own key, with its RTTY and its time, not the FT8 key that was asked for.
    EXPECT_EQ(index.match(key("K1ABC", "20240101", "0010", "40m", "FT8")),
              key("K1ABC", "20231231", "2350", "40m", "RTTY"));
}

TEST(ConfirmationMatching, TheNearestQsoOfTheStationTakesIt) {
    adif::QsoIndex index;
    // Two QSOs with one station on one day on the same band and group, and
    // one on another band.
    index.add(key("W1AW", "20240315", "1000", "20m", "SSB"));
    // USB shares the group of SSB but is another word: the index has to give back the mode each
    // QSO was added with, or the returned key would not be the log's.
    index.add(key("W1AW", "20240315", "1020", "20m", "USB"));
    index.add(key("W1AW", "20240315", "1800", "20m", "SSB"));
    index.add(key("W1AW", "20240315", "1010", "40m", "SSB"));
    index.add(key("W1AW", "", "", "20m", "SSB"));  // no date nor time: never matched by time
    struct Case {
        std::string theirs;
        std::optional<std::string> ours;
    };
    // From 1014 it is 14 minutes to 1000 and 6 to 1020, so 1020 wins; from 1010 both are 10 away
    // and the earlier is taken. 0925 is 35 minutes before 1000, too far. The 40m QSO at 1010 fits
    // the CW case to the minute and is still refused for its group.
    const Case cases[] = {
        {key("W1AW", "20240315", "1805", "20m", "PHONE"), key("W1AW", "20240315", "1800", "20m", "SSB")},
        {key("W1AW", "20240315", "1014", "20m", "SSB"), key("W1AW", "20240315", "1020", "20m", "USB")},
        {key("W1AW", "20240315", "1010", "20m", "SSB"), key("W1AW", "20240315", "1000", "20m", "SSB")},  // a tie
        {key("W1AW", "20240315", "0925", "20m", "SSB"), std::nullopt},
        {key("W1AW", "20240315", "1010", "40m", "CW"), std::nullopt},
        {key("W1AW", "20240315", "1010", "15m", "SSB"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(index.match(c.theirs), c.ours) << c.theirs;
}

// Compares the two ways of making a key on 20000 random records. A change to make_duplicate_key()
// that QsoKeyMaker doesn't follow should show up here.
TEST(ConfirmationMatching, FastKeysAreTheDuplicateRulesKeys) {
    // Words of every kind the log holds: calls plain and not (accents in
    // code page 437, blanks written as _, the ends an export drops), dates
    // and times of every form, frequencies in and out of the bands, modes
    // of ADIF, of the rig, and of no one.
    const std::vector<std::string> names = {"W1AW", "ik2abc", "IK2ABC/P", "_ig9abc", "Mario_Rossi", "Jos\x82",
                                            "-",    "?",      "K1ABC-",   "3D2/c",   "a_b_c",       "VP2E/W1AW"};
    const std::vector<std::string> dates = {"21/12/91", "1/2/3",      "01.02.2003", "31-12-99",
                                            "29/02/23", "2027-01-03", "-"};
    const std::vector<std::string> times = {"10:40", "1040", "10.40", "10:40:30", "25:70", "-", "9:05"};
    // 1e30 is more than a 64-bit count of hertz can hold, and 0 and -3 are no real frequencies:
    // both ways must treat such values alike too.
    const std::vector<float> freqs = {14.195f, 7.0f, 14.000f, 27.125f, 0.0f, 144.3f, 1e30f, -3.0f};
    const std::vector<std::string> modes = {"USB", "cw", "FT8", "PKTUSB", "fonia", "-", "?", "JT9H_FAST", "mfsk"};
    // The fixed seed, with a plain remainder in place of a library distribution, draws the same
    // records on every run, so a failure can be repeated.
    std::mt19937 random(33);
    // One maker serves all the records: with so few frequencies and modes, nearly every key is
    // built from parts it has kept, which is where a part filed under the wrong word would show.
    adif::QsoKeyMaker maker;
    for (int i = 0; i < 20000; ++i) {
        records::qso_record rec;
        // Returns a copy; the c_str() taken from it below is valid until the end of that snprintf
        // statement, and must not be kept longer.
        const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
        std::snprintf(rec.nome, sizeof rec.nome, "%s", pick(names).c_str());
        std::snprintf(rec.a_code, sizeof rec.a_code, "%s", pick(dates).c_str());
        std::snprintf(rec.ora, sizeof rec.ora, "%s", pick(times).c_str());
        rec.freq = pick(freqs);
        // About one record in eight has no frequency while freq still holds a value, so a key that
        // looks at freq alone gets a band where the rule leaves the part empty.
        rec.has_freq = random() % 8 != 0;
        std::snprintf(rec.modo, sizeof rec.modo, "%s", pick(modes).c_str());
        // Stops at the first difference, as one fault could otherwise fail thousands of times.
        // rec.ora is passed because the maker takes the time from there itself.
        ASSERT_EQ(maker.key(rec), adif::duplicate_key(rec, rec.ora)) << rec.nome << " " << rec.modo;
    }
}

}  // namespace
