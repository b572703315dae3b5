#pragma once
// A float as printf's "%f" writes it (the value as a double, six decimals,
// rounded to the nearest and a tie to the even last digit, as the C
// library rounds the exact binary value; a minus sign for every negative
// value and for -0), the same bytes, without the general printf path: the
// frequencies and wavelengths a search shows, one pair for every record it
// finds. core/six_decimals_test.cpp holds it to printf on edge cases and a
// large random set.
//
// Exact integer arithmetic for the values below 2^43 (any frequency); the
// rest, infinities and NaNs go to snprintf itself.

#include <cstddef>
#include <string_view>

namespace core {

// The widest: a sign, the 39 digits of the largest float, six decimals.
inline constexpr std::size_t kSixDecimalsSize = 48;
// The text, in `out` and ended there by a NUL byte.
std::string_view six_decimals(float value, char (&out)[kSixDecimalsSize]);

}  // namespace core
