#pragma once
// The logger's end of the digital-mode programs' UDP datagrams: a socket
// that takes whatever of their kinds WSJT-X, JTDX and JS8Call send to it
// (wsjtx/datagram.h: WSJT-X's protocol, JS8Call's JSON API, an ADIF record
// in a datagram), and stores each QSO they announce in the station log as
// karven adif-import stores it
// (adif/log_store.h: the same words, the same duplicate rule against the
// whole log, brought up to date under the log's lock with what others
// appended meanwhile, the same rename-safe append synced to the disk).
//
// Address: [HOST:]PORT, by default 127.0.0.1:2237, the programs' own
// default. HOST 127.0.0.1 takes datagrams from this machine alone; another
// address of the machine (or 0.0.0.0, all of them) takes them from other
// hosts as well. A multicast group (224.0.0.0/4) is joined on the loopback
// interface.
//
// One QSO may come several ways: WSJT-X's messages 5 (QSO Logged) and 12
// (Logged ADIF) and its ADIF record, JS8Call's LOG.QSO and its record. The
// first of them to arrive is stored, the others are known by its duplicate
// key and passed over without a word. A QSO is told once, stored or
// already in the log, however many ways it comes and however often it is
// announced again (of the QSOs met lately).
//
// Datagrams are taken as they come, those waiting at once as one batch:
// its new QSOs are appended in one write, synced, before they are told as
// stored. A broken datagram costs nothing but itself: it is told for each
// kind of fault and episode (the episode ends when kEpisodeSeconds pass
// without that kind), said for what it is, and counted. A status whose dial
// frequency is past 300 GHz, which no rig tunes to, is a broken one.
//
// When another program holds the log's lock the listener waits for it,
// told once, and a stop ends the wait at once: the QSOs are then kept, as
// they are when a write fails (a full disk), and given back by run().
//
// Nothing is printed: what the listener meets goes to its ListenerEvents
// (cli/wsjtx_log.h says it); a stop takes only the datagrams that arrived
// before it.
//
// WSJT-X's Status and JS8Call's STATION.STATUS and RIG.FREQ are kept on a
// StatusBoard, for the QSO entry: the dial frequency plus the Tx audio
// offset, and the mode.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adif/log_store.h"
#include "core/file_lock.h"
#include "wsjtx/datagram.h"

namespace wsjtx {

struct Endpoint {
    std::string host = "127.0.0.1";
    std::uint16_t port = 2237;
};
// "[HOST:]PORT" (HOST a name or an IPv4 address), or nullopt with `error`.
std::optional<Endpoint> parse_endpoint(std::string_view text, std::string& error);

// The last status heard; read and written from any thread. A dial of 0
// (the program knows no dial frequency) leaves it empty.
class StatusBoard {
public:
    using Dial = wsjtx::Dial;
    void set(const Dial& dial);
    void clear();
    std::optional<Dial> last() const;

private:
    mutable std::mutex mutex_;
    std::optional<Dial> last_;
};

// How long a kind of fault must be absent before it is told again.
inline constexpr double kEpisodeSeconds = 10.0;

// What the listener meets, told as it meets it, on the listener's thread.
class ListenerEvents {
public:
    virtual ~ListenerEvents() = default;
    // The first of its kind in an episode.
    virtual void fault(std::string_view from, const std::string& what) = 0;
    // A QSO appended to the log, or found there already: its line as the
    // log holds it.
    virtual void stored(std::string_view line) = 0;
    virtual void already_there(std::string_view line) = 0;
    // Another program holds the log: the QSOs wait for it. Told once a wait.
    virtual void waiting_for_log(const std::optional<core::LockHolder>& holder) = 0;
    // A write failed (errno `error`): the QSOs are kept and written with
    // the next ones. Told once until a write goes through, which is told
    // with how many were kept.
    virtual void write_failed(int error) = 0;
    virtual void written_again(std::size_t kept) = 0;
    // The station the program logs as (its QSOs' STATION_CALLSIGN and
    // MY_GRIDSQUARE, either may be empty), told when it first comes and
    // when it changes, for a check against the station file.
    virtual void station_heard(std::string_view call, std::string_view grid) {
        (void)call;
        (void)grid;
    }
};

struct ListenerOptions {
    Endpoint at;
    std::string log_path = "log3";
    ListenerEvents* events = nullptr;  // none: nothing is told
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

// What run() leaves: the QSOs that could not be written, as the log's
// lines, and why.
struct Unwritten {
    std::vector<std::string> lines;
    int error = 0;                            // the failed write's errno, when one failed
    std::optional<core::LockHolder> held_by;  // when the log's lock was held at the end
    bool lock_held = false;
};

class Listener {
public:
    explicit Listener(ListenerOptions options);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Loads the log's duplicate keys (without waiting for its lock): "" when
    // done, else the message (the log is not a regular file, or cannot be
    // read to its end: its keys are not all known, and storing would
    // append duplicates).
    std::string open_log();
    // Binds the socket: "" when listening, else the message. The socket's
    // buffer holds what comes before run() takes it.
    std::string bind();
    // Where it listens, for messages: "127.0.0.1:2237", or
    // "0.0.0.0:2237 (all addresses)".
    std::string where() const;
    // The log's store, for an import into it before run() (the catch-up).
    adif::LogStore& log() { return log_; }

    // Takes datagrams until stop(); then tries once more to write what a
    // failed write kept. What it could not write.
    Unwritten run();
    // From any thread, or a signal handler.
    void stop();
    bool stop_asked() const { return stop_asked_.load(std::memory_order_relaxed); }

    // One batch of datagrams as run() takes them, `from` naming their
    // sender in messages.
    void take(std::span<const std::span<const std::uint8_t>> datagrams, std::string_view from);
    const Counts& counts() const { return counts_; }

private:
    void report(std::size_t kind, std::string_view from, const std::string& what);
    void take_qso(const adif::Record& record, Source source, std::string_view from,
                  std::vector<adif::QsoToStore>& batch);
    // The station of a QSO's record told, when it is new.
    void tell_station(const adif::Record& record);
    // Appends the batch after the QSOs a failed write left; keeps them all
    // when this write fails too.
    void write_batch(std::vector<adif::QsoToStore>& batch);
    // The lock held by another: told once, then a look at the stop.
    bool wait_for_lock(const std::optional<core::LockHolder>& holder);

    ListenerOptions options_;
    adif::LogStore log_;
    int socket_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::atomic<bool> stop_asked_{false};
    bool any_address_ = false;
    Counts counts_;
    std::vector<adif::QsoToStore> unwritten_;  // taken, not yet in the log
    int write_error_ = 0;                      // of the write that failed, while unwritten_ waits
    bool waiting_told_ = false;
    std::optional<core::LockHolder> holder_;  // of the lock last found held
    bool lock_held_ = false;                  // the last write found it held and gave up
    // The QSOs met lately: their keys and which ways (Source) brought them.
    struct Recent {
        std::string key;
        unsigned messages = 0;
    };
    std::vector<Recent> recent_;
    std::size_t recent_next_ = 0;
    // Per kind of fault, when it was last met (monotonic seconds), 0: never.
    std::vector<double> fault_seen_;
    std::string station_;  // the station last told (call, a tab, grid)
};

}  // namespace wsjtx
