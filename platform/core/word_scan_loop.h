// The window loops of platform/core/word_scan.cpp, included there once for each
// instruction set (no include guard): SCAN_TARGET is the function
// attribute that selects it, SCAN_WIDE 1 for AVX2 with POPCNT and BMI2, 0
// for SSE2 alone. Every function here that holds an intrinsic carries
// SCAN_TARGET (a lambda would not), so the wide loop is compiled inside it
// and nowhere else.

SCAN_TARGET inline std::uint64_t count_bits(std::uint64_t x) {
#if SCAN_WIDE
    return static_cast<std::uint64_t>(__builtin_popcountll(x));
#else
    // Without POPCNT the builtin is a library call.
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (x * 0x0101010101010101u) >> 56;
#endif
}

// Where the i-th set bit of `mask` (from 0) is; the mask has more than i.
SCAN_TARGET inline unsigned nth_bit(std::uint64_t mask, std::uint64_t i) {
#if SCAN_WIDE
    return static_cast<unsigned>(__builtin_ctzll(_pdep_u64(std::uint64_t{1} << i, mask)));
#else
    for (; i > 0; --i) mask &= mask - 1;
    return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
}

// The start of the last record the windows so far hold, else the one
// before them.
SCAN_TARGET inline std::uint64_t last_record_start(const State& s, const Tables& t, std::uint64_t record_words) {
    if (!s.seen) return s.before;
    const std::uint64_t first = t.to_next_record[s.last_phase];  // the first record start in that window
    const std::uint64_t records_after = (count_bits(s.last_starts) - 1 - first) / record_words;
    return s.last_base + nth_bit(s.last_starts, first + records_after * record_words);
}

#if SCAN_WIDE
using Vec = __m256i;
#define SCAN_SET1 _mm256_set1_epi8
#else
using Vec = __m128i;
#define SCAN_SET1 _mm_set1_epi8
#endif

// The bytes a window is compared with. A prefix byte not given compares as
// 0xFF with every byte or 0xFF.
struct Pattern {
    Vec fold0, want0, fold1, want1, blank, tab, four, ctrl_z;
};

SCAN_TARGET inline Pattern pattern_of(const Job& job) {
    char fold[2], want[2];
    for (std::size_t i = 0; i < 2; ++i) {
        const unsigned char c = job.prefix[i];
        fold[i] = i >= job.prefix_size ? static_cast<char>(0xFF) : job.fold && is_letter(c) ? 0x20 : 0;
        want[i] = static_cast<char>(i >= job.prefix_size ? 0xFF : c | static_cast<unsigned char>(fold[i]));
    }
    return {SCAN_SET1(fold[0]), SCAN_SET1(want[0]), SCAN_SET1(fold[1]), SCAN_SET1(want[1]),
            SCAN_SET1(' '),     SCAN_SET1('\t'),    SCAN_SET1(4),       SCAN_SET1(static_cast<char>(kCtrlZ))};
}
#undef SCAN_SET1

// Of the 64 bytes at p, one bit each: white space; equal to the prefix's
// first byte; equal to its second.
struct Masks {
    std::uint64_t spaces = 0, first = 0, second = 0;
};

SCAN_TARGET inline Masks masks_of(const char* p, const Pattern& pt) {
    Masks m;
#if SCAN_WIDE
    for (int lane = 0; lane < 64; lane += 32) {
        const Vec v = _mm256_loadu_si256(reinterpret_cast<const Vec*>(p + lane));
        const Vec from_tab = _mm256_sub_epi8(v, pt.tab);  // \t \n \v \f \r: 0..4
        const Vec space =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, pt.blank),
                                            _mm256_cmpeq_epi8(_mm256_min_epu8(from_tab, pt.four), from_tab)),
                            _mm256_cmpeq_epi8(v, pt.ctrl_z));
        m.spaces |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(space))} << lane;
        m.first |= std::uint64_t{static_cast<std::uint32_t>(
                       _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(v, pt.fold0), pt.want0)))}
                   << lane;
        m.second |= std::uint64_t{static_cast<std::uint32_t>(
                        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(v, pt.fold1), pt.want1)))}
                    << lane;
    }
#else
    for (int lane = 0; lane < 64; lane += 16) {
        const Vec v = _mm_loadu_si128(reinterpret_cast<const Vec*>(p + lane));
        const Vec from_tab = _mm_sub_epi8(v, pt.tab);
        const Vec space = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, pt.blank), _mm_cmpeq_epi8(_mm_min_epu8(from_tab, pt.four), from_tab)),
            _mm_cmpeq_epi8(v, pt.ctrl_z));
        m.spaces |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(space))} << lane;
        m.first |= std::uint64_t{static_cast<std::uint16_t>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, pt.fold0), pt.want0)))}
                   << lane;
        m.second |= std::uint64_t{static_cast<std::uint16_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, pt.fold1), pt.want1)))}
                    << lane;
    }
#endif
    return m;
}

// The word starts of a window whose first one or two bytes are the
// prefix's; a word whose second byte is in the next window stays one.
inline std::uint64_t candidates_of(std::uint64_t starts, const Masks& m) {
    return starts & m.first & (m.second >> 1 | std::uint64_t{1} << 63);
}

// `count` windows of 64 bytes from `p` (file offset `base`); the key word
// is taken from the bytes before `limit`. Stops at the first record kept.
SCAN_TARGET Stop scan_windows(const char* p, std::size_t count, std::uint64_t base, const char* limit, State& s,
                              const Tables& t, const Job& job) {
    const unsigned record_words = static_cast<unsigned>(job.record_words);
    const unsigned key_word = static_cast<unsigned>(job.key_word);
    const Pattern pattern = pattern_of(job);
    unsigned phase = s.phase;
    std::uint64_t carry = s.carry;
    for (std::size_t w = 0; w < count; ++w, p += 64, base += 64) {
        const Masks m = masks_of(p, pattern);
        const std::uint64_t starts = ~m.spaces & (m.spaces << 1 | carry);
        carry = m.spaces >> 63;
        std::uint64_t candidates = candidates_of(starts, m);
        while (candidates) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
            candidates &= candidates - 1;
            const std::uint64_t before = count_bits(starts & ((std::uint64_t{1} << at) - 1));
            if (t.phase_after[phase + before] != key_word) continue;
            const char* const word = p + at;
            std::size_t len = 0;
            const std::size_t most = job.cap > 0 ? job.cap - 1 : 0;
            while (len < most && word + len < limit && !is_word_space(static_cast<unsigned char>(word[len]))) ++len;
            if (job.cap > 0) {
                std::memcpy(job.key, word, len);
                job.key[len] = '\0';
            }
            if (!job.keep(job.context)) continue;
            s.phase = phase;
            s.carry = carry;
            // The record starts key_word words back: in this window, or it
            // is the last record start of the windows before.
            if (before >= key_word) return {true, base + nth_bit(starts, before - key_word), w};
            return {true, last_record_start(s, t, record_words), w};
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
    return {false, 0, count};
}

// What a helper thread learns of a part of the file without knowing where
// the records fall in it: see Count.
SCAN_TARGET void count_windows(const char* p, std::size_t count, std::uint64_t base, const Job& job, Count& c) {
    const Pattern pattern = pattern_of(job);
    const unsigned char second_fold = job.fold && is_letter(job.prefix[1]) ? 0x20 : 0;
    const unsigned char second_wanted = job.prefix[1] | second_fold;
    std::uint64_t carry = c.carry, words = c.words;
    for (std::size_t w = 0; w < count; ++w, p += 64, base += 64) {
        const Masks m = masks_of(p, pattern);
        const std::uint64_t starts = ~m.spaces & (m.spaces << 1 | carry);
        carry = m.spaces >> 63;
        std::uint64_t candidates = candidates_of(starts, m);
        // One whose second byte is in the next window: that byte decides,
        // when this loop has it (a part looked at again costs more than
        // keep()).
        if (candidates >> 63 && job.prefix_size == 2 && w + 1 < count &&
            (static_cast<unsigned char>(p[64]) | second_fold) != second_wanted)
            candidates &= ~(std::uint64_t{1} << 63);
        for (; candidates; candidates &= candidates - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
            const std::uint64_t k = words + count_bits(starts & ((std::uint64_t{1} << at) - 1));
            c.residues |= std::uint64_t{1} << (k % job.record_words);
        }
        if (starts) {
            c.recent[c.recent_count++ % Count::kRecent] = {starts, base, words};
            words += count_bits(starts);
        }
    }
    c.carry = carry;
    c.words = words;
}
