// The QSO line at its widest: the bound that keeps a record within a page.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "records/qso_record.h"

namespace records {
namespace {

TEST(QsoLine, TheWidestRecordIsAsLongAsTheBoundSays) {
    qso_record rec;
    for (char* field : {rec.nome, rec.a_code, rec.modo, rec.num, rec.aa, rec.bb})
        std::memset(field, 'W', (field == rec.nome ? kNameSize : kFieldSize) - 1);
    std::memset(rec.ora, '9', sizeof rec.ora - 1);
    for (const float freq : {-FLT_MAX, FLT_MAX, 0.0f}) {
        rec.freq = freq;
        const std::string line = qso_line(rec);
        EXPECT_LE(line.size(), kMaxLineSize) << freq;
        if (freq == -FLT_MAX) {
            EXPECT_EQ(line.size(), kMaxLineSize);
        }
    }
}

}  // namespace
}  // namespace records
