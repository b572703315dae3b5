#pragma once
// The Morse converter, called from the main menu.

namespace cw {
void doss();  // c
}
