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
        benchmark::DoNotOptimize(rig.m.screen().frame.row(0));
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
        benchmark::DoNotOptimize(rig.m.screen().frame.row(0));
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
