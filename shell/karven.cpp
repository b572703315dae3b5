// KARV2: main program and main menu.
#include "shell/karven.h"

#include "calc/calculators.h"
#include "cards/card_menus.h"
#include "cw/morse.h"
#include "log/station_log.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace shell {

namespace {

// An entry fills one of the two pointers: 'i' has a null run and uses run_answered, the others
// leave run_answered null. The loop in main tests run_answered first, so an entry with neither
// would call a null pointer.
struct MenuEntry {
    char key;
    void (*run)();
    void (*run_answered)(station_log::AnswerSource&) = nullptr;  // in place of run: one the station answers at
};

// The main menu's keys but 'u' (leave), and the screen each one opens.
constexpr MenuEntry kDispatch[] = {
    {'a', station_log::arc},
    {'c', cw::doss},
    {'d', station_log::lookup2},
    {'f', cards::freq},
    {'h', station_log::help},
    {'i', nullptr, station_log::add_num},
    {'m', calc::rub},
    {'r', station_log::lookup},
    {'t', cards::rub2},
};

// 'u' is tested apart because it has no entry in kDispatch; it ends the loop in main.
bool is_menu_key(int ch) {
    if (ch == 'u') return true;
    for (const MenuEntry& e : kDispatch)
        if (e.key == ch) return true;
    return false;
}

void draw_farewell_screen() {
    pc::cleardevice();
    pc::setcolor(14);
    pc::setbkcolor(5);
    kit::draw_frame();
    kit::draw_logo();
    pc::outtextxy(20, 390, "              Premi un tasto........");
    kit::draw_frame();
}

}  // namespace

// An ordinary function of this namespace, not the program's entry point. It shows the title until
// a key comes, then runs one screen for each menu choice. 'u' matches no entry, so nothing is run
// for it and the farewell follows.
int main(station_log::AnswerSource& station) {
    kit::draw_title_screen(kit::kKarVen, "('LOG'di stazione computerizzato. By Veko)", 100);
    pc::getch();
    kit::play_tune(
        {{300, 50}, {400, 50}, {400, 50}, {300, 50}, {200, 45}, {200, 20}, {300, 50}, {100, 250}, {300, 75}});
    pc::cleardevice();
    char choice;
    do {
        choice = menu();
        for (const MenuEntry& e : kDispatch)
            if (e.key == choice) e.run_answered ? e.run_answered(station) : e.run();
    } while (choice != 'u');
    // Drawn first because PutImageDemo animates over this screen until a key is pressed; the
    // graphics are closed only after the last tune.
    draw_farewell_screen();
    PutImageDemo();
    kit::play_tune({{300, 50}, {200, 150}, {80, 270}, {60, 375}, {40, 575}, {20, 575}});
    pc::closegraph();
    return 0;
}

// Only draws. The letters in brackets are plain text, so a change to kDispatch has to be made here
// too.
void draw_menu() {
    kit::open_menu_screen();
    kit::draw_logo();
    kit::draw_frame();
    pc::settextstyle(1, 0, 2);
    pc::outtextxy(300, 445, "(LOG di stazione. By Veko)");
    pc::settextstyle(1, 0, 3);
    pc::outtextxy(150, 70, "(I)ntrodurre: ");
    pc::outtextxy(150, 95, "(R)icercare: ");
    pc::outtextxy(150, 120, "(U)scire: ");
    pc::outtextxy(150, 145, "(H)elp: ");
    pc::outtextxy(150, 170, "Ricercare mediante la (D)ata: ");
    pc::outtextxy(150, 195, "(A)rchivio generale o 'Log3': ");
    pc::outtextxy(150, 220, "(M)orvix (utilità):");
    pc::outtextxy(150, 245, "Nom-(T)av (rubrica telef.):");
    pc::outtextxy(150, 270, "(C)W......:");
    pc::outtextxy(150, 295, "(F)andoria:");
    pc::settextstyle(1, 0, 1);
    pc::outtextxy(40, 350, "introdurre scelta...");
}

char menu() {
    pc::cleardevice();
    for (;;) {
        draw_menu();
        // The menu shows capitals but the table holds small letters, so the key is folded before
        // the lookup.
        const int ch = kit::fold_lower(pc::getch());
        pc::printf("\n");
        // Any other key draws the menu again and waits for the next.
        if (is_menu_key(ch)) return static_cast<char>(ch);
    }
}

}  // namespace shell
