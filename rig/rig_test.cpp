// The rig component against hamlib's dummy rig, in process and behind a
// real rig server.
#include "rig/rig.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/rigctld.h"

namespace {

using karven_test::Rigctld;

// Collects the reported lines for a test to count and read. The sink keeps a pointer to this
// object, so each test declares its Reports before the Rig that calls it, and the Rig is destroyed
// first.
struct Reports {
    std::vector<std::string> lines;
    radio::Reporter sink() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
};

// Model 1 is hamlib's dummy, which runs inside this process: the empty port and speed 0 leave both
// to the model, and no server is started.
TEST(Rig, DummyModelAnswersInProcess) {
    Reports reports;
    radio::Rig r(radio::Settings{"", 1, 0}, reports.sink());
    ASSERT_TRUE(r.open());
    // The dummy rig starts on 145 MHz FM.
    EXPECT_EQ(r.frequency_hz(), 145000000.0);
    EXPECT_EQ(r.mode(), "FM");
    EXPECT_TRUE(reports.lines.empty());
}

TEST(Rig, ReadsFrequencyAndEachModeFromARigServer) {
    Rigctld server;
    Reports reports;
    radio::Rig r(radio::Settings{server.address(), radio::kNetRigctlModel, 0}, reports.sink());
    struct Case {
        const char* hz;
        double expected_hz;
        const char* mode;
    };
    // The values are whole hertz, which a double holds exactly, so equality is a fair check.
    // 1296123456 would not survive a float, whose steps are 128 Hz at that size. CW and CWR are
    // set 500 Hz apart, so a stale frequency shows between them too.
    for (const Case& c :
         {Case{"14074000", 14074000.0, "USB"}, Case{"7074000", 7074000.0, "LSB"}, Case{"10116000", 10116000.0, "CW"},
          Case{"10116500", 10116500.0, "CWR"}, Case{"145500000", 145500000.0, "FM"},
          Case{"1296123456", 1296123456.0, "AM"}, Case{"14080000", 14080000.0, "RTTY"},
          Case{"50313000", 50313000.0, "PKTUSB"}, Case{"3573000", 3573000.0, "PKTLSB"}}) {
        ASSERT_TRUE(server.set(c.hz, c.mode)) << c.mode;
        // Asked right after it changed: the answer is the rig's, not a
        // remembered one.
        EXPECT_EQ(r.frequency_hz(), c.expected_hz) << c.mode;
        EXPECT_EQ(r.mode(), c.mode);
    }
    EXPECT_TRUE(reports.lines.empty());
}

TEST(Rig, FailuresAreReportedOncePerEpisodeAndTheNextRequestReconnects) {
    Rigctld server;
    server.stop();
    Reports reports;
    radio::Rig r(radio::Settings{server.address(), radio::kNetRigctlModel, 0}, reports.sink());
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.frequency_hz(), std::nullopt);
    EXPECT_EQ(r.mode(), std::nullopt);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("rig " + server.address() + ": "), std::string::npos) << reports.lines[0];
    EXPECT_NE(reports.lines[0].find("Connection refused"), std::string::npos) << reports.lines[0];
    // Each request that fails says why, the report's line without the
    // program's name.
    EXPECT_EQ("karven: " + r.failure(), reports.lines[0]);

    server.start();
    ASSERT_TRUE(server.set("21074000", "USB"));
    EXPECT_EQ(r.frequency_hz(), 21074000.0);
    EXPECT_EQ(r.failure(), "");

    // A server that stops answering (connected, silent) times out; one
    // that answers again is used again.
    server.pause();
    EXPECT_EQ(r.frequency_hz(), std::nullopt);
    EXPECT_EQ(r.mode(), std::nullopt);
    EXPECT_NE(r.failure().find("timed out"), std::string::npos) << r.failure();
    server.resume();
    EXPECT_EQ(r.mode(), "USB");
    EXPECT_EQ(r.failure(), "");
    // A server that is gone: a new episode, a new report.
    server.stop();
    EXPECT_EQ(r.frequency_hz(), std::nullopt);
    ASSERT_EQ(reports.lines.size(), 3u);
    EXPECT_NE(reports.lines[1].find("timed out"), std::string::npos) << reports.lines[1];
    EXPECT_NE(reports.lines[2].find(server.address()), std::string::npos) << reports.lines[2];
    for (const auto& line : reports.lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST(Rig, AServerThatTakesNoConnectionTimesOut) {
    // A listener whose backlog is full: the kernel leaves further
    // connections unanswered, as a host that is not there would.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind() lets the kernel choose a free one, and getsockname() reads it
    // back for the fillers and the Rig.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    std::vector<int> fillers;
    // Linux still queues a connection at a backlog of 0, so several fillers are used to fill it.
    // They are non-blocking because a connect() left unanswered would hold up the test; its result
    // is ignored for the same reason.
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    Reports reports;
    radio::Rig r(radio::Settings{"127.0.0.1:" + std::to_string(ntohs(a.sin_port)), radio::kNetRigctlModel, 0},
                 reports.sink());
    EXPECT_FALSE(r.open());
    EXPECT_EQ(r.frequency_hz(), std::nullopt);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_NE(reports.lines[0].find("cannot reach the rig server: Connection timed out"), std::string::npos)
        << reports.lines[0];
    // The fillers stay open until the requests are done, as they are what keeps the queue full.
    for (const int fd : fillers) ::close(fd);
    ::close(listener);
}

TEST(Rig, ModelListHasHamlibsOwnModels) {
    const auto list = radio::models();
    // Stops the test here if the list is too short, before list[0] is read.
    ASSERT_GT(list.size(), 2u);
    EXPECT_EQ(list[0].number, 1);
    EXPECT_EQ(list[0].name, "Dummy");
    EXPECT_TRUE(radio::model_known(radio::kNetRigctlModel));
    EXPECT_FALSE(radio::model_known(0));
    EXPECT_FALSE(radio::model_known(999999));
}

}  // namespace
