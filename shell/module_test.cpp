// The window, the PDF renderer and the rig are modules the program opens
// only when it needs them: a headless run and the command-line tools load
// none of them nor the display, sound, font and rig libraries they bring;
// without its module each part says why, and the program ends or goes on
// as it does when that part fails otherwise.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace {

using karven_test::run_karven;
using karven_test::Sandbox;

const char* const kModuleLibraries[] = {
    "karven-window", "libSDL",    "libX11",        "libwayland", "libpulse", "libasound",  // the window
    "karven-pdf",    "libcairo",  "libfontconfig", "libnetcdf",  "libhdf5",  // PDF pages, the map's coasts
    "karven-rig",    "libhamlib",                                            // the rig
    "karven-png",    "libpng",                                               // --screens
    "libchafa",      "libglib",                                              // what a terminal picture would bring
};

// What the dynamic loader reports loading: LD_TRACE_LOADED_OBJECTS is what
// ldd asks it for (the libraries the binary needs, listed without running
// it); LD_DEBUG=files reports every library a run loads, at start or
// opened later.
TEST(Modules, HeadlessRunsAndToolsLoadNoModuleNorTheLibrariesTheyBring) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* env;
    } cases[] = {
        {"ldd", {}, "LD_TRACE_LOADED_OBJECTS=1"},
        {"headless run", {"--headless", "--keys", "keys"}, "LD_DEBUG=files"},
        {"check", {"check", "--log", "log3", "--phone", "telefon2", "--swl", "freq2"}, "LD_DEBUG=files"},
        {"adif-export", {"adif-export", "--log", "log3", "--output", "out.adi"}, "LD_DEBUG=files"},
        {"dxcc", {"dxcc", "--log", "log3"}, "LD_DEBUG=files"},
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
        for (const char* library : kModuleLibraries) EXPECT_EQ(report.find(library), std::string::npos) << library;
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

// The PDF renderer, the rig and the PNG writer without their modules:
// print-pdf fails, a PDF printer target is refused at the start, --rig-list
// fails, a run with a rig says why it has none and goes on as without one,
// and a run with --screens says why it writes none and ends as when a
// screen cannot be written.
TEST(Modules, WithoutTheirModulesPdfRigAndScreensSayWhy) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* message;  // the start of stderr, the file's path after it
        const char* file;
    } cases[] = {
        {"print-pdf", {"print-pdf", "prn"}, 1, "karven: print-pdf: cannot load karven-pdf.so: ", "karven-pdf.so"},
        {"a dxcc picture",
         {"dxcc", "--output", "wall.png", "--lat", "45", "--lon", "9"},
         1,
         "karven dxcc: cannot load karven-pdf.so: ",
         "karven-pdf.so"},
        {"a PDF folder",
         {"--headless", "--keys", "keys", "--printer", "pdf:out"},
         2,
         "karven: the printer target pdf:out needs the PDF renderer: cannot load karven-pdf.so: ",
         "karven-pdf.so"},
        {"a PDF command",
         {"--headless", "--keys", "keys", "--printer", "pdf|cat"},
         2,
         "karven: the printer target pdf|cat needs the PDF renderer: cannot load karven-pdf.so: ",
         "karven-pdf.so"},
        {"--rig-list", {"--rig-list"}, 1, "karven: --rig-list: cannot load karven-rig.so: ", "karven-rig.so"},
        {"--rig",
         {"--headless", "--keys", "keys", "--rig", "127.0.0.1:1"},
         3,
         "karven: rig 127.0.0.1:1: cannot load karven-rig.so: ",
         "karven-rig.so"},
        {"--rig-model",
         {"--headless", "--keys", "keys", "--rig-model", "1"},
         3,
         "karven: rig model 1: cannot load karven-rig.so: ",
         "karven-rig.so"},
        {"--screens",
         {"--headless", "--keys", "keys", "--screens", "shots"},
         4,
         "karven: cannot write screens to shots: cannot load karven-png.so: ",
         "karven-png.so"},
    };
    Sandbox plain;
    plain.write_file("keys", "x");
    run_karven(plain.dir(), {"--headless", "--keys", "keys"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        const std::string copy = sb.path("karven");
        std::filesystem::copy_file(KARVEN_BINARY, copy);
        sb.write_file("keys", "x");
        sb.write_file("prn", "page\f");
        const auto outcome = run_karven(sb.dir(), c.args, {}, {}, copy);
        EXPECT_EQ(outcome.shell_status(), c.status);
        const std::string err = sb.read_file(".stderr");
        EXPECT_EQ(err.rfind(c.message + sb.path(c.file) + ": cannot open shared object file: No such file", 0), 0u)
            << err;
        EXPECT_FALSE(std::filesystem::exists(sb.path("prn.pdf")));
        EXPECT_FALSE(std::filesystem::exists(sb.path("out")));
        // A run without its rig shows what a run with no rig shows.
        if (c.status == 3) {
            EXPECT_EQ(sb.read_file(".stdout"), plain.read_file(".stdout"));
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "the rig's line, then the script's end";
        }
    }
}

// A module cut short (a copy or an install on a full disk) is refused
// before it is mapped, naming the file and why, and the program ends or
// goes on as without the module: never "Bus error".
TEST(Modules, AModuleCutShortIsRefusedNamingTheFile) {
    const struct {
        const char* what;
        const char* file;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* message;
    } cases[] = {
        {"print-pdf", "karven-pdf.so", {"print-pdf", "prn"}, {}, 1, "karven: print-pdf: cannot load karven-pdf.so: "},
        {"--rig-list", "karven-rig.so", {"--rig-list"}, {}, 1, "karven: --rig-list: cannot load karven-rig.so: "},
        {"the window", "karven-window.so", {}, {"DISPLAY=:0"}, 255, "karven: cannot load karven-window.so: "},
    };
    for (const auto& c : cases) {
        for (const int percent : {10, 50}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(percent) + "%");
            Sandbox sb;
            const std::string copy = sb.path("karven");
            std::filesystem::copy_file(KARVEN_BINARY, copy);
            const std::string module = sb.path(c.file);
            std::filesystem::copy_file(std::filesystem::path(KARVEN_BINARY).parent_path() / c.file, module);
            std::filesystem::resize_file(module, std::filesystem::file_size(module) * percent / 100);
            sb.write_file("prn", "page\f");
            const auto outcome = run_karven(sb.dir(), c.args, c.env, {}, copy);
            EXPECT_EQ(outcome.signal, 0);
            EXPECT_EQ(outcome.shell_status(), c.status);
            const std::string err = sb.read_file(".stderr");
            EXPECT_EQ(err.rfind(c.message + module + ": the file is cut short (", 0), 0u) << err;
        }
    }
}

// Without /proc (a container, a chroot) the program's own folder cannot be
// known: no module is loaded, not even one in the current folder's
// lib/karven/, which anyone may have put there.
TEST(Modules, WithoutProcNoModuleIsLoadedFromTheCurrentFolder) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc itself";
#endif
    Sandbox sb;
    std::filesystem::create_directories(sb.path("lib/karven"));
    std::filesystem::copy_file(std::filesystem::path(KARVEN_BINARY).parent_path() / "karven-pdf.so",
                               sb.path("lib/karven/karven-pdf.so"));
    sb.write_file("prn", "page\f");
    const std::string run = "cd '" + sb.dir() + "' && unshare -m -r --propagation private sh -c " +
                            "'mount -t tmpfs none /proc || exit 77; exec \"$0\" print-pdf prn' '" + KARVEN_BINARY +
                            "' 2>.stderr";
    const int status = std::system(run.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77 || sb.read_file(".stderr").find("unshare") == 0)
        GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(sb.read_file(".stderr"),
              "karven: print-pdf: cannot load karven-pdf.so: the program's own folder cannot be "
              "known (/proc/self/exe), so no module is looked for\n");
    EXPECT_FALSE(sb.exists("prn.pdf"));
}

}  // namespace
