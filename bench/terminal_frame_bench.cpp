// The terminal front end's frames: encoding one changed 640x480 screen (the
// main menu) as a sixel image, as a kitty image, and as the text view, and
// the bytes each sends. link_ms is the time that many bytes take on a
// 1 Mbit/s link.
#include <benchmark/benchmark.h>

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"
#include "platform/terminal/picture_encoder.h"
#include "platform/terminal/text_view.h"
#include "shell/karven.h"

namespace {

struct MenuRig {
    pc::HeadlessFrontEnd fe{pc::parse_key_script(""), {}};
    pc::Machine m{fe, pc::MachineOptions{}};
    MenuRig() {
        m.make_current();
        m.record_drawing();  // as a terminal showing text asks
        shell::draw_menu();
    }
};

void report_bytes(benchmark::State& state, std::size_t bytes) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["link_ms"] = static_cast<double>(bytes) * 8.0 / 1e6 * 1000.0;
}

void BM_MenuFrame(benchmark::State& state, pc::term::PictureKind kind) {
    MenuRig rig;
    pc::term::PictureEncoder encoder(kind, static_cast<int>(state.range(0)));
    const pc::Screen& screen = *rig.m.frame_view().screen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = encoder.encode(screen, nullptr, {});
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    report_bytes(state, bytes);
}
BENCHMARK_CAPTURE(BM_MenuFrame, sixel, pc::term::PictureKind::Sixel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFrame, kitty, pc::term::PictureKind::Kitty)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MenuTextView(benchmark::State& state) {
    MenuRig rig;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const pc::term::CellGrid cells = pc::term::compose_text_view(rig.m.frame_view());
        const std::string out = pc::term::cell_changes(nullptr, cells, 80, 30);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    report_bytes(state, bytes);
}
BENCHMARK(BM_MenuTextView)->Unit(benchmark::kMillisecond);

}  // namespace
