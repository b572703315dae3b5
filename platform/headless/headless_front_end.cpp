#include "platform/headless/headless_front_end.h"

#include <cstdio>
#include <fstream>

namespace pc {

HeadlessFrontEnd::HeadlessFrontEnd(KeyScript script, HeadlessOptions options)
    : script_(std::move(script.keys)), options_(std::move(options)) {
    if (!options_.speaker_file.empty()) speaker_ = std::fopen(options_.speaker_file.c_str(), "wb");
}

HeadlessFrontEnd::~HeadlessFrontEnd() {
    if (speaker_) std::fclose(speaker_);
}

void HeadlessFrontEnd::deliver(KeyQueue& keys) {
    while (next_ < script_.size() && script_[next_].at_ms <= now_ms_) keys.push(script_[next_++].key);
}

void HeadlessFrontEnd::script_ended() {
    std::fputs("karven: key script ended\n", stderr);
    throw ProgramExit{3};
}

void HeadlessFrontEnd::wait_for_key(const Screen&, KeyQueue& keys) {
    deliver(keys);
    if (!keys.empty()) return;
    if (next_ >= script_.size()) script_ended();
    if (script_[next_].at_ms > now_ms_) now_ms_ = script_[next_].at_ms;
    deliver(keys);
}

void HeadlessFrontEnd::wait(const Screen&, std::uint32_t delay_ms, KeyQueue& keys) {
    now_ms_ += delay_ms;
    deliver(keys);
}

void HeadlessFrontEnd::poll(const Screen&, KeyQueue& keys, Polling polling) {
    deliver(keys);
    // A program polling for a key that will never come would loop forever.
    if (keys.empty() && polling == Polling::InLoop && next_ >= script_.size()) script_ended();
}

void HeadlessFrontEnd::set_tone(std::uint32_t freq_hz) {
    timeline_.push_back({now_ms_, freq_hz});
    if (speaker_) {
        std::fprintf(speaker_, "%llu %lu\n", static_cast<unsigned long long>(now_ms_),
                     static_cast<unsigned long>(freq_hz));
        std::fflush(speaker_);
    }
}

void HeadlessFrontEnd::finish(const Screen&, int) {
    if (!options_.speaker_file.empty()) {
        const bool written = speaker_ && !std::ferror(speaker_) && std::fclose(speaker_) == 0;
        speaker_ = nullptr;
        if (!written) std::fprintf(stderr, "karven: cannot write %s\n", options_.speaker_file.c_str());
    }
    if (!options_.wav_file.empty()) {
        if (!write_wav(options_.wav_file, render_square_wave(timeline_, now_ms_), kWavRateHz))
            std::fprintf(stderr, "karven: cannot write %s\n", options_.wav_file.c_str());
    }
}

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
