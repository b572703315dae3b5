#include "platform/headless/wav_writer.h"

#include <fstream>

namespace pc {

std::vector<std::int16_t> render_square_wave(const std::vector<ToneChange>& timeline, std::uint64_t end_ms) {
    constexpr std::int16_t kAmplitude = 8000;
    const auto sample_at = [](std::uint64_t ms) { return ms * static_cast<std::uint64_t>(kWavRateHz) / 1000u; };
    const std::uint64_t total = sample_at(end_ms);
    std::vector<std::int16_t> out(static_cast<std::size_t>(total), 0);
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        const std::uint32_t f = timeline[i].freq_hz;
        if (f == 0) continue;
        const std::uint64_t from = sample_at(timeline[i].at_ms);
        const std::uint64_t to = i + 1 < timeline.size() ? sample_at(timeline[i + 1].at_ms) : total;
        for (std::uint64_t s = from; s < to && s < total; ++s) {
            // Phase counted from the tone's start: high for the first half period.
            const std::uint64_t k = s - from;
            const bool high = (k * 2u * f / static_cast<std::uint64_t>(kWavRateHz)) % 2u == 0;
            out[static_cast<std::size_t>(s)] = high ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
        }
    }
    return out;
}

bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples, int rate_hz) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        out.write(b, 2);
    };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate_hz));
    u32(static_cast<std::uint32_t>(rate_hz) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data_bytes);
    for (const std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    return static_cast<bool>(out);
}

}  // namespace pc
