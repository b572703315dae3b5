#pragma once
// Runs the real karven binary with a subcommand in a test's folder.

#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace adif_test {

struct Result {
    int status = -1;
    std::string out, err;
};

// The creation time written into exported headers, fixed so that two
// exports can be compared byte for byte: 1991-12-21 10:40:00 UTC.
inline constexpr const char* kCreated = "693312000";

// A word for `sh -c` (the independent reader runs npm and node so).
inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `karven <args>` in the test's folder, its creation time fixed; with no
// country file unless `env` names one (KARVEN_CTY=...), so that the export
// is the log's fields alone.
inline Result karven(const karven_test::Sandbox& sb, const std::vector<std::string>& args,
                     std::vector<std::string> env = {"KARVEN_CTY=/nonexistent/cty.csv"}) {
    Result r;
    env.push_back(std::string("SOURCE_DATE_EPOCH=") + kCreated);
    r.status = karven_test::run_karven(sb.dir(), args, env).shell_status();
    r.out = sb.read_file(".stdout");
    r.err = sb.read_file(".stderr");
    return r;
}

}  // namespace adif_test
