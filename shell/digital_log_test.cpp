// The title's notice of a QSO the digital-mode listener stored, from the
// line the log holds: its call or name as its glyphs, and the band.
#include "shell/digital_log.h"

#include <gtest/gtest.h>

namespace {

TEST(DigitalLogNotice, TheCallAndTheBandOfTheLine) {
    const struct {
        const char* line;
        const char* notice;
    } cases[] = {
        {"\r\n K1ABC 03/01/27 15:09 14.079500 JS8 -10 FN42 - \r\n", "QSO stored: K1ABC 20m"},
        {"\r\n DL1AB 25/12/26 20:40 7.050200 FT4 -10 JO62 tnx_QSO \r\n", "QSO stored: DL1AB 40m"},
        {"\r\n IK2ABC 01/12/91 10:40 432.100000 FT8 - - - \r\n", "QSO stored: IK2ABC 70cm"},
        // A frequency in no band, or no frequency: the call alone.
        {"\r\n W1AW 01/12/91 10:40 0.000000 FT8 - - - \r\n", "QSO stored: W1AW"},
        {"\r\n W1AW 01/12/91 10:40 14,074 FT8 - - - \r\n", "QSO stored: W1AW"},
        // A name of the log's code page, a control byte among its glyphs.
        {"\r\n Jos\x82\x01 01/12/91 10:40 14.074000 FT8 - - - \r\n", "QSO stored: José☺ 20m"},
        {"", "QSO stored"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::stored_notice(c.line), c.notice) << c.line;
}

}  // namespace
