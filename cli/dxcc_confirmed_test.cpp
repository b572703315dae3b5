// karven dxcc on a log with confirmations: each slot confirmed or worked
// only, the awards worked and confirmed, what --confirmed-by counts, what
// is still needed, and the picture's filled and open marks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "adif/adif_test_support.h"
#include "log/log_test_support.h"
#include "platform/headless/png_io.h"
#include "printer/wall_chart.h"

namespace {

using adif_test::karven;
using karven_test::Sandbox;
using log_test::record_line;

// Debian's country file, whatever KARVEN_CTY says outside.
const std::vector<std::string> kDebian = {"KARVEN_CTY="};

// Four QSOs with four entities on three continents, Italy and Germany sharing Europe. Two are on
// 20m, one on 40m and one on 15m; two are CW, one phone and one digital. The totals expected in
// the tests below are counted from these lines, so a line added or changed here moves them.
const std::string kLog = record_line("IK2ABC 15/03/24 14:32 14.195000 USB 59 Milano -") +
                         record_line("W1AW 16/03/24 08:05 7.010000 CW 599 - -") +
                         record_line("JA1XYZ 17/03/24 22:10 21.074000 FT8 -12 - -") +
                         record_line("DL1ABC 18/03/24 09:00 14.020000 CW 599 - -");
// Italy by LoTW, the United States by a card, Japan by an eQSL, Germany not.
const std::string kConfirmations =
    "IK2ABC 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
    "W1AW 2024-03-16 08:05 40m CW paper -\r\n"
    "JA1XYZ 2024-03-17 22:10 15m FT8 eqsl -\r\n"
    "DL1ABC 2024-03-18 09:00 20m CW sent 2024-03-20\r\n";

// Gives a whole line of the totals table, with the line break before and after it, so a search for
// it cannot match part of a longer label or a number with more digits. The widths 40, 7 and 10
// have to match the command's own table; the longest label used here has 39 characters.
std::string row(const char* what, std::size_t worked, std::size_t confirmed) {
    char text[128];
    std::snprintf(text, sizeof text, "\n%-40s %7zu %10zu\n", what, worked, confirmed);
    return text;
}

// Runs one log and one confirmations file through several choices of --confirmed-by, so only the
// kinds that count differ between the totals. By default CW shows 2 worked and 1 confirmed: W1AW
// has a card, DL1ABC only one sent out.
TEST(DxccConfirmed, WorkedAndConfirmedSideBySideAsEachKindCounts) {
    Sandbox sb;
    sb.write_file("log3", kLog);
    sb.write_file("qsl1", kConfirmations);
    const adif_test::Result r = karven(sb, {"dxcc"}, kDebian);
    ASSERT_EQ(r.status, 0) << r.err;
    // An x marks a slot worked only: for Germany the 20m column and the first of the three mode
    // columns, CW. The 0 after the date is the confirmed count, which the line of kind "sent"
    // leaves alone.
    EXPECT_NE(r.out.find("\nDL      Fed. Rep. of Germany EU        1  2024-03-18     0    .    .    .    .    .    x"
                         "    .    .    .    .    .    .    .    .   x   .   .\n"),
              std::string::npos)
        << r.out;
    // Italy has the same 20m slot as Germany above, but its LoTW line turns the x into a C and the
    // count into 1.
    EXPECT_NE(r.out.find("\nI       Italy                EU        1  2024-03-15     1    .    .    .    .    .    C"),
              std::string::npos)
        << r.out;
    // LoTW and paper, as the ARRL counts: Japan's eQSL is not; a card sent is none.
    for (const std::string& line :
         {row("Entities (DXCC Mixed)", 4, 2), row("DXCC CW", 2, 1), row("DXCC Phone", 1, 1), row("DXCC Digital", 1, 0),
          row("Entity-band slots", 4, 2), row("DXCC Challenge (160 m to 6 m, not 60 m)", 4, 2),
          row("WAZ (CQ zones, of 40)", 4, 2), row("WAC (continents, of 6)", 3, 2)})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // Worked/confirmed for each band: 20m is 2/1 because Italy is confirmed and Germany is not,
    // and 15m is 1/0 because Japan has only its eQSL.
    EXPECT_NE(r.out.find("\n  160m 0/0 80m 0/0 40m 1/1 30m 0/0 20m 2/1 17m 0/0 15m 1/0 12m 0/0 10m 0/0 6m 0/0\n"),
              std::string::npos)
        << r.out;

    // With eQSLs counted, Japan adds one entity, one digital entity, one zone and one continent to
    // the confirmed side; the worked side stays as it was.
    const adif_test::Result all = karven(sb, {"dxcc", "--confirmed-by", "lotw,paper,eqsl"}, kDebian);
    for (const std::string& line : {row("Entities (DXCC Mixed)", 4, 3), row("DXCC Digital", 1, 1),
                                    row("WAZ (CQ zones, of 40)", 4, 3), row("WAC (continents, of 6)", 3, 3)})
        EXPECT_NE(all.out.find(line), std::string::npos) << line << all.out;
    // Only Japan is confirmed by eQSL, hence 4 and 1. The Challenge counts entities by band, and
    // the list by mode must leave it out.
    const adif_test::Result eqsl = karven(sb, {"dxcc", "--confirmed-by", "eqsl", "--by", "mode"}, kDebian);
    EXPECT_NE(eqsl.out.find("Confirmed by eQSLs:"), std::string::npos) << eqsl.out;
    EXPECT_NE(eqsl.out.find(row("Entities (DXCC Mixed)", 4, 1)), std::string::npos) << eqsl.out;
    EXPECT_EQ(eqsl.out.find("Challenge"), std::string::npos) << eqsl.out;

    // Asked for on a log without confirmations: worked, none confirmed.
    Sandbox bare;
    // No qsl1 is written here, so the option alone has to bring out the confirmed column, with 0
    // in it.
    bare.write_file("log3", kLog);
    const adif_test::Result none = karven(bare, {"dxcc", "--confirmed-by", "lotw"}, kDebian);
    EXPECT_NE(none.out.find(row("Entities (DXCC Mixed)", 4, 0)), std::string::npos) << none.out;

    // One unknown kind refuses the whole list, although lotw before it is valid.
    const adif_test::Result bad = karven(sb, {"dxcc", "--confirmed-by", "lotw,qrz"}, kDebian);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--confirmed-by takes lotw, paper and eqsl"), std::string::npos) << bad.err;
}

// Asks for the needed list three ways and checks both of its parts, those worked but not confirmed
// and those never worked. An entity can change parts with the question, as the cases show.
TEST(DxccConfirmed, WhatIsStillNeededOnTheWholeOnABandAndInAMode) {
    Sandbox sb;
    sb.write_file("log3", kLog);
    sb.write_file("qsl1", kConfirmations);
    struct Case {
        const char* needed;
        const char* worked_only;  // the list of those worked but not confirmed, whole
        const char* never;        // an entity among those never worked
        const char* not_never;    // one that is not among them
    };
    // On 20m the United States counts as never worked, since W1AW was on 40m; in CW it is
    // confirmed and so in neither part. Italy is the reverse: confirmed on 20m, never worked in
    // CW, because its one QSO was SSB.
    const Case cases[] = {
        {"entity", "Worked, not confirmed: 2\n  DL      Fed. Rep. of Germany (EU)\n  JA      Japan (AS)\n",
         "\n  3A      Monaco (EU)\n", "\n  I       Italy (EU)\n"},
        {"20m", "Worked, not confirmed on 20m: 1\n  DL      Fed. Rep. of Germany (EU)\n",
         "\n  K       United States (NA)\n", "\n  I       Italy (EU)\n"},
        {"CW", "Worked, not confirmed in CW: 1\n  DL      Fed. Rep. of Germany (EU)\n", "\n  I       Italy (EU)\n",
         "\n  K       United States (NA)\n"},
    };
    for (const Case& c : cases) {
        const adif_test::Result r = karven(sb, {"dxcc", "--needed", c.needed}, kDebian);
        ASSERT_EQ(r.status, 0) << c.needed << r.err;
        EXPECT_NE(r.out.find(c.worked_only), std::string::npos) << c.needed << "\n" << r.out.substr(0, 400);
        // Cut at the heading, so an entity in the part above cannot satisfy or spoil the two
        // checks below. Without the heading, find gives npos and substr throws, which fails the
        // test as well.
        const std::string never = r.out.substr(r.out.find("Never worked"));
        EXPECT_NE(never.find(c.never), std::string::npos) << c.needed;
        EXPECT_EQ(never.find(c.not_never), std::string::npos) << c.needed;
    }
    // 11m is refused as an argument with status 2, not answered with an empty list.
    EXPECT_EQ(karven(sb, {"dxcc", "--needed", "11m"}, kDebian).status, 2);
    // The refusal has to come before any output is opened: no n.png may be left behind.
    const adif_test::Result picture = karven(sb, {"dxcc", "--needed", "CW", "--output", "n.png"}, kDebian);
    EXPECT_EQ(picture.status, 2);
    EXPECT_EQ(picture.err, "karven dxcc: --needed gives a list, not a picture; name a text file or none\n");
    EXPECT_FALSE(sb.exists("n.png"));
}

TEST(DxccConfirmed, TheMapFillsAConfirmedEntityAndRingsOneWorkedOnly) {
    // Centred on Italy's entity, whose dot is then at the map's centre:
    // the pixel beside the station's cross is the dot's colour when it is
    // filled, and the ocean's inside a ring.
    const auto centre_pixel = [](const Sandbox& sb) {
        // The failed expectation is recorded first; the early return then only keeps the empty
        // image from being dereferenced.
        const std::optional<pc::RgbImage> image = pc::read_png(sb.path("wall.png"));
        EXPECT_TRUE(image);
        if (!image) return pc::Rgb{};
        // The offset of 1.5 is in the chart's units and is added before scaling to pixels, so the
        // sample keeps its place beside the cross if kPngScale changes.
        return image->at(static_cast<int>(std::lround((printer::kMapCentreX + 1.5) * printer::kPngScale)),
                         static_cast<int>(std::lround((printer::kMapCentreY + 1.5) * printer::kPngScale)));
    };
    const std::vector<std::string> env = {"KARVEN_CTY=", "KARVEN_GSHHG=/nonexistent"};
    const std::vector<std::string> args = {"dxcc", "--output", "wall.png", "--lat", "42.82", "--lon", "12.58"};
    // Allows each colour channel to be off by up to 8, so the comparison does not demand exact
    // pixel values.
    const auto near = [](pc::Rgb got, printer::Rgb want) {
        return std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8;
    };
    Sandbox confirmed, worked;
    confirmed.write_file("log3", kLog);
    confirmed.write_file("qsl1", kConfirmations);
    worked.write_file("log3", kLog);
    // The same log, but only the United States is confirmed. Italy is still worked, so its dot
    // must be a ring.
    worked.write_file("qsl1", "W1AW 2024-03-16 08:05 40m CW paper -\r\n");
    const adif_test::Result a = karven(confirmed, args, env);
    const adif_test::Result b = karven(worked, args, env);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(near(centre_pixel(confirmed), printer::kBandColours[0]));
    EXPECT_TRUE(near(centre_pixel(worked), printer::kOcean));
    // Both totals, after the page and on it, read back by poppler.
    EXPECT_NE(a.out.find(row("Entities (DXCC Mixed)", 4, 2)), std::string::npos) << a.out;
    std::vector<std::string> pdf = args;
    // Element 2 is the output name in args; the position and the rest stay the same for the PDF.
    pdf[2] = "wall.pdf";
    ASSERT_EQ(karven(confirmed, pdf, env).status, 0);
    std::string text;
    // Needs pdftotext on the path. If it cannot be run, text stays empty and the searches below
    // fail, printing what was read.
    if (std::FILE* p =
            ::popen(("pdftotext -layout " + adif_test::shell_quoted(confirmed.path("wall.pdf")) + " -").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        ::pclose(p);
    }
    for (const char* line :
         {"Entities: 4 worked, 2 confirmed (LoTW and paper QSLs)", "Entity-band slots: 4 worked, 2 confirmed",
          "Challenge 4/2, WAZ 4/2, WAC 3/2 (worked/confirmed)", "confirmed", "worked only"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
