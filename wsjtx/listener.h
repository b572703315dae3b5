#pragma once
// The logger's end of the digital-mode programs' UDP protocol: a socket
// that takes the datagrams WSJT-X, JTDX and JS8Call send, and stores each
// QSO they announce in the station log as karven adif-import stores it
// (adif/live_import.h: the same words, the same duplicate rule against the
// whole log, the same rename-safe append flushed to the disk).
//
// Address: [HOST:]PORT, by default 127.0.0.1:2237, the programs' own
// default. HOST 127.0.0.1 takes datagrams from this machine alone; another
// address of the machine (or 0.0.0.0) takes them from other hosts as well.
// A multicast group (224.0.0.0/4) is joined on the loopback interface.
//
// One QSO comes as two messages, 5 (QSO Logged) and 12 (Logged ADIF): the
// first of them to arrive is stored, the other is known by its duplicate
// key and passed over without a word. A QSO the log held already is told
// once ("already in the log"), however many of its messages come.
//
// Datagrams are taken as they come, those waiting at once as one batch:
// its new QSOs are appended in one write, flushed to the disk, before they
// are said to be stored. A broken datagram costs nothing but itself: one
// line on standard error for each kind of fault and episode (the episode
// ends when 10 seconds pass without that kind), and a count.
//
// Message 1 (Status) is kept on a StatusBoard, for the QSO entry: the
// dial frequency plus the Tx audio offset, and the mode.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adif/live_import.h"
#include "wsjtx/message.h"

namespace wsjtx {

struct Endpoint {
    std::string host = "127.0.0.1";
    std::uint16_t port = 2237;
};
// "[HOST:]PORT" (HOST a name or an IPv4 address), or nullopt with `error`.
std::optional<Endpoint> parse_endpoint(std::string_view text, std::string& error);

// The last Status heard; read and written from any thread.
class StatusBoard {
public:
    struct Dial {
        std::uint64_t hz = 0;  // dial frequency plus Tx audio offset
        std::string mode;
    };
    void set(const Status& status);
    std::optional<Dial> last() const;

private:
    mutable std::mutex mutex_;
    std::optional<Dial> last_;
};

struct ListenerOptions {
    Endpoint at;
    std::string log_path = "log3";
    std::FILE* qso_lines = nullptr;         // a line per QSO stored or already there, and the counts at the end
    std::string name = "karven wsjtx-log";  // what starts every line
    StatusBoard* status = nullptr;
};

struct Counts {
    std::size_t datagrams = 0;   // received
    std::size_t stored = 0;      // QSOs appended to the log
    std::size_t duplicates = 0;  // QSOs the log held already
    std::size_t companions = 0;  // the second message of a QSO taken already
    std::size_t broken = 0;      // datagrams or QSOs that could not be taken
    std::size_t other = 0;       // messages of other types
};

class Listener {
public:
    explicit Listener(ListenerOptions options);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Loads the log's duplicate keys, then binds the socket: "" when
    // listening, else the message.
    std::string open_log();
    std::string bind();
    // Takes datagrams until stop(); then writes what a failed write kept
    // and prints the counts. False when QSOs could not be written (they
    // are then shown on standard error as the log's lines).
    bool run();
    // From any thread, or a signal handler.
    void stop();

    // One batch of datagrams as run() takes them, `from` naming their
    // sender in messages.
    void take(std::span<const std::span<const std::uint8_t>> datagrams, std::string_view from);
    const Counts& counts() const { return counts_; }

private:
    void report(std::size_t kind, std::string_view from, const std::string& what);
    void take_qso(const adif::Record& record, unsigned message_bit, std::string_view from,
                  std::vector<adif::LiveQso>& batch);
    // Appends the batch after the QSOs a failed write left; keeps them all
    // when this write fails too.
    void write_batch(std::vector<adif::LiveQso>& batch);

    ListenerOptions options_;
    adif::LiveLog log_;
    int socket_ = -1;
    int stop_pipe_[2] = {-1, -1};
    Counts counts_;
    std::vector<adif::LiveQso> unwritten_;  // taken, not yet in the log
    // The QSOs met lately: their keys and which messages brought them.
    struct Recent {
        std::string key;
        unsigned messages = 0;
    };
    std::vector<Recent> recent_;
    std::size_t recent_next_ = 0;
    // Per kind of fault, when it was last met (monotonic seconds), 0: never.
    std::vector<double> fault_seen_;
};

}  // namespace wsjtx
