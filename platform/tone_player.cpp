/*
 * Queues pitch changes by sample index and plays them out as a square wave. schedule adds at the
 * back and render takes from the front; both touch the queue, the sample count and the current
 * pitch, so their calls must not overlap.
 */
#include "platform/tone_player.h"

namespace pc {

void TonePlayer::schedule(std::uint64_t at_ms, std::uint32_t freq_hz) {
    const std::int64_t done = static_cast<std::int64_t>(rendered_);
    const std::int64_t ahead = done + samples_of_ms(settings_.latency_ms);
    std::int64_t at = samples_of_ms(at_ms) + offset_;
    const bool silent = queue_.empty() && freq_hz_ == 0;
    const std::int64_t drift = at > ahead ? at - ahead : ahead - at;
    // With the default settings, a first change at 0 ms with nothing rendered lands on sample
    // 2400.
    if (!anchored_ || (silent && freq_hz != 0 && drift > samples_of_ms(settings_.resync_ms))) {
        // Silence so far: only its length changes.
        offset_ += ahead - at;
        at = ahead;
        anchored_ = true;
    } else if (at < done) {
        // Too late for its place: move this and every later change on.
        offset_ += ahead - at;
        at = ahead;
    }
    if (!queue_.empty()) {
        Change& last = queue_.back();
        // Keeps the queue in sample order, since render looks only at its front.
        if (at < static_cast<std::int64_t>(last.at_sample)) at = static_cast<std::int64_t>(last.at_sample);
        if (at == static_cast<std::int64_t>(last.at_sample)) {
            last.freq_hz = freq_hz;
            return;
        }
    }
    queue_.push_back({static_cast<std::uint64_t>(at), freq_hz});
}

void TonePlayer::render(std::int16_t* out, std::size_t count) {
    const auto rate = static_cast<std::uint64_t>(settings_.rate_hz);
    for (std::size_t i = 0; i < count; ++i) {
        while (!queue_.empty() && queue_.front().at_sample <= rendered_) {
            const std::uint32_t next = queue_.front().freq_hz;
            queue_.pop_front();
            if (freq_hz_ == 0 && next != 0) phase_ = 0;  // a tone starts on its rising edge
            freq_hz_ = next;
        }
        if (freq_hz_ == 0) {
            out[i] = 0;
        } else {
            // At 48000 Hz, a 300 Hz tone is high while the phase is below 24000, so for 80
            // samples, then low for 80.
            out[i] = phase_ < rate / 2 ? settings_.amplitude : static_cast<std::int16_t>(-settings_.amplitude);
            phase_ = (phase_ + freq_hz_) % rate;
        }
        ++rendered_;
    }
}

}  // namespace pc
