#pragma once
// The radio calculators' menu, called from the main menu.

namespace calc {
void rub();  // m
}
