#pragma once
// The program's spine: title screen, main menu loop, farewell.

namespace shell {
int main();           // the whole program run; its exit status
char menu();          // draws the main menu, returns the lower-case key chosen
void draw_menu();     // one drawing of the main menu, from a fresh screen
void PutImageDemo();  // the farewell animation (module GRA)
}  // namespace shell
