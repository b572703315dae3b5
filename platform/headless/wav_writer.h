#pragma once
// The speaker's timeline as a sound file: a square wave per tone, 48 kHz
// mono 16-bit PCM, written as a WAV file.

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// One change of the speaker: from `at_ms` on it sounds `freq_hz` (0: off).
struct ToneChange {
    std::uint64_t at_ms;
    std::uint32_t freq_hz;
};

inline constexpr int kWavRateHz = 48000;

// The timeline as 48 kHz mono 16-bit PCM: a square wave per tone, edges on
// the sample the timeline gives, until `end_ms`.
std::vector<std::int16_t> render_square_wave(const std::vector<ToneChange>& timeline, std::uint64_t end_ms);
// The samples as a WAV file; false when it could not be written.
bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples, int rate_hz);

}  // namespace pc
