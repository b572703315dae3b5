// Drawing whole screens into the frame, with no front end in the way.
#include <benchmark/benchmark.h>

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "shell/karven.h"
#include "kit/screen_kit.h"

namespace {

// A machine over a headless front end whose clock never needs keys.
struct Rig {
    pc::HeadlessFrontEnd fe{pc::parse_key_script(""), {}};
    pc::Machine m{fe, pc::MachineOptions{}};
    Rig() { m.make_current(); }
};

void draw_main_menu() { shell::draw_menu(); }

void BM_MainMenuScreen(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        draw_main_menu();
        benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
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
        pc::putimage(x, 200, img.data(), pc::DrawMode::Xor);
        pc::putimage(x, 200, img.data(), pc::DrawMode::Xor);
        x = (x + 37) % 337;
        benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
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

// A busy screen redrawn in part, headless and without --screens: a grid of
// 300 lines and 100 texts, then each step two frames and a text drawn again
// over them (as the searches redraw their frame after each find). Nothing
// in such a run looks at what was drawn, so the verbs keep no records of it.
void BM_RedrawOverABusyScreen(benchmark::State& state) {
    Rig rig;
    kit::open_graphics();
    pc::setcolor(7);
    for (int i = 0; i < 150; ++i) {
        pc::line(10 + 4 * i, 20, 10 + 4 * i, 460);
        pc::line(10, 20 + 3 * i, 630, 20 + 3 * i);
    }
    pc::settextstyle(1, 0, 1);
    for (int i = 0; i < 100; ++i) pc::outtextxy(20 + 6 * (i % 10), 30 + 40 * (i / 10), "testo");
    for (auto _ : state) {
        pc::setcolor(14);
        pc::rectangle(4, 4, 635, 475);
        pc::rectangle(0, 0, 639, 479);
        pc::outtextxy(150, 95, "Trovato:");
        benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
    }
}
BENCHMARK(BM_RedrawOverABusyScreen)->Unit(benchmark::kMicrosecond);
