#pragma once
// The headless front end: no window and no sound device. Time is virtual: a
// delay moves the clock on at once, and a key waits in the script until its
// time has come ({wait MS}). When the program waits for a key and the script
// has none left, the run ends with status 3. A key is handed to the program
// only when it has read the ones before, so the script's text is all a long
// script costs (platform/headless/key_script.h). The speaker's changes are kept
// as a timeline: the text file gets each change as it happens (flushed, so a
// run that is killed leaves every tone it started), and so does the WAV file
// (platform/headless/wav_writer.h), its sizes filled in at the end.
//
// A wait for something outside the program (another program's lock on a
// data file) takes real time, not the virtual clock's: the run's screens,
// tones and times are those of a run that did not wait. The data file's
// notice goes to standard error, as there is no title to show it; while it
// stands, SIGTERM, SIGHUP and SIGINT end the run at the wait's next slice
// (128 plus the signal), and so does a key script that has no key left.
//
// Both files are opened (the WAV header written) when the front end is
// made, through the file core's output gate as live outputs
// (core/output_file.h): start_error() says why one could not be, a data
// file among them. A write that fails later
// is reported on standard error once, and outputs_failed() says so.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "platform/end_signals.h"
#include "platform/front_end.h"
#include "platform/headless/key_script.h"
#include "platform/headless/wav_writer.h"

namespace pc {

struct ToneChange {
    std::uint64_t at_ms;
    std::uint32_t freq_hz;
};

struct HeadlessOptions {
    std::string speaker_file;    // "ms freq" lines
    std::string wav_file;        // 48 kHz mono 16-bit
    bool keep_timeline = false;  // for timeline(): the tests' and the benches'
};

class HeadlessFrontEnd final : public FrontEnd {
public:
    HeadlessFrontEnd(KeyScript script, HeadlessOptions options);
    ~HeadlessFrontEnd() override;
    HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
    HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;

    bool open_display() override { return true; }
    // It shows nothing: the console's held-back writes wait at its waits
    // (--screens takes the settled frames at the key reads).
    FrameNeeds frame_needs() const override { return {.pixels = false, .drawing_records = false}; }
    void wait_for_key(const FrameView& frame, KeyQueue& keys) override;
    void wait(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) override;
    void poll(const FrameView& frame, KeyQueue& keys, Polling polling) override;
    void notice(Notice kind, std::string_view text) override;
    void wait_outside(const FrameView& frame, std::uint32_t delay_ms, KeyQueue& keys) override;
    std::uint64_t now_ms() const override { return now_ms_; }
    void set_tone(std::uint32_t freq_hz) override;
    void finish(const FrameView& frame, int status) override;

    // Every change of the speaker so far, when keep_timeline was asked
    // (else nothing: a long run would keep a change for every beep).
    const std::vector<ToneChange>& timeline() const { return timeline_; }
    // Empty when --speaker and --wav (if given) could be created.
    const std::string& start_error() const { return start_error_; }
    // A write to --speaker or --wav failed, or the WAV file reached its limit.
    bool outputs_failed() const { return outputs_failed_; }

private:
    void deliver(KeyQueue& keys);
    bool script_has_more();  // the next key is in upcoming_
    [[noreturn]] void script_ended();
    void speaker_failed(int error);
    void report_wav();

    KeyScript script_;
    ScriptedKey upcoming_{};
    bool have_upcoming_ = false;
    HeadlessOptions options_;
    std::uint64_t now_ms_ = 0;
    std::vector<ToneChange> timeline_;
    core::OutputFile speaker_;  // the text timeline, open from the start
    bool speaking_ = false;
    std::unique_ptr<WavWriter> wav_;
    std::string start_error_;
    bool outputs_failed_ = false;
    bool wav_reported_ = false;
    std::unique_ptr<EndSignals> end_signals_;  // while a data file's notice stands
};

}  // namespace pc
