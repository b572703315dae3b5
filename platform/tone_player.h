#pragma once
// The speaker's square wave on an audio sample timeline. The program sets
// tones at its own clock (milliseconds); each change becomes an event at a
// sample index, a fixed latency ahead of what the audio device has already
// taken, so that every tone lasts exactly its length in samples however the
// program thread and the audio thread are scheduled. The phase runs on
// across pitch changes (no clicks). Plain C++: the caller supplies the
// locking between the program thread (schedule) and the audio thread
// (render).
//
// Keeping in step: the mapping from milliseconds to samples is anchored
// when a tone starts from silence, so the audio device's clock may drift
// from the program's clock over a long session without a tone ever
// being cut or stretched. A change that would fall on samples already
// rendered (the program thread was held up longer than the latency) moves
// the mapping later instead, so the lengths of the tones still hold.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

class TonePlayer {
public:
    struct Settings {
        int rate_hz = 48000;
        std::uint32_t latency_ms = 50;  // how far ahead of the device a change is placed
        std::uint32_t resync_ms = 25;   // drift tolerated before re-anchoring on silence
        std::int16_t amplitude = 5000;
    };

    explicit TonePlayer(Settings settings) : settings_(settings) {}

    // Program thread: the speaker plays freq_hz (0: silence) from at_ms on.
    // at_ms never decreases from one call to the next.
    void schedule(std::uint64_t at_ms, std::uint32_t freq_hz);

    // Audio thread: the next `count` samples.
    void render(std::int16_t* out, std::size_t count);

    // Samples rendered so far.
    std::uint64_t rendered() const { return rendered_; }
    // The sample index after which nothing more changes (the last change
    // scheduled, or what has been rendered when nothing is pending).
    std::uint64_t settled_at() const { return queue_.empty() ? rendered_ : queue_.back().at_sample; }
    // The tone now sounding (0: silence).
    std::uint32_t sounding_hz() const { return freq_hz_; }

private:
    struct Change {
        std::uint64_t at_sample;
        std::uint32_t freq_hz;
    };
    std::int64_t samples_of_ms(std::uint64_t ms) const {
        return static_cast<std::int64_t>(ms * static_cast<std::uint64_t>(settings_.rate_hz) / 1000u);
    }

    Settings settings_;
    std::deque<Change> queue_;
    bool anchored_ = false;
    std::int64_t offset_ = 0;  // sample index = samples_of_ms(at_ms) + offset_
    std::uint64_t rendered_ = 0;
    std::uint32_t freq_hz_ = 0;
    std::uint64_t phase_ = 0;  // in 1/rate_hz of a cycle: [0, rate_hz)
};

}  // namespace pc
