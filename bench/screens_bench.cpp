// Drawing whole screens into the frame, with no front end in the way.
#include <benchmark/benchmark.h>

#include "platform/headless_front_end.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "shell/karven.h"
#include "shell/screen_kit.h"

namespace {

// A machine over a headless front end whose clock never needs keys.
struct Rig {
    pc::HeadlessFrontEnd fe{pc::parse_key_script(""), {}};
    pc::Machine m{fe, pc::MachineOptions{}};
    Rig() { m.make_current(); }
};

void draw_main_menu() {
    kit::open_menu_screen();
    kit::draw_logo();
    kit::draw_frame();
    pc::settextstyle(1, 0, 2);
    pc::outtextxy(300, 445, "(LOG di stazione. By Veko)");
    pc::settextstyle(1, 0, 3);
    const char* rows[] = {"(I)ntrodurre: ", "(R)icercare: ", "(U)scire: ", "(H)elp: ", "Ricercare mediante la (D)ata: ",
                          "(A)rchivio generale o 'Log3': ", "(M)orvix (utilità):", "Nom-(T)av (rubrica telef.):",
                          "(C)W......:", "(F)andoria:"};
    int y = 70;
    for (const char* row : rows) {
        pc::outtextxy(150, y, row);
        y += 25;
    }
    pc::settextstyle(1, 0, 1);
    pc::outtextxy(40, 350, "introdurre scelta...");
}

void BM_MainMenuScreen(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        draw_main_menu();
        benchmark::DoNotOptimize(rig.m.screen().frame.pixels.data());
    }
}
BENCHMARK(BM_MainMenuScreen)->Unit(benchmark::kMicrosecond);

void BM_FarewellAnimationPass(benchmark::State& state) {
    Rig rig;
    draw_main_menu();
    std::vector<unsigned char> img(pc::imagesize(249, 236, 551, 303));
    pc::getimage(249, 236, 551, 303, img.data());
    int x = 0;
    for (auto _ : state) {
        // One pass: show the saved text with XOR, and wipe it again.
        pc::putimage(x, 200, img.data(), pc::PutOp::Xor);
        pc::putimage(x, 200, img.data(), pc::PutOp::Xor);
        x = (x + 37) % 337;
        benchmark::DoNotOptimize(rig.m.screen().frame.pixels.data());
    }
}
BENCHMARK(BM_FarewellAnimationPass)->Unit(benchmark::kMicrosecond);

void BM_FloodFillWholeScreen(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        kit::open_graphics();
        pc::setcolor(14);
        kit::fill_background();
    }
}
BENCHMARK(BM_FloodFillWholeScreen)->Unit(benchmark::kMicrosecond);

void BM_OpenGraphics(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) kit::open_graphics();
}
BENCHMARK(BM_OpenGraphics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
