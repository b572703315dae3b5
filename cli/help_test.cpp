// karven --help names the subcommands; each one's --help gives its own usage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace {

struct Output {
    int status = -1;
    std::string out;
};

// Each call gets a sandbox of its own, so no files pass from one run to the next.
Output help(const std::vector<std::string>& args) {
    const karven_test::Sandbox sb;
    Output o;
    o.status = karven_test::run_karven(sb.dir(), args).shell_status();
    o.out = sb.read_file(".stdout");
    return o;
}

const char* const kSubcommands[] = {"adif-export", "adif-import", "check", "dxcc", "wsjtx-log"};

TEST(Help, ListsTheSubcommandsAndEachGivesItsOwnUsage) {
    const Output top = help({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("--headless"), std::string::npos) << top.out;
    for (const std::string name : kSubcommands) {
        // The newline and two blanks before the name and the blank after it match a list entry,
        // not a mention inside a sentence.
        EXPECT_NE(top.out.find("\n  " + name + " "), std::string::npos) << name << " not listed:\n" << top.out;
        const Output own = help({name, "--help"});
        EXPECT_EQ(own.status, 0) << name;
        // rfind from position 0 can match only at the start, so the usage line must come first.
        EXPECT_EQ(own.out.rfind("usage: karven " + name + " ", 0), 0u) << own.out;
        // Catches a subcommand wired to another one's usage text.
        for (const std::string other : kSubcommands)
            if (other != name) {
                EXPECT_EQ(own.out.find("karven " + other), std::string::npos) << name << ":\n" << own.out;
            }
    }
}

}  // namespace
