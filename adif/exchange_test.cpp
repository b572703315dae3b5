// adif-export, adif-import and check end to end, through the real binary:
// the files they read and write, their messages and their exit status.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "adif/adif_readers_test_support.h"
#include "adif/adif_test_support.h"
#include "log/log_test_support.h"
#include "tests/support/launcher.h"

namespace {

using adif_test::karven;
using karven_test::cp437;
using karven_test::Sandbox;
using log_test::record_line;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A log of QSOs as an operator typed them over the years.
const std::string kTypedLog = record_line("ik2abc 21/12/91 10:40 7.050000 usb 59 Roma prova") +
                              record_line("ALFA 1/2/05 1040 14.350000 CW 599 San_Marino Nicolò") +
                              record_line("W1AW 21.12.1991 10:40:30 144.000000 FT4 -10 Newington ░ok") +
                              record_line("4X1AB 30/02/91 dieci 27.125000 fonia 57 Haifa -") +
                              record_line("DL/IK2ABC/P 29-02-00 2359 54.000000 PSK31 599 Berlin QSL_via_buro");

// Goes from log to ADIF, to a new log and to ADIF again. The two logs may differ, since the import
// tidies what was typed, so it is the two ADIF texts that are compared.
TEST(AdifExchange, RoundTripThroughAnEmptyLogGivesTheSameAdif) {
    Sandbox sb;
    sb.write_file("log3", kTypedLog);
    const adif_test::Result first = karven(sb, {"adif-export", "--output", "first.adi"});
    ASSERT_EQ(first.status, 0) << first.err;
    adif_test::expect_readers_take(sb.path("first.adi"), 5, {2, 4});  // no call; neither date nor ADIF mode

    // The import goes into a log of its own, which does not exist yet; into log3 it would find its
    // own QSOs and append none.
    const adif_test::Result imported = karven(sb, {"adif-import", "first.adi", "--log", "copy"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(has(imported.out, "5 QSOs appended to copy, 0 duplicates skipped, 0 records not imported"))
        << imported.out;
    // The log's own format: one word a field, dates dd/mm/yy, times hh:mm.
    EXPECT_EQ(sb.read_file("copy"),
              record_line("IK2ABC 21/12/91 10:40 7.050000 USB 59 Roma prova") +
                  record_line("ALFA 01/02/05 10:40 14.350000 CW 599 San_Marino Nicolo") +
                  record_line("W1AW 21/12/91 10:40 144.000000 FT4 -10 Newington ?ok") +
                  record_line("4X1AB - - 27.125000 fonia 57 Haifa -") +
                  record_line("DL/IK2ABC/P 29/02/00 23:59 54.000000 PSK31 599 Berlin QSL_via_buro"));

    // Without --output the ADIF comes on standard output, which is compared below with the first
    // file.
    const adif_test::Result second = karven(sb, {"adif-export", "--log", "copy"});
    ASSERT_EQ(second.status, 0) << second.err;
    // The same but for the seconds, which the log's times do not keep.
    std::string first_adi = sb.read_file("first.adi");
    // W1AW's 10:40:30 is the one time in the log typed with seconds, so a single replacement makes
    // up the whole difference.
    const std::string with_seconds = "<TIME_ON:6>104030";
    // This must stop the test when the tag is missing: replace() would throw if given npos as its
    // position.
    ASSERT_NE(first_adi.find(with_seconds), std::string::npos);
    first_adi.replace(first_adi.find(with_seconds), with_seconds.size(), "<TIME_ON:4>1040");
    EXPECT_EQ(second.out, first_adi);
    EXPECT_EQ(sb.read_file("log3"), kTypedLog);  // never written to
}

TEST(AdifExchange, ExportWritesTheHeaderAndOneRecordPerQso) {
    Sandbox sb;
    sb.write_file("log3", kTypedLog);
    const adif_test::Result r = karven(sb, {"adif-export"});
    ASSERT_EQ(r.status, 0);
    // The readers take a file, so the captured output is saved for them first.
    sb.write_file("out.adi", r.out);
    adif_test::expect_readers_take(sb.path("out.adi"), 5, {2, 4});
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // The text is fixed to the byte, time stamp included, so the program has to run with its clock
    // held at that moment. A tag's number is the length of its value. USB is split into MODE SSB
    // and SUBMODE USB, '_' goes out as a blank, 27.125 has no BAND because it lies in none, and a
    // '-' in the log gives no field.
    const std::vector<std::string> want = {
        "KAR-VEN station log (log3) as ADIF",
        "<ADIF_VER:5>3.1.7 <PROGRAMID:6>karven <PROGRAMVERSION:5>1.0.0 <CREATED_TIMESTAMP:15>19911221 104000 <EOH>",
        "<CALL:6>IK2ABC <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <BAND:3>40m <MODE:3>SSB <SUBMODE:3>USB "
        "<RST_SENT:2>59 <QTH:4>Roma <COMMENT:5>prova <EOR>",
        "<NAME:4>ALFA <QSO_DATE:8>20050201 <TIME_ON:4>1040 <FREQ:5>14.35 <BAND:3>20m <MODE:2>CW <RST_SENT:3>599 "
        "<QTH:10>San Marino <COMMENT:6>Nicolo <EOR>",
        "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:6>104030 <FREQ:3>144 <BAND:2>2m <MODE:4>MFSK <SUBMODE:3>FT4 "
        "<RST_SENT:3>-10 <QTH:9>Newington <COMMENT:3>?ok <EOR>",
        "<CALL:5>4X1AB <FREQ:6>27.125 <APP_KARVEN_MODE:5>fonia <RST_SENT:2>57 <QTH:5>Haifa <EOR>",
        "<CALL:11>DL/IK2ABC/P <QSO_DATE:8>20000229 <TIME_ON:4>2359 <FREQ:2>54 <BAND:2>6m <MODE:3>PSK "
        "<SUBMODE:5>PSK31 <RST_SENT:3>599 <QTH:6>Berlin <COMMENT:12>QSL via buro <EOR>",
    };
    // Comparing whole vectors also catches a line too many, which a search for the expected lines
    // would miss.
    EXPECT_EQ(got, want);
}

TEST(AdifExchange, ExportListsWhatItCannotConvertAndStillSucceeds) {
    Sandbox sb;
    // The sixth record has a word for its frequency, and the seventh stops after its date, with no
    // line end, as a log cut short in the middle of a write would.
    sb.write_file("log3", kTypedLog + record_line("Q1 21/12/91 10:40 sette SSB 59 Roma prova") + "\r\n Z9ZZ 21/12/91");
    const adif_test::Result r = karven(sb, {"adif-export", "--output", "out.adi"});
    // Warnings do not change the exit status, as the records were still written.
    EXPECT_EQ(r.status, 0);
    adif_test::expect_readers_take(sb.path("out.adi"), 7, {2, 4, 6, 7});
    const std::string rec4 = "record 4 (4X1AB 30/02/91 dieci 27.125000 fonia 57 Haifa -): ";
    // The messages number the records from 1 and quote the words as the log has them. Record 4 is
    // named three times, once for each field that could not be converted.
    for (const std::string& line :
         {std::string("record 2 (ALFA 1/2/05 1040 14.350000 CW 599 San_Marino Nicolò): no call sign"),
          std::string("record 3 (W1AW 21.12.1991 10:40:30 144.000000 FT4 -10 Newington ░ok): COMMENT"),
          rec4 + "QSO_DATE", rec4 + "TIME_ON", rec4 + "MODE: \"fonia\" has no ADIF name; kept in APP_KARVEN_MODE",
          std::string("record 6 (Q1 21/12/91 10:40 sette SSB 59 Roma prova): FREQ: \"sette\" is not a number"),
          std::string("record 7 (Z9ZZ 21/12/91): a damaged record: the file ends after its first 2 words"),
          std::string("karven adif-export: 7 records exported, 8 warnings\n")})
        EXPECT_TRUE(has(r.err, line)) << line << "\n---\n" << r.err;
    // Damaged records keep what they have.
    const std::string adi = sb.read_file("out.adi");
    // MODE follows TIME_ON directly, so neither FREQ nor BAND was made up for "sette". Q1 goes out
    // as NAME, not being taken for a call.
    EXPECT_TRUE(has(adi, "<NAME:2>Q1 <QSO_DATE:8>19911221 <TIME_ON:4>1040 <MODE:3>SSB")) << adi;
    // Of the record cut short, the two words that are there go out and <EOR> still closes it, so
    // that a reader sees a whole record.
    EXPECT_TRUE(has(adi, "<CALL:4>Z9ZZ <QSO_DATE:8>19911221 <EOR>")) << adi;
}

TEST(AdifExchange, ExportNeverWritesOverTheLogAndFailsWithoutALog) {
    Sandbox sb;
    // The sandbox is still empty: a log that is not there is an error for the export, not a log
    // without QSOs.
    const adif_test::Result none = karven(sb, {"adif-export"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(has(none.err, "cannot read log3")) << none.err;

    sb.write_file("log3", kTypedLog);
    // The name is spelled differently from the default log3 on purpose, so comparing the two names
    // as text would not find that they are one file.
    const adif_test::Result over = karven(sb, {"adif-export", "--output", "./log3"});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(sb.read_file("log3"), kTypedLog);

    // On Linux /dev/full opens like any file and fails on writing with "no space left", so this
    // reaches the errors that come after a good open.
    const adif_test::Result full = karven(sb, {"adif-export", "--output", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(has(full.err, "cannot write /dev/full")) << full.err;
}

TEST(AdifExchange, AccentedNamesBothWays) {
    Sandbox sb;
    sb.write_file("log3", record_line("Nicolò 21/12/91 10:40 7.050000 SSB 59 Köln Müller"));
    const adif_test::Result out = karven(sb, {"adif-export"});
    // The length is that of the folded name: Nicolo takes 6 bytes, where the UTF-8 Nicolò would
    // take 7.
    EXPECT_TRUE(has(out.out, "<NAME:6>Nicolo ")) << out.out;
    EXPECT_TRUE(has(out.out, "<QTH:4>Koln <COMMENT:6>Muller <EOR>")) << out.out;

    // UTF-8 from another program: the lengths count bytes; the letters
    // code page 437 has are kept, the others lose their accents.
    sb.write_file("in.adi",
                  "<NAME:7>Nicolò <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <MODE:3>SSB "
                  "<QTH:7>Łódź <COMMENT:17>Grüße aus Köln <EOR>\n");
    const adif_test::Result in = karven(sb, {"adif-import", "in.adi", "--log", "new"});
    EXPECT_EQ(in.status, 0) << in.err;
    // Łódź becomes Lódz because code page 437 has ó but neither Ł nor ź. The COMMENT of 17 bytes
    // is 14 letters and blanks, three of the letters taking two bytes each; its blanks are stored
    // as '_' to keep it one word. The missing RST_SENT becomes '-'.
    EXPECT_EQ(sb.read_file("new"), record_line("Nicolò 21/12/91 10:40 7.050000 SSB - Lódz Grüße_aus_Köln"));
}

TEST(AdifExchange, QsosAlreadyInTheLogAreSkippedAndCounted) {
    Sandbox sb;
    const std::string log = record_line("IK2ABC 21/12/91 10:40 7.050000 SSB 59 Roma prova");
    sb.write_file("log3", log);
    sb.write_file(
        "in.adi",
        "<EOH>\n"
        // the same QSO as another program writes it: case, seconds, frequency in the band, submode
        "<CALL:6>ik2abc <QSO_DATE:8>19911221 <TIME_ON:6>104000 <FREQ:5>7.090 <MODE:3>SSB <SUBMODE:3>LSB <EOR>\n"
        "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:4>1041 <BAND:3>20m <MODE:2>CW <EOR>\n"
        // the one before, again in the same file
        "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:4>1041 <FREQ:6>14.025 <MODE:2>CW <EOR>\n"
        // same call, date, time and band but another mode: another QSO
        "<CALL:6>IK2ABC <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:5>7.010 <MODE:2>CW <RST_SENT:3>599 "
        "<QTH:4>Roma <COMMENT:9>second op <EOR>\n");
    const adif_test::Result r = karven(sb, {"adif-import", "in.adi"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Record 1 meets the QSO in the log, as 7.090 and 7.050 are both in 40m and LSB and SSB are
    // the same mode. Record 3 meets record 2 of the same file, 14.025 being in 20m too, so keys
    // must be added while the import runs. Records 2 and 4 are left.
    EXPECT_TRUE(has(r.out, "2 QSOs appended to log3, 2 duplicates skipped")) << r.out;
    // With BAND 20m and no FREQ, the lower edge of the band is written with three decimals, which
    // sets it apart from a frequency that was given. Read back, it falls in 20m again.
    const std::string after = log + record_line("W1AW 21/12/91 10:41 14.000 CW - - -") +
                              record_line("IK2ABC 21/12/91 10:40 7.010000 CW 599 Roma second_op");
    EXPECT_EQ(sb.read_file("log3"), after);

    // The second run finds the two QSOs the first one appended, so all four records are
    // duplicates. This needs 14.000, written for a bare BAND, to give the same key as that BAND.
    const adif_test::Result again = karven(sb, {"adif-import", "in.adi"});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(has(again.out, "0 QSOs appended to log3, 4 duplicates skipped")) << again.out;
    EXPECT_EQ(sb.read_file("log3"), after);
}

TEST(AdifExchange, MalformedRecordsAreNamedAndNotAppended) {
    const std::string good1 = "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <MODE:3>SSB <EOR>\n";
    const std::string unknown = "<CALL:5>4X1AB <QSO_DAY:8>19911221 <EOR>\n";
    const std::string good2 = "<CALL:5>9A1AA <QSO_DATE:8>19911222 <TIME_ON:4>0800 <FREQ:3>3.7 <MODE:3>LSB <EOR>\n";
    // The month is 32, so the date has eight digits and still is none.
    const std::string bad_date = "<CALL:5>E51AB <QSO_DATE:8>19913221 <EOR>\n";
    const std::string head = "exported <EOH>\n";
    const std::string body = head + good1 + unknown + good2 + bad_date;
    // The field claims 99 bytes where only a few are left, so its end lies beyond the end of the
    // file.
    const std::string past_end = "<CALL:5>I0ABC <COMMENT:99>short\n";
    const std::string no_eor = "<CALL:5>I0ABC <QSO_DATE:8>19911221\n";
    // A field that is no ADIF field is left out, and the QSO stored.
    const std::string appended = record_line("W1AW 21/12/91 10:40 7.050000 SSB - - -") +
                                 record_line("4X1AB - - 0.000000 - - - -") +
                                 record_line("9A1AA 22/12/91 08:00 3.700000 LSB - - -");
    for (const std::string& last : {past_end, no_eor}) {
        // A new sandbox for each ending, so that the second import does not find the QSOs of the
        // first.
        Sandbox sb;
        const std::string text = body + last;
        sb.write_file("in.adi", text);
        const adif_test::Result r = karven(sb, {"adif-import", "in.adi"});
        // The status is 1 because records were refused, although the good ones were appended.
        EXPECT_EQ(r.status, 1);
        // The messages give byte offsets into the file, reckoned here from the text itself. find()
        // gives the first place, so a part has to be long enough not to match an earlier record,
        // which is why the date is given with its value.
        auto at = [&](const std::string& part) { return std::to_string(text.find(part)); };
        // The two faults point to different places: the one to the field that runs over the end,
        // the other to the start of the record that is never closed.
        const std::string fault5 = last == past_end ? "record 5 (byte " + at("<COMMENT:99>") + "): the field COMMENT"
                                                    : "record 5 (byte " + at(last) + "): the file ends before";
        for (const std::string& line :
             {std::string("1 records had the field QSO_DAY, which the log has no room for"),
              "record 4 (byte " + at("<QSO_DATE:8>19913221") + "): QSO_DATE \"19913221\"", fault5})
            EXPECT_TRUE(has(r.err, line)) << line << "\n---\n" << r.err;
        // The two not imported are record 4, with its bad date, and record 5, with its bad end.
        // One bad record in the middle does not stop the ones around it.
        EXPECT_TRUE(has(r.out, "3 QSOs appended to log3, 0 duplicates skipped, 2 records not imported")) << r.out;
        EXPECT_EQ(sb.read_file("log3"), appended);
    }
}

TEST(AdifExchange, DryRunSaysWhatItWouldDoAndWritesNothing) {
    Sandbox sb;
    sb.write_file("in.adi", "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <MODE:3>SSB <EOR>\n");
    const adif_test::Result r = karven(sb, {"adif-import", "--dry-run", "in.adi"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "dry run: 1 QSOs would be appended to log3")) << r.out;
    // The log did not exist before, so a dry run that merely opened it for appending would show
    // here as an empty file.
    EXPECT_FALSE(sb.exists("log3"));
}

TEST(AdifExchange, BadCommandLinesGiveStatusTwoAndTheUsage) {
    Sandbox sb;
    // In turn: the file to import is missing, an option is unknown, an argument is one too many,
    // and an option lacks its value.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"adif-import"}, {"adif-export", "--bogus"}, {"check", "extra"}, {"adif-export", "--log"}}) {
        const adif_test::Result r = karven(sb, args);
        EXPECT_EQ(r.status, 2) << args.back();
        // The blank after the name keeps a longer subcommand name from passing for this one.
        EXPECT_TRUE(has(r.err, "usage: karven " + args.front() + " ")) << r.err;  // that subcommand's own
    }
    // Status 2 is given before any log is made, so a mistyped command leaves nothing behind.
    EXPECT_FALSE(sb.exists("log3"));
}

// Every odd form the export takes as it is or warns about, in a log that
// then imports its own export: every QSO is found already there.
TEST(AdifExchange, TheLogsOwnExportImportsBackAsDuplicatesOnly) {
    Sandbox sb;
    // Thirteen records: the five typed ones, seven odd ones and one cut short. Among the odd ones
    // are dates and times of no known form, a frequency of 1e30, an escape sequence and a station
    // name that is just '-'.
    const std::string log = kTypedLog + record_line("Niccolò 25dic91 10h40 28.074000 Fonìa 59 Città_di_Castello nota") +
                            record_line("Mario_Rossi - - 29.700000 - - - -") +
                            record_line("ik2abc/p 1/2/05 9:05 27.125000 CW· 5nn Forlì ░▒") +
                            record_line("Straßenbahnhaltestelle_Äußere_Großgasse 21/12/91 2400 0.000000 usb 59 x y") +
                            record_line("- 21/12/91 10:40 sette ½ 59 - -") +
                            record_line("3DA0XX 31/12/1999 23:59:59 1e30 ΩMODE 599 \x1B[31m ok") +
                            record_line("W1AW 21/12/91 10:40 1.8000001 FT8 -10 - -") + "\r\n Z9ZZ 21/12/91";
    sb.write_file("log3", log);
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "own.adi"});
    ASSERT_EQ(out.status, 0) << out.err;
    adif_test::expect_readers_take(sb.path("own.adi"), 13, {2, 4, 6, 7, 8, 9, 10, 11, 13});
    const adif_test::Result in = karven(sb, {"adif-import", "own.adi"});
    EXPECT_EQ(in.status, 0) << in.err;
    // The words change on the way, so the duplicates are found by what is left of them. "25dic91"
    // goes out as no date at all and must give the same empty part of the key when read from the
    // log.
    EXPECT_TRUE(has(in.out, "0 QSOs appended to log3, 13 duplicates skipped, 0 records not imported")) << in.out;
    // With nothing to append, the import must not even end the record cut short or add a blank.
    EXPECT_EQ(sb.read_file("log3"), log);
}

// With the country file the export drops a call's leading and trailing '_'
// and '-'; without it such a word goes out as NAME, its '_' as blanks that
// readers trim. Either way the log's own export imports back as duplicates.
TEST(AdifExchange, CallWordsWithOddEndsImportBackAsDuplicatesOnly) {
    // Calls and names with odd ends, words made of nothing but '_' and '-', and two with letters
    // beyond ASCII, the last of them long once it is folded.
    const std::string words[] = {"_IK2ABC_",      "IK2ABC-", "-W1AW_", "-_4X1AB", "_Mario", "Mario_",
                                 "_Mario_Rossi_", "--",      "_",      "_-_",     "_Ñoño",  "-ßßßßßßßßßßßßßßßßßßßß"};
    for (const bool countries : {false, true}) {
        Sandbox sb;
        std::string log;
        // Each word has a minute of its own, from 10:10 to 10:21, because several of them give one
        // name in the key: _IK2ABC_ and IK2ABC- would otherwise be duplicates of each other, and
        // the count below would prove less.
        for (std::size_t i = 0; i < std::size(words); ++i)
            log += record_line(words[i] + " 21/12/91 10:" + std::to_string(10 + i) + " 7.050000 CW 599 - -");
        sb.write_file("log3", log);
        // The path that does not exist leaves the program without a country file, so both ways of
        // writing these words are tried.
        const std::vector<std::string> env = countries ? std::vector<std::string>{"KARVEN_CTY="}
                                                       : std::vector<std::string>{"KARVEN_CTY=/nonexistent/cty.csv"};
        const adif_test::Result out = karven(sb, {"adif-export", "--output", "own.adi"}, env);
        ASSERT_EQ(out.status, 0) << out.err;
        if (countries) {
            // The DXCC number shows that a country file was really loaded. Without this check both
            // rounds could run without one and still pass.
            EXPECT_TRUE(has(sb.read_file("own.adi"), "<CALL:6>IK2ABC <DXCC:3>248")) << out.err;
        }
        const adif_test::Result in = karven(sb, {"adif-import", "own.adi"});
        EXPECT_EQ(in.status, 0) << in.err;
        EXPECT_TRUE(has(in.out, "0 QSOs appended to log3, " + std::to_string(std::size(words)) + " duplicates skipped"))
            << (countries ? "with" : "without") << " the country file\n"
            << in.out << sb.read_file("own.adi");
        EXPECT_EQ(sb.read_file("log3"), log);
    }
}

// A large import lays its records out so that none crosses a 4096-byte
// boundary of the file (a killed write is cut there): runs of blanks before
// some records, which check, the export and a second import all pass over.
TEST(AdifExchange, ImportedRecordsCrossNoPageBoundaryAndTheBlanksBeforeThemAreHarmless) {
    Sandbox sb;
    sb.write_file("log3", kTypedLog);
    std::string adif = "<EOH>\n";
    constexpr int kQsos = 300;
    // The QSOs share date, time, band and mode, so the call alone, K0X to K299X, keeps them from
    // being duplicates.
    for (int n = 0; n < kQsos; ++n) {
        const std::string call = "K" + std::to_string(n) + "X";
        adif += "<CALL:" + std::to_string(call.size()) + ">" + call +
                " <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:5>7.050 <MODE:2>CW <EOR>\n";
    }
    sb.write_file("in.adi", adif);
    const adif_test::Result in = karven(sb, {"adif-import", "in.adi"});
    ASSERT_EQ(in.status, 0) << in.err;
    const std::string log = sb.read_file("log3");
    // The import only adds at the end: the bytes that were there stay as they are.
    ASSERT_EQ(log.substr(0, kTypedLog.size()), kTypedLog);
    // Each imported record is where it would be, or after blanks that end at
    // a boundary because it would have crossed it.
    std::size_t at = kTypedLog.size(), blank_runs = 0;
    // Walks the file with `at` as the place where the next record should begin, and accounts for
    // each byte between the old end and the new one.
    for (int n = 0; n < kQsos; ++n) {
        const std::string line = record_line("K" + std::to_string(n) + "X 21/12/91 10:40 7.050000 CW - - -");
        if (log.compare(at, line.size(), line) != 0) {
            // The next multiple of 4096 above `at`: from 4000 it is 4096, and from 4096 it is
            // 8192.
            const std::size_t boundary = (at / 4096 + 1) * 4096;
            // The blanks are allowed only where the record did not fit in what was left of the
            // page. This also keeps a record that is wrong for another reason from being passed
            // over as padding.
            ASSERT_LT(boundary - at, line.size()) << "record " << n;
            ASSERT_EQ(log.substr(at, boundary - at), std::string(boundary - at, ' ')) << "record " << n;
            at = boundary;
            ++blank_runs;
        }
        ASSERT_EQ(log.compare(at, line.size(), line), 0) << "record " << n;
        // Compares the pages of the first and the last byte. The - 1 lets a record end exactly at
        // a boundary, which is no crossing.
        ASSERT_EQ(at / 4096, (at + line.size() - 1) / 4096) << "record " << n;
        at += line.size();
    }
    // Nothing may follow the last record, blanks included.
    EXPECT_EQ(at, log.size());
    // Guards the test itself: 300 records of at least 36 characters are more than 10,800 bytes and
    // reach beyond two boundaries, so the layout has had to act.
    EXPECT_GE(blank_runs, std::size_t{2});

    const adif_test::Result check = karven(sb, {"check"});
    EXPECT_EQ(check.status, 0) << check.out;
    // The five are the QSOs of kTypedLog; the runs of blanks count neither as QSOs nor as
    // problems.
    EXPECT_TRUE(has(check.out, "log3: " + std::to_string(kQsos + 5) + " QSOs, 0 problems\n")) << check.out;
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "out.adi"});
    ASSERT_EQ(out.status, 0) << out.err;
    adif_test::expect_readers_take(sb.path("out.adi"), kQsos + 5, {2, 4});
    std::size_t eors = 0;
    const std::string exported = sb.read_file("out.adi");
    // The step of one past each match keeps find() from returning the same <EOR> for ever.
    for (std::size_t p = 0; (p = exported.find("<EOR>", p)) != std::string::npos; ++p) ++eors;
    EXPECT_EQ(eors, std::size_t{kQsos + 5});
    const adif_test::Result again = karven(sb, {"adif-import", "out.adi"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(has(again.out, "0 QSOs appended to log3, " + std::to_string(kQsos + 5) + " duplicates skipped"))
        << again.out;
    // The byte for byte comparison shows that the blanks were left in place too.
    EXPECT_EQ(sb.read_file("log3"), log);
}

// FREQ is the decimal the operator typed, which reads back as the float the
// log holds: the round trip gives the same log, line for line.
TEST(AdifExchange, FreqIsTheTypedDecimalAndReadsBackToTheSameLog) {
    // On the left the float as the log prints it with six decimals, on the right the FREQ
    // expected. Floats near 28 lie about 0.000002 apart, so 28.074 is held and printed as
    // 28.073999; the export must find the short decimal that leads back to the same float.
    const std::pair<const char*, const char*> typed[] = {
        {"1.800000", "1.8"},     {"3.500000", "3.5"},     {"7.050000", "7.05"},
        {"14.074000", "14.074"}, {"28.073999", "28.074"}, {"50.313000", "50.313"},
        {"144.300003", "144.3"}, {"432.200012", "432.2"}, {"1296.199951", "1296.2"},
    };
    Sandbox sb;
    std::string log, want;
    for (const auto& [stored, freq] : typed) {
        log += record_line(std::string("W1AW 21/12/91 10:40 ") + stored + " CW 599 - -");
        // The blank after the value is part of what is expected, as the loop below cuts each field
        // out up to and including it.
        want += std::string("<FREQ:") + std::to_string(std::strlen(freq)) + ">" + freq + " ";
    }
    sb.write_file("log3", log);
    const adif_test::Result out = karven(sb, {"adif-export"});
    ASSERT_EQ(out.status, 0) << out.err;
    std::string got;
    for (std::size_t at = out.out.find("<FREQ:"); at != std::string::npos; at = out.out.find("<FREQ:", at + 1))
        got += out.out.substr(at, out.out.find(' ', at) + 1 - at);
    EXPECT_EQ(got, want);
    sb.write_file("own.adi", out.out);
    adif_test::expect_readers_take(sb.path("own.adi"), std::size(typed));
    const adif_test::Result in = karven(sb, {"adif-import", "own.adi", "--log", "copy"});
    ASSERT_EQ(in.status, 0) << in.err;
    // The import has to print the float again with six decimals: 28.074 goes back to 28.073999,
    // not to 28.074000.
    EXPECT_EQ(sb.read_file("copy"), log);
    EXPECT_EQ(sb.read_file("log3"), log);
}

TEST(AdifExchange, ImportWarnsOfWhatARecordLacksAndCountsIt) {
    Sandbox sb;
    // Record 1 lacks nothing that is asked for, record 2 has a NAME and a BAND in place of CALL
    // and FREQ, record 3 stops after its date, and record 4 has a comment alone.
    const std::string text =
        "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:6>123400 <FREQ:4>7.05 <MODE:2>CW <EOR>\n"
        "<NAME:4>Nino <TIME_ON:4>1240 <BAND:3>15m <MODE:2>CW <EOR>\n"
        "<CALL:5>4X1AB <QSO_DATE:8>19911221 <EOR>\n"
        "<COMMENT:4>solo <EOR>\n";
    sb.write_file("in.adi", text);
    const adif_test::Result r = karven(sb, {"adif-import", "in.adi"});
    // Missing fields are warnings, unlike the malformed records that give status 1.
    EXPECT_EQ(r.status, 0) << r.err;
    // Builds the start of a message with the place of the record's first tag. The tag must not
    // occur earlier in the text: "<CALL:5>" finds record 3, where "<CALL" would find record 1.
    auto at = [&](int number, const char* first_tag) {
        return "record " + std::to_string(number) + " (byte " + std::to_string(text.find(first_tag)) + "): ";
    };
    for (const std::string& says : {at(2, "<NAME") + "no CALL; NAME written as the station name",
                                    at(2, "<NAME") + "no QSO_DATE; the date written as -",
                                    at(2, "<NAME") + "no FREQ; 21.000 MHz, in BAND 15m, written in its place",
                                    at(3, "<CALL:5>") + "no TIME_ON; the time written as -",
                                    at(3, "<CALL:5>") + "neither FREQ nor BAND; the frequency written as 0.000000",
                                    at(3, "<CALL:5>") + "no MODE; the mode written as -",
                                    at(4, "<COMMENT") + "no CALL; the station name written as -"})
        EXPECT_TRUE(has(r.err, says)) << says << "\n---\n" << r.err;
    // The complete record must cause no message; the blank after the number makes this match
    // record 1 and not 10 or later.
    EXPECT_FALSE(has(r.err, "record 1 ")) << r.err;
    EXPECT_TRUE(has(r.out, "4 QSOs appended to log3")) << r.out;
    // Without CALL and without QSO_DATE are records 2 and 4; without TIME_ON, without MODE, and
    // without both FREQ and BAND are records 3 and 4. Record 2 is the one whose BAND stands in for
    // its FREQ.
    EXPECT_TRUE(has(r.out,
                    "of the QSOs appended, 2 without CALL, 2 without QSO_DATE, 2 without TIME_ON, "
                    "1 without FREQ (BAND used), 2 without FREQ and BAND, 2 without MODE\n"))
        << r.out;
    // Each record has its eight words whatever it lacked, so the file stays readable for programs
    // that count words. The 21.000 is the lower edge of 15m.
    EXPECT_EQ(sb.read_file("log3"),
              record_line("W1AW 21/12/91 12:34 7.050000 CW - - -") + record_line("Nino - 12:40 21.000 CW - - -") +
                  record_line("4X1AB 21/12/91 - 0.000000 - - - -") + record_line("- - - 0.000000 - - - solo"));
}

// A target that is the log by another name, or standard output appended to
// the log, would write the log over or feed the export its own output; a
// log or ADIF file that is a folder is no empty file.
TEST(AdifExchange, TheLogIsNeverItsOwnTargetNorAFolderAnEmptyLog) {
    Sandbox sb;
    sb.write_file("log3", kTypedLog);
    // Here the shell's >> is imitated: standard output is the log, opened for appending. An export
    // that went on would read back what it had just written and might never end.
    EXPECT_EQ(karven_test::run_karven(sb.dir(), {"adif-export"}, {}, {"log3", true}).status, 1);
    EXPECT_TRUE(has(sb.read_file(".stderr"), "standard output is the log itself")) << sb.read_file(".stderr");
    EXPECT_EQ(sb.read_file("log3"), kTypedLog);

    ASSERT_EQ(karven(sb, {"adif-export", "--output", "x.adi"}).status, 0);
    const std::string adi = sb.read_file("x.adi");
    // A hard link is the same file under a second name, with no path to follow from one to the
    // other, so just the identity of the file can give it away.
    ASSERT_EQ(::link(sb.path("x.adi").c_str(), sb.path("x-link.adi").c_str()), 0);
    for (const char* log : {"x.adi", "x-link.adi"}) {
        const adif_test::Result self = karven(sb, {"adif-import", "x.adi", "--log", log});
        EXPECT_EQ(self.status, 1) << log;
        EXPECT_TRUE(has(self.err, "x.adi is the log itself")) << self.err;
        // The refusal has to come before anything is appended, or the import would change the very
        // file it reads.
        EXPECT_EQ(sb.read_file("x.adi"), adi);
    }

    // On Linux a folder can be opened for reading, and only the read fails, so an error at that
    // point must not pass for the end of an empty file. The three commands try it as the export's
    // log, the import's log and the ADIF file.
    std::filesystem::create_directory(sb.path("folder"));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"adif-export", "--log", "folder"},
                                               {"adif-import", "x.adi", "--log", "folder"},
                                               {"adif-import", "folder"}}) {
        const adif_test::Result r = karven(sb, args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_TRUE(has(r.err, "cannot read folder: Is a directory")) << r.err;
    }
}

TEST(AdifExchange, MessagesGiveTheRealReasonAndEscapeControlCharacters) {
    Sandbox sb;
    // The station name holds an escape sequence that sets the title of a terminal window, as a
    // message that quotes the record would otherwise send it to the operator's screen.
    sb.write_file("log3", kTypedLog + record_line("I\x1B]0;pwned\x07 21/12/91 10:40 7.050000 SSB 59 - -"));
    for (const bool to_stdout : {true, false}) {
        const std::vector<std::string> args = to_stdout
                                                  ? std::vector<std::string>{"adif-export"}
                                                  : std::vector<std::string>{"adif-export", "--output", "/dev/full"};
        // Both ways of writing are made to fail, standard output and a named file, by pointing
        // each at /dev/full.
        EXPECT_EQ(karven_test::run_karven(sb.dir(), args, {}, {to_stdout ? "/dev/full" : ".stdout"}).status, 1)
            << to_stdout;
        const std::string err = sb.read_file(".stderr");
        // The system's own reason must survive up to the message, which a later call could have
        // replaced in errno.
        EXPECT_TRUE(has(err, "/dev/full: No space left on device") ||
                    has(err, "standard output: No space left on device"))
            << to_stdout << ": " << err;
    }
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "x.adi"});
    // The control bytes are shown as four visible characters each, such as \x1B, while the rest of
    // the name stays readable.
    EXPECT_TRUE(has(out.err, "I\\x1B]0;pwned\\x07")) << out.err;
    EXPECT_FALSE(has(out.err, "\x1B")) << out.err;

    // ESC stands in the name of a field, and 0x9B, which some terminals take for ESC and '['
    // together, in a value. The literal is split after \x9B because the digits 31 would otherwise
    // be read as part of the escape.
    sb.write_file("in.adi", std::string("<CALL:4>W1AW <X\x1B[2J:1>a <EOR>\n<CALL:4>W1AW <FREQ:5>\x9B"
                                        "31m7 <EOR>\n"));
    const adif_test::Result in = karven(sb, {"adif-import", "in.adi", "--log", "new"});
    EXPECT_EQ(in.status, 1);
    EXPECT_TRUE(has(in.err, "1 records had the field X\\x1B[2J, which the log")) << in.err;
    EXPECT_TRUE(has(in.err, "FREQ \"\\x9B31m7\" is not a frequency")) << in.err;
    // Neither byte may get through raw, from the name of a field or from a value.
    EXPECT_FALSE(has(in.err, "\x1B") || has(in.err, "\x9B")) << in.err;
}

TEST(AdifCheck, FilesAsTheProgramAndAnEditorLeaveThemAreClean) {
    Sandbox sb;
    // The blank at either end keeps the words apart when two of these are joined on one line.
    const std::string one = " ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova ";
    // Five QSOs in four layouts: one as the program writes it, two on one line, one spread over
    // three lines and one with a time and a frequency in other forms (10.40, 1e1). Line ends are
    // white space here like blanks, so a QSO is eight words wherever they stand.
    sb.write_file("log3", record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova") + one + one +
                              "\n\n\n" +                                                 // joined on one line, LF only
                              " BETA 21/12/91 10:40\r\n 7.05 SSB 59\n Roma prova\r\n" +  // split over three
                              cp437(" Nicolò 1/2/05 10.40 1e1 CW 599 Köln nota \r\n"));
    sb.write_file("telefon2", cp437(" Mario 02 1234567 Città amico \r\n Lucia 06 7654321 Roma - \r\n"));
    sb.write_file("freq2", " 6.070 Radio_X 35433 Europa notte \r\n");
    const adif_test::Result r = karven(sb, {"check"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The whole output is compared, so a note or a warning about these layouts would fail the test
    // too.
    EXPECT_EQ(r.out, "log3: 5 QSOs, 0 problems\ntelefon2: 2 cards, 0 problems\nfreq2: 1 cards, 0 problems\n");
}

TEST(AdifCheck, HandDamagedFilesAreReportedByLine) {
    Sandbox sb;
    const std::string rest = " 21/12/91 10:40 7.050000 SSB 59 Roma prova \r\n";
    sb.write_file("log3", "\r\n ALFA" + rest +                                           // 2
                              "\r\n BETA 21/12/91 10:40 SSB 59 Roma prova \r\n" +        // 4: a word missing
                              "\r\n GAMMA 21/12/91 10:40 7,05 SSB 59 Roma prova \r\n" +  // 6
                              "\r\n " + std::string(40, 'N') + rest +                    // 8
                              "\r\n DELTA 21/12/91 10:40 7.050000 SSB 59 Ro\x07ma pro\x01va \r\n" +  // 10
                              " EPSILON" + rest.substr(0, rest.size() - 3) + " extra \r\n" +         // 11
                              "\r\n ZETA 21/12/91 10:40");                                           // 13
    sb.write_file("telefon2", " Mario 02 1234567 Roma amico \r\n Lucia 06 " + std::string(45, '7') +
                                  " Roma - \r\n Piero 02 555\r\n");
    // The file named with --swl does not exist. Being asked for by name, it counts as a problem,
    // whereas a default file that is missing is just mentioned.
    const adif_test::Result r = karven(sb, {"check", "--swl", "nofreq2"});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> where;
    std::istringstream lines(r.out);
    // Up to the first blank a line is either "file:line:" for a problem or "file:" for the
    // summary, which is enough to check the places and their order.
    for (std::string line; std::getline(lines, line);) where.push_back(line.substr(0, line.find(' ')));
    const std::vector<std::string> want = {"log3:4:", "log3:6:",     "log3:8:",     "log3:10:",  "log3:11:", "log3:13:",
                                           "log3:",   "telefon2:2:", "telefon2:3:", "telefon2:", "nofreq2:"};
    EXPECT_EQ(where, want) << r.out;
    // The wording, with the numbers worked out: the 0x07 is at column 41, after 40 characters
    // counted from the blank at the start of the line. Four QSOs are counted, ALFA, GAMMA, the one
    // of forty N and DELTA, as a bad value spoils no count of words while the other three records
    // have 7, 9 and 3.
    for (const std::string& says :
         {std::string("log3:4: a QSO of 7 words (a QSO has 8), the next line does not complete it: BETA"),
          std::string("log3:6: the frequency \"7,05\" is not a number"),
          "log3:8: the station name \"" + std::string(40, 'N') + "\" has 40 characters; the program keeps 39",
          std::string("log3:10: byte 0x07 at column 41 is not a printable code-page-437 character (and 1 more"),
          std::string("log3:11: 9 words, no whole number of QSOs"),
          std::string("log3:13: a QSO of 3 words (a QSO has 8), the file ends inside it: ZETA 21/12/91 10:40"),
          std::string("log3: 4 QSOs, 6 problems"), std::string("telefon2:2: the field 3"),
          std::string("telefon2:3: a card of 3 words"), std::string("nofreq2: cannot read")})
        EXPECT_TRUE(has(r.out, says)) << says << "\n---\n" << r.out;
}

// A date or time of no form the export knows is no damage (the program
// shows it as typed), but the export leaves it out: check names each such
// record by the export's own rule, and the export warns of the same ones.
TEST(AdifCheck, DatesAndTimesTheExportCannotWriteAreNoted) {
    Sandbox sb;
    // ALFA, EPSILON and ZETA are there to be passed over: a good date, the '-' that stands for
    // none, and 2359 without its colon.
    sb.write_file("log3", record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Roma -") +        // 2
                              record_line("BETA 2027-01-03 10:40 7.050000 SSB 59 Roma -") +  // 4
                              record_line("GAMMA 31/02/27 10:40 7.050000 SSB 59 Roma -") +   // 6
                              record_line("DELTA 1/2/05 25:70 7.050000 SSB 59 Roma -") +     // 8
                              record_line("EPSILON - - 7.050000 SSB 59 Roma -") +            // 10
                              record_line("ZETA 29/02/00 2359 7.050000 SSB 59 Roma -") +     // 12
                              record_line("ETA 25dic91 10h40 7.050000 SSB 59 Roma -"));      // 14
    const adif_test::Result r = karven(sb, {"check", "--log", "log3"});
    // Notes are not problems: the status stays 0 and the summary says 0.
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string dates = ": note: the date \"";
    const std::string times = ": note: the time \"";
    // Compared whole, so that a note too many fails as well. ETA has two notes, one for its date
    // and one for its time, and the two files that are not there are mentioned without becoming
    // problems.
    EXPECT_EQ(r.out,
              "log3:4" + dates + "2027-01-03\" is not a date of the form dd/mm/yy; " +
                  "adif-export leaves this QSO's QSO_DATE out\n" +  //
                  "log3:6" + dates + "31/02/27\" is not a date of the form dd/mm/yy; " +
                  "adif-export leaves this QSO's QSO_DATE out\n" +  //
                  "log3:8" + times + "25:70\" is not a time of the form hh:mm; " +
                  "adif-export leaves this QSO's TIME_ON out\n" +  //
                  "log3:14" + dates + "25dic91\" is not a date of the form dd/mm/yy; " +
                  "adif-export leaves this QSO's QSO_DATE out\n" +  //
                  "log3:14" + times + "10h40\" is not a time of the form hh:mm; " +
                  "adif-export leaves this QSO's TIME_ON out\n" + "log3: 7 QSOs, 0 problems\n" +
                  "telefon2: not there; nothing to check\n" + "freq2: not there; nothing to check\n");
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "out.adi"});
    ASSERT_EQ(out.status, 0) << out.err;
    std::vector<std::string> warned;
    std::istringstream lines(out.err);
    for (std::string line; std::getline(lines, line);)
        if (has(line, "QSO_DATE:") || has(line, "TIME_ON:")) warned.push_back(line.substr(0, line.find(" (")));
    EXPECT_EQ(warned, (std::vector<std::string>{"karven adif-export: record 2", "karven adif-export: record 3",
                                                "karven adif-export: record 4", "karven adif-export: record 7",
                                                "karven adif-export: record 7"}))
        << out.err;
}

// A file an editor saved as UTF-8: the byte order mark is only a note (the
// readers skip it), each line of UTF-8 text a problem, and --fix-utf8
// writes a converted copy beside the file, never over it.
TEST(AdifCheck, Utf8FromAnEditorIsReportedAndConvertedIntoACopy) {
    Sandbox sb;
    // One line in UTF-8 and one already in code page 437, as when text is pasted into an old file.
    // The conversion must go line by line, since taking the whole file for UTF-8 would spoil BETA.
    // The 0x1A at the end is the old DOS mark for the end of a text.
    const std::string utf8 = "\xEF\xBB\xBF\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Forlì Niccolò \r\n" +
                             cp437("\r\n BETA 21/12/91 10:40 7.050000 SSB 59 Forlì - \r\n") + "\x1A";
    sb.write_file("log3", utf8);
    const adif_test::Result r = karven(sb, {"check", "--log", "log3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "log3:1: note: a UTF-8 byte order mark")) << r.out;
    EXPECT_TRUE(has(r.out, "log3:2: UTF-8 text in a CP437 file: \"Forlì\"")) << r.out;
    // The line has two words in UTF-8, Forlì and Niccolò, but is one problem, and the byte order
    // mark adds none.
    EXPECT_TRUE(has(r.out, "log3: 2 QSOs, 1 problems")) << r.out;

    const adif_test::Result fix = karven(sb, {"check", "--fix-utf8", "log3"});
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_TRUE(has(fix.out, "wrote log3.cp437")) << fix.out;
    EXPECT_EQ(sb.read_file("log3"), utf8);
    // The copy has lost the byte order mark, has ALFA converted, and keeps BETA and the final 0x1A
    // as they were.
    EXPECT_EQ(sb.read_file("log3.cp437"), cp437("\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Forlì Niccolò \r\n"
                                                "\r\n BETA 21/12/91 10:40 7.050000 SSB 59 Forlì - \r\n") +
                                              "\x1A");
    const adif_test::Result clean = karven(sb, {"check", "--log", "log3.cp437"});
    EXPECT_TRUE(has(clean.out, "log3.cp437: 2 QSOs, 0 problems")) << clean.out;

    // The copy from the first run is still there and may have been edited since, so a second run
    // has to refuse instead of replacing it.
    const adif_test::Result again = karven(sb, {"check", "--fix-utf8", "log3"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(has(again.err, "cannot write log3.cp437: File exists")) << again.err;
}

// A file of any size is checked and converted in blocks: a log that ends
// in 128 MiB of NUL bytes (a sparse file; one word on one line) costs no
// more memory than a small one (the same command on the first line alone;
// the program's own size differs much between builds), whole to the end. A
// device would never end: it is refused at once.
TEST(AdifCheck, ALargeFileIsCheckedInFlatMemoryAndADeviceIsRefused) {
    if (!karven_test::can_measure_memory()) GTEST_SKIP() << "/usr/bin/time is missing";
    // The two sandboxes start with the same line; the small one stays that way and gives the
    // memory that the program needs in any case.
    Sandbox sb, small;
    const std::string first = record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova");
    sb.write_file("log3", first);
    small.write_file("log3", first);
    const off_t size = 128 << 20;
    // Growing a file with truncate fills it with zeros that take no room on the disk, so the test
    // is quick to set up.
    ASSERT_EQ(::truncate(sb.path("log3").c_str(), size), 0);
    const std::size_t zeros = static_cast<std::size_t>(size) - first.size();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "--log", "log3"},
                                                 std::vector<std::string>{"check", "--fix-utf8", "log3"}}) {
        karven_test::Karven baseline(small.dir(), args, karven_test::Memory::Measured);
        const long small_kb = baseline.wait().peak_rss_kb;
        karven_test::Karven run(sb.dir(), args, karven_test::Memory::Measured);
        const karven_test::Outcome o = run.wait();
        // The margin of 16 MiB is an eighth of the file: holding the file, or its one endless
        // word, in memory would go far beyond it.
        EXPECT_LT(o.peak_rss_kb - small_kb, 16 * 1024)
            << args[1] << ": " << o.peak_rss_kb << " kB against " << small_kb;
        const std::string out = sb.read_file(".stdout");
        if (args[1] == "--log") {
            EXPECT_EQ(o.status, 1);
            EXPECT_TRUE(has(out, "log3:3: byte 0x00 at column 1 is not a printable code-page-437 character (and " +
                                     std::to_string(zeros - 1) + " more on this line)"))
                << out;
            EXPECT_TRUE(has(out, "log3:3: a QSO of 1 words (a QSO has 8), the file ends inside it: ")) << out;
            EXPECT_TRUE(has(out, "log3: 1 QSOs, 2 problems")) << out;
        } else {
            EXPECT_EQ(o.status, 0) << sb.read_file(".stderr");
            // The sizes agree because the record is plain ASCII and each zero goes over as one
            // byte.
            EXPECT_EQ(std::filesystem::file_size(sb.path("log3.cp437")), static_cast<std::uintmax_t>(size));
        }
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"check", "--log", "/dev/zero"},
                                                 std::vector<std::string>{"check", "--fix-utf8", "/dev/zero"}}) {
        karven_test::Karven run(sb.dir(), args);
        // The time limit turns a read that never ends into a failed test instead of one that
        // hangs.
        const karven_test::Outcome o = run.wait(std::chrono::seconds(30));
        EXPECT_EQ(o.status, 1) << args[1];
        // The two commands word the refusal differently and may use different streams, so either
        // form is accepted.
        EXPECT_TRUE(has(sb.read_file(".stdout") + sb.read_file(".stderr"), "/dev/zero: not a regular file") ||
                    has(sb.read_file(".stdout"), "/dev/zero: cannot read: not a regular file"))
            << sb.read_file(".stdout") << sb.read_file(".stderr");
    }
}

}  // namespace
