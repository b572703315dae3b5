// The printer through the real program: a target that is a data file is
// refused at start; a command runs once per job and its failure is told;
// a job that does not reach the printer (a failing command, a hanging one,
// a FIFO nobody reads or whose reader goes away, a folder that is not
// there) is kept in prn and said on standard error, and the program goes
// on and ends as usual; a failed job does not stop the next from trying.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "printer/printer_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

constexpr auto kHangLimit = std::chrono::seconds(30);  // far beyond any wait of the program

std::vector<std::string> args_with_printer(const std::string& target) {
    return {"--keys", ".keys", "--screens", ".screens", "--printer", target, "--clock", "1991-12-01 10:40:00"};
}

// The phone book with two cards, and the keys that print both: the search
// with an empty key shows every card; each is printed (s), with a key for
// the "turn off your printer" pause and one after printing.
const std::string kTwoCards = Card{'P', 1}.file_bytes() + Card{'P', 2}.file_bytes();
const std::string kPrintBoth = karven_test::kToMenu + "txr\n" + "xsxx" + "xsxx" + "u" + karven_test::kQuit;
const std::string kPrintFirst = karven_test::kToMenu + "txr\n" + "xsxx" + "xn" + "u" + karven_test::kQuit;

// The card as the printer gets it.
std::string printed(const Card& c) {
    const auto a = c.answers();
    std::string bar;
    for (int i = 0; i < 52; ++i) bar += "═";
    return karven_test::cp437("╔" + bar + "╗\n║ Nome : " + a[0] + "  \n║ Prefisso: ( " + a[1] + " ) Telefono: " + a[2] +
                              " \n║ Città: " + a[3] + "   \n║  Note: " + a[4] + "  \n╚" + bar + "╝\f");
}

// Waits for the program, killing it when it hangs.
struct Ended {
    Outcome outcome;
    bool hung = false;
};
Ended wait_at_most(Karven& karven, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(karven.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0)
            return {karven.wait(), false};
        if (std::chrono::steady_clock::now() >= until) {
            karven.kill();
            return {karven.wait(), true};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The screen at which the program waits for the key after the first card
// was printed: the one after the first "turn off your printer" pause.
int screen_after_first_print(const std::string& dir) {
    char name[32];
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, "/.screens/%04d.txt", n);
        if (!fs::exists(dir + name)) return -1;
        if (read_file(dir + name).find("Please turn off your printer") != std::string::npos) return n + 1;
    }
}

// A card whose last word opens a command with thousands of parameter bytes
// (ESC ( and the blanks and line end after it) gives no PDF page: that job
// fails, said and kept in prn, and the next card, printed from the
// printer's reset, is a PDF page of its own.
TEST(PrinterTarget, APdfJobThatGivesNoPageIsKeptAndTheNextOneIsPrinted) {
    karven_test::Sandbox sb;
    const Card swallowing{'P', 1, "n1\x1b("};
    write_file(sb.path("telefon2"), swallowing.file_bytes() + Card{'P', 2}.file_bytes());
    write_file(sb.path(".keys"), kPrintBoth);
    Karven karven(sb.dir(), args_with_printer("pdf:out"));
    const Ended e = wait_at_most(karven, kHangLimit);
    EXPECT_EQ(e.outcome.status, 0);
    const std::string err = read_file(sb.path(".stderr"));
    EXPECT_EQ(err, "karven: printing to pdf:out failed: the job printed no page; the job (" +
                       std::to_string(printed(swallowing).size()) + " bytes) was appended to prn\n");
    EXPECT_EQ(read_file(sb.path("prn")), printed(swallowing));
    std::vector<std::string> pdfs;
    for (const auto& entry : fs::directory_iterator(sb.path("out"))) pdfs.push_back(entry.path().string());
    ASSERT_EQ(pdfs.size(), 1u);
    const std::string text = printer_test::shell("pdftotext " + printer_test::quote(pdfs[0]) + " -").out;
    EXPECT_NE(text.find(Card{'P', 2}.name()), std::string::npos) << text;
}

TEST(PrinterTarget, ADataFileIsRefusedAtStart) {
    struct Case {
        const char* what;
        std::string target;
        void (*setup)(const karven_test::Sandbox& sb);
    };
    const std::vector<Case> cases = {
        {"the log by name", "log3",
         [](const auto& sb) {
             write_file(sb.path("log3"), Card{'L', 0}.file_bytes());
         }},
        {"a card file not there yet", "./telefon2", [](const auto&) {}},
        {"a link to a card file not there yet", "link",
         [](const auto& sb) { fs::create_symlink("freq2", sb.path("link")); }},
        {"a card file not there yet through a linked folder", "here/telefon2",
         [](const auto& sb) { fs::create_directory_symlink(".", sb.path("here")); }},
        {"a hard link to the log", "sub/hard",
         [](const auto& sb) {
             write_file(sb.path("log3"), Card{'L', 0}.file_bytes());
             fs::create_directory(sb.path("sub"));
             fs::create_hard_link(sb.path("log3"), sb.path("sub/hard"));
         }},
        {"the log by its full path", "", [](const auto&) {}},
        {"a PDF folder where the log will be", "pdf:log3", [](const auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox sb;
        c.setup(sb);
        const std::string log_before = read_file(sb.path("log3"));
        const std::string target = c.target.empty() ? fs::canonical(sb.dir()).string() + "/log3" : c.target;
        write_file(sb.path(".keys"), karven_test::kToMenu + karven_test::kQuit);
        Karven karven(sb.dir(), args_with_printer(target));
        const Ended e = wait_at_most(karven, kHangLimit);
        EXPECT_EQ(e.outcome.status, 2);
        EXPECT_NE(read_file(sb.path(".stderr")).find("is the data file"), std::string::npos)
            << read_file(sb.path(".stderr"));
        EXPECT_EQ(read_file(sb.path("log3")), log_before);
        EXPECT_FALSE(fs::exists(sb.path("telefon2")) || fs::exists(sb.path("freq2")));
        EXPECT_FALSE(fs::is_directory(sb.path("log3")));
    }
}

TEST(PrinterTarget, ACommandRunsOncePerJob) {
    karven_test::Sandbox sb;
    write_file(sb.path("telefon2"), kTwoCards);
    write_file(sb.path(".keys"), kPrintBoth);
    Karven karven(sb.dir(), args_with_printer("|cat >> jobs; echo run >> runs"));
    const Ended e = wait_at_most(karven, kHangLimit);
    EXPECT_EQ(e.outcome.status, 0);
    EXPECT_EQ(read_file(sb.path(".stderr")), "");
    EXPECT_EQ(read_file(sb.path("runs")), "run\nrun\n");
    EXPECT_EQ(read_file(sb.path("jobs")), printed({'P', 1}) + printed({'P', 2}));
    EXPECT_FALSE(fs::exists(sb.path("prn")));
}

// What a print command says (lp's "request id is ...") never reaches the
// program's standard output, where the screen is: it is the program's
// message on standard error, once per job.
TEST(PrinterTarget, WhatACommandSaysIsTheProgramsMessage) {
    karven_test::Sandbox sb;
    write_file(sb.path("telefon2"), kTwoCards);
    write_file(sb.path(".keys"), kPrintBoth);
    Karven karven(sb.dir(), args_with_printer("|cat >/dev/null; echo request id is lp-7; echo '\033[2J' >&2"));
    const Ended e = wait_at_most(karven, kHangLimit);
    EXPECT_EQ(e.outcome.status, 0);
    EXPECT_EQ(read_file(sb.path(".stdout")).find("request id"), std::string::npos);
    EXPECT_EQ(read_file(sb.path(".stderr")),
              "karven: the print command said: request id is lp-7 [2J\n"
              "karven: the print command said: request id is lp-7 [2J\n");
}

// A job that does not reach the printer is told, with the reason, and kept
// in prn; the program carries on and ends as usual.
TEST(PrinterTarget, AFailedJobIsToldAndKeptInPrn) {
    struct Case {
        const char* what;
        std::string target;
        std::string reason;  // part of the message
        void (*setup)(const karven_test::Sandbox& sb) = nullptr;
        std::string kept_in = "prn";
    };
    const std::vector<Case> cases = {
        {"a command that fails", "|cat >/dev/null; false", "the command exited with status 1"},
        {"a command that says why", "|cat >/dev/null; echo out of paper >&2; exit 3",
         "the command exited with status 3; it said: out of paper"},
        {"a command that never ends", "|exec sleep 600", "did not end within"},
        {"a FIFO nobody reads", "fifo", "nothing is reading it",
         [](const auto& sb) { ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0); }},
        {"a folder that is not there", "nowhere/prn.txt", "No such file or directory"},
        // prn leads to a data file: the job goes to the next free prn.N.
        {"prn a link to the log", "|false", "status 1",
         [](const auto& sb) {
             write_file(sb.path("log3"), Card{'L', 0}.file_bytes());
             fs::create_symlink("log3", sb.path("prn"));
             write_file(sb.path("prn.1"), "earlier");
         },
         "prn.2"},
        {"prn a hard link to a card file", "|false", "status 1",
         [](const auto& sb) {
             write_file(sb.path("freq2"), Card{'S', 0}.file_bytes());
             fs::create_hard_link(sb.path("freq2"), sb.path("prn"));
         },
         "prn.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox sb;
        if (c.setup) c.setup(sb);
        write_file(sb.path("telefon2"), kTwoCards);
        write_file(sb.path(".keys"), kPrintFirst);
        Karven karven(sb.dir(), args_with_printer(c.target));
        const Ended e = wait_at_most(karven, kHangLimit);
        EXPECT_FALSE(e.hung) << "the program hung";
        EXPECT_EQ(e.outcome.status, 0);
        const std::string err = read_file(sb.path(".stderr"));
        EXPECT_NE(err.find("printing to " + c.target + " failed: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("appended to " + c.kept_in + "\n"), std::string::npos) << err;
        EXPECT_EQ(read_file(sb.path(c.kept_in)), printed({'P', 1}));
        if (c.kept_in != "prn") {
            EXPECT_EQ(err.find("karven: prn is the data file "), 0u) << err;
            // The data file is as it was.
            for (const auto& [name, card] : {std::pair{"log3", Card{'L', 0}}, std::pair{"freq2", Card{'S', 0}}})
                if (fs::exists(sb.path(name))) {
                    EXPECT_EQ(read_file(sb.path(name)), card.file_bytes()) << name;
                }
        }
    }
}

// A command target with no command would take every job and print none.
TEST(PrinterTarget, ATargetWithNoCommandIsRefusedAtStart) {
    for (const std::string target : {"|", "|  ", "pdf|"}) {
        SCOPED_TRACE(target);
        karven_test::Sandbox sb;
        write_file(sb.path(".keys"), karven_test::kToMenu + karven_test::kQuit);
        Karven karven(sb.dir(), args_with_printer(target));
        const Ended e = wait_at_most(karven, kHangLimit);
        EXPECT_EQ(e.outcome.status, 2);
        EXPECT_EQ(read_file(sb.path(".stderr")), "karven: the printer target " + target + " names no command\n");
    }
}

// The first job finds no folder for the printer file; the folder is made
// while the program waits after it; the second job goes there.
TEST(PrinterTarget, AFailedJobDoesNotStopTheNext) {
    karven_test::Sandbox sb;
    write_file(sb.path("telefon2"), kTwoCards);
    // A first run finds the screen to hold the program at.
    write_file(sb.path(".keys"), kPrintBoth);
    Karven probe(sb.dir(), args_with_printer("/dev/null"));
    ASSERT_EQ(wait_at_most(probe, kHangLimit).outcome.status, 0);
    const int hold_at = screen_after_first_print(sb.dir());
    ASSERT_GT(hold_at, 0);
    fs::remove_all(sb.path(".screens"));

    fs::create_directory(sb.path(".screens"));
    char fifo[32];
    std::snprintf(fifo, sizeof fifo, "/.screens/%04d.txt", hold_at);
    ASSERT_EQ(::mkfifo(sb.path(fifo).c_str(), 0644), 0);
    Karven karven(sb.dir(), args_with_printer("later/prn.txt"));
    // The program stands at that screen once it opens the FIFO for writing.
    const int hold = ::open(sb.path(fifo).c_str(), O_RDONLY);
    ASSERT_GE(hold, 0);
    fs::create_directory(sb.path("later"));
    char buf[4096];
    while (::read(hold, buf, sizeof buf) > 0) {}
    ::close(hold);
    const Ended e = wait_at_most(karven, kHangLimit);
    EXPECT_EQ(e.outcome.status, 0);
    EXPECT_EQ(read_file(sb.path("prn")), printed({'P', 1}));
    EXPECT_EQ(read_file(sb.path("later/prn.txt")), printed({'P', 2}));
}

// Process `pid` has `path` open, as its /proc/PID/fd says.
bool holds_open(pid_t pid, const fs::path& path) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code unreadable;
        if (fs::read_symlink(fd.path(), unreadable) == path) return true;
    }
    return false;
}

// A FIFO whose reader goes away while the program writes to it: the pipe
// is full (the test filled it), the program waits to write, and the reader
// closes. The job is a failed one, not the end of the program.
TEST(PrinterTarget, AReaderThatGoesAwayIsAFailedJob) {
    karven_test::Sandbox sb;
    write_file(sb.path("telefon2"), kTwoCards);
    write_file(sb.path(".keys"), kPrintFirst);
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    const int reader = ::open(sb.path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = ::open(sb.path("fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {}
    Karven karven(sb.dir(), args_with_printer("fifo"));
    const auto until = std::chrono::steady_clock::now() + kHangLimit;
    while (all_screens(sb.dir()).find("Please turn off") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The program is writing once it holds the FIFO open (and waits, the
    // pipe being full).
    const fs::path fifo = fs::canonical(sb.path("fifo"));
    while (!holds_open(karven.pid(), fifo) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(holds_open(karven.pid(), fifo)) << "the program never opened the FIFO";
    ::close(reader);
    const Ended e = wait_at_most(karven, kHangLimit);
    ::close(filler);
    EXPECT_EQ(e.outcome.signal, 0) << "ended by signal " << e.outcome.signal;
    EXPECT_EQ(e.outcome.status, 0);
    EXPECT_NE(read_file(sb.path(".stderr")).find("printing to fifo failed: "), std::string::npos)
        << read_file(sb.path(".stderr"));
    EXPECT_EQ(read_file(sb.path("prn")), printed({'P', 1}));
}

}  // namespace
