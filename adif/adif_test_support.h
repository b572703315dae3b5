#pragma once
// Runs the real karven binary with a subcommand in a test's folder.

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/karven_run.h"

namespace adif_test {

struct Result {
    int status = -1;
    std::string out, err;
};

// The creation time written into exported headers, fixed so that two
// exports can be compared byte for byte: 1991-12-21 10:40:00 UTC.
inline constexpr const char* kCreated = "693312000";

inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline Result karven(const karven_test::Sandbox& sb, const std::vector<std::string>& args) {
    std::string cmd = "cd " + shell_quoted(sb.dir()) + " && SOURCE_DATE_EPOCH=" + kCreated + " " +
                      shell_quoted(KARVEN_BINARY);
    for (const auto& a : args) cmd += " " + shell_quoted(a);
    cmd += " >.out 2>.err </dev/null";
    const int rc = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    r.out = sb.read_file(".out");
    r.err = sb.read_file(".err");
    return r;
}

}  // namespace adif_test
