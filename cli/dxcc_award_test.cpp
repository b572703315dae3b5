// karven dxcc and the country fields of adif-export, run end to end on
// Debian's country file (hamradio-files).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "adif/adif_test_support.h"
#include "cli/dxcc_award.h"
#include "core/word_reader.h"
#include "dxcc/prefix_table.h"
#include "log/log_test_support.h"
#include "platform/headless/png_io.h"
#include "printer/wall_chart.h"

namespace {

using adif_test::karven;
using karven_test::Sandbox;
using log_test::record_line;

// The country file of the Debian package, whatever KARVEN_CTY says outside.
const std::vector<std::string> kDebian = {"KARVEN_CTY="};

// Nine records that between them reach each way a record can be counted: lower case, a slashed
// prefix, a leading underscore, a name instead of a call, calls with no entity, and a frequency
// outside the award's bands (27.125). Dates are day/month/year, so 01/02/05 is 2005-02-01. Several
// tests compare exact totals of this log, so a record added or changed here shifts their expected
// texts: 6 QSOs with an entity, 2 calls without one and 1 name make the 9.
const std::string kSmallLog = record_line("IK2ABC 21/12/91 10:40 14.195000 usb 59 Milano -") +
                              record_line("ik2abc 22/12/91 11:00 7.010000 CW 599 Milano -") +
                              record_line("W1AW/KG4 01/02/05 12:00 28.074000 FT8 -10 - -") +
                              record_line("Mario 01/02/05 12:00 28.074000 FT8 -10 - -") +
                              record_line("Q1ABC 01/02/05 12:00 28.074000 FT8 -10 - -") +
                              record_line("IT9XYZ 15/06/2001 08:00 144.300000 FM 59 Palermo -") +
                              record_line("_ig9abc 15/06/90 08:00 27.125000 SSTV 59 - -") +
                              record_line("N2NL/MM 15/06/01 08:00 14.000000 RTTY 59 - -") +
                              record_line("IK2ABC/MM 15/06/01 08:00 14.000000 RTTY 59 - -");

// Pins the whole printed table byte for byte, column widths included, and then the same log with
// mode columns only and written to a file.
TEST(Dxcc, TheAwardTableOfASmallLog) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    const adif_test::Result r = karven(sb, {"dxcc"}, kDebian);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Italy's four QSOs are IK2ABC, ik2abc, IT9XYZ and _ig9abc. Its first date, 1990-06-15, comes
    // from the seventh record, so it is the earliest date and not the first one read. The 27.125
    // QSO raises the QSO count but marks no band, which gives 3 + 1 + 1 = 5 band slots; the mode
    // slots are 2 + 1 + 1 = 4. The record numbers 5 and 9 are places in the log counted from 1,
    // with the Mario record included in the count.
    EXPECT_EQ(r.out,
              "DXCC from log3: 9 records, 3 entities worked\n"
              "\n"
              "Prefix  Entity         Cont   QSOs  First QSO  160m  80m  60m  40m  30m  20m  17m  15m  12m  10m   6m "
              "  4m   2m 70cm  CW  PH  DG\n"
              "I       Italy          EU        4  1990-06-15    .    .    .    x    .    x    .    .    .    .    . "
              "   .    x    .   x   x   .\n"
              "K       United States  NA        1  2001-06-15    .    .    .    .    .    x    .    .    .    .    . "
              "   .    .    .   .   .   x\n"
              "KG4     Guantanamo Bay NA        1  2005-02-01    .    .    .    .    .    .    .    .    .    x    . "
              "   .    .    .   .   .   x\n"
              "\n"
              "Entities: 3\n"
              "Entity-band slots: 5\n"
              "Entity-mode slots: 4\n"
              "Calls with no entity: 2\n"
              "  record 5: Q1ABC\n"
              "  record 9: IK2ABC/MM\n"
              "Records whose first word is no call sign: 1\n");

    // With --output the table goes to the file alone, so standard output has to stay empty. The
    // relative name is read back from the sandbox.
    const adif_test::Result modes = karven(sb, {"dxcc", "--by", "mode", "--output", "table.txt"}, kDebian);
    EXPECT_EQ(modes.status, 0) << modes.err;
    EXPECT_EQ(modes.out, "");
    const std::string table = sb.read_file("table.txt");
    // The mode columns must follow the date directly: any band column left in would break this
    // header line.
    EXPECT_NE(table.find("\nPrefix  Entity         Cont   QSOs  First QSO   CW  PH  DG\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("Entity-band"), std::string::npos);
    EXPECT_NE(table.find("\nEntity-mode slots: 4\n"), std::string::npos);
}

// Status 2 stands for a bad command line, a missing station position or an unusable country file,
// status 1 for a log that cannot be read or an output that is refused. Each case also checks that
// nothing reached standard output.
TEST(Dxcc, BadCommandLinesAndNoCountryFile) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* err;
    };
    // The map case empties KARVEN_LOCATOR so that a locator set outside the test cannot supply the
    // position whose absence is being checked. The last case spells the log as ./log3 while the
    // command reads it as log3, so comparing the two names as text would not be enough to notice
    // that they are one file.
    const Case cases[] = {
        {{"dxcc", "--by", "year"}, kDebian, 2, "karven: dxcc: --by is band, mode or both, not year\n"},
        {{"dxcc", "--lat", "45"}, kDebian, 2, "karven: dxcc: --lat and --lon go together\n"},
        {{"dxcc", "--lat", "95", "--lon", "9"}, kDebian, 2, "karven: dxcc: --lat takes degrees, not 95\n"},
        {{"dxcc", "--output", "map.png"},
         {"KARVEN_CTY=", "KARVEN_LOCATOR="},
         2,
         "karven dxcc: no station position; the map is centred on the station: give --locator, --lat and "
         "--lon, or KARVEN_LOCATOR\n"},
        {{"dxcc", "--output", "map.png", "--locator", "ZZ99"},
         kDebian,
         2,
         "karven dxcc: \"ZZ99\" is no locator; the map is centred on the station: give --locator, --lat and "
         "--lon, or KARVEN_LOCATOR\n"},
        {{"dxcc", "--cty", "none.dat"},
         kDebian,
         2,
         "karven dxcc: cannot read the country file none.dat: No such file or directory (install the Debian "
         "package hamradio-files, or name a newer file with --cty FILE or KARVEN_CTY)\n"},
        {{"dxcc"},
         {"KARVEN_CTY=missing.csv"},
         2,
         "karven dxcc: cannot read the country file missing.csv: No such file or directory (install the Debian "
         "package hamradio-files, or name a newer file with --cty FILE or KARVEN_CTY)\n"},
        {{"dxcc", "--log", "nolog"}, kDebian, 1, "karven dxcc: cannot read nolog: No such file or directory\n"},
        {{"dxcc", "--output", "./log3"},
         kDebian,
         1,
         "karven dxcc: ./log3 is the log itself; the log is never written over\n"},
    };
    for (const Case& c : cases) {
        const adif_test::Result r = karven(sb, c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        // Some messages are followed by the usage text, which is cut off before comparing. Where
        // there is none, find gives npos and substr keeps the whole message, so anything extra
        // still fails the test.
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
        EXPECT_EQ(r.out, "");
    }
    // The refusal to write over the log is worth something only if it comes before the output is
    // opened, as opening it for writing would already empty it. The bytes are compared after all
    // the cases have run.
    EXPECT_EQ(sb.read_file("log3"), kSmallLog);
    // A damaged country file: its lines are named and skipped.
    sb.write_file("my.dat",
                  "Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\n"
                  "    I,IK(99);\n"
                  "Broken\n");
    // Damage in single lines is reported on standard error but does not fail the run, in contrast
    // to a file that yields no entity at all, which the next test covers.
    const adif_test::Result r = karven(sb, {"dxcc", "--cty", "my.dat"}, kDebian);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "karven dxcc: my.dat: line 2: a damaged alias \"IK(99)\" (skipped)\n"
              "karven dxcc: my.dat: line 3: not an entity's header line \"Name: CQ: ITU: Cont: Lat: Lon: UTC: "
              "Prefix:\" (skipped)\n");
    EXPECT_NE(r.out.find("\nEntities: 1\n"), std::string::npos) << r.out;
}

// A country file that is refused says why: a folder as such, a device or a
// FIFO without reading it (nor waiting on it), and a file of nothing but
// damage with its damaged lines.
TEST(Dxcc, ARefusedCountryFileSaysWhyAndListsItsDamagedLines) {
    // The four refusals share status 2 and the same closing advice, and differ in the reason
    // given.
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    ASSERT_EQ(::mkdir(sb.path("folder").c_str(), 0700), 0);
    // Opening a FIFO to read normally waits until someone writes to it, and nobody does here. A
    // command that tried it would hang the test instead of failing it, so the kind of file has to
    // be checked beforehand.
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);
    // Here the only alias of the header is the damaged one, so no entity remains and the file is
    // refused. In my.dat above a good alias stood beside the damaged one, and that was enough to
    // go on.
    sb.write_file("broken.dat", "Italy: 15: 28: EU: 42.82: -12.58: -1.0: I:\n    I(99);\nBroken\n");
    const std::string install =
        " (install the Debian package hamradio-files, or name a newer file with --cty FILE or KARVEN_CTY)\n";
    const struct {
        const char* cty;
        std::string err;
    } cases[] = {
        {"folder", "karven dxcc: cannot read the country file folder: it is a folder, not a file" + install},
        {"/dev/zero",
         "karven dxcc: cannot read the country file /dev/zero: it is no regular file (a device, a FIFO or a socket), "
         "and a country file is one" +
             install},
        {"fifo",
         "karven dxcc: cannot read the country file fifo: it is no regular file (a device, a FIFO or a socket), and "
         "a country file is one" +
             install},
        {"broken.dat",
         "karven dxcc: broken.dat: line 2: a damaged alias \"I(99)\" (skipped)\n"
         "karven dxcc: broken.dat: line 3: not an entity's header line \"Name: CQ: ITU: Cont: Lat: Lon: UTC: "
         "Prefix:\" (skipped)\n"
         "karven dxcc: cannot read the country file broken.dat: it holds no entity of a country file" +
             install},
    };
    for (const auto& c : cases) {
        const adif_test::Result r = karven(sb, {"dxcc", "--cty", c.cty}, kDebian);
        EXPECT_EQ(r.status, 2) << c.cty;
        // The messages are compared whole, so they must come in this order, damaged lines first
        // and the refusal last, with no usage text after them.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The picture's name ends in .png, .pdf or .svg in either case.
TEST(Dxcc, AnUpperCaseExtensionDrawsThePictureAsTheLowerCaseOneDoes) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    for (const char* name : {"WALL.PNG", "Wall.Png"}) {
        const adif_test::Result r = karven(sb, {"dxcc", "--output", name, "--lat", "45", "--lon", "9"}, kDebian);
        ASSERT_EQ(r.status, 0) << r.err;
        // The picture goes to the file, so standard output holds just the totals and starts with
        // them, without the table or its heading.
        EXPECT_EQ(r.out.substr(0, 12), "Entities: 3\n") << r.out;
        const std::optional<pc::RgbImage> image = pc::read_png(sb.path(name));
        ASSERT_TRUE(image) << name << " is no PNG: " << sb.read_file(name).substr(0, 60);
        // The page is laid out in points, and the PNG's size is that multiplied by the scale and
        // rounded. Checking the width shows that the whole page was drawn and not merely some
        // valid image.
        EXPECT_EQ(image->width, std::lround(printer::kPageWidth * printer::kPngScale));
    }
    ASSERT_EQ(karven(sb, {"dxcc", "--output", "WALL.PDF", "--lat", "45", "--lon", "9"}, kDebian).status, 0);
    // The first bytes and the svg tag show that the format follows the extension: a picture in
    // another format under this name would fail here.
    EXPECT_EQ(sb.read_file("WALL.PDF").substr(0, 5), "%PDF-");
    ASSERT_EQ(karven(sb, {"dxcc", "--output", "WALL.SVG", "--lat", "45", "--lon", "9"}, kDebian).status, 0);
    EXPECT_NE(sb.read_file("WALL.SVG").find("<svg"), std::string::npos);
}

// Goes round the circle: log to ADIF with the country fields, back to a log, then the same import
// with another program's file, and last an export without a country file.
TEST(Dxcc, ExportAddsTheCountryFieldsAndImportKeepsThemOutOfTheLog) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "log.adi"}, kDebian);
    ASSERT_EQ(out.status, 0) << out.err;
    const std::string adi = sb.read_file("log.adi");
    // Each text is one unbroken piece of a record, so it fixes the order of the fields as well as
    // their values. IG9ABC keeps Italy's number 248 but has its own zones 33 and 37 and continent
    // AF, which shows that these come from the matched prefix and not from the entity. Where
    // QSO_DATE follows CALL directly, no country field was written at all.
    for (const char* record : {
             "<CALL:6>IK2ABC <DXCC:3>248 <COUNTRY:5>Italy <CQZ:2>15 <ITUZ:2>28 <CONT:2>EU <QSO_DATE:8>19911221 ",
             "<CALL:8>W1AW/KG4 <DXCC:3>105 <COUNTRY:14>Guantanamo Bay <CQZ:1>8 <ITUZ:2>11 <CONT:2>NA <QSO_DATE",
             "<CALL:6>IG9ABC <DXCC:3>248 <COUNTRY:5>Italy <CQZ:2>33 <ITUZ:2>37 <CONT:2>AF <QSO_DATE",
             "<CALL:7>N2NL/MM <DXCC:3>291 <COUNTRY:13>United States <CQZ:1>7 <ITUZ:1>8 <CONT:2>NA <QSO_DATE",
             // No entity: a maritime mobile stays a call, and so does a call the file cannot place.
             "<CALL:9>IK2ABC/MM <QSO_DATE",
             "<CALL:5>Q1ABC <QSO_DATE",
         })
        EXPECT_NE(adi.find(record), std::string::npos) << record << "\n" << adi;
    // The words "left out" belong to the message for a missing country file, so they must not
    // appear when the file was read.
    EXPECT_EQ(out.err.find("left out"), std::string::npos) << out.err;

    // Read back, the log is what it was: COUNTRY is no place in its own files.
    const adif_test::Result in = karven(sb, {"adif-import", "log.adi", "--log", "copy"}, kDebian);
    ASSERT_EQ(in.status, 0) << in.err;
    const std::string copy = sb.read_file("copy");
    EXPECT_EQ(copy.find("Italy"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("Guantanamo"), std::string::npos) << copy;
    // Another program's COUNTRY still stands for a missing QTH.
    sb.write_file("other.adi",
                  "<PROGRAMID:5>other <EOH>\n<CALL:5>F5ABC <QSO_DATE:8>19911221 <TIME_ON:4>1040 "
                  "<BAND:3>20m <MODE:2>CW <COUNTRY:6>France <EOR>\n");
    // The PROGRAMID in the header names another program, which is what makes the import treat
    // COUNTRY differently from the file exported above. The record has no QTH, so France can fill
    // that place.
    ASSERT_EQ(karven(sb, {"adif-import", "other.adi", "--log", "other"}, kDebian).status, 0);
    EXPECT_NE(sb.read_file("other").find(" France "), std::string::npos) << sb.read_file("other");

    // No country file: the export is the log's fields, and says once what it left out.
    const adif_test::Result bare = karven(sb, {"adif-export", "--output", "bare.adi", "--cty", "none.csv"}, kDebian);
    // A missing country file ends the dxcc command with status 2, but the export still has the
    // log's own fields to give, so it goes on and succeeds.
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(sb.read_file("bare.adi").find("<DXCC:"), std::string::npos);
    const std::string said =
        "karven adif-export: cannot read the country file none.csv: No such file or directory "
        "(install the Debian package hamradio-files, or name a newer file with --cty FILE or "
        "KARVEN_CTY); DXCC, COUNTRY, CQZ, ITUZ and CONT left out\n";
    // Position 0 is asked for, so the notice is the first thing on standard error. The next check
    // relies on this: it searches from said.size() on, which skips exactly this one notice and
    // would find a second.
    EXPECT_EQ(bare.err.find(said), 0u) << bare.err;
    EXPECT_EQ(bare.err.find("left out", said.size()), std::string::npos) << bare.err;
}

// Calls as real exports hold them: a QSO counts for the entity of its
// date (the deleted ones apart), the rig's data modes and LoTW's DATA
// group are data, and a call the file cannot place is still a CALL.
TEST(Dxcc, QsosCountForTheEntityOfTheirDateAndEveryDataModeIsData) {
    // The same call on two dates lands on two entities: PJ2T in 2005 counts for the deleted
    // Netherlands Antilles, in 2015 for Curacao. 4O1T in 2003 still counts for Serbia. KG4ABC,
    // with three letters after the digit, is the United States, whereas the test of a million QSOs
    // has KG4AC as KG4.
    Sandbox sb;
    sb.write_file("log3", record_line("PJ2T 20/11/05 10:00 14.080000 PKTUSB 599 - -") +
                              record_line("PJ2T 20/11/15 10:00 14.080000 USB-D 599 - -") +
                              record_line("4O1T 05/05/03 10:00 7.040000 DATA 599 - -") +
                              record_line("Y21AB 01/02/89 10:00 3.560000 CW 599 - -") +
                              record_line("DL1ABC/SOTA 01/02/19 10:00 70.200000 FM 59 - -") +
                              record_line("KG4ABC 01/02/19 10:00 14.200000 PHONE 59 - -") +
                              record_line("CY4A 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("5JOP 01/02/19 10:00 14.074000 FT8 -10 - -"));
    // The mode view is enough here, since PKTUSB, USB-D and DATA all have to land in the DG
    // column.
    const adif_test::Result r = karven(sb, {"dxcc", "--by", "mode"}, kDebian);
    ASSERT_EQ(r.status, 0) << r.err;
    // The eight records divide into 4 current entities, 2 deleted ones and 2 calls with no entity.
    // The six table rows have one mark each, yet the mode slots are 4, because the deleted
    // entities are left out of the slots as well as of the entity count.
    EXPECT_EQ(r.out,
              "DXCC from log3: 8 records, 4 entities worked\n"
              "\n"
              "Prefix  Entity                     Cont   QSOs  First QSO   CW  PH  DG\n"
              "DL      Fed. Rep. of Germany       EU        1  2019-02-01   .   x   .\n"
              "K       United States              NA        1  2019-02-01   .   x   .\n"
              "PJ2     Curacao                    SA        1  2015-11-20   .   .   x\n"
              "YU      Serbia                     EU        1  2003-05-05   .   .   x\n"
              "\n"
              "Deleted entities (QSOs before a change of the list, counted apart):\n"
              "Prefix  Entity                     Cont   QSOs  First QSO   CW  PH  DG\n"
              "PJ2     Netherlands Antilles       SA        1  2005-11-20   .   .   x\n"
              "Y2      German Democratic Republic EU        1  1989-02-01   x   .   .\n"
              "\n"
              "Entities: 4\n"
              "Entity-mode slots: 4\n"
              "Deleted entities: 2\n"
              "Calls with no entity: 2\n"
              "  record 7: CY4A\n"
              "  record 8: 5JOP\n"
              "Records whose first word is no call sign: 0\n");
    // The 4 m QSO has its column.
    const adif_test::Result bands = karven(sb, {"dxcc", "--by", "band"}, kDebian);
    // The 70.2 MHz QSO marks the twelfth column, 4m, between 6m and 2m. The row is matched whole
    // from the name on, so a mark one column to either side would fail.
    EXPECT_NE(bands.out.find("   6m   4m   2m"), std::string::npos) << bands.out;
    EXPECT_NE(bands.out.find("Fed. Rep. of Germany       EU        1  2019-02-01    .    .    .    .    .    .    "
                             ".    .    .    .    .    x    .    .\n"),
              std::string::npos)
        << bands.out;

    // The export: the entity of the date, and CALL for every call shape.
    sb.write_file("log3", record_line("PJ2T 20/11/05 10:00 14.080000 CW 599 - -") +
                              record_line("CY4A 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("1B1AB 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("D1DX 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("O4FSY 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("5JOP 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("MRE22 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("Mario 01/02/19 10:00 14.074000 FT8 -10 - -"));
    ASSERT_EQ(karven(sb, {"adif-export", "--output", "log.adi"}, kDebian).status, 0);
    const std::string adi = sb.read_file("log.adi");
    // Calls the country file cannot place still go out as CALL, so a missing entity does not turn
    // a call into a name. Mario alone becomes NAME, because its shape is no call's.
    for (const char* record :
         {"<CALL:4>PJ2T <DXCC:2>85 <COUNTRY:20>Netherlands Antilles <CQZ:1>9 <ITUZ:2>11 <CONT:2>SA "
          "<QSO_DATE:8>20051120",
          "<CALL:4>CY4A <QSO_DATE", "<CALL:5>1B1AB <QSO_DATE", "<CALL:4>D1DX <QSO_DATE", "<CALL:5>O4FSY <QSO_DATE",
          "<CALL:4>5JOP <QSO_DATE", "<CALL:5>MRE22 <QSO_DATE", "<NAME:5>Mario <QSO_DATE"})
        EXPECT_NE(adi.find(record), std::string::npos) << record << "\n" << adi;
}

// Where an azimuthal equidistant map of radius `radius` about (lat0, lon0)
// puts a place, north up (Snyder, Map Projections, 1987, p. 195).
std::pair<double, double> on_map(double lat0, double lon0, double lat, double lon, double cx, double cy,
                                 double radius) {
    // Everything is turned to radians first, as the trigonometric functions need. The longitude
    // enters only as the difference from the centre's.
    const double d = M_PI / 180, p0 = lat0 * d, p = lat * d, dl = (lon - lon0) * d;
    // The angle between centre and place as seen from the middle of the Earth, from 0 to pi.
    const double c = std::acos(std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(dl));
    // Stretches the direction vector to the length of the angle. At the centre itself and at its
    // antipode sin(c) is 0 and the quotient has no use, so the places asked for must be neither.
    const double k = c / std::sin(c);
    const double x = k * std::cos(p) * std::sin(dl);
    const double y = k * (std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(dl));
    // An angle of pi, the antipode, falls on the rim, and shorter ones in proportion. From 45.48 N
    // the North Pole is 44.52 degrees off, so it lies 44.52 / 180 = 0.247 of the radius above the
    // centre. y is subtracted because the page counts downwards.
    return {cx + radius / M_PI * x, cy - radius / M_PI * y};
}

// Returns what the command writes to standard output. A tool that is not installed yields an empty
// string and no error of its own, so callers find out by the text or file they then miss. File
// names must be quoted for the shell by the caller.
std::string run_tool(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        // Reads until fread returns 0, appending n bytes and not a string, so output of any
        // length, zero bytes included, is kept whole.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Runs the same geometric check on the program's own PNG and on poppler's rendering of the PDF, so
// the two outputs must agree with the formula and thereby with each other.
TEST(Dxcc, ThePictureAsPdfAndPngWithTheDotsWhereTheMapPutsThem) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    // From the station (JN45LL: 45.4792 N, 8.9583 E) the three entities'
    // country-file positions: Italy (3 bands), United States and
    // Guantanamo Bay (1 band each), and a place in the ocean with no dot.
    const double lat0 = 45 + 11.5 / 24, lon0 = 8 + 11.5 / 12;
    struct Probe {
        double lat, lon;
        printer::Rgb colour;
    };
    // The colour's index is the number of bands less one: Italy with 3 bands has index 2.
    // Longitudes are positive to the east here, while the country file counts them positive to the
    // west, as the -12.58 for Italy in the small files above shows. A lost change of sign would
    // put the dots on the wrong side of the map.
    const Probe probes[] = {
        {42.82, 12.58, printer::kBandColours[2]},
        {37.60, -91.87, printer::kBandColours[0]},
        {20.00, -75.00, printer::kBandColours[0]},
        {-50.0, 100.0, printer::kOcean},
    };
    // The scale is pixels per point of the page. A failed ASSERT leaves this lambda alone, and the
    // test carries on with its next step.
    auto check = [&](const std::string& png, double scale) {
        const std::optional<pc::RgbImage> image = pc::read_png(png);
        ASSERT_TRUE(image) << png;
        EXPECT_EQ(image->width, std::lround(printer::kPageWidth * scale));
        EXPECT_EQ(image->height, std::lround(printer::kPageHeight * scale));
        for (const Probe& p : probes) {
            const auto [x, y] =
                on_map(lat0, lon0, p.lat, p.lon, printer::kMapCentreX, printer::kMapCentreY, printer::kMapRadius);
            // A pixel just off the centre, beside the station's cross for Italy.
            const pc::Rgb got = image->at(static_cast<int>(std::lround((x + 2) * scale)),
                                          static_cast<int>(std::lround((y + 2) * scale)));
            // The tolerance of 8 in each channel leaves room for small differences between the two
            // renderers, while a wrong colour is meant to fall outside it.
            EXPECT_NEAR(got.r, p.colour.r, 8) << png << " " << p.lat << "," << p.lon;
            EXPECT_NEAR(got.g, p.colour.g, 8) << png << " " << p.lat << "," << p.lon;
            EXPECT_NEAR(got.b, p.colour.b, 8) << png << " " << p.lat << "," << p.lon;
        }
    };

    // The locator is given in lower case here and in upper case through the environment below, so
    // both spellings and both sources are covered.
    const adif_test::Result png = karven(sb, {"dxcc", "--output", "wall.png", "--locator", "jn45ll"}, kDebian);
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out, "Entities: 3\nEntity-band slots: 5\nEntity-mode slots: 4\n");
    check(sb.path("wall.png"), printer::kPngScale);

    const adif_test::Result pdf =
        karven(sb, {"dxcc", "--output", "wall.pdf"}, {"KARVEN_CTY=", "KARVEN_LOCATOR=JN45LL"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    const std::string file = adif_test::shell_quoted(sb.path("wall.pdf"));
    const std::string info = run_tool("pdfinfo " + file);
    // Matched with poppler's own spacing. 842 by 595 points is A4 on its side, and a page too many
    // would show in the first of the two lines.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       842 x 595 pts (A4)"), std::string::npos) << info;
    const std::string text = run_tool("pdftotext -layout " + file + " -");
    // "6 of 9" leaves out the two calls with no entity and the name.
    for (const char* line : {"DXCC - log3", "Entities: 3", "Entity-band slots: 5", "Entity-mode slots: 4",
                             "QSOs counted: 6 of 9", "Calls with no entity: 2", "QSOs per year", "JN45LL"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Poppler's own rendering of the page, two pixels to the point.
    run_tool("pdftoppm -png -r 144 -singlefile " + file + " " + adif_test::shell_quoted(sb.path("page")));
    check(sb.path("page.png"), 2);

    // A log whose name is no UTF-8 still gets its picture (the title shows the byte as \xE9).
    sb.write_file("l\xe9g", kSmallLog);
    // Latitude 0 and longitude 0 are a real position, so the command must tell them from options
    // that were not given; that is why Options holds both as optional values.
    const adif_test::Result latin =
        karven(sb, {"dxcc", "--log", "l\xe9g", "--output", "latin.png", "--lat", "0", "--lon", "0"}, kDebian);
    EXPECT_EQ(latin.status, 0) << latin.err;
    EXPECT_TRUE(pc::read_png(sb.path("latin.png")));

    // An SVG too, and no file left behind by one that cannot be written.
    EXPECT_EQ(karven(sb, {"dxcc", "--output", "wall.svg", "--lat", "45", "--lon", "9"}, kDebian).status, 0);
    EXPECT_NE(sb.read_file("wall.svg").find("<svg"), std::string::npos);
    const adif_test::Result bad =
        karven(sb, {"dxcc", "--output", "no/such/wall.pdf", "--lat", "45", "--lon", "9"}, kDebian);
    EXPECT_EQ(bad.status, 1);
    // The system's reason after the colon is left open, since the test is about the name in the
    // message and the status 1.
    EXPECT_NE(bad.err.find("karven dxcc: cannot write no/such/wall.pdf: "), std::string::npos) << bad.err;
}

TEST(Dxcc, AMillionQsosCountAsTheirCallsSay) {
    // Calls whose DXCC entity was read by hand from the Debian file, and
    // the bands and modes the log gives them in turn: the entities and
    // slots the table must show follow from those alone.
    const std::pair<const char*, const char*> calls[] = {
        {"IK2ABC", "I"},    {"IT9ABC", "I"},        {"W1AW", "K"},         {"W6ABC", "K"},    {"DL1ABC", "DL"},
        {"JA1XYZ", "JA"},   {"VK6ABC", "VK"},       {"ZS6ABC", "ZS"},      {"PY1ABC", "PY"},  {"LU1ABC", "LU"},
        {"9M6ABC", "9M6"},  {"KH6ABC", "KH6"},      {"EA8ABC", "EA8"},     {"UA9ABC", "UA9"}, {"UA1ABC", "UA"},
        {"G4ABC", "G"},     {"F/IK2ABC", "F"},      {"OH0ABC", "OH0"},     {"VE3ABC", "VE"},  {"ZL1ABC", "ZL"},
        {"TA1ABC", "TA"},   {"4U1VIC", "OE"},       {"VP2E/W1AW", "VP2E"}, {"KG4AC", "KG4"},  {"3D2CR", "3D2/c"},
        {"Q1ABC", nullptr}, {"IK2ABC/MM", nullptr}, {"Mario", nullptr},
    };
    // The number is a label that keeps the bands apart in the set, whose size alone is compared,
    // so it need not be an index in kBands. -1 marks a frequency outside the award's bands, which
    // must give no slot.
    const std::pair<const char*, int> freqs[] = {{"1.830000", 0},   {"3.550000", 1},    {"7.010000", 3},
                                                 {"14.195000", 5},  {"21.300000", 7},   {"28.500000", 9},
                                                 {"50.100000", 10}, {"144.300000", 11}, {"27.125000", -1}};
    // FT8 and RTTY share group 2, so they fill one slot between them, and fonia with -1 fills
    // none.
    const std::pair<const char*, int> modes[] = {{"CW", 0}, {"USB", 1}, {"FT8", 2}, {"fonia", -1}, {"RTTY", 2}};
    constexpr std::size_t kQsos = 1'000'000;
    std::string log;
    // The longest record here is 52 bytes, for example IK2ABC/MM on 144.300000 with fonia, so 56
    // for each means the string never grows by copying while it is filled.
    log.reserve(kQsos * 56);
    std::set<std::pair<std::string, int>> band_slots, mode_slots;
    std::set<std::string> entities;
    std::size_t unresolved = 0;
    // Call, frequency and mode change at different paces, so that they do not move in step. Record
    // 30, for instance, has call 30 % 28 = 2 (W1AW), frequency 30 / 7 = 4 (21.3 MHz) and mode 30 /
    // 11 = 2 (FT8). All pairs of call and frequency come up within 252 records, all pairs of call
    // and mode within 1540.
    for (std::size_t i = 0; i < kQsos; ++i) {
        const auto& [call, award] = calls[i % std::size(calls)];
        const auto& [freq, band] = freqs[i / 7 % std::size(freqs)];
        const auto& [mode, group] = modes[i / 11 % std::size(modes)];
        log += "\r\n";
        log += call;
        log += " 21/12/91 10:40 ";
        log += freq;
        log += ' ';
        log += mode;
        log += " 59 - -\r\n";
        if (!award) {
            // Adds 1 for a call with no entity and 0 for Mario, which the table counts on another
            // line as no call sign. Two calls of the 28 qualify, giving 71428 in the million
            // records.
            unresolved += std::string_view(call) != "Mario";
            continue;
        }
        entities.insert(award);
        if (band >= 0) band_slots.emplace(award, band);
        if (group >= 0) mode_slots.emplace(award, group);
    }
    Sandbox sb;
    sb.write_file("log3", log);
    const adif_test::Result r = karven(sb, {"dxcc"}, kDebian);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string totals = r.out.substr(r.out.find("\nEntities: "));
    // The lines are compared as one block that ends where the calls with no entity begin. A
    // "Deleted entities" line would stand in between, so this also shows that none of the calls
    // fell to a deleted entity on the log's date.
    EXPECT_EQ(totals.substr(0, totals.find("Calls with no entity:")),
              "\nEntities: " + std::to_string(entities.size()) +
                  "\nEntity-band slots: " + std::to_string(band_slots.size()) +
                  "\nEntity-mode slots: " + std::to_string(mode_slots.size()) + "\n");
    EXPECT_NE(r.out.find("Calls with no entity: " + std::to_string(unresolved) + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("DXCC from log3: 1000000 records, " + std::to_string(entities.size()) + " entities"),
              std::string::npos);
}

// A word of the page as poppler reads it, in points from the top left.
struct Word {
    double x0, y0, x1, y1;
    std::string text;
    // The comparisons are strict, so boxes that merely touch do not overlap: one ending at x = 20
    // and one starting at 20 pass.
    bool overlaps(const Word& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// When pdftotext gives nothing, the result is an empty list, and a loop over it would check
// nothing. A caller should first make sure that words were found, or compare the list with a fixed
// one.
std::vector<Word> words_of(const std::string& pdf) {
    const std::string xml = run_tool("pdftotext -bbox " + adif_test::shell_quoted(pdf) + " -");
    // The numbers are matched without a sign, so a word that starts left of the page or above it
    // is not picked up. The text is kept as it stands in the XML, with its character entities
    // undecoded.
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> out;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

// Each channel is compared on its own, so a colour passes only when red, green and blue are all
// within the tolerance.
bool near_colour(pc::Rgb got, printer::Rgb want, int tolerance = 8) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

// Where a larger view puts a place, by the same formula as the world's.
std::pair<double, double> on_inset(const printer::Inset& in, double lat, double lon) {
    // on_map divides its radius by pi to get points per radian. The pi here cancels that and
    // leaves kEarthKm / km_per_point, so one formula serves both the world map and the larger
    // views.
    return on_map(in.lat, in.lon, lat, lon, in.x + in.w / 2, in.y + in.h / 2,
                  M_PI * printer::kEarthKm / in.km_per_point);
}

// The land and the sea either side of a coast, in the world and in the
// view of Europe; without the coastline package, the map as before and a
// line that says what to install.
TEST(Dxcc, TheMapShowsLandAndSeaEitherSideOfACoast) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    // The middle of JN45LL: the field and square give 45 N, 8 E, and the letter L, number 11
    // counted from 0, adds 11.5 steps of 1/24 degree north and of 1/12 degree east. This must be
    // the position the command works out from the locator, or every probe is displaced.
    const double lat0 = 45 + 11.5 / 24, lon0 = 8 + 11.5 / 12;
    const struct {
        const char* where;
        std::pair<double, double> at;
        printer::Rgb ground;
    } probes[] = {
        // Brazil's coast near Recife, on the world map.
        {"inland Brazil", on_map(lat0, lon0, -10, -40, printer::kMapCentreX, printer::kMapCentreY, printer::kMapRadius),
         printer::kLand},
        {"the Atlantic off Brazil",
         on_map(lat0, lon0, -10, -32, printer::kMapCentreX, printer::kMapCentreY, printer::kMapRadius),
         printer::kOcean},
        // France's coast on the Bay of Biscay, in the view of Europe.
        {"inland France", on_inset(printer::kEurope, 45.5, 1.0), printer::kLand},
        {"the Bay of Biscay", on_inset(printer::kEurope, 45.5, -3.5), printer::kOcean},
    };
    const adif_test::Result r = karven(sb, {"dxcc", "--output", "wall.png", "--locator", "JN45LL"}, kDebian);
    ASSERT_EQ(r.status, 0) << r.err;
    // An empty standard error shows that the coastline data was found, since a run without it says
    // so, as the second half of the test checks. This part therefore needs the coastline package
    // on the machine.
    EXPECT_EQ(r.err, "");
    const std::optional<pc::RgbImage> image = pc::read_png(sb.path("wall.png"));
    ASSERT_TRUE(image);
    // Takes a place in page points and looks up its pixel in the PNG, so the probes can be written
    // once and used on both pictures.
    const auto pixel = [&](const pc::RgbImage& im, std::pair<double, double> at) {
        return im.at(static_cast<int>(std::lround(at.first * printer::kPngScale)),
                     static_cast<int>(std::lround(at.second * printer::kPngScale)));
    };
    for (const auto& p : probes) {
        const pc::Rgb got = pixel(*image, p.at);
        EXPECT_TRUE(near_colour(got, p.ground))
            << p.where << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }

    // No coastline data: the ocean everywhere, and one line.
    ASSERT_EQ(::mkdir(sb.path("empty").c_str(), 0700), 0);
    const adif_test::Result bare =
        karven(sb, {"dxcc", "--output", "bare.png", "--locator", "JN45LL"}, {"KARVEN_CTY=", "KARVEN_GSHHG=empty"});
    // Missing coastlines cost the map its land but not the run its success: the picture is still
    // drawn and the status stays 0.
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.err,
              "karven dxcc: the map has no coastlines: install the Debian package gmt-gshhg-low "
              "(empty/binned_GSHHS_c.nc: No such file or directory)\n");
    const std::optional<pc::RgbImage> plain = pc::read_png(sb.path("bare.png"));
    ASSERT_TRUE(plain);
    // The two inland probes must now show the ocean's colour too, which proves that the land seen
    // above came from the coastline data.
    for (const auto& p : probes) EXPECT_TRUE(near_colour(pixel(*plain, p.at), printer::kOcean)) << p.where;
}

// A crowded Europe: every label of the page is read back by poppler and
// none covers another, the prefixes of Europe are in its view, and a
// label there shows its ink with no dot over it.
TEST(Dxcc, TheLabelsOfACrowdedEuropeCoverNoOtherAndNoDot) {
    // Sixty calls, nearly all from Europe, with the smallest countries among them because their
    // labels have the least room. W1AW and JA1AB lie outside.
    const char* const calls[] = {
        "IK2ABC", "DL1ABC", "F5ABC",  "G4ABC", "GM4ABC", "GW4ABC", "GI4ABC", "GD4ABC", "GJ4ABC", "GU4ABC",
        "EI4ABC", "ON4ABC", "PA3ABC", "LX1AB", "HB9ABC", "HB0AB",  "OE1ABC", "OK1ABC", "OM3ABC", "SP5ABC",
        "HA5ABC", "S51AB",  "9A2AB",  "E71AB", "YU1AB",  "4O3A",   "Z35A",   "ZA1A",   "SV1AB",  "LZ1AB",
        "YO3AB",  "ER1AB",  "UR5AB",  "EW1AB", "UA3ABC", "UA2AB",  "LY2AB",  "YL2AB",  "ES1AB",  "OH2AB",
        "OH0AB",  "SM5AB",  "LA1AB",  "OZ1AB", "EA4AB",  "EA6AB",  "CT1AB",  "ZB2AB",  "C31A",   "3A2AB",
        "T70A",   "9H1AB",  "IS0AB",  "1A0KM", "HV0A",   "TF3AB",  "OY1A",   "TA1AB",  "W1AW",   "JA1AB",
    };
    std::string log;
    for (const char* call : calls) log += record_line(std::string(call) + " 01/02/19 10:00 14.074000 FT8 -10 - -");
    Sandbox sb;
    sb.write_file("log3", log);
    const adif_test::Result r = karven(sb, {"dxcc", "--output", "wall.pdf", "--locator", "JN45LL"}, kDebian);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Word> words = words_of(sb.path("wall.pdf"));
    // Guards the checks below, which would pass on an empty or nearly empty list of words.
    ASSERT_GT(words.size(), 60u);
    // Compares each pair once; j starts after i because a word overlaps itself. The words are
    // those of the whole page, so titles, charts and totals must keep clear of the labels as well.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(words[i].overlaps(words[j])) << words[i].text << " and " << words[j].text;
    const printer::Inset& eu = printer::kEurope;
    std::set<std::string> in_europe;
    // A word counts only when its whole box is inside the view, so a label cut by the frame is not
    // accepted.
    for (const Word& w : words)
        if (w.x0 >= eu.x && w.x1 <= eu.x + eu.w && w.y0 >= eu.y && w.y1 <= eu.y + eu.h) in_europe.insert(w.text);
    for (const char* prefix :
         {"HB0", "HB", "OE", "DL", "OK", "OM", "S5", "9A", "LX", "ON", "PA", "3A", "1A", "HV", "T7"})
        EXPECT_TRUE(in_europe.count(prefix)) << prefix << " is not labelled in the view of Europe";
    // Liechtenstein's label, read back from poppler's own rendering: ink,
    // and none of a dot's colours.
    const auto hb0 = std::find_if(words.begin(), words.end(), [&](const Word& w) {
        // The limits in x pick the label in the view of Europe, should the same prefix also stand
        // elsewhere on the page.
        return w.text == "HB0" && w.x0 >= eu.x && w.x1 <= eu.x + eu.w;
    });
    // The loops below read through hb0, so the test has to stop here when the label was not found.
    ASSERT_NE(hb0, words.end());
    // 288 dots to the inch are 4 pixels to the point, which is the factor 4 in the loops that
    // follow.
    run_tool("pdftoppm -png -r 288 -singlefile " + adif_test::shell_quoted(sb.path("wall.pdf")) + " " +
             adif_test::shell_quoted(sb.path("page")));
    const std::optional<pc::RgbImage> page = pc::read_png(sb.path("page.png"));
    ASSERT_TRUE(page);
    int ink = 0, dot = 0;
    for (int y = static_cast<int>(hb0->y0 * 4); y < static_cast<int>(hb0->y1 * 4); ++y)
        for (int x = static_cast<int>(hb0->x0 * 4); x < static_cast<int>(hb0->x1 * 4); ++x) {
            const pc::Rgb p = page->at(x, y);
            ink += p.r < 0x60 && p.g < 0x60 && p.b < 0x60;
            // The tolerance is 24 here and not the usual 8, which makes the test stricter: pixels
            // of a dot that have blended with their surroundings are to be caught too, and not one
            // is allowed.
            for (const printer::Rgb c : printer::kBandColours) dot += near_colour(p, c, 24);
        }
    // Without this, a label that was missing or hidden under something else would pass the check
    // for dots with a count of 0.
    EXPECT_GT(ink, 20);
    EXPECT_EQ(dot, 0);
}

// The charts: every band labelled, in the table's order and 4 m among
// them, each bar with its count, and a bar of one QSO among thousands
// still there to see.
TEST(Dxcc, EveryBandIsLabelledWithItsCountAndABarOfOneQsoShows) {
    // On a scale where 3000 QSOs fill the chart, a bar of one would be a three-thousandth of that
    // height and vanish. The log has such a bar twice, on 40 m and on 4 m.
    std::string log;
    for (int i = 0; i < 3000; ++i) log += record_line("IK2ABC 01/02/19 10:00 14.074000 FT8 -10 - -");
    log += record_line("IK2ABC 01/02/19 10:00 7.030000 CW 599 - -");
    log += record_line("IK2ABC 01/02/19 10:00 70.200000 FM 59 - -");
    Sandbox sb;
    sb.write_file("log3", log);
    ASSERT_EQ(karven(sb, {"dxcc", "--output", "wall.pdf", "--locator", "JN45LL"}, kDebian).status, 0);
    const std::vector<Word> words = words_of(sb.path("wall.pdf"));
    const printer::ChartBox& box = printer::kBandChart;
    // The chart's width is shared equally among the 14 bands, whether or not they have QSOs.
    const double slot = box.w / static_cast<double>(cli::award::kBands.size());
    std::vector<std::string> labels, counts;
    for (std::size_t i = 0; i < cli::award::kBands.size(); ++i) {
        const double centre = box.x + (static_cast<double>(i) + 0.5) * slot;
        for (const Word& w : words) {
            // A word belongs to the band whose slot holds its middle, so wide labels may reach
            // past the slot's edges and still be assigned correctly.
            if (std::abs((w.x0 + w.x1) / 2 - centre) > slot / 2) continue;
            if (w.y0 > box.y + box.h && w.y0 < box.y + box.h + 10) labels.push_back(w.text);
            // Counts are looked for inside the box, with 2 points of room above it for the number
            // over the tallest bar, and labels in the 10 points beneath it.
            if (w.y1 <= box.y + box.h && w.y0 >= box.y - 2) counts.push_back(w.text);
        }
    }
    // The lists were filled band by band, so a label that is missing, doubled or out of place
    // makes them differ.
    EXPECT_EQ(labels, std::vector<std::string>(cli::award::kBands.begin(), cli::award::kBands.end()));
    // Bands without QSOs carry a 0 and are not left blank. The ones stand at index 3 (40m) and 11
    // (4m), the 3000 at index 5 (20m).
    EXPECT_EQ(counts,
              (std::vector<std::string>{"0", "0", "0", "1", "0", "3000", "0", "0", "0", "0", "0", "1", "0", "0"}));
    // The 40 m bar of one QSO, in poppler's rendering (4 pixels to the point).
    run_tool("pdftoppm -png -r 288 -singlefile " + adif_test::shell_quoted(sb.path("wall.pdf")) + " " +
             adif_test::shell_quoted(sb.path("page")));
    const std::optional<pc::RgbImage> page = pc::read_png(sb.path("page.png"));
    ASSERT_TRUE(page);
    // 3.5 slots from the left is the middle of the bar with index 3. Half of kThinnestBar above
    // the base line is inside the bar only if the smallest height is kept.
    const pc::Rgb bar = page->at(static_cast<int>(std::lround((box.x + 3.5 * slot) * 4)),
                                 static_cast<int>(std::lround((box.y + box.h - printer::kThinnestBar / 2) * 4)));
    EXPECT_TRUE(near_colour(bar, {0x33, 0x66, 0xb3}, 16)) << int(bar.r) << "," << int(bar.g) << "," << int(bar.b);
}

// The title: the station's call when one is known, else the log's name as
// before; the last QSO's date and the country file's version under it.
TEST(Dxcc, TheTitleNamesTheStationTheLastQsoAndTheCountryFile) {
    // Calls the counting and the chart's contents directly, without running the program or
    // drawing, so the title and subtitle can be compared as plain strings.
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    core::WordReader reader;
    ASSERT_TRUE(reader.open(sb.path("log3").c_str()));
    std::vector<std::string> problems;
    std::string error;
    // The file is named outright, so KARVEN_CTY has no say here. The subtitle expected below
    // contains that file's version, and another version of the file would need another text.
    const auto countries = dxcc::PrefixTable::load(dxcc::kDebianFile, problems, error);
    ASSERT_TRUE(countries) << error;
    // count reads the log to its end, so the reader cannot be used for a second count without
    // being opened again; both charts below share this one tally.
    const cli::award::Tally tally = cli::award::count(*countries, reader);
    cli::award::Options options;
    // The log's name in the title comes from the options' default path and not from the reader,
    // which was opened on a path in the sandbox. The last QSO is the latest by date, 2005-02-01,
    // although the records at the end of the log are from 2001.
    const printer::WallChart plain = cli::award::wall_chart(tally, *countries, options, {45.48, 8.96}, "JN45LL");
    EXPECT_EQ(plain.title, "DXCC - log3");
    EXPECT_EQ(plain.subtitle,
              "last QSO 2005-02-01 \u00b7 country file VER20230502 \u00b7 great-circle map centred on JN45LL 45.48N "
              "8.96E");
    // Once a call is known it takes the log's place in the title, and the log's name moves to the
    // start of the subtitle, so the picture still tells which log it shows.
    options.station_call = "IK2XYZ";
    const printer::WallChart named = cli::award::wall_chart(tally, *countries, options, {45.48, 8.96}, "JN45LL");
    EXPECT_EQ(named.title, "DXCC - IK2XYZ");
    EXPECT_EQ(named.subtitle.find("log3, last QSO 2005-02-01"), 0u) << named.subtitle;
}

}  // namespace
