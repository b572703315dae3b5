// The Morse converter's speaker timing in the headless WAV: the converter
// runs on a headless machine with a key script that types every letter and
// digit, the machine's end writes the WAV, which is read back, and every
// tone edge is held against the sample its timeline change gives. The time
// is that of the run, the WAV and the check together; a misplaced edge
// fails the run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tests/support/wav_edges.h"
#include "cw/morse.h"
#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"

namespace {

constexpr const char* kScript = "abcdefghijklmnopqrstuvwxyz1234567890?";

void BM_MorseWavEdges(benchmark::State& state) {
    const std::string wav = (std::filesystem::temp_directory_path() / "karven-morse-timing.wav").string();
    wav_check::EdgeReport report;
    std::uint64_t audio_ms = 0;
    for (auto _ : state) {
        pc::HeadlessFrontEnd fe(pc::parse_key_script(kScript), pc::HeadlessOptions{"", wav, true});
        {
            pc::Machine m(fe, pc::MachineOptions{"/dev/null", std::nullopt});
            m.make_current();
            m.initgraph();
            cw::doss();
            m.finish(0);  // writes the WAV
        }
        const auto pcm = wav_check::read_pcm16_mono(wav);
        if (!pcm) {
            state.SkipWithError("no WAV written");
            break;
        }
        audio_ms = pcm->samples.size() * 1000u / static_cast<std::uint64_t>(pcm->rate_hz);
        report = wav_check::check_edges(*pcm, wav_check::timeline_spans(fe.timeline(), pcm->rate_hz, audio_ms));
        if (report.misplaced || report.off_wave) {
            state.SkipWithError("a tone edge is off its sample");
            break;
        }
    }
    std::filesystem::remove(wav);
    state.counters["tone_edges"] = static_cast<double>(report.edges);
    state.counters["misplaced_edges"] = static_cast<double>(report.misplaced);
    state.counters["off_wave_samples"] = static_cast<double>(report.off_wave);
    state.counters["audio_s"] = static_cast<double>(audio_ms) / 1000.0;
}
BENCHMARK(BM_MorseWavEdges)->Unit(benchmark::kMillisecond);

}  // namespace
