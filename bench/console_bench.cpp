// The console at its busiest: lines printed at the bottom row, so that every
// line end scrolls the screen, as the log searches print their finds.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"

namespace {

struct Rig {
    pc::HeadlessFrontEnd fe{pc::parse_key_script(""), {}};
    pc::Machine m{fe, pc::MachineOptions{}};
    Rig() {
        m.make_current();
        // The cursor on the last row, the screen full of text.
        for (int i = 0; i < pc::kConsoleRows; ++i) m.console().write(" riga di prova\n");
    }
};

// One found QSO as the name search prints it: four text lines and an empty
// one.
constexpr std::string_view kRecord =
    " Nome Stazione: IK3ABC1234\n Data QSO: ( 12/05/93 ) Ora: 10:30 \n"
    " Frequenza: 14.200000 in metri (21.126761) Modo: SSB Rapporto R/S: 59 \n"
    " Country/Citt\x85: Roma Note: prova\n\n";

// The record, then the screen is shown (the key wait after each find).
void BM_ConsoleRecordThenShown(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.m.console().write(kRecord);
        benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleRecordThenShown)->Unit(benchmark::kMicrosecond);

// The name search's step: a found QSO printed, then the screen's frame drawn
// again (two rectangles), then the screen is shown.
void BM_ConsoleRecordThenFrameDrawn(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.m.console().write(kRecord);
        rig.m.rectangle(4, 4, 635, 475);
        rig.m.rectangle(0, 0, 639, 479);
        benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleRecordThenFrameDrawn)->Unit(benchmark::kMicrosecond);

// The same steps with nobody looking between them, as the headless search
// runs them: the screen is shown once every 100 finds.
void BM_ConsoleRecordThenFrameDrawnUnseen(benchmark::State& state) {
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        rig.m.console().write(kRecord);
        rig.m.rectangle(4, 4, 635, 475);
        rig.m.rectangle(0, 0, 639, 479);
        if (++n % 100 == 0) benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleRecordThenFrameDrawnUnseen)->Unit(benchmark::kMicrosecond);

// Full lines at the bottom row with nothing looking at the screen between
// them; the screen is shown once every 100 lines.
void BM_ConsoleLinesAtTheBottom(benchmark::State& state) {
    Rig rig;
    const std::string line(79, 'x');
    int n = 0;
    for (auto _ : state) {
        rig.m.console().write(line);
        rig.m.console().put('\n');
        if (++n % 100 == 0) benchmark::DoNotOptimize(rig.m.frame_view().screen()->frame.row(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleLinesAtTheBottom)->Unit(benchmark::kMicrosecond);

}  // namespace
