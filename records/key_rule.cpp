#include "records/key_rule.h"

namespace records {

namespace {

// A-Z to a-z, nothing else: the fold of the old C library's tolower().
constexpr unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}

}  // namespace

bool KeyRule::matches(std::string_view key, const char* stored) const {
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto s = static_cast<unsigned char>(stored[i]);
        const auto k = static_cast<unsigned char>(key[i]);
        if (s == '\0') return false;  // a stored word shorter than the key
        if (fold_letters ? fold(s) != fold(k) : s != k) return false;
    }
    return match == Match::Prefix || stored[key.size()] == '\0';
}

}  // namespace records
