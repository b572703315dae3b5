// The title's notices: each kind in its place, given and withdrawn, and the
// kinds with a lifetime withdrawn by themselves when it is over, however
// often they were given meanwhile.
#include "platform/notices.h"

#include <gtest/gtest.h>

namespace {

using pc::Notice;
using Clock = pc::Notices::Clock;
using std::chrono::milliseconds;

TEST(Notices, EachKindInItsPlaceAndTheTimedOnesGoByThemselves) {
    pc::Notices n;
    const Clock::time_point t0{};
    const int life = static_cast<int>(pc::kNoticeLifeMs[static_cast<std::size_t>(Notice::Qso)]);
    EXPECT_EQ(n.set(Notice::Qso, "QSO stored: K1ABC 20m", t0), "KAR-VEN — QSO stored: K1ABC 20m");
    EXPECT_EQ(n.set(Notice::Printer, "stampa non riuscita", t0),
              "KAR-VEN — stampa non riuscita — QSO stored: K1ABC 20m");
    EXPECT_EQ(n.set(Notice::Printer, "stampa non riuscita", t0), std::nullopt);  // given already
    EXPECT_EQ(n.expire(t0 + milliseconds(life - 1)), std::nullopt);
    // Given again later: it stays its whole lifetime from then.
    EXPECT_EQ(n.set(Notice::Qso, "QSO stored: K1ABC 20m", t0 + milliseconds(3000)), std::nullopt);
    EXPECT_EQ(n.expire(t0 + milliseconds(life + 2999)), std::nullopt);
    EXPECT_EQ(n.expire(t0 + milliseconds(life + 3000)), "KAR-VEN — stampa non riuscita");
    EXPECT_EQ(n.expire(t0 + milliseconds(1000000)), std::nullopt);  // the printer's stays until withdrawn
    EXPECT_EQ(n.set(Notice::Printer, "", t0), "KAR-VEN");
    EXPECT_EQ(n.title(), "KAR-VEN");
}

}  // namespace
