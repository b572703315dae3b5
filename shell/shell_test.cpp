// The program end to end through its headless mode: title, start tune, main
// menu, farewell and closing tune.
#include <gtest/gtest.h>

#include "platform/headless/png_io.h"
#include "tests/support/karven_run.h"

namespace {

using karven_test::Sandbox;
using karven_test::Tone;

const std::vector<Tone> kStartTune = {{0, 300},   {50, 400},  {150, 300}, {200, 200},
                                      {265, 300}, {315, 100}, {565, 300}, {640, 0}};

std::vector<Tone> closing_tune_from(std::uint64_t t0) {
    return {{t0, 300}, {t0 + 50, 200}, {t0 + 200, 80}, {t0 + 470, 60}, {t0 + 845, 40}, {t0 + 1420, 20}, {t0 + 1995, 0}};
}

TEST(Shell, StartToExitPlaysBothTunesAndEndsWithStatusZero) {
    Sandbox sb;
    const auto r = sb.run(
        "x"
        "u{wait 1200}x");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_GE(r.speaker.size(), kStartTune.size());
    EXPECT_EQ(std::vector<Tone>(r.speaker.begin(), r.speaker.begin() + 8), kStartTune);
    // The farewell animation passes 70 ms at a time from 640 ms until the
    // key arrives at 1200 ms (eight passes); the closing tune follows at once.
    const std::vector<Tone> tail(r.speaker.begin() + 8, r.speaker.end());
    const std::uint64_t t0 = 640 + 8 * 70;
    EXPECT_EQ(tail, closing_tune_from(t0));
    // Screens: title, menu, farewell (the animation polls, then the exit one).
    EXPECT_EQ(r.screen_count(), 3);
}

TEST(Shell, MainMenuShowsItsTextsInLightGreyOnMagentaWithAYellowThenGreyFrame) {
    Sandbox sb;
    const auto r = sb.run("x");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("karven: key script ended"), std::string::npos);
    const auto menu = pc::read_png(r.screen_png(2));
    ASSERT_TRUE(menu);
    const pc::Rgb magenta = pc::kEgaPalette[5], grey = pc::kEgaPalette[7], red = pc::kEgaPalette[4];
    auto is = [](pc::Rgb a, pc::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    EXPECT_TRUE(is(menu->at(320, 240), magenta));
    EXPECT_TRUE(is(menu->at(0, 0), grey));  // the frame, grey over yellow
    EXPECT_TRUE(is(menu->at(4, 100), grey));
    EXPECT_TRUE(is(menu->at(15, 50), red));  // the logo box
    // Some light-grey ink on each menu row (y 70 .. 295, from x 150).
    for (int row = 0; row < 10; ++row) {
        bool ink = false;
        for (int y = 70 + row * 25; y < 70 + row * 25 + 20 && !ink; ++y)
            for (int x = 150; x < 400 && !ink; ++x) ink = is(menu->at(x, y), grey);
        EXPECT_TRUE(ink) << "menu row " << row;
    }
}

TEST(Shell, UnknownKeysRedrawTheMenuAndUpperCaseWorks) {
    Sandbox sb;
    // Enter, Esc, a digit and z redraw the menu; U leaves.
    const auto r = sb.run("x\n{Esc}9zU{wait 100}x");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.screen_count(), 1 + 5 + 1);  // title, five menus, the exit
}

TEST(Shell, KeysWithoutACharacterReachTheMenuThroughTheirScanCodes) {
    Sandbox sb;
    // Up gives 0 (the menu again) then 72, 'H': the help, whose two pages
    // take a key each; then the menu comes back and u ends.
    const auto r = sb.run(
        "x{Up}ab"
        "u{wait 100}x");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.screen_text(4).find("Che cosa è , e come si utilizza 'KAR-VEN'"), std::string::npos)
        << r.screen_text(4);
}

TEST(Shell, KeysTypedDuringTheStartTuneAreTakenInOrder) {
    Sandbox sb;
    // Every key is waiting before the tune starts: the first is the first
    // menu choice; the next one ends the farewell at once.
    const auto r = sb.run("xux");
    EXPECT_EQ(r.status, 0) << r.err;
    // The animation saw a key waiting: no pass ran, so the closing tune
    // starts right at the end of the start tune.
    ASSERT_GE(r.speaker.size(), 9u);
    EXPECT_EQ(r.speaker[8], (Tone{640, 300}));
}

TEST(Shell, FarewellLeavesTheStarFieldAndTheFrameBehind) {
    Sandbox sb;
    const auto r = sb.run("xu{wait 1000}x");
    ASSERT_EQ(r.status, 0);
    const auto last = pc::read_png(r.screen_png(r.screen_count()));
    ASSERT_TRUE(last);
    int non_magenta = 0;
    const pc::Rgb magenta = pc::kEgaPalette[5];
    for (int y = 100; y < 380; ++y)
        for (int x = 100; x < 600; ++x) {
            const pc::Rgb c = last->at(x, y);
            non_magenta += !(c.r == magenta.r && c.g == magenta.g && c.b == magenta.b);
        }
    // Only the scattered points remain inside: no stray "CIAO !" ink.
    EXPECT_GT(non_magenta, 100);
    EXPECT_LT(non_magenta, 800);
}

TEST(Shell, CommandLineErrors) {
    Sandbox sb;
    EXPECT_EQ(sb.run("", {"--bogus"}).status, 2);
    EXPECT_EQ(sb.run("", {"--clock", "1991-02-30 00:00:00"}).status, 2);
    EXPECT_EQ(sb.run("", {"--scale", "0"}).status, 2);
    const auto bad_script = sb.run("{Nope}");
    EXPECT_EQ(bad_script.status, 2);
    EXPECT_NE(bad_script.err.find("unknown key"), std::string::npos);
}

}  // namespace
