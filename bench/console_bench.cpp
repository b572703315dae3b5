// The console at its busiest: lines printed at the bottom row, so that every
// line end scrolls the screen, as the log searches print their finds.
#include <benchmark/benchmark.h>

#include <string>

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
// one, then the screen is shown (the key wait after each find).
void BM_ConsoleRecordThenShown(benchmark::State& state) {
    Rig rig;
    const std::string record =
        " Nome Stazione: IK3ABC1234\n Data QSO: ( 12/05/93 ) Ora: 10:30 \n"
        " Frequenza: 14.200000 in metri (21.126761) Modo: SSB Rapporto R/S: 59 \n"
        " Country/Citt\x85: Roma Note: prova\n\n";
    for (auto _ : state) {
        rig.m.console().write(record);
        benchmark::DoNotOptimize(rig.m.screen().frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleRecordThenShown)->Unit(benchmark::kMicrosecond);

// Full lines at the bottom row with nothing looking at the screen between
// them; the screen is shown once every 100 lines.
void BM_ConsoleLinesAtTheBottom(benchmark::State& state) {
    Rig rig;
    const std::string line(79, 'x');
    int n = 0;
    for (auto _ : state) {
        rig.m.console().write(line);
        rig.m.console().put('\n');
        if (++n % 100 == 0) benchmark::DoNotOptimize(rig.m.screen().frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleLinesAtTheBottom)->Unit(benchmark::kMicrosecond);

}  // namespace
