// The window is a module the program opens only to show it: a headless run
// and the command-line tools load no display or sound library, and without
// its module the program ends as it does without a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace {

using karven_test::run_karven;
using karven_test::Sandbox;

const char* const kDisplayLibraries[] = {"libSDL", "karven-window", "libX11", "libwayland", "libpulse", "libasound"};

// What the dynamic loader reports loading: LD_TRACE_LOADED_OBJECTS is what
// ldd asks it for (the libraries the binary needs, listed without running
// it); LD_DEBUG=files reports every library a run loads, at start or
// opened later.
TEST(WindowModule, HeadlessRunsAndToolsLoadNoDisplayOrSoundLibrary) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* env;
    } cases[] = {
        {"ldd", {}, "LD_TRACE_LOADED_OBJECTS=1"},
        {"headless run", {"--headless", "--keys", "keys"}, "LD_DEBUG=files"},
        {"check", {"check", "--log", "log3", "--phone", "telefon2", "--swl", "freq2"}, "LD_DEBUG=files"},
        {"adif-export", {"adif-export", "--log", "log3", "--output", "out.adi"}, "LD_DEBUG=files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.write_file("keys", "x");
        sb.write_file("log3", "\r\n IK0ABC1 01/02/93 10:30 14.200000 SSB 59 Roma prova \r\n");
        sb.write_file("telefon2", "");
        sb.write_file("freq2", "");
        run_karven(sb.dir(), c.args, {c.env});
        const std::string report = sb.read_file(".stdout") + sb.read_file(".stderr");
        // The loader did report: the C library is in every list.
        ASSERT_NE(report.find("libc.so"), std::string::npos) << report;
        for (const char* library : kDisplayLibraries) EXPECT_EQ(report.find(library), std::string::npos) << library;
    }
}

// A copy of the program alone in a folder, with no module or a file that is
// not one beside it.
TEST(WindowModule, WithoutItsModuleTheProgramSaysWhyAndEndsAsWithoutADisplay) {
    const struct {
        const char* what;
        const char* module_bytes;  // nullptr: no file
        const char* reason;        // part of what the loader says
    } cases[] = {
        {"missing", nullptr, "No such file"},
        {"not a shared object", "not a module\n", "karven-window.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        const std::string copy = sb.path("karven");
        std::filesystem::copy_file(KARVEN_BINARY, copy);
        if (c.module_bytes) sb.write_file("karven-window.so", c.module_bytes);
        const auto outcome = run_karven(sb.dir(), {}, {"DISPLAY=:0"}, {}, copy);
        EXPECT_EQ(outcome.shell_status(), 255);
        EXPECT_EQ(sb.read_file(".stdout"), "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
        const std::string err = sb.read_file(".stderr");
        EXPECT_NE(err.find("karven: cannot load karven-window.so: " + sb.path("karven-window.so")), std::string::npos)
            << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("run with --terminal or --headless"), std::string::npos) << err;
    }
}

}  // namespace
