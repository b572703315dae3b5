#pragma once
// The calculators run from the calculator menu, and what they share.

namespace calc {

void tumkg();  // 1: quarter-wave dipole arm for a frequency
void kgtum();  // 2: frequency to wavelength
void pmt();    // 3: wavelength to frequency
void alt();    // 7: distance to the optical horizon from a height

// Yellow on magenta, then the double border: what every calculator screen
// redraws after printing.
void redraw_frame();

// Prints the prompt, redraws the frame and reads one number from the typed
// line (blanks and empty lines skipped; what follows the number stays for
// the next read). An answer that is not a number loses the rest of its line
// and the prompt is printed again, so nothing repeats without new typing.
float ask_number(const char* utf8_prompt);

// A double stored into a single-precision variable, rounded to nearest as
// the FPU stores it: past the single range it becomes an infinity (not the
// undefined conversion of an out-of-range value).
float to_single(double v);

}  // namespace calc
