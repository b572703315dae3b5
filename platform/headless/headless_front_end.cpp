#include "platform/headless/headless_front_end.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace pc {

namespace {

std::string cannot_write(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(KeyScript script, HeadlessOptions options)
    : script_(std::move(script)), options_(std::move(options)) {
    // Read while they are written, and left whole by a run that is killed:
    // the file core's live outputs (never a data file, never written
    // through a link at the name).
    core::OutputFile::Options live;
    live.kind = core::OutputFile::Kind::Live;
    if (!options_.speaker_file.empty() && speaker_.open(options_.speaker_file, start_error_, live)) speaking_ = true;
    if (!options_.wav_file.empty() && start_error_.empty()) {
        core::OutputFile wav;
        if (wav.open(options_.wav_file, start_error_, live)) {
            const int fd = wav.release();
            if (std::FILE* f = ::fdopen(fd, "wb"); !f) {
                start_error_ = cannot_write(options_.wav_file, errno);
                ::close(fd);
            } else {
                wav_ = std::make_unique<WavWriter>(f);
                if (!wav_->begin()) start_error_ = cannot_write(options_.wav_file, wav_->error());
            }
        }
    }
}

HeadlessFrontEnd::~HeadlessFrontEnd() = default;

// Looks one key ahead: the key stays in upcoming_ until deliver() clears have_upcoming_, so
// repeated calls do not lose one.
bool HeadlessFrontEnd::script_has_more() {
    if (!have_upcoming_) have_upcoming_ = script_.next(upcoming_);
    return have_upcoming_;
}

// A key whose time has come, when the program has none left to read: the
// rest wait in the script, so the queue never holds a long script.
void HeadlessFrontEnd::deliver(KeyQueue& keys) {
    while (keys.empty() && script_has_more() && upcoming_.at_ms <= now_ms_) {
        keys.push(upcoming_.key);
        have_upcoming_ = false;
    }
}

void HeadlessFrontEnd::script_ended() {
    std::fputs("karven: key script ended\n", stderr);
    throw ProgramExit{3};
}

void HeadlessFrontEnd::wait_for_key(const FrameView&, KeyQueue& keys) {
    deliver(keys);
    if (!keys.empty()) return;
    if (!script_has_more()) script_ended();
    // The clock jumps to the next key: at 100 with a key due at 350 it becomes 350, and the
    // deliver() below then finds the key due.
    if (upcoming_.at_ms > now_ms_) now_ms_ = upcoming_.at_ms;
    deliver(keys);
}

void HeadlessFrontEnd::wait(const FrameView&, std::uint32_t delay_ms, KeyQueue& keys) {
    now_ms_ += delay_ms;
    deliver(keys);
}

void HeadlessFrontEnd::poll(const FrameView&, KeyQueue& keys, Polling polling) {
    // The clock stays put here, so a key due later does not end the run; a script with none left
    // can.
    deliver(keys);
    // A program polling for a key that will never come would loop forever.
    if (keys.empty() && polling == Polling::InLoop && !script_has_more()) script_ended();
}

void HeadlessFrontEnd::notice(Notice kind, std::string_view text) {
    // The printer's failures are said on standard error by the printer.
    if (kind != Notice::DataFile) return;
    if (text.empty()) {
        end_signals_.reset();
        return;
    }
    if (!end_signals_) end_signals_ = std::make_unique<EndSignals>();
    std::fprintf(stderr, "karven: %.*s\n", static_cast<int>(text.size()), text.data());
}

void HeadlessFrontEnd::wait_outside(const FrameView&, std::uint32_t delay_ms, KeyQueue& keys) {
    if (const int sig = EndSignals::take()) throw ProgramExit{128 + sig};
    deliver(keys);
    if (keys.empty() && !script_has_more()) script_ended();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    if (const int sig = EndSignals::take()) throw ProgramExit{128 + sig};
}

void HeadlessFrontEnd::speaker_failed(int error) {
    std::fprintf(stderr, "karven: %s\n", cannot_write(options_.speaker_file, error != 0 ? error : EIO).c_str());
    speaker_.discard();
    speaking_ = false;
    outputs_failed_ = true;
}

// Once, when the WAV file has failed or is full.
void HeadlessFrontEnd::report_wav() {
    if (wav_reported_ || !(wav_->failed() || wav_->full())) return;
    wav_reported_ = true;
    outputs_failed_ = true;
    // Both can hold, since the writer marks itself full before it writes the last samples; the
    // failure is then the one told.
    if (wav_->failed())
        std::fprintf(stderr, "karven: %s\n", cannot_write(options_.wav_file, wav_->error()).c_str());
    else
        std::fprintf(stderr,
                     "karven: %s: a WAV file holds at most 4 GiB (%s of sound); the sound after that is not in it\n",
                     options_.wav_file.c_str(), wav_duration_text(wav_->data_bytes()).c_str());
}

void HeadlessFrontEnd::set_tone(std::uint32_t freq_hz) {
    if (options_.keep_timeline) timeline_.push_back({now_ms_, freq_hz});
    if (speaking_) {
        char line[48];
        const int n = std::snprintf(line, sizeof line, "%llu %lu\n", static_cast<unsigned long long>(now_ms_),
                                    static_cast<unsigned long>(freq_hz));
        // Written as it happens, so a run that is killed leaves every tone.
        speaker_.write(std::string_view(line, static_cast<std::size_t>(n)));
        if (const int err = speaker_.flush()) speaker_failed(err);
    }
    if (wav_) {
        wav_->set_tone(now_ms_, freq_hz);
        report_wav();
    }
}

void HeadlessFrontEnd::finish(const FrameView&, int) {
    if (speaking_) {
        speaking_ = false;
        if (std::string reason; !speaker_.commit(reason)) {
            std::fprintf(stderr, "karven: %s\n", reason.c_str());
            outputs_failed_ = true;
        }
    }
    if (wav_) {
        wav_->finish(now_ms_);
        report_wav();
        wav_.reset();
    }
}

}  // namespace pc
