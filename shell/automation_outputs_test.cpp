// What the automation writes (--screens, --speaker, --wav) and reads
// (--keys): a target that cannot be made stops the run before it starts
// (status 2); a write that fails on the way gives status 4, never a run
// that looks complete.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/karven_run.h"

namespace {

using karven_test::kQuit;
using karven_test::kToMenu;
using karven_test::Sandbox;

struct StartCase {
    std::vector<std::string> args;
    const char* says;
};

TEST(AutomationOutputs, ATargetThatCannotBeMadeStopsTheRunAtStart) {
    const StartCase cases[] = {
        {{"--screens", "missing/shots"}, "cannot write screens to missing/shots"},
        {{"--screens", "/proc/karven-shots"}, "cannot write screens"},
        {{"--screens", "/dev/full"}, "cannot write screens"},
        {{"--speaker", "missing/speaker"}, "cannot write missing/speaker"},
        {{"--speaker", "/proc/self/karven"}, "cannot write"},
        {{"--wav", "missing/out.wav"}, "cannot write missing/out.wav"},
        {{"--wav", "/dev/full"}, "cannot write /dev/full"},
        {{"--wav", "/proc/karven.wav"}, "cannot write"},
        {{"--keys", "."}, "cannot read the key script ."},
    };
    for (const StartCase& c : cases) {
        Sandbox sb;
        const auto r = sb.run(kToMenu + kQuit, c.args);
        EXPECT_EQ(r.status, 2) << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args[1] << ": " << r.err;
        EXPECT_TRUE(r.speaker.empty()) << c.args[1] << ": the program ran";
    }
}

TEST(AutomationOutputs, AWriteThatFailsLaterGivesStatusFour) {
    Sandbox sb;
    const auto speaker = sb.run(kToMenu + kQuit, {"--speaker", "/dev/full"});
    EXPECT_EQ(speaker.status, 4) << speaker.err;
    EXPECT_NE(speaker.err.find("cannot write /dev/full"), std::string::npos) << speaker.err;

    // The second screen's file name is taken by a folder.
    std::filesystem::create_directories(sb.path("shots/0002.png"));
    const auto screens = sb.run(kToMenu + kQuit, {"--screens", "shots"});
    EXPECT_EQ(screens.status, 4) << screens.err;
    EXPECT_NE(screens.err.find("cannot write screens to shots"), std::string::npos) << screens.err;

    // Status 3 (the script ended at a key wait) would hide the loss too.
    const auto ended = sb.run(kToMenu, {"--speaker", "/dev/full"});
    EXPECT_EQ(ended.status, 4) << ended.err;
}

// Days of silence are streamed, never held in memory, and the WAV file
// stops at the 4 GiB a RIFF size can say, with a message.
TEST(AutomationOutputs, AWaitOfDaysStopsTheWavAtItsLimit) {
    Sandbox sb;
    const auto r = sb.run(kToMenu + "{wait 999999999}" + kQuit, {"--wav", "/dev/null"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("/dev/null: a WAV file holds at most 4 GiB (12 h 25 min of sound)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the sound after that is not in it"), std::string::npos) << r.err;
}

}  // namespace
