// The window loop of platform/word_scan.cpp, included there once for each
// instruction set (no include guard): SCAN_TARGET is the function
// attribute that selects it, SCAN_WIDE 1 for AVX2 with POPCNT and BMI2, 0
// for SSE2 alone. Every function here carries SCAN_TARGET, so the
// intrinsics of the wide loop are compiled inside it and nowhere else.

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

// The start of the last record the windows so far hold (they hold one).
SCAN_TARGET inline std::uint64_t last_record_start(const State& s, const Tables& t, std::uint64_t record_words) {
    const std::uint64_t first = t.to_next_record[s.last_phase];  // the first record start in that window
    const std::uint64_t records_after = (count_bits(s.last_starts) - 1 - first) / record_words;
    return s.last_base + nth_bit(s.last_starts, first + records_after * record_words);
}

// `count` windows of 64 bytes from `p` (file offset `base`); the key word
// is taken from the bytes before `limit`. Stops at the first record kept.
SCAN_TARGET Stop scan_windows(const char* p, std::size_t count, std::uint64_t base, const char* limit, State& s,
                              const Tables& t, const Job& job) {
    const unsigned record_words = static_cast<unsigned>(job.record_words);
    const unsigned key_word = static_cast<unsigned>(job.key_word);
    // A prefix byte not given compares as 0xFF with every byte or 0xFF.
    auto fold_of = [&](std::size_t i) -> char {
        if (i >= job.prefix_size) return static_cast<char>(0xFF);
        const unsigned char c = job.prefix[i];
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        return job.fold && letter ? 0x20 : 0;
    };
    auto wanted_of = [&](std::size_t i) -> char {
        if (i >= job.prefix_size) return static_cast<char>(0xFF);
        return static_cast<char>(job.prefix[i] | static_cast<unsigned char>(fold_of(i)));
    };
#if SCAN_WIDE
    using Vec = __m256i;
    constexpr int kLane = 32;
#define SCAN_SET1 _mm256_set1_epi8
#define SCAN_BITS(m) std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m))}
#else
    using Vec = __m128i;
    constexpr int kLane = 16;
#define SCAN_SET1 _mm_set1_epi8
#define SCAN_BITS(m) std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))}
#endif
    // Lambdas would not carry SCAN_TARGET: the vector steps are spelled out.
    const Vec fold0 = SCAN_SET1(fold_of(0)), want0 = SCAN_SET1(wanted_of(0));
    const Vec fold1 = SCAN_SET1(fold_of(1)), want1 = SCAN_SET1(wanted_of(1));
    const Vec blank = SCAN_SET1(' '), tab = SCAN_SET1('\t'), four = SCAN_SET1(4);
    const Vec ctrl_z = SCAN_SET1(static_cast<char>(kCtrlZ));

    unsigned phase = s.phase;
    std::uint64_t carry = s.carry;
    for (std::size_t w = 0; w < count; ++w, p += 64, base += 64) {
        std::uint64_t spaces = 0, first = 0, second = 0;
        for (int lane = 0; lane < 64; lane += kLane) {
#if SCAN_WIDE
            const Vec v = _mm256_loadu_si256(reinterpret_cast<const Vec*>(p + lane));
            const Vec from_tab = _mm256_sub_epi8(v, tab);  // \t \n \v \f \r: 0..4
            const Vec space = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, blank), _mm256_cmpeq_epi8(_mm256_min_epu8(from_tab, four), from_tab)),
                _mm256_cmpeq_epi8(v, ctrl_z));
            spaces |= SCAN_BITS(space) << lane;
            first |= SCAN_BITS(_mm256_cmpeq_epi8(_mm256_or_si256(v, fold0), want0)) << lane;
            second |= SCAN_BITS(_mm256_cmpeq_epi8(_mm256_or_si256(v, fold1), want1)) << lane;
#else
            const Vec v = _mm_loadu_si128(reinterpret_cast<const Vec*>(p + lane));
            const Vec from_tab = _mm_sub_epi8(v, tab);
            const Vec space =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(_mm_min_epu8(from_tab, four), from_tab)),
                             _mm_cmpeq_epi8(v, ctrl_z));
            spaces |= SCAN_BITS(space) << lane;
            first |= SCAN_BITS(_mm_cmpeq_epi8(_mm_or_si128(v, fold0), want0)) << lane;
            second |= SCAN_BITS(_mm_cmpeq_epi8(_mm_or_si128(v, fold1), want1)) << lane;
#endif
        }
        const std::uint64_t starts = ~spaces & (spaces << 1 | carry);
        carry = spaces >> 63;
        // A word whose second byte is in the next window stays a candidate.
        std::uint64_t candidates = starts & first & (second >> 1 | std::uint64_t{1} << 63);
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
#undef SCAN_SET1
#undef SCAN_BITS
