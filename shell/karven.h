#pragma once
// The program's spine: title screen, main menu loop, farewell.

#include "log/qso_prompts.h"

namespace shell {
// The whole program run, the station answering at the QSO entry; its exit status.
int main(station_log::AnswerSource& station);
char menu();          // draws the main menu, returns the lower-case key chosen
void draw_menu();     // one drawing of the main menu, from a fresh screen
void PutImageDemo();  // the farewell animation (module GRA)
}  // namespace shell
