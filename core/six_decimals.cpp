#include "core/six_decimals.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace core {

std::string_view six_decimals(float value, char (&out)[kSixDecimalsSize]) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 31;
    const int biased = static_cast<int>(bits >> 23 & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFF;
    // value = mantissa * 2^exponent
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | 0x800000;
    const int exponent = (biased == 0 ? 1 : biased) - 150;
    if (biased == 0xFF || exponent > 19) {  // from 2^43 on, and what is no number
        const int n = std::snprintf(out, sizeof out, "%f", static_cast<double>(value));
        return {out, n > 0 ? static_cast<std::size_t>(n) : 0};  // it fits: kSixDecimalsSize
    }
    // The value in millionths, rounded: mantissa * 10^6 < 2^44, so shifted
    // up by at most 19 it fits 64 bits; shifted down by 64 or more it is
    // below half a millionth.
    const std::uint64_t millionths = mantissa * 1000000;
    std::uint64_t q = 0;
    if (exponent >= 0) {
        q = millionths << exponent;
    } else if (exponent > -64) {
        const unsigned shift = static_cast<unsigned>(-exponent);
        q = millionths >> shift;
        const std::uint64_t rest = millionths & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (q & 1))) ++q;
    }
    // Written from the end back: six decimals, the point, the whole part.
    char* p = out + sizeof out;
    for (int i = 0; i < 6; ++i, q /= 10) *--p = static_cast<char>('0' + q % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q > 0);
    if (negative) *--p = '-';
    const std::size_t n = static_cast<std::size_t>(out + sizeof out - p);
    std::memmove(out, p, n);
    out[n] = '\0';
    return {out, n};
}

}  // namespace core
