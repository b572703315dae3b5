#include "platform/word_scan.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/ascii.h"

namespace pc::word_scan {

namespace {
using ascii::is_word_space;
using ascii::kCtrlZ;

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
#include "platform/word_scan_loop.h"
#undef SCAN_TARGET
#undef SCAN_WIDE
}  // namespace wide
#endif

namespace narrow {
#define SCAN_TARGET
#define SCAN_WIDE 0
#include "platform/word_scan_loop.h"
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

using Loop = Stop (*)(const char*, std::size_t, std::uint64_t, const char*, State&, const Tables&, const Job&);

Loop loop_for(bool sse2_only) {
#if defined(__x86_64__)
    if (!sse2_only && has_wide()) return wide::scan_windows;
#endif
    (void)sse2_only;
    return narrow::scan_windows;
}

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

bool map_at(int fd, std::uint64_t pos, std::uint64_t size, Mapping& m) {
    const std::uint64_t offset = pos & ~(page_size() - 1);
    const std::uint64_t rest = size - offset;
    const std::size_t length = rest <= kChunk + kOverlap ? static_cast<std::size_t>(rest) : kChunk + kOverlap;
    void* const bytes = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(offset));
    if (bytes == MAP_FAILED) return false;
    m.bytes = static_cast<const char*>(bytes);
    m.offset = offset;
    m.size = length;
    m.to_end = offset + length == size;
    return true;
}

std::uint64_t stand_of(const State& s, const Tables& t, const Job& job, std::uint64_t from) {
    return s.seen ? narrow::last_record_start(s, t, job.record_words) : from;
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

// The pass itself, between the guard's sigsetjmp and a fault: nothing here
// has a destructor to skip. The file's size is asked only when the pass
// needs a new mapping: a file that shrank under one still mapped faults.
Result pass(int fd, std::uint64_t from, const Job& job, Mapping& m, Guard& guard, volatile std::uint64_t& resume,
            Loop loop) {
    const Tables tables(job.record_words);
    State s;
    std::uint64_t pos = from;
    for (;;) {
        if (!m.holds(pos)) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_size < 0 || pos >= static_cast<std::uint64_t>(st.st_size)) break;
            m.release();
            guard.low = nullptr;
            guard.high = nullptr;
            guard_bus_errors();
            if (!map_at(fd, pos, static_cast<std::uint64_t>(st.st_size), m))
                return {pos == from ? Outcome::Unmappable : Outcome::End, stand_of(s, tables, job, from), 0};
        }
        guard.low = m.bytes;  // also for a mapping an earlier pass left
        guard.high = m.bytes + m.size;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        const char* const at = m.bytes + (pos - m.offset);
        const std::uint64_t end = m.offset + m.size;  // with m.to_end, of the file as it was
        const std::size_t windows =
            static_cast<std::size_t>(m.to_end ? (end - pos) / 64 : (m.offset + kChunk - pos + 63) / 64);
        Stop stop = loop(at, windows, pos, m.bytes + m.size, s, tables, job);
        if (stop.kept) return ending(Outcome::Kept, stop.record_start, m, job);
        pos += 64 * windows;
        if (m.to_end) {
            if (pos < end) {  // the last bytes, fewer than 64, after them blanks
                char tail[64];
                std::memset(tail, ' ', sizeof tail);
                std::memcpy(tail, m.bytes + (pos - m.offset), static_cast<std::size_t>(end - pos));
                stop = loop(tail, 1, pos, tail + sizeof tail, s, tables, job);
                if (stop.kept) return ending(Outcome::Kept, stop.record_start, m, job);
            }
            break;
        }
        resume = stand_of(s, tables, job, from);
    }
    return ending(Outcome::End, stand_of(s, tables, job, from), m, job);
}

}  // namespace

bool Mapping::holds(std::uint64_t pos) const {
    return bytes && pos >= offset && pos < (to_end ? offset + size : offset + kChunk);
}

void Mapping::release() {
    if (bytes) ::munmap(const_cast<char*>(bytes), size);
    bytes = nullptr;
    size = 0;
}

const char* loop_name(bool sse2_only) { return loop_for(sse2_only) == narrow::scan_windows ? "sse2" : "avx2"; }

namespace {

struct Pass {
    int fd;
    std::uint64_t from;
    const Job& job;
    Mapping& mapping;
    Loop loop;
};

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
        const Result result = pass(p.fd, p.from, p.job, p.mapping, guard, resume, p.loop);
        t_guard = nullptr;
        return result;
    } catch (...) {
        t_guard = nullptr;
        throw;
    }
}

}  // namespace

Result scan(int fd, std::uint64_t from, const Job& job, Mapping& mapping, bool sse2_only) {
    return guarded({fd, from, job, mapping, loop_for(sse2_only)});
}

}  // namespace pc::word_scan
