#pragma once
// --wav FILE: the speaker as 48 kHz mono 16-bit PCM, a square wave per tone
// with its edges on the samples the speaker's changes fall on, written while
// the program runs. Nothing but a small block is held in memory, so a wait
// of hours costs disk, not memory.
//
// The header is written first with its sizes unknown (0xFFFFFFFF, which
// readers of streamed WAV take as "to the end"); finish() fills them in
// where the file can seek. A RIFF file holds at most 4 GiB: at that limit
// the data stops, the file stays a complete WAV file of that length, and
// full() says so.

#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

inline constexpr int kWavRateHz = 48000;

class WavWriter {
public:
    // The most data a RIFF file can describe: its 32-bit size counts the
    // 36 bytes of header after it too; whole samples only.
    static constexpr std::uint64_t kMaxDataBytes = (0xFFFFFFFFull - 36) & ~std::uint64_t{1};

    // Takes `file`, open for writing.
    explicit WavWriter(std::FILE* file, std::uint64_t max_data_bytes = kMaxDataBytes);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Writes the header out; false when it cannot be written.
    bool begin();
    // The speaker sounds freq_hz (0: silence) from at_ms on; the sound
    // before at_ms is written out.
    void set_tone(std::uint64_t at_ms, std::uint32_t freq_hz);
    // Writes the sound up to end_ms, fills in the sizes and closes the file;
    // false when a write failed.
    bool finish(std::uint64_t end_ms);

    bool full() const { return full_; }
    bool failed() const { return failed_; }
    // The errno of the first failed write.
    int error() const { return error_; }
    std::uint64_t data_bytes() const { return written_ * 2; }

private:
    void write_until(std::uint64_t sample);
    void fail();

    std::FILE* file_;
    std::uint64_t max_samples_;
    std::uint64_t written_ = 0;    // samples written
    std::uint64_t tone_from_ = 0;  // sample the current tone started on
    std::uint32_t tone_hz_ = 0;
    bool full_ = false;
    bool failed_ = false;
    int error_ = 0;
};

// How long a WAV file of `data_bytes` sounds, as "12 h 25 min".
std::string wav_duration_text(std::uint64_t data_bytes);

}  // namespace pc
