/*
 * Drives WavWriter on a temporary file and on a small memory buffer, and checks bytes, sizes and
 * errors afterwards.
 */
#include "platform/headless/wav_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace pc {
namespace {

std::uint32_t u32_at(const std::vector<unsigned char>& b, std::size_t at) {
    // The top byte is widened first, as shifting it by 24 as an int could reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::int16_t sample_at(const std::vector<unsigned char>& b, std::size_t i) {
    return static_cast<std::int16_t>(b[44 + 2 * i] | b[44 + 2 * i + 1] << 8);
}

std::vector<unsigned char> read_back(std::FILE* f) {
    std::vector<unsigned char> bytes;
    // A duplicated descriptor shares the writer's file position, which finish() leaves past the
    // start, so reading has to go back first.
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// The limit is what a RIFF file can describe; here a small one stands in.
TEST(WavWriter, StopsAtItsLimitAsACompleteFileWithTrueSizes) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // finish() closes f; the duplicate keeps the temporary file readable after that.
    const int keep = ::dup(fileno(f));
    std::FILE* back = ::fdopen(keep, "rb");
    ASSERT_NE(back, nullptr);
    WavWriter w(f, 1000);
    ASSERT_TRUE(w.begin());
    w.set_tone(0, 1000);
    w.set_tone(5, 0);
    // 5 ms is 240 of the 500 samples.
    EXPECT_FALSE(w.full());
    EXPECT_TRUE(w.finish(3'600'000));  // an hour asked for, 500 samples kept
    EXPECT_TRUE(w.full());
    EXPECT_FALSE(w.failed());
    const std::vector<unsigned char> b = read_back(back);
    std::fclose(back);
    ASSERT_EQ(b.size(), 44u + 1000u);
    EXPECT_EQ(u32_at(b, 4), 36u + 1000u);
    EXPECT_EQ(u32_at(b, 40), 1000u);
    // 1000 Hz at 48 kHz: 24 samples up, 24 down, from the tone's start; then silence at 5 ms.
    EXPECT_EQ(sample_at(b, 0), 8000);
    EXPECT_EQ(sample_at(b, 23), 8000);
    EXPECT_EQ(sample_at(b, 24), -8000);
    // 239 * 2 * 1000 / 48000 is 9, an odd half period, so low.
    EXPECT_EQ(sample_at(b, 239), -8000);
    EXPECT_EQ(sample_at(b, 240), 0);
    EXPECT_EQ(sample_at(b, 499), 0);
}

TEST(WavWriter, TheRiffLimitLeavesNoSizeToWrap) {
    EXPECT_LE(36 + WavWriter::kMaxDataBytes, 0xFFFFFFFFull);
    EXPECT_EQ(WavWriter::kMaxDataBytes % 2, 0u);
    EXPECT_EQ(wav_duration_text(WavWriter::kMaxDataBytes), "12 h 25 min");
}

TEST(WavWriter, AWriteThatFailsLaterIsReported) {
    char buffer[100];
    std::FILE* f = ::fmemopen(buffer, sizeof buffer, "w");
    ASSERT_NE(f, nullptr);
    WavWriter w(f);
    // It takes 44 of the 100 bytes; a second of sound needs 96000 more, so a later write or flush
    // fails.
    ASSERT_TRUE(w.begin());  // the header fits
    w.set_tone(0, 440);
    EXPECT_FALSE(w.finish(1000));
    EXPECT_TRUE(w.failed());
    EXPECT_NE(w.error(), 0);
}

}  // namespace
}  // namespace pc
