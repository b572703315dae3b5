#include "platform/headless/headless_front_end.h"

#include <cstdio>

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

}  // namespace pc
