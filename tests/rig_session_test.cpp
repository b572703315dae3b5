// One session of the whole program, in process, with a real rigctld that
// is retuned, killed and started again between the QSOs. The front end
// here hands the program its keys one step at a time and runs the test's
// actions in between, when the program waits for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

#include "log/log_test_support.h"
#include "platform/front_end.h"
#include "platform/headless/key_script.h"
#include "shell/run.h"
#include "tests/support/rigctld.h"

namespace {

using karven_test::Rigctld;
using karven_test::Sandbox;
using log_test::record_line;
using log_test::typed;

class StepFrontEnd final : public pc::FrontEnd {
public:
    using Step = std::variant<std::string, std::function<void()>>;  // keys, or an action
    explicit StepFrontEnd(std::vector<Step> steps) : steps_(std::move(steps)) {}

    bool open_display() override { return true; }
    void wait_for_key(const pc::FrameView&, pc::KeyQueue& keys) override {
        while (keys.empty()) {
            if (next_ == steps_.size()) throw pc::ProgramExit{3};
            const Step& step = steps_[next_++];
            if (const auto* action = std::get_if<std::function<void()>>(&step)) {
                (*action)();
                continue;
            }
            const pc::KeyScript script = pc::parse_key_script(std::get<std::string>(step));
            EXPECT_TRUE(script.error.empty()) << script.error;
            for (const auto& k : script.keys()) keys.push(k.key);
        }
    }
    void wait(const pc::FrameView&, std::uint32_t delay_ms, pc::KeyQueue&) override { now_ms_ += delay_ms; }
    void poll(const pc::FrameView& screen, pc::KeyQueue& keys, Polling polling) override {
        if (polling == Polling::InLoop && keys.empty()) wait_for_key(screen, keys);
    }
    std::uint64_t now_ms() const override { return now_ms_; }
    void set_tone(std::uint32_t) override {}

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::uint64_t now_ms_ = 0;
};

// Runs the program in `dir` (its data files go there).
int run_in(const std::string& dir, pc::FrontEnd& front_end, const shell::Options& options) {
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const int status = shell::run_program(front_end, options);
    std::filesystem::current_path(back);
    return status;
}

TEST(RigSession, RigRetunedKilledAndStartedAgainBetweenQsos) {
    Rigctld server;
    ASSERT_TRUE(server.set("14074000", "USB", "2400"));
    Sandbox sb;
    const auto qso = [](const char* name, const std::vector<std::string>& freq_and_mode) {
        std::vector<std::string> lines = {name, "21/12/91", "10:40"};
        lines.insert(lines.end(), freq_and_mode.begin(), freq_and_mode.end());
        lines.insert(lines.end(), {"59", "Roma", "prova"});
        return "i" + typed(lines) + "sn";
    };
    bool restarted = false;
    StepFrontEnd front_end({
        "x" + qso("ALFA", {"", ""}),
        [&] { ASSERT_TRUE(server.set("7074000", "LSB")); },
        qso("BRAVO", {"", ""}),
        [&] { server.stop(); },
        // The rig is gone: Enter alone fills nothing (twice at each
        // prompt), the answers typed by hand are stored.
        qso("CHARLIE", {"", "", "14.2", "", "", "CW"}),
        [&] {
            server.start();
            restarted = server.set("3573000", "PKTUSB");
        },
        qso("DELTA", {"", ""}),
    });
    shell::Options options;
    options.rig_port = server.address();
    options.printer_target = sb.path("prn.out");
    testing::internal::CaptureStderr();
    const int status = run_in(sb.dir(), front_end, options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(sb.read_file("log3"), record_line("ALFA 21/12/91 10:40 14.074000 USB 59 Roma prova") +
                                        record_line("BRAVO 21/12/91 10:40 7.074000 LSB 59 Roma prova") +
                                        record_line("CHARLIE 21/12/91 10:40 14.200000 CW 59 Roma prova") +
                                        record_line("DELTA 21/12/91 10:40 3.573000 PKTUSB 59 Roma prova"));
    // One report for the whole time the rig was away, naming it.
    EXPECT_EQ(err.find("karven: rig " + server.address() + ": "), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
