// The card file's help page.
#include "cards/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace cards {

void show_help(const card_file& file) {
    kit::open_text_screen();
    // Nothing is added between the texts, so their own blanks and line ends must lay out the page.
    for (const char* text : file.help_texts) pc::print(text);
    pc::print("\n\n\n\n Premere un tasto per tornare alla videata principale.");
    pc::setcolor(14);
    kit::draw_frame();
    pc::getche();
    pc::cleardevice();
}

}  // namespace cards
