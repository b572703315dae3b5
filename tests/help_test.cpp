// karven --help names the subcommands; each one's --help gives its own usage.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Output {
    // Stays -1 when the command could not be started, so it can't pass for an exit status.
    int status = -1;
    std::string out;
};

Output run_karven(const std::string& args) {
    Output o;
    // The quotes keep a binary path with spaces whole, while args stays bare so that the shell
    // splits "check --help" into two words. Standard error is dropped, so out holds standard
    // output alone.
    const std::string cmd = std::string("'") + KARVEN_BINARY + "' " + args + " 2>/dev/null </dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) o.out.append(buf.data(), n);
    const int rc = ::pclose(p);
    // A run ended by a signal has no exit status and gives -1.
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return o;
}

const char* const kSubcommands[] = {"adif-export", "adif-import", "check"};

TEST(Help, ListsTheSubcommandsAndEachGivesItsOwnUsage) {
    const Output top = run_karven("--help");
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("--headless"), std::string::npos) << top.out;
    for (const std::string name : kSubcommands) {
        // The line break, indent and trailing space match a list entry, not a mention in running
        // text.
        EXPECT_NE(top.out.find("\n  " + name + " "), std::string::npos) << name << " not listed:\n" << top.out;
        const Output own = run_karven(name + " --help");
        EXPECT_EQ(own.status, 0) << name;
        // Searching back from position 0 matches only at the very start.
        EXPECT_EQ(own.out.rfind("usage: karven " + name + " ", 0), 0u) << own.out;
        for (const std::string other : kSubcommands)
            if (other != name) {
                EXPECT_EQ(own.out.find("karven " + other), std::string::npos) << name << ":\n" << own.out;
            }
    }
}

}  // namespace
