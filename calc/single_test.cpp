// Storing a double result into single precision: nearest value, and an
// infinity only from half a unit past the largest float on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "calc/screens.h"

namespace calc_test {
namespace {

TEST(ToSingle, RoundsToNearestAndOverflowsOnlyPastHalfAUnitAboveTheLargestFloat) {
    const float inf = INFINITY;
    struct Case {
        double in;
        float out;
    };
    const Case cases[] = {
        {300.0 / 11.0, 27.272728f},
        {-10.714285714285714, -10.714286f},
        {static_cast<double>(FLT_MAX), FLT_MAX},
        {0x1.fffffefffffffp127, FLT_MAX},  // just under the half unit: down
        {0x1.ffffffp127, inf},             // the tie rounds to even: up, past the range
        {-0x1.ffffffp127, -inf},
        {1e300, inf},
        {-HUGE_VAL, -inf},
        {1e-50, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(calc::to_single(c.in), c.out);
    }
    EXPECT_TRUE(std::isnan(calc::to_single(NAN)));
}

}  // namespace
}  // namespace calc_test
