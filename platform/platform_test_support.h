#pragma once
// What the tests of the frame share: a machine for the tests of what draws
// on it (the console, the drawing records, the terminal's text view), and
// the reference for the changes the machine tells the front ends.

#include <cstring>

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"

namespace pc {

// Over the headless front end, made current so that pc.h draws on it as
// the screens do, the screen opened, and the drawing recorded when asked.
// Its frame_view() is the settled frame a front end is handed.
struct TestMachine {
    HeadlessFrontEnd fe{parse_key_script(""), {}};
    Machine m{fe, MachineOptions{}};

    explicit TestMachine(bool record_drawing = false) {
        m.make_current();
        if (record_drawing) m.record_drawing();
        m.initgraph();
    }
};

// The smallest rectangle that holds every pixel where the frames differ.
inline PixelRect pixels_between(const Frame& a, const Frame& b) {
    PixelRect r;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t *p = a.row(y), *q = b.row(y);
        if (std::memcmp(p, q, kScreenWidth) == 0) continue;
        int l = 0, rt = kScreenWidth - 1;
        while (p[l] == q[l]) ++l;
        while (p[rt] == q[rt]) --rt;
        r.add({l, y, rt, y});
    }
    return r;
}

// Whether every pixel where the frames differ lies in `r`.
inline bool changes_within(const Frame& a, const Frame& b, const PixelRect& r) {
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t *p = a.row(y), *q = b.row(y);
        if (r.empty() || y < r.y0 || y > r.y1) {
            if (std::memcmp(p, q, kScreenWidth) != 0) return false;
            continue;
        }
        if (std::memcmp(p, q, static_cast<std::size_t>(r.x0)) != 0) return false;
        if (std::memcmp(p + r.x1 + 1, q + r.x1 + 1, static_cast<std::size_t>(kScreenWidth - 1 - r.x1)) != 0)
            return false;
    }
    return true;
}

}  // namespace pc
