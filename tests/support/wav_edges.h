#pragma once
// Reading back the headless speaker's WAV (16-bit mono PCM) and finding
// where its tones start and stop, to hold them against the speaker
// timeline: a tone from at_ms on must start on sample at_ms × rate / 1000
// and stop on the sample of the next change.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace wav_check {

struct Pcm {
    int rate_hz = 0;
    std::vector<std::int16_t> samples;
};

// Samples [from, to).
struct Span {
    std::uint64_t from = 0, to = 0;
    std::uint32_t freq_hz = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

inline std::optional<Pcm> read_pcm16_mono(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]) |
                                          static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return std::nullopt;
    Pcm pcm;
    bool format_ok = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) return std::nullopt;
        if (id == "fmt " && size >= 16) {
            format_ok = u16(body) == 1 && u16(body + 2) == 1 && u16(body + 14) == 16;
            pcm.rate_hz = static_cast<int>(u32(body + 4));
        } else if (id == "data" && format_ok) {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                pcm.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(body + i))));
            return pcm;
        }
        at = body + size + (size & 1u);
    }
    return std::nullopt;
}

// The runs of sound between runs of silence (samples of 0), with the
// frequency their first half period gives.
inline std::vector<Span> sounding_spans(const Pcm& pcm) {
    std::vector<Span> spans;
    const auto& s = pcm.samples;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == 0) {
            ++i;
            continue;
        }
        Span span{i, i, 0};
        std::uint64_t first_change = 0;
        for (; i < s.size() && s[i] != 0; ++i)
            if (first_change == 0 && i > span.from && (s[i] < 0) != (s[i - 1] < 0)) first_change = i - span.from;
        span.to = i;
        if (first_change > 0)
            span.freq_hz = static_cast<std::uint32_t>((static_cast<std::uint64_t>(pcm.rate_hz) + first_change) /
                                                      (2 * first_change));
        spans.push_back(span);
    }
    return spans;
}

// Samples inside `span` that are not the square wave of its frequency
// counted from its first sample (high for the first half period).
inline std::uint64_t off_wave_samples(const Pcm& pcm, const Span& span) {
    std::uint64_t off = 0;
    for (std::uint64_t i = span.from; i < span.to; ++i) {
        const std::uint64_t k = i - span.from;
        const bool high = (k * 2u * span.freq_hz / static_cast<std::uint64_t>(pcm.rate_hz)) % 2u == 0;
        off += (pcm.samples[static_cast<std::size_t>(i)] > 0) != high;
    }
    return off;
}

// The tones of a speaker timeline ({at_ms, freq_hz} changes, tones
// separated by silence) as the sample spans they must fill.
template <class Changes>
std::vector<Span> timeline_spans(const Changes& changes, int rate_hz, std::uint64_t end_ms) {
    auto sample = [&](std::uint64_t ms) { return ms * static_cast<std::uint64_t>(rate_hz) / 1000u; };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].freq_hz == 0) continue;
        const std::uint64_t to_ms = i + 1 < changes.size() ? changes[i + 1].at_ms : end_ms;
        spans.push_back({sample(changes[i].at_ms), sample(to_ms), changes[i].freq_hz});
    }
    return spans;
}

struct EdgeReport {
    std::uint64_t edges = 0;      // starts and stops the timeline asks for
    std::uint64_t misplaced = 0;  // starts and stops not on their sample, missing or extra
    std::uint64_t off_wave = 0;   // samples off the square wave, tones of another frequency
};

// Holds the tones of the WAV from sample `from` on against `want` (those of
// the timeline from there on).
inline EdgeReport check_edges(const Pcm& pcm, const std::vector<Span>& want, std::uint64_t from = 0) {
    std::vector<Span> got;
    for (const Span& s : sounding_spans(pcm))
        if (s.from >= from) got.push_back(s);
    EdgeReport r;
    for (const Span& w : want) {
        if (w.from < from) continue;
        r.edges += 2;
        const std::size_t i = r.edges / 2 - 1;
        if (i >= got.size()) {
            r.misplaced += 2;
            continue;
        }
        r.misplaced += (got[i].from != w.from) + (got[i].to != w.to);
        r.off_wave += off_wave_samples(pcm, got[i]) + (got[i].freq_hz != w.freq_hz);
    }
    if (got.size() > r.edges / 2) r.misplaced += 2 * (got.size() - r.edges / 2);
    return r;
}

}  // namespace wav_check
