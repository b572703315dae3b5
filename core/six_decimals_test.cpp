// The six decimals of a float against printf's "%f" of the same value:
// the edges of the rounding (ties either way, halves of a millionth, the
// last millionth before a carry into the whole part), zeros, subnormals,
// the edge of the exact way (2^43) and beyond, infinities and NaNs, then
// floats of every bit pattern and the frequencies of every band at random.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/six_decimals.h"

namespace {

std::string by_printf(float value) {
    char text[core::kSixDecimalsSize];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string ours(float value) {
    char text[core::kSixDecimalsSize];
    const std::string_view v = core::six_decimals(value, text);
    EXPECT_EQ(v.data(), text);
    EXPECT_EQ(v.size(), std::strlen(text));
    return std::string(v);
}

float from_bits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(SixDecimals, EdgesOfTheRoundingAreWrittenAsPrintfWritesThem) {
    std::vector<float> edges = {0.0f,
                                -0.0f,
                                1.0f,
                                -1.0f,
                                14.2f,
                                7.0255f,
                                0.0078125f,   // a millionth and a half: a tie, to even (down)
                                0.0234375f,   // a tie, to even (up)
                                -0.0078125f,  // a tie below zero
                                0.0000005f,   // about half a millionth
                                0.0000015f,
                                0.9999995f,  // carries into the whole part
                                9.9999995f,
                                999999.9999995f,
                                1e-30f,
                                -1e-30f,  // "-0.000000"
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                -std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN(),
                                300.0f / 7.0255f};
    // Around 2^43, where the exact way ends, and every power of two.
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        edges.insert(edges.end(),
                     {p, -p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity())});
    }
    // Every tie there is to a millionth: m * 2^-k with the millionths'
    // last bit just above the point (k = trailing zeros of m + 7).
    for (std::uint32_t m = 1; m < (1u << 24); m = m * 3 + 1)
        for (int k = 7; k <= 40; ++k) edges.push_back(std::ldexp(static_cast<float>(m), -k));
    for (const float f : edges)
        ASSERT_EQ(ours(f), by_printf(f)) << "bits " << std::hex << std::bit_cast<std::uint32_t>(f);
}

TEST(SixDecimals, RandomFloatsAreWrittenAsPrintfWritesThem) {
    std::mt19937 rng(20270103);
    // Every bit pattern alike: most are far below a millionth or above 2^43.
    std::uniform_int_distribution<std::uint32_t> any;
    for (int i = 0; i < 1000000; ++i) {
        const float f = from_bits(any(rng));
        ASSERT_EQ(ours(f), by_printf(f)) << "bits " << std::hex << std::bit_cast<std::uint32_t>(f);
    }
    // Where frequencies and wavelengths lie: the exponents from 2^-30 to 2^45.
    std::uniform_int_distribution<std::uint32_t> fraction(0, (1u << 23) - 1);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 30, 127 + 45);
    for (int i = 0; i < 1000000; ++i) {
        const float f = from_bits((rng() & 1u) << 31 | exponent(rng) << 23 | fraction(rng));
        ASSERT_EQ(ours(f), by_printf(f)) << "bits " << std::hex << std::bit_cast<std::uint32_t>(f);
    }
    // Frequencies as typed, with up to six decimals, and their wavelengths.
    std::uniform_int_distribution<int> mhz(0, 250000), decimals(0, 999999);
    for (int i = 0; i < 200000; ++i) {
        const float f =
            std::strtof((std::to_string(mhz(rng) / 100) + "." + std::to_string(decimals(rng))).c_str(), nullptr);
        ASSERT_EQ(ours(f), by_printf(f)) << f;
        if (f != 0.0f) {
            ASSERT_EQ(ours(300.0f / f), by_printf(300.0f / f)) << f;
        }
    }
}

}  // namespace
