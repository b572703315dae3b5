// The QSO entry with a rig (a real rigctld on hamlib's dummy rig) and with
// --fill-time: what empty answers store in log3 and show on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "log/log_test_support.h"
#include "tests/support/rig_proxy.h"
#include "tests/support/rigctld.h"

namespace {

using karven_test::kToMenu;
using karven_test::Rigctld;
using karven_test::Sandbox;
using log_test::record_line;
using log_test::typed;

// One QSO entered and stored, the QSL report declined.
karven_test::Run enter(const Sandbox& sb, const std::vector<std::string>& lines, const std::vector<std::string>& args) {
    return sb.run(kToMenu + "i" + typed(lines) + "sn", args);
}

// Sets TZ for the programs started while it lives.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
    }
    ~ScopedTz() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }

private:
    std::optional<std::string> old_;
};

TEST(RigEntry, EmptyAnswersTakeTheRigsFrequencyAndModeATypedAnswerWins) {
    Rigctld server;
    ASSERT_TRUE(server.set("14074000", "USB", "2400"));
    const std::vector<std::string> with_rig = {"--rig", server.address()};
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> args;
        std::string stored;
    };
    const Case cases[] = {
        {"both empty",
         {"ALFA", "21/12/91", "10:40", "", "", "59", "Roma", "prova"},
         with_rig,
         "ALFA 21/12/91 10:40 14.074000 USB 59 Roma prova"},
        {"both typed", log_test::kAlfa, with_rig, "ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova"},
        {"frequency typed, mode empty",
         {"ALFA", "21/12/91", "10:40", "7.05", "", "59", "Roma", "prova"},
         with_rig,
         "ALFA 21/12/91 10:40 7.050000 USB 59 Roma prova"},
        {"the rest of the frequency's line answers the mode",
         {"ALFA", "21/12/91", "10:40", "7.05 CW", "59", "Roma", "prova"},
         with_rig,
         "ALFA 21/12/91 10:40 7.050000 CW 59 Roma prova"},
        {"a decimal comma leaves ,05 to the mode, not the rig",
         {"ALFA", "21/12/91", "10:40", "7,05", "59", "Roma", "prova"},
         with_rig,
         "ALFA 21/12/91 10:40 7.000000 ,05 59 Roma prova"},
        {"without --rig or --fill-time, Enter alone answers nothing",
         {"ALFA", "", "21/12/91", "", "10:40", "", "7.05", "", "SSB", "59", "Roma", "prova"},
         {},
         "ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova"},
    };
    for (const Case& c : cases) {
        Sandbox sb;
        const auto r = enter(sb, c.lines, c.args);
        EXPECT_EQ(r.status, 3) << c.what << r.err;
        EXPECT_EQ(sb.read_file("log3"), record_line(c.stored)) << c.what;
        EXPECT_EQ(r.err, "karven: key script ended\n") << c.what;
    }

    // The filled answers stand on the screen where typed ones would.
    Sandbox sb;
    const auto r = enter(sb, {"ALFA", "21/12/91", "10:40", "", "", "59", "Roma", "prova"}, with_rig);
    const std::string all = r.all_screen_text();
    EXPECT_NE(all.find(" Frequenza:\n 14.074000\n Modo:\n USB\n Rapporto R/S:\n 59\n"), std::string::npos) << all;
}

TEST(RigEntry, FillTimeTakesTheClocksDateAndTimeInUtc) {
    struct Case {
        const char* tz;
        const char* clock;
        const char* date_time;
    };
    for (const Case& c : {Case{"Europe/Rome", "1991-12-01 10:40:00", "01/12/91 09:40"},
                          Case{"Europe/Rome", "1991-07-01 10:40:00", "01/07/91 08:40"},
                          Case{"Europe/Rome", "2000-01-01 00:30:00", "31/12/99 23:30"},
                          Case{"America/New_York", "1991-12-31 21:15:00", "01/01/92 02:15"},
                          Case{"UTC", "2024-02-29 23:59:00", "29/02/24 23:59"}}) {
        const ScopedTz tz(c.tz);
        Sandbox sb;
        const auto r =
            enter(sb, {"ALFA", "", "", "7.05", "SSB", "59", "Roma", "prova"}, {"--fill-time", "--clock", c.clock});
        EXPECT_EQ(r.status, 3) << c.tz << " " << c.clock << r.err;
        EXPECT_EQ(sb.read_file("log3"), record_line(std::string("ALFA ") + c.date_time + " 7.050000 SSB 59 Roma prova"))
            << c.tz << " " << c.clock;
    }
    // Typed answers win; without a rig Enter alone at the frequency waits.
    const ScopedTz tz("Europe/Rome");
    Sandbox sb;
    enter(sb, {"ALFA", "21/12/91", "10:40", "", "7.05", "", "SSB", "59", "Roma", "prova"},
          {"--fill-time", "--clock", "1991-12-01 10:40:00"});
    EXPECT_EQ(sb.read_file("log3"), log_test::kAlfaLine);
}

TEST(RigEntry, ARigThatCannotBeReachedCostsNothingAndIsReportedOnce) {
    Sandbox sb;
    const std::string port = "127.0.0.1:" + std::to_string(karven_test::free_loopback_port());
    // Three empty answers at the frequency, two at the mode: each asks the
    // rig again, none answers the prompt, the typed ones are stored.
    const auto r = enter(sb, {"ALFA", "21/12/91", "10:40", "", "", "", "7.05", "", "", "SSB", "59", "Roma", "prova"},
                         {"--rig", port});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(sb.read_file("log3"), log_test::kAlfaLine);
    // One line, naming the rig's port and hamlib's reason, then the end
    // of the script.
    EXPECT_EQ(r.err.rfind("karven: rig " + port + ": cannot reach the rig server: Connection refused", 0), 0u) << r.err;
    const std::size_t nl = r.err.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(r.err.substr(nl + 1), "karven: key script ended\n") << r.err;
    EXPECT_TRUE(log_test::played_store_tune(r));
}

// A rig server whose frequency answer is garbled: one that dribbles it a
// byte at a time, each just inside hamlib's limit for a byte, for ever, and
// ones that answer what no rig tunes to. Each is a failed exchange, said
// once: the empty answer fills nothing, the typed path is used, and the
// run goes on at once (the relay dribbles until the program hangs up).
TEST(RigEntry, AGarbledFrequencyAnswerIsAFailedExchange) {
    Rigctld server;
    using karven_test::RigProxy;
    struct Case {
        RigProxy::Frequency how;
        const char* answer;
        const char* said;
    };
    const Case cases[] = {
        {RigProxy::Frequency::Dribbled, "", "karven: rig "},
        {RigProxy::Frequency::Replaced, "1e300", "outside 1 kHz to 300 GHz"},
        {RigProxy::Frequency::Replaced, "999", "outside 1 kHz to 300 GHz"},
        {RigProxy::Frequency::Replaced, "3.1e11", "outside 1 kHz to 300 GHz"},
    };
    for (const Case& c : cases) {
        RigProxy proxy(server.port(), c.how, c.answer);
        Sandbox sb;
        const auto r = enter(sb, {"ALFA", "21/12/91", "10:40", "", "7.05", "SSB", "59", "Roma", "prova"},
                             {"--rig", proxy.address()});
        EXPECT_EQ(r.status, 3) << c.answer << r.err;
        EXPECT_EQ(sb.read_file("log3"), log_test::kAlfaLine) << c.answer;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.answer << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << c.answer << r.err;
    }
}

TEST(RigEntry, RigOptions) {
    Sandbox sb;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c :
         {Case{{"--rig"}, "--rig needs"}, Case{{"--rig", ""}, "--rig needs"},
          Case{{"--rig-model", "x"}, "hamlib has no model \"x\""},
          Case{{"--rig-model", "0"}, "hamlib has no model \"0\""},
          Case{{"--rig-model", "999999"}, "hamlib has no model \"999999\""},
          Case{{"--rig-model", "2x"}, "hamlib has no model \"2x\""}, Case{{"--rig-model"}, "--rig-model needs"},
          Case{{"--rig", "127.0.0.1:4532", "--rig-speed", "-9600"}, "baud rate, not \"-9600\""},
          Case{{"--rig", "127.0.0.1:4532", "--rig-speed", "fast"}, "baud rate, not \"fast\""},
          Case{{"--rig-speed", "9600"}, "--rig-speed needs --rig"}}) {
        const auto r = sb.run("", c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(sb.exists("log3"));
    }
    const auto list = sb.run("", {"--rig-list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(
        list.out.rfind("      1  Hamlib                   Dummy\n      2  Hamlib                   NET rigctl\n", 0),
        0u)
        << list.out.substr(0, 200);
    const auto help = sb.run("", {"--help"});
    for (const char* option : {"--rig PORT", "--rig-model N", "--rig-speed BAUD", "--rig-list", "--fill-time"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
