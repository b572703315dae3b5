// ADIF as other loggers, contest programs and QSL services write it: each
// class of real file that lost QSOs, as a small fixture imported end to
// end, and the exports those services must accept.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "adif/adif_readers_test_support.h"
#include "adif/adif_test_support.h"
#include "log/log_test_support.h"

namespace {

using adif_test::karven;
using karven_test::Sandbox;
using log_test::record_line;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A QSO as most loggers write it, with `extra` fields before its <EOR>.
std::string qso(const std::string& call, const std::string& freq_fields, const std::string& extra = "") {
    // The length of the call is counted here, but freq_fields and extra go in as they are, so the
    // caller writes their tags with the right lengths and ends extra with a blank. Date, time and
    // mode are the same for every record, so the records of one case differ by their calls.
    return "<CALL:" + std::to_string(call.size()) + ">" + call + " <QSO_DATE:8>20210101 <TIME_ON:6>120000 " +
           freq_fields + " <MODE:3>FT8 " + extra + "<EOR>\n";
}

// One import from an empty sandbox: the file given, the whole log expected afterwards, and what
// standard error must and must not hold.
struct ImportCase {
    const char* name;
    std::string adif;
    // Joined end to end and compared with the whole of log3, so a QSO too many, one missing or two
    // in the wrong order fails the case.
    std::vector<std::string> log;   // the lines appended, in order
    // Each part is looked for on its own, in no order. A part that ends in a line end also pins
    // where the message stops: "in kHz\n" fails if a BAND or a "rather than" follows.
    std::vector<std::string> says;  // parts of standard error
    // Guards against noise: a field dropped without a word, or a reading that needs no guess, must
    // leave no trace here. 10368.1 is such a reading, taken as MHz as it stands.
    std::vector<std::string> never_says;
};

TEST(AdifOtherLoggers, EveryQsoOfAReadableFileIsStored) {
    // The plain header, for the cases that are about the records; those that test the header
    // itself write their own.
    const std::string hdr = "Log\n<ADIF_VER:5>3.1.0 <EOH>\n";
    // The frequencies expected are the nearest 32-bit float printed with six decimals, so they can
    // differ from the file's in the last digits: 144.3 comes out as 144.300003, 144.3005 as
    // 144.300507 and 10368.1 as 10368.099609. A frequency taken from BAND alone has three decimals
    // instead (40m gives 7.000), which keeps it apart from a measured one.
    const ImportCase cases[] = {
        {"fields the log does not know: application, user, other versions, misspelt",
         "<ADIF_VER:5>3.1.0 <USERDEF1:8:N>QRP_WATT <EOH>\n" +
             qso("IK2ABC", "<FREQ:6>14.074", "<QSO_PTS:1>2 <APP_N1MM_EXCHANGE1:3>599 <QRP_WATT:1>5 ") +
             qso("W1AW", "<FREQ:6>14.074", "<QSO_PTS:1>1 <TX_POWER:3>100 <EQSL_SEND:1>Y <QSO_COMPL:1>Y ") +
             qso("K1ABC", "<FREQ:6>14.074", "<CLUBLOG_QSO_DOWNLOAD_STATUS:1>Y <QSL_RCVD:1>N "),
         {record_line("IK2ABC 01/01/21 12:00 14.074000 FT8 - - -"),
          record_line("W1AW 01/01/21 12:00 14.074000 FT8 - - -"),
          record_line("K1ABC 01/01/21 12:00 14.074000 FT8 - - -")},
         {"2 records had the field QSO_PTS, which the log has no room for",
          "1 records had the field TX_POWER, which the log has no room for",
          "1 records had the field CLUBLOG_QSO_DOWNLOAD_STATUS, which the log has no room for"},
         {"APP_N1MM", "QRP_WATT", "QSL_RCVD", "not imported\n"}},
        {"a header with tags that are no header fields, and no text before them",
         "<ADIF_VERS:5>3.1.0 <Version_Date:10>2020-01-01 <PROGRAMID:4>Conv <EOH>\n" + qso("IK2ABC", "<FREQ:5>7.074"),
         {record_line("IK2ABC 01/01/21 12:00 7.074000 FT8 - - -")},
         {},
         {"not imported\n", "ADIF_VERS"}},
        {"a header that holds a QSO",
         "<CALL:4>W1AW <QSO_DATE:8>20210101 <TIME_ON:4>1100 <FREQ:5>7.074 <MODE:3>FT8 <EOH>\n" +
             qso("IK2ABC", "<FREQ:5>7.074"),
         {record_line("W1AW 01/01/21 11:00 7.074000 FT8 - - -"),
          record_line("IK2ABC 01/01/21 12:00 7.074000 FT8 - - -")},
         {"record 1 (byte 0): the header holds a QSO's own fields (CALL and QSO_DATE): read as a QSO"},
         {}},
        {"the QSL service's end-of-file trailer",
         hdr + qso("IK2ABC", "<FREQ:5>7.074") + qso("W1AW", "<BAND:3>40m") + "\n<APP_LoTW_EOF>\n",
         {record_line("IK2ABC 01/01/21 12:00 7.074000 FT8 - - -"), record_line("W1AW 01/01/21 12:00 7.000 FT8 - - -")},
         {},
         {"not imported\n", "no length"}},
        {"an <EOF> trailer",
         hdr + qso("IK2ABC", "<FREQ:5>7.074") + "<EOF>",
         {record_line("IK2ABC 01/01/21 12:00 7.074000 FT8 - - -")},
         {},
         {"not imported\n"}},
        {"frequencies with a decimal comma, in Hz, in kHz, and outside their BAND",
         hdr + qso("IK2AAA", "<FREQ:6>14,074 <BAND:3>20m") + qso("IK2BBB", "<FREQ:8>14074000 <BAND:3>20m") +
             qso("IK2CCC", "<FREQ:5>14074 <BAND:3>20m") + qso("IK2DDD", "<FREQ:5>7.074 <BAND:3>20m") +
             qso("IK2EEE", "<FREQ:5>7,074") + qso("IK2FFF", "<FREQ:4>3573") + qso("IK2GGG", "<FREQ:3>abc <BAND:3>20m"),
         {record_line("IK2AAA 01/01/21 12:00 14.074000 FT8 - - -"),
          record_line("IK2BBB 01/01/21 12:00 14.074000 FT8 - - -"),
          record_line("IK2CCC 01/01/21 12:00 14.074000 FT8 - - -"),
          record_line("IK2DDD 01/01/21 12:00 7.074000 FT8 - - -"),
          record_line("IK2EEE 01/01/21 12:00 7.074000 FT8 - - -"),
          record_line("IK2FFF 01/01/21 12:00 3.573000 FT8 - - -"),
          record_line("IK2GGG 01/01/21 12:00 14.000 FT8 - - -")},
         {"FREQ \"14,074\" read as 14.074 MHz, the file giving it with a decimal comma (BAND 20m)",
          "FREQ \"14074000\" read as 14.074 MHz, the file giving it in Hz (BAND 20m)",
          "FREQ \"14074\" read as 14.074 MHz, the file giving it in kHz (BAND 20m)",
          "FREQ 7.074 MHz is in 40m, not in BAND 20m; stored as the file gives it",
          "FREQ \"7,074\" read as 7.074 MHz, the file giving it with a decimal comma\n",
          "FREQ \"3573\" read as 3.573 MHz, the file giving it in kHz\n",
          "FREQ \"abc\" is not a frequency; 14.000 MHz, in BAND 20m, written in its place"},
         {"not imported\n"}},
        // A kHz or Hz reading without BAND that also reads as a microwave band
        // in MHz: the lower band is the likely one, and the guess is told.
        {"frequencies without BAND that are a band in MHz and another in kHz or Hz",
         hdr + qso("IK2AAA", "<FREQ:5>10136") + qso("IK2BBB", "<FREQ:6>144300") + qso("IK2CCC", "<FREQ:7>7074000") +
             qso("IK2DDD", "<FREQ:7>3500000") + qso("IK2EEE", "<FREQ:8>144300,5") + qso("IK2FFF", "<FREQ:7>5760000") +
             qso("IK2GGG", "<FREQ:7>10368.1") + qso("IK2HHH", "<FREQ:4>3500"),
         {record_line("IK2AAA 01/01/21 12:00 10.136000 FT8 - - -"),
          record_line("IK2BBB 01/01/21 12:00 144.300003 FT8 - - -"),
          record_line("IK2CCC 01/01/21 12:00 7.074000 FT8 - - -"),
          record_line("IK2DDD 01/01/21 12:00 3.500000 FT8 - - -"),
          record_line("IK2EEE 01/01/21 12:00 144.300507 FT8 - - -"),
          record_line("IK2FFF 01/01/21 12:00 5760.000000 FT8 - - -"),
          record_line("IK2GGG 01/01/21 12:00 10368.099609 FT8 - - -"),
          record_line("IK2HHH 01/01/21 12:00 3.500000 FT8 - - -")},
         {"FREQ \"10136\" read as 10.136 MHz, the file giving it in kHz, rather than 10136 MHz (3cm)\n",
          "FREQ \"144300\" read as 144.3 MHz, the file giving it in kHz, rather than 144300 MHz (2mm)\n",
          "FREQ \"7074000\" read as 7.074 MHz, the file giving it in Hz, rather than 7074000 MHz (submm)\n",
          "FREQ \"3500000\" read as 3.5 MHz, the file giving it in Hz, rather than 3500000 MHz (submm) or 3500 MHz "
          "(9cm)\n",
          "FREQ \"144300,5\" read as 144.3005 MHz, the file giving it in kHz, with a decimal comma, rather than "
          "144300.5 MHz (2mm)\n",
          "FREQ \"5760000\" read as 5760 MHz, the file giving it in kHz, rather than 5760000 MHz (submm)\n",
          "FREQ \"3500\" read as 3.5 MHz, the file giving it in kHz, rather than 3500 MHz (9cm)\n"},
         {"not imported\n", "10368"}},
        {"lengths counted in characters",
         hdr +
             "<CALL:6>SP9ABC <QSO_DATE:8>20210101 <TIME_ON:4>1200 <FREQ:5>7.074 <MODE:3>FT8 <QTH:6>Kraków "
             "<COMMENT:11>Zażółć gęś <EOR>\n" +
             "<CALL:6>SP9XYZ <QSO_DATE:8>20210101 <TIME_ON:4>1201 <FREQ:5>7.074 <MODE:2>CW <QTH:6>Kraków <EOR>\n",
         {record_line("SP9ABC 01/01/21 12:00 7.074000 FT8 - Kraków Zazólc_ges"),
          record_line("SP9XYZ 01/01/21 12:01 7.074000 CW - Kraków -")},
         {"the length of the field QTH (byte "},
         {"not imported\n"}},
        {"a submode with a blank",
         hdr + "<CALL:6>IK2ABC <QSO_DATE:8>20210101 <TIME_ON:4>1200 <FREQ:5>7.074 <MODE:3>JT9 <SUBMODE:9>JT9H FAST "
               "<EOR>\n",
         {record_line("IK2ABC 01/01/21 12:00 7.074000 JT9H_FAST - - -")},
         {},
         {"not imported\n"}},
    };
    // The case's name goes into each message, since a failed EXPECT does not stop the loop and the
    // later cases still run.
    for (const ImportCase& c : cases) {
        // A sandbox for each case, so each starts without a log. IK2ABC at 12:00 on 7.074 comes in
        // several cases and would be skipped as a duplicate in a log they shared.
        Sandbox sb;
        sb.write_file("in.adi", c.adif);
        const adif_test::Result r = karven(sb, {"adif-import", "in.adi"});
        // Fields left out and frequencies guessed are only told on standard error; the exit status
        // stays 0.
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        std::string log;
        for (const std::string& line : c.log) log += line;
        EXPECT_EQ(sb.read_file("log3"), log) << c.name << "\n" << r.err;
        EXPECT_TRUE(has(r.out, std::to_string(c.log.size()) + " QSOs appended")) << c.name << "\n" << r.out;
        for (const std::string& part : c.says) EXPECT_TRUE(has(r.err, part)) << c.name << ": " << part << "\n" << r.err;
        for (const std::string& part : c.never_says)
            EXPECT_FALSE(has(r.err, part)) << c.name << ": " << part << "\n" << r.err;
    }
}

}  // namespace

namespace {

// The MODE and SUBMODE of each record of an export, "MODE" or "MODE/SUBMODE".
std::vector<std::string> exported_modes(const std::string& adi) {
    // Reads one field of one record by its stated length, or gives an empty string when the record
    // has no such field.
    auto value = [&](std::size_t record_start, std::size_t record_end, const std::string& tag) -> std::string {
        // The "<" and the ":" make the match exact: looking for MODE finds neither <SUBMODE: nor
        // <APP_KARVEN_MODE:, which end in the same letters.
        const std::size_t at = adi.find("<" + tag + ":", record_start);
        // The search runs on to the end of the text, so a hit past this record's <EOR> belongs to
        // a later record and counts as absent.
        if (at == std::string::npos || at > record_end) return "";
        // Two more than the tag's length, for "<" and ":", so this is the place of the first
        // digit: for "<MODE:3>" found at 0 it is 6, and close is 7.
        const std::size_t colon = at + tag.size() + 2, close = adi.find('>', colon);
        const std::size_t len = std::stoul(adi.substr(colon, close - colon));
        // Cut by length and not at the next blank, so a submode such as "JT9H FAST", of length 9,
        // comes back whole.
        return adi.substr(close + 1, len);
    };
    std::vector<std::string> modes;
    // Starts at <EOH> so that the header is passed over, and steps on by 5, the length of "<EOR>".
    // Text without an <EOH> gives an empty list, as a search from npos finds nothing, and so fails
    // any comparison with the modes expected.
    for (std::size_t start = adi.find("<EOH>"), end; (end = adi.find("<EOR>", start)) != std::string::npos;
         start = end + 5) {
        const std::string mode = value(start, end, "MODE"), sub = value(start, end, "SUBMODE");
        modes.push_back(sub.empty() ? mode : mode + "/" + sub);
    }
    // In the order of the export, which the tests compare with as well.
    return modes;
}

// The length counts the value alone; the blank after it lies outside the field and only parts it
// from the next tag.
std::string field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

}  // namespace

// Each MODE and each MODE/SUBMODE pair ADIF enumerates, imported from
// another program's file and exported again, comes out the same, and the
// strict reader takes every record.
TEST(AdifOtherLoggers, EveryEnumeratedModeAndSubmodeRoundTrips) {
    // Read from the source tree, not from the sandbox. A list that cannot be opened yields no
    // lines, which the count after the loop catches.
    std::ifstream list(std::string(KARVEN_SOURCE_DIR) + "/tests/adif/modes.txt");
    std::vector<std::string> want;
    std::string adif = "<EOH>\n";
    int n = 0;
    for (std::string line; std::getline(list, line);) {
        // Blank lines and "#" lines of the list are not modes and take no number.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        // A line is a mode, or a mode, a tab and a submode. Without a tab the submode has to be
        // set empty by hand: npos + 1 wraps to 0, and substr(0) would give the mode again as its
        // own submode.
        const std::string mode = line.substr(0, tab), sub = tab == std::string::npos ? "" : line.substr(tab + 1);
        char time[16];
        // One minute for each record, so that no two look like the same QSO: n = 61 gives 0101, n
        // = 230 gives 0350. The times would repeat from n = 1440, but the number in the call still
        // tells the records apart.
        std::snprintf(time, sizeof time, "%02d%02d", (n / 60) % 24, n % 60);
        adif += field("CALL", "K" + std::to_string(n) + "A") + field("QSO_DATE", "20210101") + field("TIME_ON", time) +
                field("FREQ", "14.074") + field("MODE", mode) + (sub.empty() ? "" : field("SUBMODE", sub)) + "<EOR>\n";
        // Written in the form exported_modes() returns, so the two lists can be compared directly.
        want.push_back(sub.empty() ? mode : mode + "/" + sub);
        ++n;
    }
    // Without this floor an empty or shortened list would make the round trip pass while testing
    // little or nothing.
    ASSERT_GE(want.size(), 230u);
    Sandbox sb;
    sb.write_file("in.adi", adif);
    const adif_test::Result in = karven(sb, {"adif-import", "in.adi"});
    ASSERT_EQ(in.status, 0) << in.err;
    // None may be taken for a duplicate or refused, else the lists compared below would be out of
    // step.
    EXPECT_TRUE(has(in.out, std::to_string(want.size()) + " QSOs appended")) << in.out;
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "out.adi"});
    ASSERT_EQ(out.status, 0) << out.err;
    // The export must not have a word to say about any mode, even where the record still comes
    // out.
    EXPECT_FALSE(has(out.err, "MODE")) << out.err;
    // The log keeps a single word for the mode, so a pair survives only if the export finds the
    // mode again from the submode: JT9 with "JT9H FAST" is stored as JT9H_FAST and must come out
    // as the pair.
    EXPECT_EQ(exported_modes(sb.read_file("out.adi")), want);
    adif_test::expect_readers_take(sb.path("out.adi"), want.size());
}

// What the log holds that real users' exports lost: the rig's own mode
// names, ADIF modes the table lacked, special-event calls, and QSOs an
// import took from BAND alone.
TEST(AdifOtherLoggers, EveryExportRecordHasCallAndMode) {
    // Ten lines written straight into the log, not imported, so that they can hold the rig's own
    // words (PKTUSB, CWR, RTTYR, FM-D). The checks below use their order: places 0 and 3 are the
    // two whose word names no certain data mode.
    const std::string log = record_line("S5530G 21/12/21 10:40 14.074000 PKTUSB 59 - -") +
                            record_line("OL90ITALIA 21/12/21 10:41 7.030000 CWR 599 - -") +
                            record_line("LA40/P 21/12/21 10:42 14.080000 RTTYR 599 - -") +
                            record_line("HF2021HNY 21/12/21 10:43 145.500000 FM-D 59 - -") +
                            record_line("AM70UP9 21/12/21 10:44 3.580000 DOMINOEX 599 - -") +
                            record_line("VE2PEACE 21/12/21 10:45 10.140000 THRB 599 - -") +
                            record_line("OP20FENIKS 21/12/21 10:46 50.313000 QRA64 -20 - -") +
                            record_line("IK2ABC 21/12/21 10:47 14.000 CW 599 - -") +     // from BAND alone
                            record_line("IK2ABC 21/12/21 10:48 14.000000 CW 599 - -") +  // measured at the edge
                            record_line("IK2ABC 21/12/21 10:49 7.074000 JT9H_FAST -10 - -");
    Sandbox sb;
    sb.write_file("log3", log);
    const adif_test::Result r = karven(sb, {"adif-export", "--output", "out.adi"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Checked as the end of standard error, so nothing may follow the summary.
    EXPECT_TRUE(r.err.ends_with("karven adif-export: 10 records exported, 0 warnings\n")) << r.err;
    const std::string adi = sb.read_file("out.adi");
    // Without --data-mode the rig's data words, PKTUSB and FM-D, go out as FT8, while CWR and
    // RTTYR become the plain CW and RTTY.
    EXPECT_EQ(exported_modes(adi), (std::vector<std::string>{"FT8", "CW", "RTTY", "FT8", "DOMINO/DOMINOEX", "THRB",
                                                             "QRA64", "CW", "CW", "JT9/JT9H FAST"}));
    // APP_KARVEN_MODE carries the log's own word, which MODE alone would lose. In the record of
    // 10:47, BAND comes right after TIME_ON: a frequency known only from the band is not exported
    // as FREQ. The one of 10:48, logged as 14.000000, does get its FREQ, without the trailing
    // zeros.
    for (const char* part :
         {"<CALL:6>S5530G <QSO_DATE:8>20211221 <TIME_ON:4>1040 <FREQ:6>14.074 <BAND:3>20m <MODE:3>FT8 "
          "<APP_KARVEN_MODE:6>PKTUSB ",
          "<CALL:10>OL90ITALIA ", "<MODE:2>CW <APP_KARVEN_MODE:3>CWR ", "<CALL:6>LA40/P ", "<CALL:9>HF2021HNY ",
          "<CALL:7>AM70UP9 ", "<CALL:8>VE2PEACE ", "<CALL:10>OP20FENIKS ", "<TIME_ON:4>1047 <BAND:3>20m <MODE:2>CW ",
          "<TIME_ON:4>1048 <FREQ:2>14 <BAND:3>20m <MODE:2>CW "})
        EXPECT_TRUE(has(adi, part)) << part << "\n" << adi;
    // The lines hold only "-" after the report, and that mark for nothing must not go out as a
    // name.
    EXPECT_FALSE(has(adi, "<NAME:")) << adi;
    adif_test::expect_readers_take(sb.path("out.adi"), 10);

    // The data mode as chosen; a name ADIF does not know is refused.
    const adif_test::Result ft4 = karven(sb, {"adif-export", "--data-mode", "ft4", "--output", "ft4.adi"});
    ASSERT_EQ(ft4.status, 0) << ft4.err;
    const std::vector<std::string> modes = exported_modes(sb.read_file("ft4.adi"));
    // An ASSERT, as the places read next must exist.
    ASSERT_EQ(modes.size(), 10u);
    // The choice is taken in lower case and written as ADIF's pair, since FT4 is a submode of
    // MFSK.
    EXPECT_EQ(modes[0], "MFSK/FT4");
    EXPECT_EQ(modes[3], "MFSK/FT4");
    adif_test::expect_readers_take(sb.path("ft4.adi"), 10);
    const adif_test::Result bad = karven(sb, {"adif-export", "--data-mode", "DATA"});
    // DATA is a group that mode_group() knows, not a mode a record could carry, so the command
    // stops with status 2.
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(has(bad.err, "DATA is no ADIF mode")) << bad.err;

    // Back into an empty log, the same words; into the log itself, nothing.
    const adif_test::Result copy = karven(sb, {"adif-import", "out.adi", "--log", "copy"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    // Equal byte for byte: PKTUSB and CWR are back, JT9H_FAST has its underscore again, and 14.000
    // and 14.000000 are still told apart.
    EXPECT_EQ(sb.read_file("copy"), log);
    const adif_test::Result again = karven(sb, {"adif-import", "out.adi"});
    EXPECT_TRUE(has(again.out, "0 QSOs appended to log3, 10 duplicates skipped")) << again.out;
    // A run that finds only duplicates leaves the log's bytes as they were.
    EXPECT_EQ(sb.read_file("log3"), log);
}

// Real files of other programs (tests/adif/real/, where they come from is
// in its README): every QSO stored, and the log's export taken by both
// readers (the QSL service's report lacks a time and a mode, so the strict
// one refuses that QSO).
TEST(AdifOtherLoggers, RealFilesOfOtherProgramsImportWhole) {
    // One file with one QSO: the line the log must hold for it, and whether the strict reader
    // accepts that QSO when exported again.
    struct Case {
        const char* file;
        std::string line;
        bool strict_takes_export;
    };
    // The VA1RJR line has "-" for its time and its mode: a file import stores such a QSO, where
    // prepare_live_qso() would refuse it.
    const Case cases[] = {
        {"hamrs.adi", "S51DX 21/06/21 23:46 14.000 SSB 54 - -", true},
        {"loghx.adi", "M6VMS 14/12/20 16:28 14.000000 CW 599 Windermere -", true},
        {"lotw-qslcards.adi", "VA1RJR 16/02/23 - 18.068 - - CANADA -", false},
        {"qlog.adi", "LU7HF 09/05/24 21:35 24.895000 CW 599 SAN_FRANCISCO_-_CORDOBA -", true},
    };
    for (const Case& c : cases) {
        Sandbox sb;
        // Opened as binary so that the bytes and line ends reach the import as the other program
        // wrote them. A file that is not found reads as empty and fails at the count of QSOs
        // appended.
        std::ifstream in(std::string(KARVEN_SOURCE_DIR) + "/tests/adif/real/" + c.file, std::ios::binary);
        sb.write_file("in.adi", std::string(std::istreambuf_iterator<char>(in), {}));
        const adif_test::Result r = karven(sb, {"adif-import", "in.adi"});
        EXPECT_EQ(r.status, 0) << c.file << "\n" << r.err;
        EXPECT_TRUE(has(r.out, "1 QSOs appended to log3, 0 duplicates skipped, 0 records not imported"))
            << c.file << r.out;
        EXPECT_EQ(sb.read_file("log3"), record_line(c.line)) << c.file;
        ASSERT_EQ(karven(sb, {"adif-export", "--output", "out.adi"}).status, 0) << c.file;
        // The set holds the numbers of the records the strict reader is to refuse, counted from 1;
        // the empty set means it takes them all.
        adif_test::expect_readers_take(sb.path("out.adi"), 1,
                                       c.strict_takes_export ? std::set<std::size_t>{} : std::set<std::size_t>{1});
        // The export goes back into the log it came from and must be known there, even the QSO
        // without a time or a mode.
        const adif_test::Result again = karven(sb, {"adif-import", "out.adi"});
        EXPECT_TRUE(has(again.out, "0 QSOs appended to log3, 1 duplicates skipped")) << c.file << again.out;
    }
}
