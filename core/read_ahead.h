#pragma once
// One thread of the process that reads the next part of a file while the
// thread that asked for it goes on with the part before: the search's pass
// (core/word_scan.cpp) reads each part ahead of the windows that will look
// at it, across its passes too, so that a search that finds many records
// reads the file beside showing them.
//
// What it promises: each Read begun is done once, on the reader thread, in
// the order begun: the file's state asked (fstat), then read_aligned of
// `want` bytes at `offset` into `buf`. wait() returns when it is done. The
// caller keeps the Read, its buffer and its descriptor open until wait()
// has returned, and waits for every Read it began. When the thread cannot
// be made, begin() does the read itself, at once.
//
// The thread is made on the first Read and kept, waiting, to the end of
// the process; it is woken once for each Read begun while it waits.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

namespace core {

class ReadAhead {
public:
    struct Read {
        int fd = -1;
        char* buf = nullptr;  // want + kReadAlign bytes, aligned to kReadAlign
        std::size_t want = 0;
        std::uint64_t offset = 0;
        // Done: what the fstat before the read said (known: it succeeded)
        // and when it was asked, and the bytes read from `offset` on.
        bool known = false;
        struct stat st {};
        std::chrono::steady_clock::time_point asked;
        std::size_t got = 0;

    private:
        friend class ReadAhead;
        bool done_ = true, waited_ = false;
        Read* next_ = nullptr;
    };
    static void begin(Read& read);
    static void wait(Read& read);
};

}  // namespace core
