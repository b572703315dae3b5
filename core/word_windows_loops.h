// The 64-byte windows of core/word_scan.cpp, written once for every
// instruction set and included there once for each (no include guard), in
// a namespace of its own: WINDOWS_TARGET is the target attribute of the set
// (every function here carries it, so the compiler builds the wide code
// inside them and nowhere else), WINDOWS_WIDTH the width of its vectors in
// bytes (32 for AVX2 with POPCNT and BMI2, 16 for SSE2), 0 for none (the
// portable loops: the bytes one by one, for any processor). The vectors are
// the compiler's own (vector_size), so one expression gives the code of
// every set; only taking a bit of each byte (Lanes, word_windows.h) and the
// bit instructions of AVX2 machines are the set's own. Each file that
// includes it defines scan, count, spaces and text.

WINDOWS_INLINE WINDOWS_TARGET std::uint64_t count_bits(std::uint64_t x) {
#if WINDOWS_WIDTH == 32
    return static_cast<std::uint64_t>(__builtin_popcountll(x));
#else
    return count_bits_plain(x);  // without POPCNT the builtin is a library call
#endif
}

// Where the i-th set bit of `mask` (from 0) is; the mask has more than i.
WINDOWS_INLINE WINDOWS_TARGET unsigned nth_bit(std::uint64_t mask, std::uint64_t i) {
#if WINDOWS_WIDTH == 32
    return static_cast<unsigned>(__builtin_ctzll(__builtin_ia32_pdep_di(std::uint64_t{1} << i, mask)));
#else
    return nth_bit_plain(mask, i);
#endif
}

#if WINDOWS_WIDTH
using L = Lanes<WINDOWS_WIDTH>;
using V = L::V;

// The white space of a data file (ascii::is_word_space) in the lanes at p.
// (Vectors by reference: a wide one passed by value would change the ABI.)
WINDOWS_INLINE WINDOWS_TARGET void load(const char* p, V& v) { std::memcpy(&v, p, sizeof v); }
WINDOWS_INLINE WINDOWS_TARGET std::uint64_t space_bits(const V& v) {
    const V from_tab = v - static_cast<unsigned char>('\t');  // \t \n \v \f \r: 0..4
    return L::bits(reinterpret_cast<V>((v == ' ') | (from_tab <= 4) | (v == ascii::kCtrlZ)));
}
#endif

// Of the 64 bytes at p: white space, and the bytes equal to the key's first
// and second (see Pattern).
WINDOWS_INLINE WINDOWS_TARGET Masks masks_of(const char* p, const Pattern& pt) {
    Masks m;
#if WINDOWS_WIDTH
#pragma GCC unroll 4
    for (int lane = 0; lane < 64; lane += WINDOWS_WIDTH) {
        V v;
        load(p + lane, v);
        m.spaces |= space_bits(v) << lane;
        m.first |= L::bits(reinterpret_cast<V>((v | pt.fold[0]) == pt.want[0])) << lane;
        m.second |= L::bits(reinterpret_cast<V>((v | pt.fold[1]) == pt.want[1])) << lane;
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (ascii::is_word_space(c)) m.spaces |= bit;
        if ((c | pt.fold[0]) == pt.want[0]) m.first |= bit;
        if ((c | pt.fold[1]) == pt.want[1]) m.second |= bit;
    }
#endif
    return m;
}

// The same for the check: white space, blanks and tabs, special bytes.
WINDOWS_INLINE WINDOWS_TARGET TextMasks text_masks_of(const char* p) {
    TextMasks m;
#if WINDOWS_WIDTH
#pragma GCC unroll 4
    for (int lane = 0; lane < 64; lane += WINDOWS_WIDTH) {
        V v;
        load(p + lane, v);
        m.spaces |= space_bits(v) << lane;
        m.blanks |= L::bits(reinterpret_cast<V>((v == ' ') | (v == '\t'))) << lane;
        const V control = reinterpret_cast<V>((v < 0x20) & (v != '\t') & (v != '\r') & (v != ascii::kCtrlZ));
        m.special |= L::bits(control | reinterpret_cast<V>(v >= 0x7F)) << lane;
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (ascii::is_word_space(c)) m.spaces |= bit;
        if (c == ' ' || c == '\t') m.blanks |= bit;
        if (is_special(c)) m.special |= bit;
    }
#endif
    return m;
}

// `count` windows of 64 bytes from `p` (file offset `base`); the key word
// is taken from the bytes before `limit`. Stops at the first record whose
// key word the key matches.
WINDOWS_INLINE WINDOWS_TARGET Stop scan_windows(const char* p, std::size_t count, std::uint64_t base, const char* limit,
                                                State& s, const Tables& t, const Job& job) {
    const unsigned record_words = static_cast<unsigned>(job.record_words);
    const unsigned key_word = static_cast<unsigned>(job.key.word);
    const Pattern pattern = pattern_of(job);
    unsigned phase = s.phase;
    std::uint64_t carry = s.carry;
    for (std::size_t w = 0; w < count; ++w, p += 64, base += 64) {
        const Masks m = masks_of(p, pattern);
        const std::uint64_t starts = starts_of(m.spaces, carry);
        carry = m.spaces >> 63;
        std::uint64_t candidates = candidates_of(starts, m);
        while (candidates) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
            candidates &= candidates - 1;
            const std::uint64_t before = count_bits(starts & ((std::uint64_t{1} << at) - 1));
            if (t.phase_after[phase + before] != key_word) continue;
            if (!is_key(p + at, limit, job, pattern)) continue;
            s.phase = phase;
            s.carry = carry;
            // The record starts key_word words back: in this window, or it
            // is the last record start of the windows before.
            if (before >= key_word) return {true, base + nth_bit(starts, before - key_word)};
            return {true, last_record_start(s, t, record_words)};
        }
        const std::uint64_t words = count_bits(starts);
        if (words > t.to_next_record[phase]) {
            s.last_starts = starts;
            s.last_base = base;
            s.last_phase = phase;
            s.seen = true;
        }
        phase = t.phase_after[phase + words];
    }
    s.phase = phase;
    s.carry = carry;
    return {false, 0};
}

// What a helper thread learns of `count` windows from `p` (file offset
// `base`), the key words compared up to `limit`: see Count. The windows
// are counted first; the last ones with word starts are looked at again
// after, from the end back, so that the loop keeps nothing per window.
WINDOWS_INLINE WINDOWS_TARGET void count_windows(const char* p, std::size_t count, std::uint64_t base,
                                                 const char* limit, const Job& job, Count& c) {
    const Pattern pattern = pattern_of(job);
    const std::uint64_t record_words = job.record_words;
    const std::uint64_t carry_in = c.carry;
    std::uint64_t carry = carry_in, words = 0, residues = 0;
    const char* q = p;
    for (std::size_t w = 0; w < count; ++w, q += 64) {
        const Masks m = masks_of(q, pattern);
        const std::uint64_t starts = starts_of(m.spaces, carry);
        carry = m.spaces >> 63;
        for (std::uint64_t candidates = candidates_of(starts, m); candidates; candidates &= candidates - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
            if (!is_key(q + at, limit, job, pattern)) continue;
            const std::uint64_t k = words + count_bits(starts & ((std::uint64_t{1} << at) - 1));
            residues |= std::uint64_t{1} << (k % record_words);
        }
        words += count_bits(starts);
    }
    c.carry = carry;
    c.residues = residues;
    c.words = words;
    c.base = base;
    // The last record_words word starts, from the last window back (each
    // window with word starts holds one at least).
    std::uint64_t after = 0;  // word starts in the windows looked at
    for (std::size_t w = count; w > 0 && after < record_words;) {
        --w;
        const char* const window = p + 64 * w;
        const std::uint64_t before = w == 0 ? carry_in : is_word_space(static_cast<unsigned char>(window[-1])) ? 1 : 0;
        std::uint64_t starts = starts_of(masks_of(window, pattern).spaces, before);
        std::uint64_t k = words - after - count_bits(starts);  // the index of the window's first word start
        after += count_bits(starts);
        for (; starts; starts &= starts - 1, ++k)
            if (k + record_words >= words)  // one of the last record_words
                c.last_starts[k % record_words] = static_cast<std::uint32_t>(64 * w + __builtin_ctzll(starts));
    }
}

// The entries, one of each for the set.
WINDOWS_TARGET Stop scan(const char* p, std::size_t count, std::uint64_t base, const char* limit, State& s,
                         const Tables& t, const Job& job) {
    return scan_windows(p, count, base, limit, s, t, job);
}
WINDOWS_TARGET void count(const char* p, std::size_t count, std::uint64_t base, const char* limit, const Job& job,
                          Count& c) {
    count_windows(p, count, base, limit, job, c);
}
WINDOWS_TARGET std::uint64_t spaces(const char* p) { return masks_of(p, Pattern{{0, 0}, {0, 0}, 0, 0, 0}).spaces; }
WINDOWS_TARGET TextMasks text(const char* p) { return text_masks_of(p); }
