// The Morse converter's tones in the headless WAV: every tone starts and
// stops on the sample its timeline change gives, at 48 kHz, as a clean
// 1000 Hz square wave.
#include <gtest/gtest.h>

#include "tests/support/wav_edges.h"
#include "tests/support/karven_run.h"

namespace cw_test {
namespace {

TEST(MorseWav, EveryToneEdgeFallsOnTheSampleOfItsTimelineChange) {
    karven_test::Sandbox sb;
    const auto r = sb.run(karven_test::kToMenu + "{wait 1000}c{wait 1000}abcdefghijklmnopqrstuvwxyz1234567890?",
                          {"--wav", "speaker.wav"});
    EXPECT_EQ(r.status, 3);
    const auto pcm = wav_check::read_pcm16_mono(sb.path("speaker.wav"));
    ASSERT_TRUE(pcm);
    ASSERT_EQ(pcm->rate_hz, 48000);
    // The converter's tones begin at 2000 ms; the start tune before them
    // runs its notes together and is left out.
    constexpr std::uint64_t kFromSample = 2000 * 48;
    const std::uint64_t end_ms = pcm->samples.size() * 1000 / 48000;
    const auto report =
        wav_check::check_edges(*pcm, wav_check::timeline_spans(r.speaker, pcm->rate_hz, end_ms), kFromSample);
    EXPECT_EQ(report.edges, 2u * 132u);  // the elements of the 36 codes
    EXPECT_EQ(report.misplaced, 0u);
    EXPECT_EQ(report.off_wave, 0u);  // every tone a 1000 Hz square wave from its first sample
}

}  // namespace
}  // namespace cw_test
