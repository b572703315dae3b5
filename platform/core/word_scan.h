#pragma once
// The pass of WordReader::skip_records() over a regular file, through the
// file mapped into memory a part (kChunk bytes) at a time instead of read
// block by block: 64 bytes at a time, only counting the words of a window
// unless one of them can be a key word that keep() accepts (it starts with
// the first one or two bytes of the prefix the caller gave), so a pass that
// turns everything down costs about what the kernel needs to map the file.
// A pass that has gone two parts without keeping a record goes on with
// three helper threads counting the parts ahead, each in a mapping of its
// own; the pass takes their counts in order and looks at a part itself only
// when one of its candidates falls on the key word.
//
// What it promises: keep() is asked on the calling thread only, about key
// words in file order, each stored as read_words() would store it, and never
// about a record that lies after one it accepted. The pass ends at a kept
// record (the reader is to stand at its start), at the end of the file as
// it was when the pass mapped its last part (the reader is to stand at the
// start of the last record, which the plain reads then take, whole or
// damaged), or at a fault. The helpers are stopped before it returns.
//
// A file cut short by someone else while it is mapped gives SIGBUS on the
// pages past its new end. The pass catches it on any of its threads (a
// process-wide handler, put in front of whatever handler was there and
// passing it every SIGBUS that is not a fault of a pass) and ends with
// Fault: the reader is to stand at a record start the pass had already
// reached, from where the plain reads meet the new end as read() does.
// Memory: at most four parts mapped (the pass's and one per helper), each
// unmapped when done with; the reader keeps the pass's between passes.

#include <cstddef>
#include <cstdint>

namespace pc::word_scan {

// What the pass looks for. The key slot takes at most kMaxKeyCap bytes.
struct Job {
    std::size_t record_words;  // 1 to kMaxRecordWords
    std::size_t key_word;      // below record_words
    char* key;
    std::size_t cap;
    bool (*keep)(void*);
    void* context;
    // The bytes every accepted key word begins with (0 to 2 of them), a-z
    // and A-Z matching either case when `fold` is set.
    unsigned char prefix[2];
    std::size_t prefix_size;
    bool fold;
    // Where the bytes from where the reader is to stand go, as far as the
    // mapping holds them, so that reading on needs no read().
    char* block;
    std::size_t block_size;
};
inline constexpr std::size_t kMaxRecordWords = 64;
inline constexpr std::size_t kMaxKeyCap = 2048;

// The part of the file mapped now; kept between passes, so a search that
// finds a record every few kilobytes maps each part of the file once.
struct Mapping {
    const char* bytes = nullptr;
    std::uint64_t offset = 0;  // of bytes[0] in the file, a multiple of the page size
    std::size_t size = 0;
    bool to_end = false;  // it ends at the end of the file (as it was)
    std::uint64_t windows_end = 0;  // the pass starts windows before this offset
    ~Mapping() { release(); }
    // It holds the window starting at this file offset.
    bool holds(std::uint64_t pos) const;
    void release();
};
inline constexpr std::size_t kChunk = 1024 * 1024;  // a part of the file, mapped at once
inline constexpr std::size_t kOverlap = 8 * 1024;   // mapped past a part for the key words that cross it

enum class Outcome { Kept, End, Fault, Unmappable };
struct Result {
    Outcome outcome;
    std::uint64_t stand;  // the file offset the reader is to stand at
    std::size_t copied;   // the bytes from there in job.block
};

// The pass from file offset `from` (a record start) to the end of the file;
// `sse2_only` keeps it off the AVX2 loop; `helped`: a long pass may count
// parts ahead on helper threads (kept to the pass: stopped before it
// returns; keep() is asked on the calling thread only). Unmappable when mmap
// fails before anything was looked at (stand is `from`).
Result scan(int fd, std::uint64_t from, const Job& job, Mapping& mapping, bool sse2_only, bool helped);

// For the tests: the size of the parts (a multiple of the page size), 0 for
// kChunk, so small files have many.
void set_part_size(std::size_t bytes);

// The window loop the processor can run: "avx2" or "sse2".
const char* loop_name(bool sse2_only);

}  // namespace pc::word_scan
