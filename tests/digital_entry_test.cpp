// karven --headless --wsjtx: a QSO announced over UDP is stored while the
// program waits for its key script (a FIFO the test writes only once the
// QSO is in the log), and the QSO entry's empty frequency and mode take
// the last Status's dial frequency plus Tx offset and its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "log/log_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"
#include "tests/support/robustness_support.h"
#include "wsjtx/wsjtx_test_support.h"

namespace {

TEST(DigitalEntry, QsosAreStoredWhileTheProgramRunsAndStatusFillsTheEntry) {
    karven_test::Sandbox box;
    ASSERT_EQ(::mkfifo(box.path("keys").c_str(), 0600), 0);
    const std::uint16_t port = wsjtx_test::free_udp_port();
    karven_test::Karven program(box.dir(), {"--headless", "--keys", "keys", "--wsjtx", std::to_string(port)});
    const wsjtx_test::Sender send(port);
    wsjtx_test::Qso q;
    bool stored = false;
    // Sent again until the listener is up: the copies are skipped.
    for (int i = 0; i < 400 && !stored; ++i) {
        send.send(wsjtx_test::status(14074000, "FT8", "K1ABC", 1500));
        send.send(wsjtx_test::qso_logged(q));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stored = box.read_file("log3").find("K1ABC") != std::string::npos;
    }
    ASSERT_TRUE(stored) << box.read_file(".stderr");
    send.send(wsjtx_test::logged_adif(wsjtx_test::adif_text(q)));
    {
        std::FILE* keys = std::fopen(box.path("keys").c_str(), "w");
        ASSERT_NE(keys, nullptr);
        const std::string script = karven_test::kToMenu + "i" +
                                   log_test::typed({"ALFA", "21/12/91", "10:40", "", "", "59", "Roma", "prova"}) +
                                   "sn" + karven_test::kQuit;
        std::fputs(script.c_str(), keys);
        std::fclose(keys);
    }
    const karven_test::Outcome out = program.wait(std::chrono::seconds(60));
    EXPECT_EQ(out.shell_status(), 0) << box.read_file(".stderr");
    EXPECT_EQ(box.read_file("log3"), "\r\n K1ABC 25/12/26 20:31 14.075500 FT8 -10 FN42 - \r\n" +
                                         log_test::record_line("ALFA 21/12/91 10:40 14.075500 FT8 59 Roma prova"));
    EXPECT_EQ(box.read_file(".stderr"), "");
}

TEST(DigitalEntry, APortThatIsTakenStopsTheStart) {
    karven_test::Sandbox box;
    const std::uint16_t port = wsjtx_test::free_udp_port();
    const int taken = wsjtx_test::bound_udp_socket(port);
    ASSERT_GE(taken, 0);
    const karven_test::Outcome out =
        karven_test::run_karven(box.dir(), {"--headless", "--wsjtx", std::to_string(port)});
    ::close(taken);
    EXPECT_EQ(out.shell_status(), 2);
    EXPECT_NE(box.read_file(".stderr").find("karven: --wsjtx: cannot listen on UDP 127.0.0.1:"), std::string::npos);
}

// QSOs the listener could not write when the program quits (another
// program holds the log's lock): said on standard error as the log's
// lines, and the program's status is 1, not 0. The quit does not wait for
// the lock.
TEST(DigitalEntry, QsosLeftUnwrittenAtTheEndAreSaidAndFailTheRun) {
    karven_test::Sandbox box;
    robustness::LockHolder other(box.path("log3"));
    ASSERT_TRUE(other.holding());
    ASSERT_EQ(::mkfifo(box.path("keys").c_str(), 0600), 0);
    const std::uint16_t port = wsjtx_test::free_udp_port();
    karven_test::Karven program(box.dir(), {"--headless", "--keys", "keys", "--wsjtx", std::to_string(port)});
    const wsjtx_test::Sender send(port);
    const std::string held = "karven: --wsjtx: log3 is held by process " + std::to_string(other.pid()) + " (flock)";
    bool waiting = false;
    for (int i = 0; i < 400 && !waiting; ++i) {
        send.send(wsjtx_test::qso_logged(wsjtx_test::Qso{}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waiting = box.read_file(".stderr").find(held) != std::string::npos;
    }
    ASSERT_TRUE(waiting) << box.read_file(".stderr");
    {
        std::FILE* keys = std::fopen(box.path("keys").c_str(), "w");
        ASSERT_NE(keys, nullptr);
        std::fputs((karven_test::kToMenu + karven_test::kQuit).c_str(), keys);
        std::fclose(keys);
    }
    const karven_test::Outcome out = program.wait(std::chrono::seconds(5));
    EXPECT_FALSE(out.timed_out) << "the quit waited for the lock";
    EXPECT_EQ(out.shell_status(), 1);
    EXPECT_NE(box.read_file(".stderr").find("the 1 QSOs it could not take follow, as its lines:\n"
                                            "\r\n K1ABC 25/12/26 20:31 14.075500 FT8 -10 FN42 - \r\n"),
              std::string::npos)
        << box.read_file(".stderr");
    EXPECT_EQ(box.read_file("log3"), "");
}

}  // namespace
