// The calculator menu: a numbered list, one number read per pass.
#include <cstdint>
#include <string>

#include "calc/calculators.h"
#include "calc/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace calc {

namespace {

// The blanks run on past the right edge, so that "0 uscita" starts the next
// row, two columns in like the other entries.
const std::string& menu_list() {
    static const std::string list = std::string(
                                        "  1 Braccio del 'Dipolo' specificando la frequenza.\n"
                                        "  2 conversione da Frequenza in metri. \n"
                                        "  3 conversione da Metri in frequenza \n"
                                        "  7 orizzonte ottico") +
                                    std::string(62, ' ') + "0 uscita" + std::string(72, ' ');
    return list;
}

void show_menu() {
    pc::setcolor(14);
    pc::setbkcolor(5);
    pc::settextstyle(1, 0, 4);
    pc::outtextxy(80, 50, "* Morvix2 *   (Menù): ");
    kit::draw_frame();
    kit::draw_logo();
    pc::print("\n");
    pc::print("\n\n\n\n\n\n\n");
    redraw_frame();
    pc::print(menu_list());
    pc::print("\n");
    redraw_frame();
    pc::print(" \n\n  introdurre scelta 1 , 2, 3,7. . . . . e premere invio . \n");
    redraw_frame();
}

}  // namespace

void rub() {
    kit::open_graphics();
    pc::cleardevice();
    std::int16_t scelta = 8;
    while (scelta != 0) {
        show_menu();
        const bool is_number = pc::scan_int16(scelta);
        // Not a number: the rest of the line goes, and the menu is shown
        // again for a new line; scelta keeps the value it had.
        if (!is_number) pc::discard_input_line();
        redraw_frame();
        redraw_frame();
        if (!is_number) continue;
        switch (scelta) {
            case 1: tumkg(); break;
            case 2: kgtum(); break;
            case 3: pmt(); break;
            case 7: alt(); break;
            default: break;
        }
    }
}

}  // namespace calc
