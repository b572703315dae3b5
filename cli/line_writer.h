#pragma once
// Lines for a descriptor (standard output), written by a thread of their
// own as they come, so that a reader that does not read (a paused pager,
// `| sleep 600`) never holds up the caller: each line is written the
// moment it is given, at most kMostWaiting bytes wait for the reader, and
// lines past that are dropped and counted. A reader that has gone (EPIPE)
// costs the lines, nothing more.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace cli {

class LineWriter {
public:
    static constexpr std::size_t kMostWaiting = 1 << 20;

    explicit LineWriter(int fd);
    ~LineWriter();  // finish(0)
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void write(std::string line);
    // Waits at most `limit` for the lines to be written; a thread still
    // held by its reader then is left to the end of the process. How many
    // lines were dropped for a reader that did not read.
    std::size_t finish(std::chrono::milliseconds limit);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace cli
