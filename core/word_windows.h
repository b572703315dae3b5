#pragma once
// What the 64-byte windows of core/word_scan.cpp share across the
// instruction sets (the windows themselves: core/word_windows_loops.h):
// what a window is compared with, its masks, the pass's state between
// windows, and the bit instruction of each set's vectors.
//
// Internal to word_scan.cpp; not a header for other users.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__x86_64__)
#include <immintrin.h>  // declares the builtins of every instruction set
#endif

#include "core/ascii.h"
#include "core/word_scan.h"

namespace core::word_scan::windows {

#define WINDOWS_INLINE [[gnu::always_inline]] inline

// A-Z and a-z: the bytes a folded key matches in either case.
constexpr bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// What a window is compared with: the key's first two bytes (`fold` set
// for a letter that matches either case). A byte the key lacks is 0xFF in
// both, which every byte matches. And what a word that may be the key word
// is compared with first: its first eight bytes at once, each or'ed with
// `fold8`'s and kept where `mask8` has it, against `want8` (in the order of
// the bytes in memory, whatever the processor's). `kept`: the bytes of a
// word the key slot keeps; `possible`: a word can match at all (the key
// fits the slot and holds no white space or NUL byte).
struct Pattern {
    unsigned char fold[2], want[2];
    std::uint64_t fold8 = 0, want8 = 0, mask8 = 0;
    std::size_t kept = 0;
    bool possible = false;
};
inline Pattern pattern_of(const Job& job) {
    Pattern pt{};
    const std::string_view key = job.key.bytes;
    unsigned char fold[8] = {}, want[8] = {}, mask[8] = {};
    for (std::size_t i = 0; i < 8 && i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        fold[i] = job.key.fold_letters && is_letter(c) ? 0x20 : 0;
        want[i] = c | fold[i];
        mask[i] = 0xFF;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        pt.fold[i] = mask[i] ? fold[i] : 0xFF;
        pt.want[i] = mask[i] ? want[i] : 0xFF;
    }
    std::memcpy(&pt.fold8, fold, 8);
    std::memcpy(&pt.want8, want, 8);
    std::memcpy(&pt.mask8, mask, 8);
    pt.kept = job.key.cap > 0 ? job.key.cap - 1 : 0;
    pt.possible = key.size() <= pt.kept && std::none_of(key.begin(), key.end(), [](char c) {
                      return c == '\0' || ascii::is_word_space(static_cast<unsigned char>(c));
                  });
    return pt;
}

// Of the 64 bytes at p, one bit each: white space; equal to the key's
// first byte; equal to its second.
struct Masks {
    std::uint64_t spaces = 0, first = 0, second = 0;
};

#if defined(__x86_64__)
// The vectors of each instruction set, and the one bit taken from each of
// their bytes: the only instruction of its own a set needs here (it carries
// the set's target attribute, so it is inlined only where the set is on).
template <int kWidth>
struct Lanes;
template <>
struct Lanes<16> {
    typedef unsigned char V __attribute__((vector_size(16)));
    typedef char Signed __attribute__((vector_size(16)));
    WINDOWS_INLINE static std::uint64_t bits(const V& v) {
        return static_cast<std::uint16_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Signed>(v)));
    }
};
template <>
struct Lanes<32> {
    typedef unsigned char V __attribute__((vector_size(32)));
    typedef char Signed __attribute__((vector_size(32)));
    WINDOWS_INLINE static __attribute__((target("avx2"))) std::uint64_t bits(const V& v) {
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(reinterpret_cast<Signed>(v)));
    }
};
#endif

// A special byte of a text to the check: a control character but the tab,
// the CR and the Ctrl-Z (the line end among them), DEL, or above 0x7F.
constexpr bool is_special(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != ascii::kCtrlZ) || c >= 0x7F;
}

// Set bits, and where the i-th one is, without the instructions that do it.
constexpr std::uint64_t count_bits_plain(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (x * 0x0101010101010101u) >> 56;
}
inline unsigned nth_bit_plain(std::uint64_t mask, std::uint64_t i) {
    for (; i > 0; --i) mask &= mask - 1;
    return static_cast<unsigned>(__builtin_ctzll(mask));
}

// The word starts of a window: its first byte counts as one when the byte
// before the window (carry 1) was white space.
inline std::uint64_t starts_of(std::uint64_t spaces, std::uint64_t carry) { return ~spaces & (spaces << 1 | carry); }

// The word starts whose first one or two bytes are the key's; a word whose
// second byte is in the next window stays one.
inline std::uint64_t candidates_of(std::uint64_t starts, const Masks& m) {
    return starts & m.first & (m.second >> 1 | std::uint64_t{1} << 63);
}

// The key matches the word at `word` (core::RecordKey): the bytes up to
// `limit` hold it when the file does; the 64 after it can be read, and are
// no key's.
inline bool is_key(const char* word, const char* limit, const Job& job, const Pattern& pt) {
    if (!pt.possible) return false;
    std::uint64_t first;
    std::memcpy(&first, word, 8);
    if (((first | pt.fold8) & pt.mask8) != pt.want8) return false;
    const std::string_view key = job.key.bytes;
    if (static_cast<std::size_t>(limit - word) < key.size()) return false;
    for (std::size_t i = 8; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        const unsigned char k = static_cast<unsigned char>(key[i]);
        if (c == k) continue;
        if (!(job.key.fold_letters && is_letter(k) && (c | 0x20) == (k | 0x20))) return false;
    }
    // The word begins with the key. Whole: the slot keeps no more of it,
    // because the word ends there (at white space, or a NUL byte as a C
    // string) or the key fills the slot.
    if (!job.key.whole_word || key.size() == pt.kept) return true;
    const unsigned char after = static_cast<unsigned char>(word[key.size()]);
    return after == '\0' || ascii::is_word_space(after);
}

// Where the pass stands between windows.
struct State {
    unsigned phase = 0;       // of the next word start, within its record
    std::uint64_t carry = 1;  // the byte before the window is white space
    // The last window that holds a record start: its word starts, its file
    // offset, the phase at its start.
    std::uint64_t last_starts = 0;
    std::uint64_t last_base = 0;
    unsigned last_phase = 0;
    bool seen = false;
    std::uint64_t before = 0;  // without one: the last record start before the windows
};

// What a helper thread learns of a part of the file without knowing the
// phase at its start: its word starts, the phases (counted from the part's
// start) of those the key matches, and where its last record_words word
// starts are, enough to find the part's last record start once the phase
// is known. Not ok: the part was cut short, the pass reads it itself.
struct Count {
    bool ok = false;
    std::uint64_t carry = 1;  // in: the byte before the part is white space; out: its last byte is
    std::uint64_t words = 0;
    std::uint64_t residues = 0;  // bit r: a word the key matches whose index in the part is r modulo record_words
    std::uint64_t base = 0;      // the file offset of the part
    // Of the last record_words word starts, each at [its index in the part
    // modulo record_words]: its offset from base.
    std::uint32_t last_starts[kMaxRecordWords];
};

struct Stop {
    bool kept;
    std::uint64_t record_start;  // when kept
};

// The phase arithmetic without division, for records of up to 64 words.
struct Tables {
    unsigned char phase_after[2 * kMaxRecordWords + 1];  // (phase + words) % record_words, words <= 64
    unsigned char to_next_record[kMaxRecordWords];       // word starts before the next record start
    explicit Tables(std::size_t record_words) {
        unsigned char phase = 0;
        for (unsigned char& after : phase_after) {
            after = phase;
            if (++phase == record_words) phase = 0;
        }
        for (std::size_t p = 0; p < kMaxRecordWords; ++p)
            to_next_record[p] = static_cast<unsigned char>(p > 0 && p < record_words ? record_words - p : 0);
    }
};

// The start of the last record the windows so far hold, else the one
// before them.
inline std::uint64_t last_record_start(const State& s, const Tables& t, std::uint64_t record_words) {
    if (!s.seen) return s.before;
    const std::uint64_t first = t.to_next_record[s.last_phase];  // the first record start in that window
    const std::uint64_t records_after = (count_bits_plain(s.last_starts) - 1 - first) / record_words;
    return s.last_base + nth_bit_plain(s.last_starts, first + records_after * record_words);
}

}  // namespace core::word_scan::windows
