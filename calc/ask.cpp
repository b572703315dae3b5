// What the calculator screens share: the frame, the number question, and
// the store into single precision.
#include <cmath>
#include <limits>

#include "calc/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace calc {

void redraw_frame() {
    pc::setcolor(14);
    pc::setbkcolor(5);
    kit::draw_frame();
}

float ask_number(const char* utf8_prompt) {
    for (;;) {
        pc::print(utf8_prompt);
        kit::draw_frame();
        float value = 0.0f;
        if (pc::scan_float(value)) return value;
        pc::discard_input_line();
    }
}

float to_single(double v) {
    // Half a unit in the last place above the largest float: from here on
    // the nearest single-precision value is the infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (std::fabs(v) >= kOverflow) return std::signbit(v) ? -kInf : kInf;
    return static_cast<float>(v);
}

}  // namespace calc
