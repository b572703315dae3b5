// What adif-export writes, read back by an ADIF reader written by others
// (the adif-parser-ts package from npm, pinned in tests/adif/), so that the
// file is checked against ADIF as someone else reads it, not as we do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "adif/adif_test_support.h"
#include "log/log_test_support.h"

namespace {

namespace fs = std::filesystem;
using adif_test::karven;
using adif_test::shell_quoted;
using karven_test::Sandbox;
using log_test::record_line;

const fs::path kReaderSource = fs::path(KARVEN_SOURCE_DIR) / "tests" / "adif";

// Installs the reader once into the build folder (through a folder of its
// own, renamed into place, so that test processes running at once do not
// meet a half-made install). Empty, with `why` set, when it cannot be had.
fs::path reader_modules(std::string& why) {
    const fs::path home = fs::path(KARVEN_BINARY).parent_path() / "adif-reader";
    const fs::path modules = home / "node_modules";
    if (fs::exists(modules / "adif-parser-ts" / "package.json")) return modules;
    if (std::system("command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1") != 0) {
        why = "node and npm are not installed";
        return {};
    }
    std::string dir = (fs::path(KARVEN_BINARY).parent_path() / "adif-reader-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        why = "no folder for the install";
        return {};
    }
    fs::copy_file(kReaderSource / "package.json", fs::path(dir) / "package.json");
    fs::copy_file(kReaderSource / "package-lock.json", fs::path(dir) / "package-lock.json");
    const std::string cmd = "cd " + shell_quoted(dir) + " && npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1";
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

// The reader's view of the file: a header line, then a line per record.
std::vector<std::string> read_with_the_reader(const fs::path& modules, const std::string& file) {
    const std::string out = file + ".read";
    const std::string cmd = "NODE_PATH=" + shell_quoted(modules.string()) + " node " +
                            shell_quoted((kReaderSource / "read_adif.cjs").string()) + " " + shell_quoted(file) +
                            " >" + shell_quoted(out);
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AdifIndependentReader, ReadsEveryFieldOfTheExportedFile) {
    std::string why;
    const fs::path modules = reader_modules(why);
    if (modules.empty()) GTEST_SKIP() << "the ADIF reader cannot be installed here: " << why;

    Sandbox sb;
    std::string log = record_line("ik2abc 21/12/91 10:40 7.050000 usb 59 Roma <EOR><CALL:3>XXX") +
                      record_line("Nicolò 1/2/05 1040 14.350000 fonia 599 San_Marino Grüße") +
                      record_line("DL/IK2ABC/P 29-02-00 23:59:30 2.000100 FT4 -10 Köln ░ok");
    // Many records of many lengths: a length counted wrong anywhere puts
    // the reader out of step for all that follows.
    for (int i = 1; i <= 300; ++i)
        log += record_line("I" + std::to_string(i % 10) + "A" + std::string(static_cast<std::size_t>(1 + i % 3), 'B') +
                           " 21/12/91 10:40 7.050000 CW " + std::to_string(i) + " " +
                           std::string(static_cast<std::size_t>(1 + i % 29), 'q') + " è_" + std::to_string(i));
    sb.write_file("log3", log);
    ASSERT_EQ(karven(sb, {"adif-export", "--output", "log.adi"}).status, 0);

    const std::vector<std::string> lines = read_with_the_reader(modules, sb.path("log.adi"));
    ASSERT_EQ(lines.size(), 1u + 3u + 300u);
    EXPECT_EQ(lines[0],
              "header\ttext=KAR-VEN station log (log3) as ADIF\tadif_ver=3.1.4\tprogramid=karven\t"
              "programversion=1.0.0\tcreated_timestamp=19911221 104000");
    EXPECT_EQ(lines[1],
              "call=IK2ABC\tqso_date=19911221\ttime_on=1040\tfreq=7.05\tband=40m\tmode=SSB\tsubmode=USB\t"
              "rst_sent=59\tqth=Roma\tcomment=<EOR><CALL:3>XXX");
    EXPECT_EQ(lines[2],
              "name=Nicolo\tqso_date=20050201\ttime_on=1040\tfreq=14.35\tband=20m\tapp_karven_mode=fonia\t"
              "rst_sent=599\tqth=San Marino\tcomment=Grusse");
    EXPECT_EQ(lines[3],
              "call=DL/IK2ABC/P\tqso_date=20000229\ttime_on=235930\tfreq=2.0001\tmode=MFSK\tsubmode=FT4\t"
              "rst_sent=-10\tqth=Koln\tcomment=?ok");
    for (int i = 1; i <= 300; ++i) {
        const std::string call = "I" + std::to_string(i % 10) + "A" + std::string(static_cast<std::size_t>(1 + i % 3), 'B');
        EXPECT_EQ(lines[static_cast<std::size_t>(3 + i)],
                  "call=" + call + "\tqso_date=19911221\ttime_on=1040\tfreq=7.05\tband=40m\tmode=CW\trst_sent=" +
                      std::to_string(i) + "\tqth=" + std::string(static_cast<std::size_t>(1 + i % 29), 'q') +
                      "\tcomment=e " + std::to_string(i));
    }
}

}  // namespace
