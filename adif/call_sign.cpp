#include "adif/call_sign.h"

#include <cstddef>

namespace adif {

namespace {

constexpr std::size_t kMaxPrefix = 3;
constexpr std::size_t kMaxSuffix = 8;
constexpr std::size_t kMaxPortable = 4;
constexpr std::size_t kMaxParts = 3;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }

// Whether `s` is prefix, digits, suffix; an empty suffix only when allowed.
// Every split of the prefix is tried, since a prefix may end in a digit
// (E7, 3D2 read as 3D and 2).
bool base_call(std::string_view s, bool suffix_optional) {
    for (std::size_t p = 1; p <= kMaxPrefix && p < s.size(); ++p) {
        const std::string_view prefix = s.substr(0, p);
        bool letter = false;
        for (const char c : prefix) letter = letter || is_letter(c);
        if (!letter) continue;
        std::size_t d = p;
        while (d < s.size() && is_digit(s[d])) ++d;
        if (d == p) continue;  // no digits after this prefix
        const std::string_view suffix = s.substr(d);
        if (suffix.empty()) {
            if (suffix_optional) return true;
            continue;
        }
        if (suffix.size() <= kMaxSuffix && is_letter(suffix.front())) return true;
    }
    return false;
}

}  // namespace

bool is_call_sign(std::string_view word) {
    std::string_view parts[kMaxParts];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t slash = word.find('/', start);
        const std::string_view part = word.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || count == kMaxParts) return false;
        for (const char c : part)
            if (!is_alnum(c)) return false;
        parts[count++] = part;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // One part is the base call; the others are portable parts.
    for (std::size_t base = 0; base < count; ++base) {
        if (!base_call(parts[base], count > 1)) continue;
        bool others_fit = true;
        for (std::size_t i = 0; i < count; ++i)
            if (i != base && parts[i].size() > kMaxPortable) others_fit = false;
        if (others_fit) return true;
    }
    return false;
}

}  // namespace adif
