// What adif-export writes, read back by ADIF readers written by others
// (adif-parser-ts and the strict tcadif, from npm, pinned in tests/adif/),
// so that the file is checked against ADIF as someone else reads it, not as
// we do. On CI (CI=true) a machine without node and npm fails the test.

#include <gtest/gtest.h>

#include <filesystem>

#include "adif/adif_readers_test_support.h"
#include "adif/adif_test_support.h"
#include "log/log_test_support.h"

namespace {

using adif_test::karven;
using karven_test::Sandbox;
using log_test::record_line;

TEST(AdifIndependentReader, ReadsEveryFieldOfTheExportedFile) {
    std::string why;
    const std::filesystem::path modules = adif_test::reader_modules(why);
    if (modules.empty() && adif_test::in_ci()) FAIL() << "the ADIF readers cannot be installed on CI: " << why;
    if (modules.empty()) GTEST_SKIP() << "the ADIF readers cannot be installed here: " << why;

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

    const std::vector<std::string> lines = adif_test::read_leniently(modules, sb.path("log.adi"));
    ASSERT_EQ(lines.size(), 1u + 3u + 300u);
    EXPECT_EQ(lines[0],
              "header\ttext=KAR-VEN station log (log3) as ADIF\tadif_ver=3.1.7\tprogramid=karven\t"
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
        const std::string call =
            "I" + std::to_string(i % 10) + "A" + std::string(static_cast<std::size_t>(1 + i % 3), 'B');
        EXPECT_EQ(lines[static_cast<std::size_t>(3 + i)],
                  "call=" + call + "\tqso_date=19911221\ttime_on=1040\tfreq=7.05\tband=40m\tmode=CW\trst_sent=" +
                      std::to_string(i) + "\tqth=" + std::string(static_cast<std::size_t>(1 + i % 29), 'q') +
                      "\tcomment=e " + std::to_string(i));
    }
    // The strict reader takes all but the QSO with neither call nor ADIF mode.
    adif_test::expect_readers_take(sb.path("log.adi"), 303, {2});
}

}  // namespace
