/*
 * Turns timed tone changes into a PCM WAV file. A tone is written when its end is known:
 * set_tone() and finish() call write_until() to produce sound up to a sample number, and
 * set_tone() then switches the tone. begin() must come first, since it lays down the header whose
 * sizes finish() fills in. After a failure or at the size limit, no more samples are written.
 */
#include "platform/headless/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace pc {

namespace {

constexpr std::int16_t kAmplitude = 8000;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

// Rounds down to a whole sample; 5 ms is sample 240.
std::uint64_t sample_at(std::uint64_t ms) { return ms * static_cast<std::uint64_t>(kWavRateHz) / 1000u; }

void put_u16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* at, std::uint32_t v) {
    put_u16(at, static_cast<std::uint16_t>(v));
    put_u16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

WavWriter::WavWriter(std::FILE* file, std::uint64_t max_data_bytes) : file_(file), max_samples_(max_data_bytes / 2) {}

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

void WavWriter::fail() {
    // Keeps the first error; callers clear errno beforehand, and EIO stands for a failure that set
    // none.
    if (!failed_) error_ = errno != 0 ? errno : EIO;
    failed_ = true;
}

bool WavWriter::begin() {
    std::array<std::uint8_t, 44> h{};
    // The literal has five chars with its ending NUL; four are copied.
    auto text = [&](std::size_t at, const char(&s)[5]) { std::copy(s, s + 4, h.begin() + static_cast<long>(at)); };
    text(0, "RIFF");
    put_u32(&h[4], kUnknownSize);
    text(8, "WAVE");
    text(12, "fmt ");
    put_u32(&h[16], 16);
    put_u16(&h[20], 1);  // PCM
    put_u16(&h[22], 1);  // mono
    put_u32(&h[24], kWavRateHz);
    put_u32(&h[28], kWavRateHz * 2);
    put_u16(&h[32], 2);
    put_u16(&h[34], 16);
    text(36, "data");
    put_u32(&h[40], kUnknownSize);
    errno = 0;
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size() || std::fflush(file_) != 0) fail();
    return !failed_;
}

void WavWriter::write_until(std::uint64_t sample) {
    if (failed_ || full_ || !file_) return;
    // Sound up to the limit is kept; a request that ends exactly on it does not count as full.
    if (sample > max_samples_) {
        sample = max_samples_;
        full_ = true;
    }
    std::array<std::uint8_t, 16384> block{};
    while (written_ < sample) {
        const std::uint64_t n = std::min<std::uint64_t>(sample - written_, block.size() / 2);
        if (tone_hz_ == 0) {
            std::fill(block.begin(), block.begin() + static_cast<long>(n * 2), std::uint8_t{0});
        } else {
            for (std::uint64_t i = 0; i < n; ++i) {
                // Phase counted from the tone's start: high for the first half period.
                const std::uint64_t k = written_ + i - tone_from_;
                // k * 2 * tone_hz_ / 48000 counts half periods: at 1000 Hz, k = 23 gives 0 (high)
                // and k = 24 gives 1 (low).
                const bool high = (k * 2u * tone_hz_ / static_cast<std::uint64_t>(kWavRateHz)) % 2u == 0;
                put_u16(&block[i * 2], static_cast<std::uint16_t>(high ? kAmplitude : -kAmplitude));
            }
        }
        errno = 0;
        if (std::fwrite(block.data(), 2, n, file_) != n) {
            fail();
            return;
        }
        written_ += n;
    }
}

void WavWriter::set_tone(std::uint64_t at_ms, std::uint32_t freq_hz) {
    const std::uint64_t at = sample_at(at_ms);
    // The old tone has to be written out before its start and pitch are replaced.
    write_until(at);
    tone_from_ = at;
    tone_hz_ = freq_hz;
}

bool WavWriter::finish(std::uint64_t end_ms) {
    if (!file_) return false;
    write_until(sample_at(end_ms));
    errno = 0;
    if (!failed_ && std::fflush(file_) != 0) fail();
    // The sizes, where the file can seek (not a pipe).
    if (!failed_ && std::fseek(file_, 4, SEEK_SET) == 0) {
        const auto data = static_cast<std::uint32_t>(written_ * 2);
        std::array<std::uint8_t, 4> v{};
        // 1000 bytes of data give 1036 here and 1000 at byte 40.
        put_u32(v.data(), 36 + data);
        bool ok = std::fwrite(v.data(), 1, 4, file_) == 4;
        put_u32(v.data(), data);
        ok = ok && std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(v.data(), 1, 4, file_) == 4;
        if (!ok || std::fflush(file_) != 0) fail();
    }
    errno = 0;
    // Closed even after a failure; the null pointer then keeps the destructor from closing it
    // again.
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    return !failed_;
}

std::string wav_duration_text(std::uint64_t data_bytes) {
    // Two bytes a sample, whole minutes rounded down: 96000 bytes are a second, so 90 seconds give
    // "0 h 1 min".
    const std::uint64_t minutes = data_bytes / 2 / kWavRateHz / 60;
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace pc
