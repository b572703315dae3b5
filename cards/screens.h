#pragma once
// The card-file screens, shared by both instances: each takes the
// instance's description and does the whole of its screen.

#include "cards/card_file.h"

namespace cards {

// The instance's own operations, called by its menu loop.
struct card_operations {
    char (*menu)();
    void (*enter)();
    void (*search)();
    void (*browse)();
    void (*help)();
};

// Title screen once, then the menu and the chosen operation until 'u'.
void run_menu_loop(const card_file& file, const card_operations& ops);
// The menu screen: one of u, i, r, h, a in lower case.
char menu_screen(const card_file& file);
void enter_card(const card_file& file);
void search_cards(const card_file& file);
void browse_cards(const card_file& file);
void show_help(const card_file& file);

}  // namespace cards
