// --data[=DIR] and --version: the folder the program keeps its data in when
// it is not started there (the desktop's menu entry), and the one version
// every part of it gives.
#include "shell/data_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/version.h"
#include "log/log_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace {

using karven_test::Sandbox;

// Pairs a folder with a home and compares the whole title. The second home ends in a slash and
// must give the same short form, /home/operator only shares its first letters with /home/op, and a
// home of "/" or none at all leaves the path in full.
TEST(DataFolder, TitleNamesTheFolderWithTheHomeAsTilde) {
    struct Case {
        const char *folder, *home, *title;
    };
    for (const Case& c : {Case{"/home/op/karven", "/home/op", "KAR-VEN — data in ~/karven"},
                          Case{"/home/op/radio/log", "/home/op/", "KAR-VEN — data in ~/radio/log"},
                          Case{"/home/op", "/home/op", "KAR-VEN — data in ~"},
                          Case{"/home/operator/karven", "/home/op", "KAR-VEN — data in /home/operator/karven"},
                          Case{"/srv/radio", "/", "KAR-VEN — data in /srv/radio"},
                          Case{"/srv/radio", "", "KAR-VEN — data in /srv/radio"}})
        EXPECT_EQ(shell::data_folder_title(c.folder, c.home), c.title) << c.folder << " " << c.home;
}

// The expected paths are built from whatever home the test's own environment gives, so the test
// stops at once when there is none.
TEST(DataFolder, TildeIsTheHomeAndNothingIsTheUsualFolder) {
    const std::string home = shell::home_folder();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(shell::data_folder_path(""), home + "/karven");
    EXPECT_EQ(shell::data_folder_path("~"), home);
    EXPECT_EQ(shell::data_folder_path("~/radio"), home + "/radio");
    EXPECT_EQ(shell::data_folder_path("~op/radio"), "~op/radio");  // another user's home is not looked up
    EXPECT_EQ(shell::data_folder_path("radio"), "radio");
    EXPECT_EQ(shell::data_folder_path("/srv/radio"), "/srv/radio");
}

// A QSO stored at the entry screen, the key script ending at the main menu.
const std::string kStoreAlfa = karven_test::kToMenu + "i" + log_test::typed(log_test::kAlfa) + "sn";

struct Outcome {
    int status;
    std::string err;
};

// Runs the program with the storing key script, then any extra arguments, and gives back its
// status and what it wrote to standard error. The key script and printer file are named through
// sb.path because --data changes the current folder first, and a bare .keys would then be looked
// for in that folder.
Outcome run_in(const Sandbox& sb, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    sb.write_file(".keys", kStoreAlfa);
    std::vector<std::string> all = {"--headless", "--keys", sb.path(".keys"), "--printer", sb.path("prn.out")};
    all.insert(all.end(), args.begin(), args.end());
    const int status = karven_test::run_karven(sb.dir(), all, env).shell_status();
    return {status, sb.read_file(".stderr")};
}

// Each case stores one QSO in a fresh sandbox and looks for log3 in the folder asked for. HOME
// points into the sandbox, so the two cases that use the home folder stay away from the real one.
TEST(DataFolder, TheDataFilesGoToTheFolderMadeWhenMissing) {
    struct Case {
        std::vector<std::string> args;
        std::string log;  // where log3 lands, from the sandbox
    };
    for (const Case& c : {Case{{"--data=radio/shack"}, "radio/shack/log3"},  // parents too
                          Case{{"--data"}, "home/karven/log3"},              // HOME=<sandbox>/home
                          Case{{"--data=~/qso"}, "home/qso/log3"}}) {
        Sandbox sb;
        const Outcome r = run_in(sb, c.args, {"HOME=" + sb.path("home")});
        // Status 3 is the normal end here: the script runs out while the main menu waits for a
        // key.
        EXPECT_EQ(r.status, 3) << c.args[0] << ": " << r.err;
        EXPECT_EQ(sb.read_file(c.log), log_test::kAlfaLine) << c.args[0];
        // A log3 in the starting folder would mean the log was opened before the folder was
        // changed.
        EXPECT_FALSE(sb.exists("log3")) << c.args[0];
    }
}

// The first run leaves a QSO in radio/log3 for the export to find. The relative name log.adi must
// then land in radio as well, since the subcommand works in the folder --data has entered.
TEST(DataFolder, BeforeASubcommandItIsTheSubcommandsFolder) {
    Sandbox sb;
    ASSERT_EQ(run_in(sb, {"--data=radio"}).status, 3);
    const std::vector<std::string> env = {"HOME=" + sb.path("home")};
    EXPECT_EQ(karven_test::run_karven(sb.dir(), {"--data=radio", "adif-export", "--output", "log.adi"}, env).status, 0)
        << sb.read_file(".stderr");
    EXPECT_NE(sb.read_file("radio/log.adi").find("ALFA"), std::string::npos);
    EXPECT_FALSE(sb.exists("log.adi"));
    // --data alone, and the subcommand's own arguments after it.
    sb.write_file("home/karven/log3", log_test::kAlfaLine + "\r\n ALFA 21/12/91 \r\n");
    // The log's second line stops after its date, so check is expected to end with 1 and to name
    // the log it read. The word check after a bare --data must be taken as the subcommand, not as
    // a folder.
    EXPECT_EQ(karven_test::run_karven(sb.dir(), {"--data", "check", "--log", "log3"}, env).status, 1);
    EXPECT_NE(sb.read_file(".stdout").find("log3"), std::string::npos) << sb.read_file(".stdout");
}

// In each case the run must end with 2 before the key script can store its QSO, which the missing
// log3 shows.
TEST(DataFolder, AFolderThatCannotBeHadEndsTheRunBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // a_file is a plain file, so no folder can be made below it or entered in its place. The last
    // two cases are faults of the command line itself: a folder given after a space, and an equals
    // sign with nothing behind it.
    for (const Case& c : {Case{{"--data=a_file/x"}, "cannot keep the data in a_file/x: Not a directory"},
                          Case{{"--data=a_file"}, "cannot keep the data in a_file:"},
                          Case{{"--data", "radio"}, "--data takes its folder after an equals sign: --data=radio"},
                          Case{{"--data="}, "--data= needs a folder"}}) {
        Sandbox sb;
        sb.write_file("a_file", "");
        const Outcome r = run_in(sb, c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find("karven: " + c.says), std::string::npos) << c.args[0] << ": " << r.err;
        EXPECT_FALSE(sb.exists("log3"));
        EXPECT_FALSE(sb.exists("a_file/log3"));
    }
}

// Standard output must be the version line and nothing more, wherever --version stands among the
// arguments. The check case names a log, x, that the sandbox does not hold, so its status of 0
// shows the version is given without reading it.
TEST(Version, TheProgramAndEverySubcommandGiveTheOneVersion) {
    const std::string line = std::string("karven ") + core::version() + "\n";
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"},
                                               {"--headless", "--version"},
                                               {"adif-export", "--version"},
                                               {"adif-import", "--version"},
                                               {"check", "--log", "x", "--version"},
                                               {"dxcc", "--version"},
                                               {"wsjtx-log", "--version"},
                                               {"print-pdf", "--version"}}) {
        const Sandbox sb;
        EXPECT_EQ(karven_test::run_karven(sb.dir(), args).shell_status(), 0) << args[0];
        EXPECT_EQ(sb.read_file(".stdout"), line) << args[0];
        EXPECT_FALSE(sb.exists("log3")) << args[0];
    }
}

}  // namespace
