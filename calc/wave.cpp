// The three wave calculators: quarter-wave dipole arm, frequency to
// wavelength and wavelength to frequency. One pattern, described per
// calculator by its texts and formula.
#include "calc/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace calc {

namespace {

enum class Picture { None, Dipole };

struct WaveCalculator {
    const char* heading;      // printed once
    const char* prompt;       // printed again after an answer that is no number
    double value_factor;      // result = 300 / (value × value_factor)
    const char* result_line;  // printf format: the value read, the result
    Picture picture;
};

constexpr WaveCalculator kDipoleArm{
    "\n\n  °╙──┬──╜ \n      │  <Braccio del 'DIPOLO' ¼(onda) in metri> \n\n\n",
    " Introdurre la frequenza per la quale si desidera realizzare il \n Dipolo ad ¼ d'ONDA___:",
    4.0,
    "Per  %f MHz ciascun braccio deve essere %f metri\n",
    Picture::Dipole,
};

constexpr WaveCalculator kFrequencyToMetres{
    "\n\n\n    Conversione Frequenza in metri \n\n\n",
    " Introdurre la frequenza ___:",
    1.0,
    "  %f MHz sono %f metri\n",
    Picture::None,
};

constexpr WaveCalculator kMetresToFrequency{
    " \n\n\n Conversione da metri a MHz\n\n", "  introdurre i metri:", 1.0, "  %f Metri sono  Mhz %f \n", Picture::None,
};

// The two arms, the feed line and the three insulators.
void draw_dipole() {
    pc::setcolor(14);
    pc::line(50, 300, 550, 300);
    pc::line(300, 470, 300, 300);
    // The centre in green, the ends in red: the outer rings, then the dots.
    constexpr struct { int centre, ends; } kRadii[] = {{20, 10}, {2, 2}, {1, 1}};
    for (const auto& r : kRadii) {
        pc::setcolor(2);
        pc::circle(300, 300, r.centre);
        pc::setcolor(4);
        pc::circle(50, 300, r.ends);
        pc::circle(550, 300, r.ends);
    }
    pc::setcolor(14);
    pc::setbkcolor(5);
}

void run(const WaveCalculator& calc) {
    kit::open_graphics();
    pc::cleardevice();
    pc::setcolor(14);
    pc::setbkcolor(5);
    kit::draw_frame();
    if (calc.picture == Picture::Dipole) draw_dipole();
    pc::print(calc.heading);
    const float value = ask_number(calc.prompt);
    // Formed in double, stored in single precision.
    const float result = to_single(300.0 / (static_cast<double>(value) * calc.value_factor));
    pc::print("  Benissimo ");
    kit::draw_frame();
    pc::printf(calc.result_line, static_cast<double>(value), static_cast<double>(result));
    kit::draw_frame();
    pc::print("  ARRIVEDERCI ALLA PROSSIMA \n  (Premere un tasto per tornare al menu'principale.)");
    kit::draw_frame();
    pc::getch();
    pc::cleardevice();
}

}  // namespace

void tumkg() { run(kDipoleArm); }
void kgtum() { run(kFrequencyToMetres); }
void pmt() { run(kMetresToFrequency); }

}  // namespace calc
