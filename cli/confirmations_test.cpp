// The confirmations end to end: what adif-import files from each kind of
// source onto the log's QSOs, a LoTW report over a log that holds all its
// QSOs (typed and imported), the export's fields read back by readers of
// others and imported again, karven qsl's marks and lists, and karven
// station with what stands in for it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adif/adif_readers_test_support.h"
#include "adif/adif_test_support.h"
#include "log/log_test_support.h"
#include "tests/support/launcher.h"

namespace {

using adif_test::karven;
using karven_test::Sandbox;
using log_test::record_line;

// The length counts the bytes of the value and not the space after it: CALL and W1AW give
// "<CALL:4>W1AW ".
std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}
// Pairs in a vector, not a map, so that the fields go out in the order the test wrote them.
std::string record(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string r;
    for (const auto& [n, v] : fields) r += field(n, v);
    return r + "<EOR>\n";
}

// Typed at the entry screen, as it writes them.
const std::string kTypedLog = record_line("W1AW 15/03/24 14:32 14.195000 USB 59 Boston -") +
                              record_line("DL1ABC 16/03/24 08:05 7.010000 CW 599 - -") +
                              record_line("K1ABC 16/03/24 10:00 14.074000 FT8 -10 - -") +
                              record_line("JA1XYZ 17/03/24 22:10 21.074000 FT4 -12 - -");

// std::getline drops only the LF, so each line of a CRLF file keeps its CR, and the expected lines
// must end in one. Equal lines collapse into one, which is why a caller that cares about doubles
// has to count them separately.
std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// Four sources are imported over the same typed log, and the qsl1 each one leaves is compared
// whole, together with the line of counts.
TEST(ConfirmationImport, EachKindOfSourceFilesItsConfirmationsOnTheLogsQsos) {
    struct Case {
        const char* what;
        std::string header;
        std::string records;
        // The whole file expected: call, date, time, band, mode, kind of confirmation, and its
        // date or "-" where the source gave none. The time is the one in the log, not the one in
        // the source: W1AW's eQSL says 14:40 and is filed under 14:32.
        std::string qsl1;
        // QSOs are counted here, not lines of qsl1. In the QRZ case W1AW gains a lotw and an eqsl
        // line, yet the import says 1 QSO confirmed.
        const char* said;  // the import's line of the confirmations
    };
    // In the LoTW case K1ABC has QSL_RCVD N and leaves no line, while K9NEW is not in the log and
    // is appended, hence 3 confirmed and 1 appended. In the eQSL inbox the sender's QSL_SENT and
    // QSLSDATE stand for a card received here. In the QRZ export JA1XYZ has nothing but
    // APP_QRZLOG_STATUS and files nothing. In the logger's file DL1ABC yields a sent and a paper
    // line, and the record without CALL is the one that matched nothing.
    const Case cases[] = {
        {"a LoTW report (PROGRAMID LoTW): a match 10 minutes off, FT4 as MFSK, a QSO the log lacks",
         "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<APP_LoTW_LASTQSL:19>2024-04-02 "
         "10:00:00\n<eoh>\n",
         record({{"APP_LoTW_OWNCALL", "IK2XYZ"},
                 {"CALL", "W1AW"},
                 {"BAND", "20M"},
                 {"MODE", "SSB"},
                 {"APP_LoTW_MODEGROUP", "PHONE"},
                 {"QSO_DATE", "20240315"},
                 {"TIME_ON", "143200"},
                 {"QSL_RCVD", "Y"},
                 {"QSLRDATE", "20240401"}}) +
             record({{"CALL", "DL1ABC"},
                     {"BAND", "40M"},
                     {"MODE", "CW"},
                     {"QSO_DATE", "20240316"},
                     {"TIME_ON", "081500"},
                     {"QSL_RCVD", "Y"},
                     {"QSLRDATE", "20240402"}}) +
             record({{"CALL", "K1ABC"},
                     {"BAND", "20M"},
                     {"MODE", "FT8"},
                     {"QSO_DATE", "20240316"},
                     {"TIME_ON", "100000"},
                     {"QSL_RCVD", "N"}}) +
             record({{"CALL", "JA1XYZ"},
                     {"BAND", "15M"},
                     {"MODE", "MFSK"},
                     {"SUBMODE", "FT4"},
                     {"QSO_DATE", "20240317"},
                     {"TIME_ON", "221015"},
                     {"QSL_RCVD", "Y"}}) +
             record({{"CALL", "K9NEW"},
                     {"BAND", "20M"},
                     {"MODE", "FT8"},
                     {"QSO_DATE", "20240318"},
                     {"TIME_ON", "120000"},
                     {"QSL_RCVD", "Y"},
                     {"QSLRDATE", "20240402"}}),
         "W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
         "DL1ABC 2024-03-16 08:05 40m CW lotw 2024-04-02\r\n"
         "JA1XYZ 2024-03-17 22:10 15m MFSK lotw -\r\n"
         "K9NEW 2024-03-18 12:00 20m FT8 lotw 2024-04-02\r\n",
         "3 QSOs of log3 confirmed, 1 QSOs appended with their confirmations, 0 confirmations already in qsl1, "
         "0 matched nothing\n"},
        {"an eQSL inbox: the other stations' cards, on the day they sent them",
         "Received eQSLs for IK2XYZ\n<PROGRAMID:21>eQSL.cc DownloadInBox\n<ADIF_Ver:1>1\n<EOH>\n",
         record({{"CALL", "W1AW"},
                 {"QSO_DATE", "20240315"},
                 {"TIME_ON", "1440"},
                 {"BAND", "20M"},
                 {"MODE", "SSB"},
                 {"RST_SENT", "59"},
                 {"QSL_SENT", "Y"},
                 {"QSL_SENT_VIA", "E"},
                 {"QSLSDATE", "20240320"},
                 {"APP_EQSL_AG", "Y"}}) +
             record({{"CALL", "K1ABC"},
                     {"QSO_DATE", "20240316"},
                     {"TIME_ON", "1003"},
                     {"BAND", "20M"},
                     {"MODE", "FT8"},
                     {"QSL_SENT", "Y"},
                     {"QSL_SENT_VIA", "E"}}),
         "W1AW 2024-03-15 14:32 20m SSB eqsl 2024-03-20\r\n"
         "K1ABC 2024-03-16 10:00 20m FT8 eqsl -\r\n",
         "2 QSOs of log3 confirmed, 0 QSOs appended with their confirmations, 0 confirmations already in qsl1, "
         "0 matched nothing\n"},
        {"a QRZ logbook export: LoTW's and eQSL's fields, not QRZ's own status",
         "QRZLogbook download\n<ADIF_VER:5>3.1.0\n<PROGRAMID:10>QRZLogbook\n<eoh>\n",
         record({{"CALL", "W1AW"},
                 {"QSO_DATE", "20240315"},
                 {"TIME_ON", "1432"},
                 {"BAND", "20m"},
                 {"MODE", "SSB"},
                 {"LOTW_QSL_RCVD", "Y"},
                 {"LOTW_QSLRDATE", "20240402"},
                 {"EQSL_QSL_RCVD", "Y"},
                 {"EQSL_QSLRDATE", "20240403"},
                 {"QSL_RCVD", "N"},
                 {"APP_QRZLOG_STATUS", "C"}}) +
             record({{"CALL", "JA1XYZ"},
                     {"QSO_DATE", "20240317"},
                     {"TIME_ON", "2210"},
                     {"BAND", "15m"},
                     {"MODE", "MFSK"},
                     {"SUBMODE", "FT4"},
                     {"APP_QRZLOG_STATUS", "C"}}),
         "W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-02\r\n"
         "W1AW 2024-03-15 14:32 20m SSB eqsl 2024-04-03\r\n",
         "1 QSOs of log3 confirmed, 0 QSOs appended with their confirmations, 0 confirmations already in qsl1, "
         "0 matched nothing\n"},
        {"a logger's file: paper cards both ways, and a confirmation of no station",
         "Log4OM export\n<PROGRAMID:6>LOG4OM\n<EOH>\n",
         record({{"CALL", "DL1ABC"},
                 {"QSO_DATE", "20240316"},
                 {"TIME_ON", "0805"},
                 {"FREQ", "7.010"},
                 {"MODE", "CW"},
                 {"QSL_SENT", "Y"},
                 {"QSLSDATE", "20240320"},
                 {"QSL_RCVD", "Y"},
                 {"QSLRDATE", "20240501"}}) +
             record(
                 {{"QSO_DATE", "20240316"}, {"TIME_ON", "0900"}, {"BAND", "40m"}, {"MODE", "CW"}, {"QSL_RCVD", "Y"}}),
         "DL1ABC 2024-03-16 08:05 40m CW sent 2024-03-20\r\n"
         "DL1ABC 2024-03-16 08:05 40m CW paper 2024-05-01\r\n",
         "1 QSOs of log3 confirmed, 0 QSOs appended with their confirmations, 0 confirmations already in qsl1, "
         "1 matched nothing\n"},
    };
    for (const Case& c : cases) {
        // A new sandbox for each case keeps qsl1 from carrying over; otherwise W1AW's lotw line
        // from the first case would already be there in the third.
        Sandbox sb;
        sb.write_file("log3", kTypedLog);
        sb.write_file("in.adi", c.header + c.records);
        const adif_test::Result r = karven(sb, {"adif-import", "in.adi"});
        // Status 0 is expected in the last case too: a confirmation that matches nothing does not
        // make the import fail.
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(sb.read_file("qsl1"), c.qsl1) << c.what;
        // Putting the command's name in front pins the start of the counts, so "13 QSOs" could not
        // pass for "3 QSOs".
        EXPECT_NE(r.out.find("karven adif-import: " + std::string(c.said)), std::string::npos) << c.what << "\n"
                                                                                               << r.out;
    }
}

// The log holds 44 QSOs, 4 typed and 40 imported; the report covers the 40 and two of the typed
// ones. All 42 must be recognised as duplicates, 32 of them confirmed, and a second import of the
// report must change neither file.
TEST(ConfirmationImport, ALotwReportOverALogHoldingItsQsosLandsEachOnceAndLeavesTheLogAsItWas) {
    Sandbox sb;
    // QSOs typed, and QSOs another logger's file brought in before.
    std::string theirs = "<PROGRAMID:6>WSJT-X <EOH>\n";
    // The QSOs run from 10:00 to 10:39, one a minute, so many lie close together in time on one
    // band and mode; the call, K0ZZ to K39ZZ, is what tells them apart. The six digits and the
    // terminating zero fit in time[8].
    for (int i = 0; i < 40; ++i) {
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d00", 10 + i / 60, i % 60);
        theirs += record({{"CALL", "K" + std::to_string(i) + "ZZ"},
                          {"QSO_DATE", "20240320"},
                          {"TIME_ON", time},
                          {"FREQ", "14.074"},
                          {"MODE", "FT8"},
                          {"RST_SENT", "-10"}});
    }
    sb.write_file("log3", kTypedLog);
    sb.write_file("theirs.adi", theirs);
    ASSERT_EQ(karven(sb, {"adif-import", "theirs.adi"}).status, 0);
    // Taken after the first import, so that it includes the 40 QSOs and any later difference comes
    // from the report.
    const std::string log_before = sb.read_file("log3");

    // LoTW's report of them all: the imported ones confirmed but every
    // fourth, at LoTW's own time (seconds) and mode group; the typed ones too.
    std::string report = "<PROGRAMID:4>LoTW <eoh>\n";
    std::set<std::string> want;
    // Ten QSOs, i = 0, 4, up to 36, are reported with QSL_RCVD N, which leaves 30 to be confirmed.
    // For i = 7 the report says 100742 while the line expected in qsl1 shows 10:07, the log's own
    // minute.
    for (int i = 0; i < 40; ++i) {
        const bool confirmed = i % 4 != 0;
        char time[8], shown[8];
        std::snprintf(time, sizeof time, "%02d%02d42", 10 + i / 60, i % 60);
        std::snprintf(shown, sizeof shown, "%02d:%02d", 10 + i / 60, i % 60);
        const std::string call = "K" + std::to_string(i) + "ZZ";
        report += record({{"CALL", call},
                          {"BAND", "20M"},
                          {"MODE", "FT8"},
                          {"APP_LoTW_MODEGROUP", "DATA"},
                          {"QSO_DATE", "20240320"},
                          {"TIME_ON", time},
                          {"QSL_RCVD", confirmed ? "Y" : "N"},
                          {"QSLRDATE", "20240401"}});
        if (confirmed) want.insert(call + " 2024-03-20 " + shown + " 20m FT8 lotw 2024-04-01\r");
    }
    // This one differs from the log in two ways, 14:50 against 14:32 and the mode group PHONE
    // against SSB, and must still match.
    report += record({{"CALL", "W1AW"},
                      {"BAND", "20M"},
                      {"MODE", "PHONE"},
                      {"QSO_DATE", "20240315"},
                      {"TIME_ON", "145000"},
                      {"QSL_RCVD", "Y"},
                      {"QSLRDATE", "20240402"}});
    report += record({{"CALL", "DL1ABC"},
                      {"BAND", "40M"},
                      {"MODE", "CW"},
                      {"QSO_DATE", "20240316"},
                      {"TIME_ON", "080500"},
                      {"QSL_RCVD", "Y"},
                      {"QSLRDATE", "20240403"}});
    // The lines expected carry the log's time and mode, 14:32 and SSB, not the 14:50 and PHONE of
    // the report.
    want.insert("W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-02\r");
    want.insert("DL1ABC 2024-03-16 08:05 40m CW lotw 2024-04-03\r");
    sb.write_file("lotw.adi", report);

    const adif_test::Result first = karven(sb, {"adif-import", "lotw.adi"});
    ASSERT_EQ(first.status, 0) << first.err;
    // 42 is the 40 imported QSOs and the 2 typed ones. The ten that are not confirmed count as
    // duplicates as well.
    EXPECT_NE(first.out.find("0 QSOs appended to log3, 42 duplicates skipped"), std::string::npos) << first.out;
    // 30 of the imported QSOs and the 2 typed ones make 32.
    EXPECT_NE(first.out.find("32 QSOs of log3 confirmed, 0 QSOs appended with their confirmations, 0 "
                             "confirmations already in qsl1, 0 matched nothing"),
              std::string::npos)
        << first.out;
    EXPECT_EQ(sb.read_file("log3"), log_before);
    const std::string qsl1 = sb.read_file("qsl1");
    EXPECT_EQ(lines_of(qsl1), want);
    // The comparison of sets above would miss a line written twice; the count of line ends would
    // then be 33 against 32.
    EXPECT_EQ(std::count(qsl1.begin(), qsl1.end(), '\n'), static_cast<long>(want.size()));

    // Again: nothing more, nothing doubled.
    const adif_test::Result again = karven(sb, {"adif-import", "lotw.adi"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The first count covers newly filed confirmations, so it falls to 0 and the same 32 are now
    // counted as already there.
    EXPECT_NE(again.out.find("0 QSOs of log3 confirmed, 0 QSOs appended with their confirmations, 32 "
                             "confirmations already in qsl1"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(sb.read_file("qsl1"), qsl1);
    EXPECT_EQ(sb.read_file("log3"), log_before);
}

// A round trip: the log, its confirmations and the station go out as ADIF, outside readers check
// the file, and importing it into the same log must change nothing.
TEST(ConfirmationExport, EveryQsoGoesOutWithItsStationAndConfirmationsAndComesBackAsANoOp) {
    Sandbox sb;
    sb.write_file("log3", kTypedLog);
    // W1AW has two confirmations, one of them undated, DL1ABC only a card sent, JA1XYZ an eQSL,
    // and K1ABC none, so the export meets each of these situations. JA1XYZ stands here as MFSK
    // although it was typed as FT4.
    sb.write_file("qsl1",
                  "W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
                  "W1AW 2024-03-15 14:32 20m SSB paper -\r\n"
                  "DL1ABC 2024-03-16 08:05 40m CW sent 2024-03-20\r\n"
                  "JA1XYZ 2024-03-17 22:10 15m MFSK eqsl 2024-04-04\r\n");
    // The station has to be set before the export, which takes its station fields from it. The
    // call is given in lower case and expected in capitals from here on.
    ASSERT_EQ(karven(sb, {"station", "--call", "ik2xyz", "--locator", "JN45LL", "--name", "Mario Rossi"}).status, 0);
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "out.adi"});
    ASSERT_EQ(out.status, 0) << out.err;
    adif_test::expect_readers_take(sb.path("out.adi"), 4);
    std::string why;
    const adif_test::fs::path modules = adif_test::reader_modules(why);
    const std::string adi = sb.read_file("out.adi");
    // Fragments that run up to <EOR> also show that no further field follows. W1AW's paper card
    // has no date, so QSL_RCVD is followed directly by the LoTW fields, with no QSLRDATE between
    // them.
    for (const char* f :
         {"<STATION_CALLSIGN:6>IK2XYZ <OPERATOR:6>IK2XYZ <MY_GRIDSQUARE:6>JN45LL "
          "<MY_NAME:11>Mario Rossi <QSL_RCVD:1>Y <LOTW_QSL_RCVD:1>Y <LOTW_QSLRDATE:8>20240401 <EOR>",
          "<QSL_SENT:1>Y <QSLSDATE:8>20240320 <EOR>", "<EQSL_QSL_RCVD:1>Y <EQSL_QSLRDATE:8>20240404 <EOR>"})
        EXPECT_NE(adi.find(f), std::string::npos) << f << "\n" << adi;
    // Where no reader modules are found, only this block is skipped; the checks of the text above
    // have already run.
    if (!modules.empty()) {
        const std::vector<std::string> read = adif_test::read_leniently(modules, sb.path("out.adi"));
        // Five entries for four QSOs: the first QSO, W1AW, is looked for at index 1, after an
        // entry that precedes the QSOs.
        ASSERT_EQ(read.size(), 5u);
        EXPECT_NE(read[1].find("lotw_qsl_rcvd=Y"), std::string::npos) << read[1];
        EXPECT_NE(read[1].find("station_callsign=IK2XYZ"), std::string::npos) << read[1];
    }
    // For one run another call; the file itself as it was.
    const adif_test::Result other = karven(sb, {"adif-export", "--call", "IK2ABC"}, {"KARVEN_LOCATOR=JN45"});
    // With no --output the ADIF comes on standard output. The call comes from the option and the
    // locator from the environment, JN45 with a length of 4 in place of the stored JN45LL.
    EXPECT_NE(other.out.find("<STATION_CALLSIGN:6>IK2ABC <OPERATOR:6>IK2ABC <MY_GRIDSQUARE:4>JN45 "),
              std::string::npos);
    EXPECT_EQ(sb.read_file("stazion1"), "call IK2XYZ\r\nlocator JN45LL\r\nname Mario Rossi\r\n");

    // Its import into the log it came from: nothing appended anywhere.
    const std::string log = sb.read_file("log3"), qsl1 = sb.read_file("qsl1");
    // K1ABC went out without a confirmation and is still one of the 4 duplicates. The 4
    // confirmations are W1AW's two, DL1ABC's card sent and JA1XYZ's eQSL, so a card sent counts
    // among them too.
    const adif_test::Result back = karven(sb, {"adif-import", "out.adi"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("0 QSOs appended to log3, 4 duplicates skipped"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("0 QSOs of log3 confirmed, 0 QSOs appended with their confirmations, 4 "
                            "confirmations already in qsl1"),
              std::string::npos)
        << back.out;
    EXPECT_EQ(sb.read_file("log3"), log);
    EXPECT_EQ(sb.read_file("qsl1"), qsl1);
}

// The steps share one sandbox and build on each other: every mark adds to the qsl1 that the later
// lists, the undo and the question at the terminal work from.
TEST(KarvenQsl, CardsMarkedByCallAndDateAndTheListsOfWhatIsLeft) {
    Sandbox sb;
    // A second QSO with W1AW on the same day makes call and date ambiguous. It becomes record 5,
    // and its LSB appears as SSB in the messages and in qsl1.
    sb.write_file("log3", kTypedLog + record_line("W1AW 15/03/24 18:00 7.150000 LSB 59 Boston -"));
    // The fixed clock supplies the date of a mark made without --on, so the expected lines do not
    // depend on the day the test runs.
    const std::vector<std::string> today = {"KARVEN_CTY=", "SOURCE_DATE_EPOCH=1714521600"};  // 2024-05-01 UTC
    // Two QSOs with W1AW that day: no mark without a choice.
    const adif_test::Result two = karven(sb, {"qsl", "--received", "w1aw", "15/03/24"}, today);
    // An ambiguous request ends with status 2 and a request that finds no QSO, further down, with
    // 1. The ambiguous one must not even create qsl1.
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("2 QSOs with w1aw on 2024-03-15; say which with --which"), std::string::npos) << two.err;
    // The number for --which is the place in this list, not the record number: choice 2 is record
    // 5.
    EXPECT_NE(two.err.find("  2)       5 W1AW         2024-03-15 18:00 40m    SSB"), std::string::npos) << two.err;
    EXPECT_FALSE(sb.exists("qsl1"));
    const adif_test::Result one = karven(sb, {"qsl", "--received", "W1AW", "2024-03-15", "--which", "2"}, today);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "karven qsl: record 5, W1AW 2024-03-15 18:00 40m SSB: QSL received 2024-05-01\n");
    // The band alone singles out the 14:32 QSO, so no --which is needed, and --on replaces the
    // date of today.
    EXPECT_EQ(karven(sb, {"qsl", "--sent", "W1AW", "15/03/24", "--band", "20m", "--on", "20/03/24"}, today).status, 0);
    // 08:30 is 25 minutes from the logged 08:05 and is accepted; the 08:36 tried below is 31
    // minutes away and is not.
    EXPECT_EQ(karven(sb, {"qsl", "--received", "DL1ABC", "16/03/24", "--time", "08:30"}, today).status, 0);
    // The lines stand in the order in which the marks were made, not in that of the log: record 5
    // comes first.
    EXPECT_EQ(sb.read_file("qsl1"),
              "W1AW 2024-03-15 18:00 40m SSB paper 2024-05-01\r\n"
              "W1AW 2024-03-15 14:32 20m SSB sent 2024-03-20\r\n"
              "DL1ABC 2024-03-16 08:05 40m CW paper 2024-05-01\r\n");
    // Past the tolerance, or another mode group: no QSO.
    EXPECT_EQ(karven(sb, {"qsl", "--received", "DL1ABC", "16/03/24", "--time", "08:36"}, today).status, 1);
    // No time is given, so the mode is the only thing that rules the QSO out: it was logged in CW.
    EXPECT_EQ(karven(sb, {"qsl", "--received", "DL1ABC", "16/03/24", "--mode", "SSB"}, today).status, 1);

    // The cards owed in reply, and what no confirmation counts for.
    const adif_test::Result owed = karven(sb, {"qsl", "--to-send"}, today);
    EXPECT_EQ(owed.status, 0) << owed.err;
    EXPECT_NE(owed.out.find("      5 W1AW "), std::string::npos) << owed.out;
    EXPECT_NE(owed.out.find("      2 DL1ABC "), std::string::npos) << owed.out;
    // Records 5 and 2 have a paper line and no sent line. Record 1 has only a card sent, so
    // nothing is owed for it.
    EXPECT_NE(owed.out.find("2 QSOs whose paper QSL came and was not answered\n"), std::string::npos) << owed.out;
    const adif_test::Result left = karven(sb, {"qsl", "--unconfirmed", "--band", "20M"}, today);
    EXPECT_NE(left.out.find("      1 W1AW "), std::string::npos) << left.out;  // a card sent is no confirmation
    // The two are records 1 and 3, W1AW and K1ABC; the other unconfirmed QSO, JA1XYZ, is on 15m
    // and falls outside the band asked for.
    EXPECT_NE(left.out.find("2 QSOs not confirmed by LoTW and paper QSLs\n"), std::string::npos) << left.out;

    // Taken away again, the other lines as they were.
    EXPECT_EQ(karven(sb, {"qsl", "--sent", "W1AW", "15/03/24", "--which", "all", "--undo"}, today).status, 0);
    // "--which all" took in both W1AW QSOs of that day, but --undo with --sent removed only the
    // sent line; the paper line of 18:00 stays.
    EXPECT_EQ(sb.read_file("qsl1"),
              "W1AW 2024-03-15 18:00 40m SSB paper 2024-05-01\r\n"
              "DL1ABC 2024-03-16 08:05 40m CW paper 2024-05-01\r\n");

    // At a terminal the command asks which.
    const std::string command = std::string("printf '9\\n1\\n' | script -qec '") + KARVEN_BINARY +
                                " qsl --received W1AW 15/03/24 --on 2024-05-02' /dev/null";
    // The program run here is /bin/sh, not karven: the shell pipes two answers into script, which
    // gives karven a pseudo-terminal so that it asks. The 9 lies outside the two choices, and the
    // 1 then picks the QSO of 14:32. The clock is not fixed in this environment, which is why the
    // command passes --on.
    const karven_test::Outcome asked =
        karven_test::run_karven(sb.dir(), {"-c", command}, {"KARVEN_CTY="}, {}, "/bin/sh");
    EXPECT_EQ(asked.status, 0) << sb.read_file(".stdout") << sb.read_file(".stderr");
    EXPECT_NE(sb.read_file(".stdout").find("Which? (1-2"), std::string::npos) << sb.read_file(".stdout");
    EXPECT_NE(sb.read_file("qsl1").find("W1AW 2024-03-15 14:32 20m SSB paper 2024-05-02\r\n"), std::string::npos);
}

// One stazion1 goes through its whole life: absent, edited, left alone by refused commands, and
// relieved of one setting.
TEST(KarvenStation, ShownSetAndStoodInForOneRun) {
    Sandbox sb;
    EXPECT_EQ(karven(sb, {"station"}).out,
              "no stazion1 here: set the station with karven station --call CALL --locator LOCATOR\n");
    // A file edited by hand, with LF line ends, a comment, a line that is none of the station's
    // settings and an old call, to see what a change keeps.
    sb.write_file("stazion1", "# mine\nbeam 3el\ncall IK2OLD\n");
    const adif_test::Result set =
        karven(sb, {"station", "--call", "ik2xyz", "--locator", "jn45ll", "--qth", "Monte Rosa"});
    EXPECT_EQ(set.status, 0) << set.err;
    // The listing shows the settings alone; the comment and the beam line stay in the file but are
    // not shown.
    EXPECT_EQ(set.out, "stazion1:\n  call           IK2XYZ\n  locator        JN45LL\n  qth            Monte Rosa\n");
    // The call is replaced where it stood, the new settings are added at the end, and the lines
    // kept from before get CRLF ends like the rest.
    EXPECT_EQ(sb.read_file("stazion1"), "# mine\r\nbeam 3el\r\ncall IK2XYZ\r\nlocator JN45LL\r\nqth Monte Rosa\r\n");
    struct Bad {
        std::vector<std::string> args;
        const char* err;
    };
    // The last entry goes to dxcc instead of station: its --call is checked too, and the message
    // differs only in the name of the command.
    const Bad bad[] = {
        {{"station", "--call", "W1"}, "karven: station: --call: \"W1\" is no call sign\n"},
        {{"station", "--locator", "ZZ99"}, "karven: station: --locator: \"ZZ99\" is no locator of 4 or 6 characters\n"},
        {{"station", "--name", "Mario\nRossi"},
         "karven: station: --name takes one line of text, without control characters\n"},
        {{"station", "--beam", "3el"}, "karven: station: unknown argument --beam\n"},
        {{"dxcc", "--call", "nocall"}, "karven: dxcc: --call: \"nocall\" is no call sign\n"},
    };
    for (const Bad& b : bad) {
        const adif_test::Result r = karven(sb, b.args);
        EXPECT_EQ(r.status, 2) << b.args[1];
        // Only the text before "usage:" is compared, so the usage text can change freely. Without
        // that word find returns npos and substr yields the whole of the error output.
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), b.err);
    }
    // None of the five refused commands may have touched the file.
    EXPECT_EQ(sb.read_file("stazion1"), "# mine\r\nbeam 3el\r\ncall IK2XYZ\r\nlocator JN45LL\r\nqth Monte Rosa\r\n");
    // An empty value takes a setting away.
    EXPECT_EQ(karven(sb, {"station", "--qth", ""}).status, 0);
    // The qth line is gone altogether, not kept with nothing after its name, and the other lines
    // are as they were.
    EXPECT_EQ(sb.read_file("stazion1"), "# mine\r\nbeam 3el\r\ncall IK2XYZ\r\nlocator JN45LL\r\n");
}

}  // namespace
