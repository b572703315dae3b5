#pragma once
// The two card files' menu loops, called from the main menu.

namespace cards {
void rub2();  // t: the phone book
void freq();  // f: the SWL log
}  // namespace cards
