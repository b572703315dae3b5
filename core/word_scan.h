#pragma once
// How the data files are looked at 64 bytes at a time, and the pass of
// WordReader::skip_records() over a regular file.
//
// The windows: the white space of 64 bytes as a bit mask, and from it the
// word starts, in one source for every instruction set (core/
// word_windows_loops.h): compiled once with the AVX2 instructions, once
// with SSE2 alone and once with none (portable C++); the block reader, the
// pass and karven check take whichever the processor runs best, or the one
// a test forces.
//
// The pass reads the file with pread into buffers of its own, a part
// (kChunk bytes, and kOverlap more for the key words that cross its end) at
// a time, the part after it read ahead on a thread of its own
// (core/read_ahead.h), only counting the words of a window unless one of
// them begins with the key's first bytes, and then comparing that word
// with the whole key (core::RecordKey). A pass that has gone two parts without stopping at
// a record goes on with helper threads counting the parts ahead, each in a
// buffer of its own that it reuses; a helper compares every word that can
// be the key word with the key in the same way, so the pass reads a part
// again itself only when a record there matches.
//
// What it promises: it stops at the first record from `from` on whose key
// word the key matches, exactly as RecordKey says, and at no other; the
// windows of every instruction set and the helpers' counts agree on that
// (records/log_reading_test.cpp holds them to the searches' rule). The
// pass ends at that record (the reader is to stand at its start) or at the
// end of the file as the reads met it (a read that comes back short or
// failing ends it: the reader is to stand at the start of the last record,
// which the plain reads then take, whole or damaged, or meet the error). A
// file cut short by another program meanwhile is met at its new end by the
// next read. The helpers have left the pass before it returns. Memory: one
// buffer for the pass, kept between passes, and one per helper, kept with
// the helpers (core/parts_ahead.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <sys/types.h>

#include "core/file_io.h"
#include "core/read_ahead.h"
#include "core/word_reader.h"

namespace core::word_scan {

// The instruction sets the windows are compiled for.
enum class Isa { Portable, Sse2, Avx2 };
// The best the processor runs.
Isa best_isa();
const char* isa_name(Isa isa);  // "portable", "sse2", "avx2"

// Of the 64 bytes at p, one bit each (bit i for p[i]): white space. For the
// block reader; the pass has its own, inside its loops.
using SpaceMask = std::uint64_t (*)(const char* p);
SpaceMask space_mask(Isa isa);

// Of the 64 bytes at p, for `karven check`: white space; blanks and tabs;
// the bytes it looks at one by one (controls but the tab, the CR and the
// Ctrl-Z, so the line end too; DEL; anything above 0x7F).
struct TextMasks {
    std::uint64_t spaces = 0, blanks = 0, special = 0;
};
using TextMask = TextMasks (*)(const char* p);
TextMask text_mask(Isa isa);

// What the pass looks for. The key slot takes at most kMaxKeyCap bytes.
struct Job {
    std::size_t record_words;  // 1 to kMaxRecordWords
    RecordKey key;             // key.word below record_words
    // Where the bytes from where the reader is to stand go, as far as the
    // pass's buffer holds them, so that reading on needs no read().
    char* block;
    std::size_t block_size;
};
inline constexpr std::size_t kMaxRecordWords = 64;
inline constexpr std::size_t kMaxKeyCap = 2048;

inline constexpr std::size_t kChunk = 128 * 1024;  // a part of the file, read at once
inline constexpr std::size_t kOverlap = 4 * 1024;  // read past a part for the key words that cross it
static_assert(kOverlap >= kMaxKeyCap + 64, "a key word that starts in a part is read whole with it");

// The part of the file the pass read last: kept between passes, so a search
// that finds a record every few kilobytes reads each part of the file once.
// It is taken again only while the file keeps the size and the time of
// change it had when the part was read, asked again by a pass that begins
// more than kAskAgain after the file was last asked: a search that a person
// reads asks at every record, one that shows records as fast as a script
// types them once in kAskAgain (a syscall for each of thousands of records
// found would cost as much as finding them). And the part after it, read
// ahead (core/read_ahead.h) while the passes look at this one.
inline constexpr std::chrono::milliseconds kAskAgain{1};
struct Part {
    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    ~Part() { release(); }
    AlignedBytes bytes;             // kReadAlign + kChunk + kOverlap + 64
    std::uint64_t offset = 0;       // of bytes[0] in the file
    std::size_t size = 0;           // read; blanks after them
    bool to_end = false;            // the read met the end of the file
    std::uint64_t windows_end = 0;  // the pass starts windows before this offset
    std::uint64_t file_size = 0;
    struct timespec changed {};
    std::chrono::steady_clock::time_point asked;  // the file, for its size and time of change
    AlignedBytes next_bytes;                      // the same size, for the read ahead
    ReadAhead::Read next;                         // of the part from windows_end
    bool reading_next = false;
    // It holds the window starting at this file offset.
    bool holds(std::uint64_t pos) const { return bytes && size > 0 && pos >= offset && pos < windows_end; }
    // Holds nothing, and reads nothing ahead: before the file is closed.
    void release() {
        size = 0;
        if (reading_next) ReadAhead::wait(next);
        reading_next = false;
    }
};

enum class Outcome { Kept, End };
struct Result {
    Outcome outcome;
    std::uint64_t stand;  // the file offset the reader is to stand at
    std::size_t copied;   // the bytes from there in job.block
};

// The pass from file offset `from` (a record start) on; `helped`: a long
// pass may count parts ahead on helper threads.
Result scan(int fd, std::uint64_t from, const Job& job, Part& held, Isa isa, bool helped);

// For the tests: the size of the parts (kOverlap to kChunk, cut to whole
// windows; any other: kChunk), so small files have many; what is called
// each time a pass goes on to the next part (WordReader::watch_scan_parts).
void set_part_size(std::size_t bytes);
void watch_parts(void (*next_part)());

}  // namespace core::word_scan
