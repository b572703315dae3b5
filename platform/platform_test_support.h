#pragma once
// A machine for the tests of what draws on the frame (the console, the
// drawing records, the terminal's text view): over the headless front end,
// made current so that pc.h draws on it as the screens do, the screen
// opened, and the drawing recorded when asked. Its frame_view() is the
// settled frame a front end is handed.

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"

namespace pc {

struct TestMachine {
    HeadlessFrontEnd fe{parse_key_script(""), {}};
    Machine m{fe, MachineOptions{}};

    explicit TestMachine(bool record_drawing = false) {
        m.make_current();
        if (record_drawing) m.record_drawing();
        m.initgraph();
    }
};

}  // namespace pc
