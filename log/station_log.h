#pragma once
// The station log's screens, called from the main menu.

#include "log/qso_prompts.h"

namespace station_log {
void add_num(AnswerSource& station);  // i: enter a QSO, the station answering where it can
void lookup();                        // r: search by station name
void lookup2();                       // d: search by date
void arc();                           // a: browse the whole log
void help();                          // h: the two help pages
}  // namespace station_log
