// karven dxcc and the country fields of adif-export, run end to end on
// Debian's country file (hamradio-files).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adif/adif_test_support.h"
#include "cli/dxcc_award.h"
#include "log/log_test_support.h"
#include "platform/headless/png_io.h"
#include "printer/wall_chart.h"

namespace {

using adif_test::karven;
using karven_test::Sandbox;
using log_test::record_line;

// The country file of the Debian package, whatever KARVEN_CTY says outside.
const std::vector<std::string> kDebian = {"KARVEN_CTY="};

const std::string kSmallLog = record_line("IK2ABC 21/12/91 10:40 14.195000 usb 59 Milano -") +
                              record_line("ik2abc 22/12/91 11:00 7.010000 CW 599 Milano -") +
                              record_line("W1AW/KG4 01/02/05 12:00 28.074000 FT8 -10 - -") +
                              record_line("Mario 01/02/05 12:00 28.074000 FT8 -10 - -") +
                              record_line("Q1ABC 01/02/05 12:00 28.074000 FT8 -10 - -") +
                              record_line("IT9XYZ 15/06/2001 08:00 144.300000 FM 59 Palermo -") +
                              record_line("_ig9abc 15/06/90 08:00 27.125000 SSTV 59 - -") +
                              record_line("N2NL/MM 15/06/01 08:00 14.000000 RTTY 59 - -") +
                              record_line("IK2ABC/MM 15/06/01 08:00 14.000000 RTTY 59 - -");

TEST(Dxcc, TheAwardTableOfASmallLog) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    const adif_test::Result r = karven(sb, {"dxcc"}, kDebian);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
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

    const adif_test::Result modes = karven(sb, {"dxcc", "--by", "mode", "--output", "table.txt"}, kDebian);
    EXPECT_EQ(modes.status, 0) << modes.err;
    EXPECT_EQ(modes.out, "");
    const std::string table = sb.read_file("table.txt");
    EXPECT_NE(table.find("\nPrefix  Entity         Cont   QSOs  First QSO   CW  PH  DG\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("Entity-band"), std::string::npos);
    EXPECT_NE(table.find("\nEntity-mode slots: 4\n"), std::string::npos);
}

TEST(Dxcc, BadCommandLinesAndNoCountryFile) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* err;
    };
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
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(sb.read_file("log3"), kSmallLog);
    // A damaged country file: its lines are named and skipped.
    sb.write_file("my.dat",
                  "Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\n"
                  "    I,IK(99);\n"
                  "Broken\n");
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
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    ASSERT_EQ(::mkdir(sb.path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);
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
        EXPECT_EQ(r.out.substr(0, 12), "Entities: 3\n") << r.out;
        const std::optional<pc::RgbImage> image = pc::read_png(sb.path(name));
        ASSERT_TRUE(image) << name << " is no PNG: " << sb.read_file(name).substr(0, 60);
        EXPECT_EQ(image->width, std::lround(printer::kPageWidth * printer::kPngScale));
    }
    ASSERT_EQ(karven(sb, {"dxcc", "--output", "WALL.PDF", "--lat", "45", "--lon", "9"}, kDebian).status, 0);
    EXPECT_EQ(sb.read_file("WALL.PDF").substr(0, 5), "%PDF-");
    ASSERT_EQ(karven(sb, {"dxcc", "--output", "WALL.SVG", "--lat", "45", "--lon", "9"}, kDebian).status, 0);
    EXPECT_NE(sb.read_file("WALL.SVG").find("<svg"), std::string::npos);
}

TEST(Dxcc, ExportAddsTheCountryFieldsAndImportKeepsThemOutOfTheLog) {
    Sandbox sb;
    sb.write_file("log3", kSmallLog);
    const adif_test::Result out = karven(sb, {"adif-export", "--output", "log.adi"}, kDebian);
    ASSERT_EQ(out.status, 0) << out.err;
    const std::string adi = sb.read_file("log.adi");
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
    ASSERT_EQ(karven(sb, {"adif-import", "other.adi", "--log", "other"}, kDebian).status, 0);
    EXPECT_NE(sb.read_file("other").find(" France "), std::string::npos) << sb.read_file("other");

    // No country file: the export is the log's fields, and says once what it left out.
    const adif_test::Result bare = karven(sb, {"adif-export", "--output", "bare.adi", "--cty", "none.csv"}, kDebian);
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(sb.read_file("bare.adi").find("<DXCC:"), std::string::npos);
    const std::string said =
        "karven adif-export: cannot read the country file none.csv: No such file or directory "
        "(install the Debian package hamradio-files, or name a newer file with --cty FILE or "
        "KARVEN_CTY); DXCC, COUNTRY, CQZ, ITUZ and CONT left out\n";
    EXPECT_EQ(bare.err.find(said), 0u) << bare.err;
    EXPECT_EQ(bare.err.find("left out", said.size()), std::string::npos) << bare.err;
}

// Calls as real exports hold them: a QSO counts for the entity of its
// date (the deleted ones apart), the rig's data modes and LoTW's DATA
// group are data, and a call the file cannot place is still a CALL.
TEST(Dxcc, QsosCountForTheEntityOfTheirDateAndEveryDataModeIsData) {
    Sandbox sb;
    sb.write_file("log3", record_line("PJ2T 20/11/05 10:00 14.080000 PKTUSB 599 - -") +
                              record_line("PJ2T 20/11/15 10:00 14.080000 USB-D 599 - -") +
                              record_line("4O1T 05/05/03 10:00 7.040000 DATA 599 - -") +
                              record_line("Y21AB 01/02/89 10:00 3.560000 CW 599 - -") +
                              record_line("DL1ABC/SOTA 01/02/19 10:00 70.200000 FM 59 - -") +
                              record_line("KG4ABC 01/02/19 10:00 14.200000 PHONE 59 - -") +
                              record_line("CY4A 01/02/19 10:00 14.074000 FT8 -10 - -") +
                              record_line("5JOP 01/02/19 10:00 14.074000 FT8 -10 - -"));
    const adif_test::Result r = karven(sb, {"dxcc", "--by", "mode"}, kDebian);
    ASSERT_EQ(r.status, 0) << r.err;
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
    const double d = M_PI / 180, p0 = lat0 * d, p = lat * d, dl = (lon - lon0) * d;
    const double c = std::acos(std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(dl));
    const double k = c / std::sin(c);
    const double x = k * std::cos(p) * std::sin(dl);
    const double y = k * (std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(dl));
    return {cx + radius / M_PI * x, cy - radius / M_PI * y};
}

std::string run_tool(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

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
    const Probe probes[] = {
        {42.82, 12.58, printer::kBandColours[2]},
        {37.60, -91.87, printer::kBandColours[0]},
        {20.00, -75.00, printer::kBandColours[0]},
        {-50.0, 100.0, printer::kOcean},
    };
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
            EXPECT_NEAR(got.r, p.colour.r, 8) << png << " " << p.lat << "," << p.lon;
            EXPECT_NEAR(got.g, p.colour.g, 8) << png << " " << p.lat << "," << p.lon;
            EXPECT_NEAR(got.b, p.colour.b, 8) << png << " " << p.lat << "," << p.lon;
        }
    };

    const adif_test::Result png = karven(sb, {"dxcc", "--output", "wall.png", "--locator", "jn45ll"}, kDebian);
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out, "Entities: 3\nEntity-band slots: 5\nEntity-mode slots: 4\n");
    check(sb.path("wall.png"), printer::kPngScale);

    const adif_test::Result pdf =
        karven(sb, {"dxcc", "--output", "wall.pdf"}, {"KARVEN_CTY=", "KARVEN_LOCATOR=JN45LL"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    const std::string file = adif_test::shell_quoted(sb.path("wall.pdf"));
    const std::string info = run_tool("pdfinfo " + file);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       842 x 595 pts (A4)"), std::string::npos) << info;
    const std::string text = run_tool("pdftotext -layout " + file + " -");
    for (const char* line : {"DXCC - log3", "Entities: 3", "Entity-band slots: 5", "Entity-mode slots: 4",
                             "QSOs counted: 6 of 9", "Calls with no entity: 2", "QSOs per year", "JN45LL"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Poppler's own rendering of the page, two pixels to the point.
    run_tool("pdftoppm -png -r 144 -singlefile " + file + " " + adif_test::shell_quoted(sb.path("page")));
    check(sb.path("page.png"), 2);

    // A log whose name is no UTF-8 still gets its picture (the title shows the byte as \xE9).
    sb.write_file("l\xe9g", kSmallLog);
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
    const std::pair<const char*, int> freqs[] = {{"1.830000", 0},   {"3.550000", 1},    {"7.010000", 3},
                                                 {"14.195000", 5},  {"21.300000", 7},   {"28.500000", 9},
                                                 {"50.100000", 10}, {"144.300000", 11}, {"27.125000", -1}};
    const std::pair<const char*, int> modes[] = {{"CW", 0}, {"USB", 1}, {"FT8", 2}, {"fonia", -1}, {"RTTY", 2}};
    constexpr std::size_t kQsos = 1'000'000;
    std::string log;
    log.reserve(kQsos * 56);
    std::set<std::pair<std::string, int>> band_slots, mode_slots;
    std::set<std::string> entities;
    std::size_t unresolved = 0;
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
    EXPECT_EQ(totals.substr(0, totals.find("Calls with no entity:")),
              "\nEntities: " + std::to_string(entities.size()) +
                  "\nEntity-band slots: " + std::to_string(band_slots.size()) +
                  "\nEntity-mode slots: " + std::to_string(mode_slots.size()) + "\n");
    EXPECT_NE(r.out.find("Calls with no entity: " + std::to_string(unresolved) + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("DXCC from log3: 1000000 records, " + std::to_string(entities.size()) + " entities"),
              std::string::npos);
}

}  // namespace
