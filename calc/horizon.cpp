// The optical-horizon calculator: how far the horizon lies from a height.
#include <cmath>
#include <limits>

#include "calc/screens.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace calc {

namespace {

// The sum and its square are formed with the 64-bit significand of the x87
// extended format; the figures printed for a height of 0 depend on it.
static_assert(std::numeric_limits<long double>::digits == 64, "needs the 80-bit extended long double");

constexpr double kEarthRadiusM = 6269426.7;
// The double nearest to kEarthRadiusM squared, kept as its own constant.
constexpr double kEarthRadiusSquaredM2 = 39305711146672.89;

// (x + R)² − C in extended precision, rounded to double.
double radicand_m2(float height_m) {
    const long double sum = static_cast<long double>(height_m) + static_cast<long double>(kEarthRadiusM);
    return static_cast<double>(sum * sum - static_cast<long double>(kEarthRadiusSquaredM2));
}

}  // namespace

void alt() {
    kit::open_graphics();
    pc::cleardevice();
    pc::setcolor(2);
    pc::circle(320, 320, 80);
    pc::circle(360, 320, 40);
    pc::setcolor(14);
    pc::setbkcolor(5);
    kit::draw_frame();
    pc::print(
        "  \n\n\n   Programma per conoscere la portata del proprio orizzonte ottico conoscendo\n"
        "   l'altezza.\n\n\n ");
    kit::draw_frame();
    const float height_m = ask_number("  inserisci l'altezza in metri s.l.m. mt:");
    kit::draw_frame();
    const double radicand = radicand_m2(height_m);
    float distance_m;
    if (radicand < 0.0) {
        // Below sea level (down to twice the radius) there is no horizon.
        pc::print("  Errore di dominio: radice quadrata di un numero negativo.\n");
        distance_m = std::numeric_limits<float>::quiet_NaN();
    } else {
        distance_m = to_single(std::sqrt(radicand));
    }
    kit::draw_frame();
    pc::printf(
        "\n  L'orizzonte ottico sull'altezza di mt.%f  è %f\n  (Premere un tasto per tornare al menu'principale.) ",
        static_cast<double>(height_m), static_cast<double>(distance_m));
    pc::printf("  ossia Km %f\n", static_cast<double>(distance_m) / 1000.0);
    kit::draw_frame();
    pc::getch();
    pc::cleardevice();
}

}  // namespace calc
