#include "platform/core/word_scan.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/core/ascii.h"

namespace pc::word_scan {

namespace {
using ascii::is_word_space;
using ascii::kCtrlZ;

// The bytes the prefix folds: A-Z and a-z.
constexpr bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Where the pass stands between windows.
struct State {
    unsigned phase = 0;         // of the next word start, within its record
    std::uint64_t carry = 1;    // the byte before the window is white space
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
// start) of those that begin with the prefix, and the last few windows
// with word starts, enough to find the part's last record start once the
// phase is known. Not ok: the part is to be looked at again, in order.
struct Count {
    static constexpr std::size_t kRecent = 16;
    struct Window {
        std::uint64_t starts, base, words_before;
    };
    bool ok = false;
    std::uint64_t carry = 1;  // in: the byte before the part is white space; out: its last byte is
    std::uint64_t words = 0;
    std::uint64_t residues = 0;  // bit r: a candidate whose index in the part is r modulo record_words
    Window recent[kRecent];
    std::size_t recent_count = 0;
};

struct Stop {
    bool kept;
    std::uint64_t record_start;  // when kept
    std::size_t windows;         // passed over whole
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

#if defined(__x86_64__)
namespace wide {
#define SCAN_TARGET __attribute__((target("avx2,popcnt,bmi2")))
#define SCAN_WIDE 1
#include "platform/core/word_scan_loop.h"
#undef SCAN_TARGET
#undef SCAN_WIDE
}  // namespace wide
#endif

namespace narrow {
#define SCAN_TARGET
#define SCAN_WIDE 0
#include "platform/core/word_scan_loop.h"
#undef SCAN_TARGET
#undef SCAN_WIDE
}  // namespace narrow

bool has_wide() {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                             __builtin_cpu_supports("bmi2");
    return wide;
#else
    return false;
#endif
}

struct Loops {
    Stop (*scan)(const char*, std::size_t, std::uint64_t, const char*, State&, const Tables&, const Job&);
    void (*count)(const char*, std::size_t, std::uint64_t, const Job&, Count&);
};

Loops loops_for(bool sse2_only) {
#if defined(__x86_64__)
    if (!sse2_only && has_wide()) return {wide::scan_windows, wide::count_windows};
#endif
    (void)sse2_only;
    return {narrow::scan_windows, narrow::count_windows};
}

std::atomic<std::size_t> g_part_size{kChunk};

// The fault guard: the mapping the pass on this thread is reading, and
// where to go back to when a page of it is gone.
struct Guard {
    sigjmp_buf back;
    const char* volatile low = nullptr;
    const char* volatile high = nullptr;
};
thread_local Guard* t_guard = nullptr;
struct sigaction g_before;  // the handler that was there before ours

extern "C" void on_bus_error(int sig, siginfo_t* info, void* context) {
    Guard* const guard = t_guard;
    const char* const at = static_cast<const char*>(info->si_addr);
    if (guard && info->si_code > 0 && at >= guard->low && at < guard->high) siglongjmp(guard->back, 1);
    // Not a fault of the pass: the handler before ours takes it. A fault
    // comes again when the access is retried; a signal sent is sent again.
    ::sigaction(SIGBUS, &g_before, nullptr);
    if (info->si_code <= 0) ::raise(sig);
    (void)context;
}

// Ours in front of whatever is there (a front end may have put its own in
// after an earlier pass).
void guard_bus_errors() {
    struct sigaction now {};
    ::sigaction(SIGBUS, nullptr, &now);
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_bus_error) return;
    g_before = now;
    struct sigaction ours {};
    ours.sa_sigaction = on_bus_error;
    ours.sa_flags = SA_SIGINFO | SA_NODEFER;  // siglongjmp leaves the mask as it was
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGBUS, &ours, nullptr);
}

std::uint64_t page_size() {
    static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Maps [begin, end) of a file of `size` bytes (end at most size), from the
// page that holds `begin`; windows are to start before `windows_end` (the
// size: the last bytes too).
bool map_range(int fd, std::uint64_t begin, std::uint64_t end, std::uint64_t windows_end, std::uint64_t size,
               Mapping& m) {
    const std::uint64_t offset = begin & ~(page_size() - 1);
    const std::size_t length = static_cast<std::size_t>(end - offset);
    // Its pages come in as they are read (the kernel maps a few around each
    // fault): quicker than MAP_POPULATE, which also keeps the helpers'
    // mappings waiting on one another.
    void* const bytes = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
    if (bytes == MAP_FAILED) return false;
    m.bytes = static_cast<const char*>(bytes);
    m.offset = offset;
    m.size = length;
    m.windows_end = windows_end;
    m.to_end = windows_end >= size;  // the windows go to the end of the file
    return true;
}

// A part for the pass itself from `pos`, and the key words that cross its end.
bool map_part(int fd, std::uint64_t pos, std::uint64_t size, Mapping& m) {
    const std::uint64_t offset = pos & ~(page_size() - 1);
    const std::uint64_t part = g_part_size.load(std::memory_order_relaxed);
    if (size - offset <= part + kOverlap) return map_range(fd, pos, size, size, size, m);
    return map_range(fd, pos, offset + part + kOverlap, offset + part, size, m);
}

std::uint64_t stand_of(const State& s, const Tables& t, const Job& job) {
    return narrow::last_record_start(s, t, job.record_words);
}

// The result, with the bytes from `stand` on that the mapping holds.
Result ending(Outcome outcome, std::uint64_t stand, const Mapping& m, const Job& job) {
    std::size_t copied = 0;
    if (m.bytes && stand >= m.offset && stand < m.offset + m.size) {
        const std::uint64_t held = m.offset + m.size - stand;
        copied = held < job.block_size ? static_cast<std::size_t>(held) : job.block_size;
        std::memcpy(job.block, m.bytes + (stand - m.offset), copied);
    }
    return {outcome, stand, copied};
}

void watch(Guard& guard, const Mapping& m) {
    guard.low = m.bytes;
    guard.high = m.bytes + m.size;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void unwatch(Guard& guard, Mapping& m) {
    m.release();
    guard.low = nullptr;
    guard.high = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// The windows of the mapping from `pos` to its windows_end and, at the end
// of the file, the last bytes (fewer than 64, blanks after them): where the
// pass goes on, or the record kept.
Stop scan_mapped(const Mapping& m, std::uint64_t& pos, State& s, const Tables& t, const Job& job, const Loops& loops) {
    const std::size_t windows = static_cast<std::size_t>((m.windows_end - pos + (m.to_end ? 0 : 63)) / 64);
    Stop stop = loops.scan(m.bytes + (pos - m.offset), windows, pos, m.bytes + m.size, s, t, job);
    if (stop.kept) return stop;
    pos += 64 * windows;
    if (m.to_end && pos < m.windows_end) {
        char tail[64];
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, m.bytes + (pos - m.offset), static_cast<std::size_t>(m.windows_end - pos));
        stop = loops.scan(tail, 1, pos, tail + sizeof tail, s, t, job);
        pos = m.windows_end;
    }
    return stop;
}

// The same for a helper thread: the words of [begin, end), counted.
void count_mapped(const Mapping& m, std::uint64_t begin, std::uint64_t end, const Job& job, const Loops& loops,
                  Count& c) {
    const std::size_t windows = static_cast<std::size_t>((end - begin) / 64);
    loops.count(m.bytes + (begin - m.offset), windows, begin, job, c);
    const std::uint64_t pos = begin + 64 * windows;
    if (pos < end) {
        char tail[64];
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, m.bytes + (pos - m.offset), static_cast<std::size_t>(end - pos));
        loops.count(tail, 1, pos, job, c);
    }
}

// A part of the file counted on a helper thread, with a fault guard of its
// own, through a mapping of its own, let go when counted.
Count count_part(int fd, std::uint64_t begin, std::uint64_t end, std::uint64_t size, const Job& job, const Loops& loops,
                 Mapping& m) {
    Guard guard;
    t_guard = &guard;
    if (sigsetjmp(guard.back, 0) != 0) {
        t_guard = nullptr;
        return Count{};
    }
    Count c;
    if (map_range(fd, begin - 1, end, end, size, m)) {
        watch(guard, m);
        c.carry = is_word_space(static_cast<unsigned char>(m.bytes[begin - 1 - m.offset])) ? 1 : 0;
        count_mapped(m, begin, end, job, loops, c);
        // The last record start is among the last record_words word starts.
        const std::size_t held = c.recent_count < Count::kRecent ? c.recent_count : Count::kRecent;
        const std::uint64_t wanted = c.words < job.record_words ? c.words : job.record_words;
        c.ok = held == c.recent_count ||
               c.recent[(c.recent_count - held) % Count::kRecent].words_before <= c.words - wanted;
    }
    t_guard = nullptr;
    return c;
}

// The helper threads: each takes the next part, counts it and leaves the
// count in a slot, at most kSlots parts ahead of the pass.
class Helpers {
public:
    ~Helpers() { stop(); }
    void start(int fd, std::uint64_t from, std::uint64_t size, std::uint64_t part, const Job& job, const Loops& loops) {
        fd_ = fd;
        from_ = from;
        size_ = size;
        part_ = part;
        parts_ = (size - from + part - 1) / part;
        job_ = &job;
        loops_ = loops;
        for (std::thread& t : threads_) t = std::thread([this] { run(); });
    }
    // The count of part i, when it is there; the parts are taken in order.
    Count take(std::uint64_t i) {
        Slot& slot = slots_[i % kSlots];
        for (std::uint64_t v = slot.ready.load(std::memory_order_acquire); v != i + 1;
             v = slot.ready.load(std::memory_order_acquire))
            slot.ready.wait(v, std::memory_order_acquire);
        const Count c = slot.count;
        taken_.store(i + 1, std::memory_order_release);
        taken_.notify_all();
        return c;
    }
    std::uint64_t parts() const { return parts_; }
    void stop() {
        stop_.store(true);
        taken_.store(~std::uint64_t{0} / 2, std::memory_order_release);
        taken_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    // More threads, or smaller parts, make the kernel's mapping calls wait
    // on one another more than they gain; larger parts hold more memory.
    static constexpr std::size_t kThreads = 3;
    static constexpr std::size_t kSlots = 2 * kThreads;
    struct Slot {
        std::atomic<std::uint64_t> ready{0};  // i + 1 when it holds the count of part i
        Count count;
    };
    void run() {
        for (;;) {
            const std::uint64_t i = next_.fetch_add(1);
            if (i >= parts_) return;
            for (std::uint64_t t = taken_.load(std::memory_order_acquire); t + kSlots <= i;
                 t = taken_.load(std::memory_order_acquire))
                taken_.wait(t, std::memory_order_acquire);
            if (stop_.load()) return;
            const std::uint64_t begin = from_ + i * part_;
            const std::uint64_t end = size_ - begin < part_ ? size_ : begin + part_;
            Mapping m;
            const Count c = count_part(fd_, begin, end, size_, *job_, loops_, m);
            m.release();
            Slot& slot = slots_[i % kSlots];
            slot.count = c;
            slot.ready.store(i + 1, std::memory_order_release);
            slot.ready.notify_all();
        }
    }
    int fd_ = -1;
    std::uint64_t from_ = 0, size_ = 0, part_ = 0, parts_ = 0;
    const Job* job_ = nullptr;
    Loops loops_{};
    std::thread threads_[kThreads];
    Slot slots_[kSlots];
    std::atomic<std::uint64_t> next_{0}, taken_{0};
    std::atomic<bool> stop_{false};
};

// A part a helper counted, taken into the pass without looking at it again.
void take_count(const Count& c, State& s, const Tables& t, const Job& job) {
    const std::uint64_t first = t.to_next_record[s.phase];  // word starts before the part's first record start
    if (c.words > first) {
        const std::uint64_t last = first + (c.words - 1 - first) / job.record_words * job.record_words;
        for (std::size_t back = 1; back <= Count::kRecent && back <= c.recent_count; ++back) {
            const Count::Window& w = c.recent[(c.recent_count - back) % Count::kRecent];
            if (w.words_before <= last) {
                s.before = w.base + narrow::nth_bit(w.starts, last - w.words_before);
                break;
            }
        }
        s.seen = false;
    }
    s.phase = static_cast<unsigned>((s.phase + c.words) % job.record_words);
    s.carry = c.carry;
}

// Passes this long after two parts without a record kept go on in parts
// counted by the helper threads.
constexpr std::uint64_t kPartsAlone = 2;
constexpr std::uint64_t kPartsForHelpers = 4;

struct Pass {
    int fd;
    std::uint64_t from;
    const Job& job;
    Mapping& mapping;
    Loops loops;
    bool helped;
    Helpers& helpers;
};

// The rest of the file from `pos` in parts: each counted on a helper
// thread and taken as counted, unless one of its candidates has the key
// word's phase (or the helper could not tell): the pass then looks at it
// itself, in order.
Result pass_in_parts(const Pass& p, std::uint64_t pos, std::uint64_t size, State& s, const Tables& t, Guard& guard,
                     volatile std::uint64_t& resume) {
    Mapping& m = p.mapping;
    unwatch(guard, m);
    const std::uint64_t part = g_part_size.load(std::memory_order_relaxed);
    p.helpers.start(p.fd, pos, size, part, p.job, p.loops);
    const std::uint64_t record_words = p.job.record_words;
    for (std::uint64_t i = 0; i < p.helpers.parts(); ++i) {
        const Count c = p.helpers.take(i);
        const std::uint64_t begin = pos + i * part;
        const std::uint64_t end = size - begin < part ? size : begin + part;
        const unsigned wanted = static_cast<unsigned>((p.job.key_word + record_words - s.phase) % record_words);
        if (c.ok && !(c.residues >> wanted & 1)) {
            take_count(c, s, t, p.job);
        } else {
            unwatch(guard, m);
            const std::uint64_t mapped_end = size - end <= kOverlap ? size : end + kOverlap;
            if (!map_range(p.fd, begin, mapped_end, end, size, m))
                return ending(Outcome::End, stand_of(s, t, p.job), m, p.job);
            watch(guard, m);
            std::uint64_t at = begin;
            const Stop stop = scan_mapped(m, at, s, t, p.job, p.loops);
            if (stop.kept) return ending(Outcome::Kept, stop.record_start, m, p.job);
        }
        resume = stand_of(s, t, p.job);
    }
    return ending(Outcome::End, stand_of(s, t, p.job), m, p.job);
}

// The pass itself, between the guard's sigsetjmp and a fault: nothing here
// has a destructor to skip. The file's size is asked only when the pass
// needs a new mapping: a file that shrank under one still mapped faults.
Result pass(const Pass& p, Guard& guard, volatile std::uint64_t& resume) {
    const Tables tables(p.job.record_words);
    State s;
    s.before = p.from;
    Mapping& m = p.mapping;
    std::uint64_t pos = p.from;
    std::uint64_t parts = 0;
    for (;;) {
        if (!m.holds(pos)) {
            struct stat st {};
            if (::fstat(p.fd, &st) != 0 || st.st_size < 0 || pos >= static_cast<std::uint64_t>(st.st_size)) break;
            const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
            unwatch(guard, m);
            guard_bus_errors();
            if (p.helped && parts >= kPartsAlone &&
                size - pos >= kPartsForHelpers * g_part_size.load(std::memory_order_relaxed))
                return pass_in_parts(p, pos, size, s, tables, guard, resume);
            if (!map_part(p.fd, pos, size, m))
                return {pos == p.from ? Outcome::Unmappable : Outcome::End, stand_of(s, tables, p.job), 0};
        }
        watch(guard, m);  // also for a mapping an earlier pass left
        const Stop stop = scan_mapped(m, pos, s, tables, p.job, p.loops);
        if (stop.kept) return ending(Outcome::Kept, stop.record_start, m, p.job);
        if (m.to_end) break;  // the end of the file as it was
        ++parts;
        resume = stand_of(s, tables, p.job);
    }
    return ending(Outcome::End, stand_of(s, tables, p.job), m, p.job);
}

// Nothing but `p` is used after a fault brings the pass back here.
Result guarded(const Pass& p) {
    Guard guard;
    volatile std::uint64_t resume = p.from;
    t_guard = &guard;
    if (sigsetjmp(guard.back, 0) != 0) {
        t_guard = nullptr;
        sigset_t bus;
        sigemptyset(&bus);
        sigaddset(&bus, SIGBUS);
        ::pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
        p.mapping.release();
        return {Outcome::Fault, resume, 0};
    }
    try {
        const Result result = pass(p, guard, resume);
        t_guard = nullptr;
        return result;
    } catch (...) {
        t_guard = nullptr;
        throw;
    }
}

}  // namespace

bool Mapping::holds(std::uint64_t pos) const { return bytes && pos >= offset && pos < windows_end; }

void Mapping::release() {
    if (bytes) ::munmap(const_cast<char*>(bytes), size);
    bytes = nullptr;
    size = 0;
}

const char* loop_name(bool sse2_only) { return loops_for(sse2_only).scan == narrow::scan_windows ? "sse2" : "avx2"; }

void set_part_size(std::size_t bytes) { g_part_size.store(bytes ? bytes : kChunk, std::memory_order_relaxed); }

Result scan(int fd, std::uint64_t from, const Job& job, Mapping& mapping, bool sse2_only, bool helped) {
    Helpers helpers;  // stopped when the pass ends, however it ends
    return guarded({fd, from, job, mapping, loops_for(sse2_only), helped, helpers});
}

}  // namespace pc::word_scan
