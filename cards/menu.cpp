// The card file's title screen and menu loop, and its menu screen.
#include "cards/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace cards {

void run_menu_loop(const card_file& file, const card_operations& ops) {
    kit::draw_title_screen(file.title_letters, file.title_credit, 300);
    kit::draw_logo();
    pc::getch();
    pc::cleardevice();
    char key;
    do {
        key = ops.menu();
        switch (key) {
            case 'a': ops.browse(); break;
            case 'h': ops.help(); break;
            case 'i': ops.enter(); break;
            case 'r': ops.search(); break;
            default: break;
        }
    } while (key != 'u');
}

char menu_screen(const card_file& file) {
    for (;;) {
        kit::open_menu_screen();
        kit::draw_logo();
        pc::settextstyle(1, 0, 2);
        pc::outtextxy(300, 445, file.menu_credit);
        pc::settextstyle(1, 0, 3);
        pc::outtextxy(150, 70, "(I)ntrodurre: ");
        pc::outtextxy(150, 95, "(R)icercare: ");
        pc::outtextxy(150, 120, "(U)scire (menù princ.): ");
        pc::outtextxy(150, 145, "(H)elp: ");
        pc::outtextxy(150, 170, "(A)rchivio generale: ");
        pc::settextstyle(1, 0, 1);
        pc::outtextxy(40, 250, "introdurre scelta...");
        // A key without a character gives 0 first (the menu again), then its
        // scan code, read as the character it equals.
        const int key = kit::fold_lower(pc::getch());
        pc::printf("\n");
        switch (key) {
            case 'u':
            case 'i':
            case 'r':
            case 'h':
            case 'a': return static_cast<char>(key);
            default: break;
        }
    }
}

}  // namespace cards
