#pragma once
// What adif-export writes, read back by two ADIF readers written by others
// (npm packages pinned in tests/adif/): adif-parser-ts, which reads any
// record, and tcadif, which refuses a QSO without CALL, QSO_DATE, TIME_ON,
// BAND or FREQ, or MODE, or with a value the standard does not allow. The
// packages are installed once into the build folder. Without node and npm
// the readers are missing: a failure when CI is set, else the checks are
// left out (the independent reader test itself is then skipped).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adif/adif_test_support.h"

namespace adif_test {

namespace fs = std::filesystem;

inline const fs::path kReaderSource = fs::path(KARVEN_SOURCE_DIR) / "tests" / "adif";

inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Installs the readers once into the build folder (through a folder of its
// own, renamed into place, so that test processes running at once do not
// meet a half-made install). Empty, with `why` set, when they cannot be had.
inline fs::path reader_modules(std::string& why) {
    const fs::path home = fs::path(KARVEN_BINARY).parent_path() / "adif-readers";
    const fs::path modules = home / "node_modules";
    if (fs::exists(modules / "adif-parser-ts" / "package.json") && fs::exists(modules / "tcadif" / "package.json"))
        return modules;
    if (std::system("command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1") != 0) {
        why = "node and npm are not installed";
        return {};
    }
    std::string dir = (fs::path(KARVEN_BINARY).parent_path() / "adif-readers-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        why = "no folder for the install";
        return {};
    }
    fs::copy_file(kReaderSource / "package.json", fs::path(dir) / "package.json");
    fs::copy_file(kReaderSource / "package-lock.json", fs::path(dir) / "package-lock.json");
    const std::string cmd =
        "cd " + shell_quoted(dir) + " && npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::ifstream log(fs::path(dir) / "npm.log");
        std::ostringstream text;
        text << log.rdbuf();
        why = "npm ci failed: " + text.str();
        std::error_code ec;
        fs::remove_all(dir, ec);
        return {};
    }
    std::error_code ec;
    fs::rename(dir, home, ec);  // fails when another process was quicker: its install serves
    if (ec) fs::remove_all(dir, ec);
    return modules;
}

// The lines a reader script prints for the file.
inline std::vector<std::string> read_with(const fs::path& modules, const char* script, const std::string& file) {
    const std::string out = file + "." + script + ".out";
    const std::string cmd = "NODE_PATH=" + shell_quoted(modules.string()) + " node " +
                            shell_quoted((kReaderSource / script).string()) + " " + shell_quoted(file) + " >" +
                            shell_quoted(out);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << script << " " << file;
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
// The lenient reader: a header line, then a line per record, name=value.
inline std::vector<std::string> read_leniently(const fs::path& modules, const std::string& file) {
    return read_with(modules, "read_adif.cjs", file);
}
// The strict reader: "header ...", then "ok ..." or "refused <why>" a record.
inline std::vector<std::string> read_strictly(const fs::path& modules, const std::string& file) {
    return read_with(modules, "read_adif_strict.cjs", file);
}

// Both readers take the exported file: the lenient one reads `records`
// records, the strict one accepts every one but those numbered in
// `refused` (from 1). Left out where the readers are missing, out of CI.
inline void expect_readers_take(const std::string& file, std::size_t records,
                                const std::set<std::size_t>& refused = {}) {
    std::string why;
    const fs::path modules = reader_modules(why);
    if (modules.empty()) {
        if (in_ci()) ADD_FAILURE() << "the ADIF readers cannot be installed: " << why;
        return;
    }
    const std::vector<std::string> lenient = read_leniently(modules, file);
    ASSERT_EQ(lenient.size(), records + 1) << file;
    EXPECT_TRUE(lenient[0].starts_with("header\t")) << lenient[0];
    const std::vector<std::string> strict = read_strictly(modules, file);
    ASSERT_EQ(strict.size(), records + 1) << file;
    EXPECT_TRUE(strict[0].starts_with("header\t")) << strict[0];
    for (std::size_t n = 1; n <= records; ++n) {
        const bool ok = strict[n].starts_with("ok\t");
        EXPECT_EQ(ok, !refused.contains(n)) << file << " record " << n << ": " << strict[n];
    }
}

}  // namespace adif_test
