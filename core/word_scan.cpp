#include "core/word_scan.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

#include "core/ascii.h"
#include "core/file_io.h"
#include "core/parts_ahead.h"
#include "core/word_windows.h"

namespace core::word_scan {

namespace {
using ascii::is_word_space;
using namespace windows;

// Each loop compiled for each instruction set.
#if defined(__x86_64__)
namespace avx2 {
#define WINDOWS_TARGET __attribute__((target("avx2,popcnt,bmi2")))
#define WINDOWS_WIDTH 32
#include "core/word_windows_loops.h"
#undef WINDOWS_TARGET
#undef WINDOWS_WIDTH
}  // namespace avx2
namespace sse2 {
#define WINDOWS_TARGET
#define WINDOWS_WIDTH 16
#include "core/word_windows_loops.h"
#undef WINDOWS_TARGET
#undef WINDOWS_WIDTH
}  // namespace sse2
#endif
namespace portable {
#define WINDOWS_TARGET
#define WINDOWS_WIDTH 0
#include "core/word_windows_loops.h"
#undef WINDOWS_TARGET
#undef WINDOWS_WIDTH
}  // namespace portable

struct Loops {
    Stop (*scan)(const char*, std::size_t, std::uint64_t, const char*, State&, const Tables&, const Job&);
    void (*count)(const char*, std::size_t, std::uint64_t, const char*, const Job&, Count&);
    SpaceMask spaces;
    TextMask text;
};

Loops loops_for(Isa isa) {
    switch (isa) {
#if defined(__x86_64__)
        case Isa::Avx2: return {avx2::scan, avx2::count, avx2::spaces, avx2::text};
        case Isa::Sse2: return {sse2::scan, sse2::count, sse2::spaces, sse2::text};
#else
        case Isa::Avx2:
        case Isa::Sse2:
#endif
        case Isa::Portable: break;
    }
    return {portable::scan, portable::count, portable::spaces, portable::text};
}

std::atomic<std::size_t> g_part_size{kChunk};
std::atomic<void (*)()> g_part_watcher{nullptr};

std::size_t part_size() { return g_part_size.load(std::memory_order_relaxed); }

// The pass goes on to the next part of the file.
void next_part() {
    if (void (*const watcher)() = g_part_watcher.load(std::memory_order_relaxed)) watcher();
}

// The part of the file from `begin`, and the key words that cross its end,
// read into `part` (from `begin` rounded down to kReadAlign, so that the
// read runs at full speed); blanks after what was read, so that the
// windows may run over the end of the file. The part read ahead when it
// holds `begin` in its first window (a pass's windows may end up to 63
// bytes past a part's end); then the one after it is read ahead.
void read_part(int fd, std::uint64_t begin, Part& part) {
    constexpr std::size_t kBytes = kReadAlign + kChunk + kOverlap + 64;
    if (!part.bytes) part.bytes = aligned_bytes(kBytes);
    const std::size_t size = part_size();
    bool known;
    struct stat st {};
    std::chrono::steady_clock::time_point asked;
    std::size_t got;
    if (part.reading_next) ReadAhead::wait(part.next);
    const ReadAhead::Read& next = part.next;
    if (part.reading_next && next.want == size + kOverlap && begin >= next.offset && begin - next.offset < 64 &&
        next.got > begin - next.offset) {
        std::swap(part.bytes, part.next_bytes);
        begin = next.offset;
        known = next.known;
        st = next.st;
        asked = next.asked;
        got = next.got;
    } else {
        // Asked before the read: a change during it shows at the next pass.
        asked = std::chrono::steady_clock::now();
        known = ::fstat(fd, &st) == 0;
        got = read_aligned(fd, part.bytes.get(), size + kOverlap, begin);
    }
    part.reading_next = false;
    part.file_size = known ? static_cast<std::uint64_t>(st.st_size) : ~std::uint64_t{0};
    part.changed = st.st_mtim;
    part.asked = asked;
    const std::size_t lead = static_cast<std::size_t>(begin % kReadAlign);
    part.offset = begin - lead;
    part.size = got > 0 ? lead + got : 0;
    std::memset(part.bytes.get() + part.size, ' ', 64);
    part.to_end = got < size + kOverlap;
    part.windows_end = begin + (part.to_end ? got : size);
    if (part.to_end) return;
    if (!part.next_bytes) part.next_bytes = aligned_bytes(kBytes);
    part.next.fd = fd;
    part.next.buf = part.next_bytes.get();
    part.next.want = size + kOverlap;
    part.next.offset = part.windows_end;
    ReadAhead::begin(part.next);
    part.reading_next = true;
}

// Whether the file is still what it was when `part` was read, as far as
// it was asked last (see kAskAgain).
bool unchanged(int fd, Part& part) {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (now - part.asked <= kAskAgain) return true;
    part.asked = now;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == part.file_size &&
           st.st_mtim.tv_sec == part.changed.tv_sec && st.st_mtim.tv_nsec == part.changed.tv_nsec;
}

// The windows of the part from `pos` on, the last one starting before its
// windows_end: the record kept, or none (pos is then after the windows).
Stop scan_part(const Part& part, std::uint64_t& pos, State& s, const Tables& t, const Job& job, const Loops& loops) {
    const std::size_t windows = static_cast<std::size_t>((part.windows_end - pos + 63) / 64);
    const char* const bytes = part.bytes.get();
    const Stop stop = loops.scan(bytes + (pos - part.offset), windows, pos, bytes + part.size, s, t, job);
    if (!stop.kept) pos += 64 * windows;  // past windows_end only into the bytes after the part
    return stop;
}

// The result, with the bytes from `stand` on that the part holds.
Result ending(Outcome outcome, std::uint64_t stand, const Part& part, const Job& job) {
    std::size_t copied = 0;
    if (part.size > 0 && stand >= part.offset && stand < part.offset + part.size) {
        const std::uint64_t held = part.offset + part.size - stand;
        copied = held < job.block_size ? static_cast<std::size_t>(held) : job.block_size;
        std::memcpy(job.block, part.bytes.get() + (stand - part.offset), copied);
    }
    return {outcome, stand, copied};
}

// The helper threads: each reads and counts the next part in a buffer of
// its own (core/parts_ahead.h).
class Helpers {
public:
    void start(int fd, std::uint64_t from, std::uint64_t size, const Job& job, const Loops& loops) {
        fd_ = fd;
        from_ = from;
        size_ = size;
        part_ = part_size();
        job_ = &job;
        loops_ = loops;
        ahead_.start((size - from + part_ - 1) / part_, kReadAlign + kChunk + 1 + kOverlap + 64,
                     [this](std::uint64_t i, char* buf) { return count_part(i, buf); });
    }
    // The count of part i, when it is there; the parts are taken in order.
    Count take(std::uint64_t i) { return ahead_.take(i); }
    std::uint64_t parts() const { return ahead_.parts(); }
    std::uint64_t part() const { return part_; }

private:
    // Part i from the byte before it (for the carry) into `buf`.
    Count count_part(std::uint64_t i, char* buf) const {
        Count c;
        const std::uint64_t begin = from_ + i * part_;
        const std::uint64_t end = size_ - begin < part_ ? size_ : begin + part_;
        const std::size_t want = static_cast<std::size_t>(end - begin) + 1 + kOverlap;
        const std::size_t got = read_aligned(fd_, buf, want, begin - 1);
        if (got < static_cast<std::size_t>(end - begin) + 1) return c;  // cut short: the pass reads it itself
        char* const before = buf + (begin - 1) % kReadAlign;            // the byte before the part
        std::memset(before + got, ' ', 64);
        c.carry = is_word_space(static_cast<unsigned char>(before[0])) ? 1 : 0;
        loops_.count(before + 1, static_cast<std::size_t>((end - begin + 63) / 64), begin, before + got, *job_, c);
        c.ok = true;
        return c;
    }
    int fd_ = -1;
    std::uint64_t from_ = 0, size_ = 0, part_ = 0;
    const Job* job_ = nullptr;
    Loops loops_{};
    PartsAhead<Count> ahead_;  // last: its helpers stop before the rest goes
};

// A part a helper counted, taken into the pass without looking at it again.
void take_count(const Count& c, State& s, const Tables& t, const Job& job) {
    const std::uint64_t first = t.to_next_record[s.phase];  // word starts before the part's first record start
    if (c.words > first) {
        const std::uint64_t last = first + (c.words - 1 - first) / job.record_words * job.record_words;
        s.before = c.base + c.last_starts[last % job.record_words];
        s.seen = false;
    }
    s.phase = static_cast<unsigned>((s.phase + c.words) % job.record_words);
    s.carry = c.carry;
}

// Passes this long after two parts without a record found go on in parts
// counted by the helper threads.
constexpr std::uint64_t kPartsAlone = 2;
constexpr std::uint64_t kPartsForHelpers = 4;

// The rest of the file from `pos` (its size `size` now) in parts: each
// counted on a helper thread and taken as counted, unless a word there
// that the key matches has the key word's phase (or the helper could not
// tell): the pass then reads it again itself, in order.
Result pass_in_parts(int fd, const Job& job, Part& part, const Loops& loops, std::uint64_t pos, std::uint64_t size,
                     State& s, const Tables& t) {
    Helpers helpers;  // stopped when the pass ends, however it ends
    helpers.start(fd, pos, size, job, loops);
    const std::uint64_t record_words = job.record_words;
    for (std::uint64_t i = 0; i < helpers.parts(); ++i) {
        next_part();
        const Count c = helpers.take(i);
        const unsigned wanted = static_cast<unsigned>((job.key.word + record_words - s.phase) % record_words);
        if (c.ok && !(c.residues >> wanted & 1)) {
            take_count(c, s, t, job);
            continue;
        }
        std::uint64_t at = pos + i * helpers.part();
        read_part(fd, at, part);
        const Stop stop = scan_part(part, at, s, t, job, loops);
        if (stop.kept) return ending(Outcome::Kept, stop.record_start, part, job);
        if (part.to_end) break;  // the file ends sooner than it did
    }
    return ending(Outcome::End, last_record_start(s, t, record_words), part, job);
}

}  // namespace

Isa best_isa() {
#if defined(__x86_64__)
    static const bool wide =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi2");
    return wide ? Isa::Avx2 : Isa::Sse2;
#else
    return Isa::Portable;
#endif
}

const char* isa_name(Isa isa) {
    const Loops loops = loops_for(isa);
    return loops.scan == portable::scan ? "portable" : isa == Isa::Avx2 ? "avx2" : "sse2";
}

SpaceMask space_mask(Isa isa) { return loops_for(isa).spaces; }

TextMask text_mask(Isa isa) { return loops_for(isa).text; }

void set_part_size(std::size_t bytes) {
    // Whole windows, so that the helpers' parts end where the pass's windows do.
    g_part_size.store(bytes < kOverlap || bytes > kChunk ? kChunk : bytes / 64 * 64, std::memory_order_relaxed);
}

void watch_parts(void (*next)()) { g_part_watcher.store(next, std::memory_order_relaxed); }

Result scan(int fd, std::uint64_t from, const Job& job, Part& part, Isa isa, bool helped) {
    const Loops loops = loops_for(isa);
    // Built once for every record length, not for each of a search's many passes.
    static const std::vector<Tables> all_tables = [] {
        std::vector<Tables> all;
        for (std::size_t words = 1; words <= kMaxRecordWords; ++words) all.emplace_back(words);
        return all;
    }();
    const Tables& tables = all_tables[job.record_words - 1];
    State s;
    s.before = from;
    std::uint64_t pos = from;
    std::uint64_t parts = 0;
    if (part.holds(pos) && !unchanged(fd, part)) part.release();
    for (;;) {
        if (!part.holds(pos)) {
            // The size the file had when the last part was read (a file
            // that could not be asked about has none).
            const std::uint64_t size = part.file_size;
            if (helped && parts >= kPartsAlone && size != ~std::uint64_t{0} && size > pos &&
                size - pos >= kPartsForHelpers * part_size())
                return pass_in_parts(fd, job, part, loops, pos, size, s, tables);
            next_part();
            read_part(fd, pos, part);
            if (part.size == 0) break;  // nothing more
        }
        const Stop stop = scan_part(part, pos, s, tables, job, loops);
        if (stop.kept) return ending(Outcome::Kept, stop.record_start, part, job);
        if (part.to_end) break;  // the end of the file as the read met it
        ++parts;
    }
    return ending(Outcome::End, last_record_start(s, tables, job.record_words), part, job);
}

}  // namespace core::word_scan
