// The launcher's time limit: a run past it is killed and says so; a run
// within it reports its own exit.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace {

TEST(Launcher, ARunPastItsTimeLimitIsKilledAndOneWithinItEndsOnItsOwn) {
    karven_test::Sandbox sb;
    sb.write_file(".keys", karven_test::kToMenu + karven_test::kQuit);
    const std::vector<std::string> args = {"--headless", "--keys", ".keys"};

    // No run ends before its first look: a limit of nothing kills it.
    const auto killed = karven_test::Karven(sb.dir(), args).wait(std::chrono::milliseconds(0));
    EXPECT_TRUE(killed.timed_out);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(killed.shell_status(), 128 + SIGKILL);

    const auto whole = karven_test::run_karven(sb.dir(), args);
    EXPECT_FALSE(whole.timed_out);
    EXPECT_EQ(whole.shell_status(), 0) << sb.read_file(".stderr");
}

}  // namespace
