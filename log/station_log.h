#pragma once
// The station log's screens, called from the main menu.

namespace station_log {
void add_num();  // i: enter a QSO
void lookup();   // r: search by station name
void lookup2();  // d: search by date
void arc();      // a: browse the whole log
void help();     // h: the two help pages
}  // namespace station_log
