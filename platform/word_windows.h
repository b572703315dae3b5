#pragma once
// The 64-byte windows of platform/word_scan.cpp, written once for every
// instruction set: templates on word_scan::Isa, always inlined, so each is
// compiled inside the functions of word_scan.cpp that carry the target
// attribute of its set (the AVX2 ones there, with POPCNT and BMI2) and
// nowhere else. The vectors are the compiler's own (vector_size): the
// same expression becomes SSE2 or AVX2 code by the attribute; only taking
// one bit of each byte is an instruction of its own per set. Portable: a
// plain loop over the bytes, for any processor.
//
// Internal to word_scan.cpp; not a header for other users.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>  // declares the builtins of every instruction set
#endif

#include "platform/ascii.h"
#include "platform/word_scan.h"

namespace pc::word_scan::windows {

#define WINDOWS_INLINE [[gnu::always_inline]] inline

// A-Z and a-z: the bytes a folded key matches in either case.
constexpr bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

template <Isa I>
WINDOWS_INLINE std::uint64_t count_bits(std::uint64_t x) {
    if constexpr (I == Isa::Avx2) {
        return static_cast<std::uint64_t>(__builtin_popcountll(x));
    } else {
        // Without POPCNT the builtin is a library call.
        x -= (x >> 1) & 0x5555555555555555u;
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return (x * 0x0101010101010101u) >> 56;
    }
}

// Where the i-th set bit of `mask` (from 0) is; the mask has more than i.
template <Isa I>
WINDOWS_INLINE unsigned nth_bit(std::uint64_t mask, std::uint64_t i) {
#if defined(__x86_64__)
    if constexpr (I == Isa::Avx2)
        return static_cast<unsigned>(__builtin_ctzll(__builtin_ia32_pdep_di(std::uint64_t{1} << i, mask)));
#endif
    for (; i > 0; --i) mask &= mask - 1;
    return static_cast<unsigned>(__builtin_ctzll(mask));
}

// What a window is compared with: the key's first two bytes (`fold` set
// for a letter that matches either case). A byte the key lacks is 0xFF in
// both, which every byte matches.
struct Pattern {
    unsigned char fold[2], want[2];
};
inline Pattern pattern_of(const Job& job) {
    Pattern pt{};
    for (std::size_t i = 0; i < 2; ++i) {
        const unsigned char c = i < job.prefix_size ? static_cast<unsigned char>(job.prefix[i]) : 0xFF;
        pt.fold[i] = i >= job.prefix_size ? 0xFF : job.fold && is_letter(c) ? 0x20 : 0;
        pt.want[i] = c | pt.fold[i];
    }
    return pt;
}

// Of the 64 bytes at p, one bit each: white space; equal to the key's
// first byte; equal to its second.
struct Masks {
    std::uint64_t spaces = 0, first = 0, second = 0;
};

#if defined(__x86_64__)
template <Isa I>
struct Lanes;
template <>
struct Lanes<Isa::Sse2> {
    typedef unsigned char V __attribute__((vector_size(16)));
    typedef char Signed __attribute__((vector_size(16)));
    WINDOWS_INLINE static std::uint64_t bits(const V& v) {
        return static_cast<std::uint16_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Signed>(v)));
    }
};
template <>
struct Lanes<Isa::Avx2> {
    typedef unsigned char V __attribute__((vector_size(32)));
    typedef char Signed __attribute__((vector_size(32)));
    WINDOWS_INLINE static std::uint64_t bits(const V& v) {
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(reinterpret_cast<Signed>(v)));
    }
};
#endif

// The white space of a data file (ascii::is_word_space), byte by byte.
// (By reference: a wide vector passed by value would change the ABI.)
template <class L>
WINDOWS_INLINE std::uint64_t space_bits(const typename L::V& v) {
    using V = typename L::V;
    const V from_tab = v - static_cast<unsigned char>('\t');  // \t \n \v \f \r: 0..4
    return L::bits(reinterpret_cast<V>((v == ' ') | (from_tab <= 4) | (v == ascii::kCtrlZ)));
}

template <Isa I>
WINDOWS_INLINE Masks masks_of(const char* p, const Pattern& pt) {
    Masks m;
#if defined(__x86_64__)
    if constexpr (I != Isa::Portable) {
        using L = Lanes<I>;
        using V = typename L::V;
        constexpr int kWidth = sizeof(V);
        for (int lane = 0; lane < 64; lane += kWidth) {
            V v;
            std::memcpy(&v, p + lane, sizeof v);
            m.spaces |= space_bits<L>(v) << lane;
            m.first |= L::bits(reinterpret_cast<V>((v | pt.fold[0]) == pt.want[0])) << lane;
            m.second |= L::bits(reinterpret_cast<V>((v | pt.fold[1]) == pt.want[1])) << lane;
        }
        return m;
    }
#endif
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (ascii::is_word_space(c)) m.spaces |= bit;
        if ((c | pt.fold[0]) == pt.want[0]) m.first |= bit;
        if ((c | pt.fold[1]) == pt.want[1]) m.second |= bit;
    }
    return m;
}

template <Isa I>
WINDOWS_INLINE std::uint64_t spaces_of(const char* p) {
    return masks_of<I>(p, Pattern{{0, 0}, {0, 0}}).spaces;
}

// A special byte of a text to the check: a control character but the tab,
// the CR and the Ctrl-Z (the line end among them), DEL, or above 0x7F.
constexpr bool is_special(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != ascii::kCtrlZ) || c >= 0x7F; }

template <Isa I>
WINDOWS_INLINE TextMasks text_masks_of(const char* p) {
    TextMasks m;
#if defined(__x86_64__)
    if constexpr (I != Isa::Portable) {
        using L = Lanes<I>;
        using V = typename L::V;
        constexpr int kWidth = sizeof(V);
        for (int lane = 0; lane < 64; lane += kWidth) {
            V v;
            std::memcpy(&v, p + lane, sizeof v);
            m.spaces |= space_bits<L>(v) << lane;
            m.blanks |= L::bits(reinterpret_cast<V>((v == ' ') | (v == '\t'))) << lane;
            const V control = reinterpret_cast<V>((v < 0x20) & (v != '\t') & (v != '\r') & (v != ascii::kCtrlZ));
            m.special |= L::bits(control | reinterpret_cast<V>(v >= 0x7F)) << lane;
        }
        return m;
    }
#endif
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (ascii::is_word_space(c)) m.spaces |= bit;
        if (c == ' ' || c == '\t') m.blanks |= bit;
        if (is_special(c)) m.special |= bit;
    }
    return m;
}

// The word starts of a window: its first byte counts as one when the byte
// before the window (carry 1) was white space.
inline std::uint64_t starts_of(std::uint64_t spaces, std::uint64_t carry) { return ~spaces & (spaces << 1 | carry); }

// The word starts whose first one or two bytes are the key's; a word whose
// second byte is in the next window stays one.
inline std::uint64_t candidates_of(std::uint64_t starts, const Masks& m) {
    return starts & m.first & (m.second >> 1 | std::uint64_t{1} << 63);
}

// The word at `word` begins with the whole key (the bytes up to `limit`
// hold it when the file does).
inline bool begins_with_key(const char* word, const char* limit, const Job& job) {
    if (static_cast<std::size_t>(limit - word) < job.prefix_size) return false;
    for (std::size_t i = 0; i < job.prefix_size; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        const unsigned char k = static_cast<unsigned char>(job.prefix[i]);
        if (c == k) continue;
        if (!(job.fold && is_letter(k) && (c | 0x20) == (k | 0x20))) return false;
    }
    return true;
}

}  // namespace pc::word_scan::windows
