/*
 * Turns UDP datagrams into QSOs in the station log, on the one thread that calls run(). The calls
 * go open_log(), bind(), run(): run() polls the socket and the stop pipe, receives a batch and
 * hands each sender's stretch to take(), which decodes it. take_qso() drops QSOs met lately or
 * known to the log, and write_batch() appends the rest. unwritten_ carries QSOs from a failed or
 * abandoned write to the next, and what is still there at the end is run()'s result. stop() may
 * come from another thread, so it touches the atomic flag and the pipe alone.
 */
#include "wsjtx/listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "core/input_file.h"

namespace wsjtx {

namespace {

// The kinds of fault: the datagram's own (BrokenKind), then a record that
// is no whole QSO.
constexpr std::size_t kNotQso = kBrokenKinds;
// One slot more than BrokenKind has, so kNotQso (equal to kBrokenKinds) is the last valid index
// into fault_seen_.
constexpr std::size_t kAllFaults = kBrokenKinds + 1;

// Past this many, the oldest QSO is forgotten; a repeat of it is then caught by the log's own keys
// and told as already there.
constexpr std::size_t kRecentQsos = 256;
// Datagrams taken in one batch, each up to the largest a UDP datagram is.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kDatagramBytes = 65536;
// At a stop, the datagrams that arrived before it are taken, at most this
// many and for at most this long (a flood that began before the stop).
constexpr std::size_t kMostAtStop = 1 << 17;
constexpr double kLongestAtStopSeconds = 2.0;
// How often a wait for the log's lock looks at a stop.
constexpr int kStopLookMs = 50;

// Monotonic, so a change of the wall clock neither ends a fault episode nor stretches the time
// allowed at a stop. Not comparable with the datagrams' arrival times.
double now_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The address and port arrive in network byte order. If the conversion fails, the host stays "?".
std::string sender_text(const sockaddr_in& from) {
    char host[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(from.sin_port));
}

// Strict: a datagram stamped exactly at the stop still counts as before it.
bool later(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

}  // namespace

std::optional<Endpoint> parse_endpoint(std::string_view text, std::string& error) {
    Endpoint e;
    std::string_view port = text;
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        e.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (e.host.empty()) {
            error = "no host before the ':' in \"" + std::string(text) + "\"";
            return std::nullopt;
        }
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end check refuses trailing characters, as in "2237x"; from_chars itself refuses signs,
    // blanks and numbers too large for an unsigned.
    if (ec != std::errc() || end != port.data() + port.size() || port.empty() || value == 0 || value > 65535) {
        error = "\"" + std::string(port) + "\" is not a UDP port (1-65535)";
        return std::nullopt;
    }
    e.port = static_cast<std::uint16_t>(value);
    return e;
}

void StatusBoard::set(const Dial& dial) {
    const std::lock_guard lock(mutex_);
    // Zero means no known frequency, so it erases an older dial that would otherwise be offered as
    // current.
    if (dial.hz == 0)
        last_.reset();
    else
        last_ = dial;
}

void StatusBoard::clear() {
    const std::lock_guard lock(mutex_);
    last_.reset();
}

std::optional<StatusBoard::Dial> StatusBoard::last() const {
    const std::lock_guard lock(mutex_);
    return last_;
}

// log_ reads options_.log_path, so options_ must stay declared before log_ in the class: members
// are initialized in that order, and the parameter has been moved from by then.
Listener::Listener(ListenerOptions options)
    : options_(std::move(options)), log_(options_.log_path), fault_seen_(kAllFaults, 0.0) {
    // Non-blocking, so that stop() can never hang on a full pipe. A failure is kept as -1, which
    // bind() refuses.
    if (::pipe2(stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
}

Listener::~Listener() {
    for (int fd : {socket_, stop_pipe_[0], stop_pipe_[1]})
        if (fd >= 0) ::close(fd);
}

// Run this before any QSO is taken: take_qso() asks the log for known keys. An empty string means
// success.
std::string Listener::open_log() {
    // A missing log is made by the first QSO stored.
    switch (log_.open(false)) {
        case adif::LogStore::Opened::Yes:
        case adif::LogStore::Opened::Absent: break;
        case adif::LogStore::Opened::NotRegular: return options_.log_path + " is not a regular file";
        case adif::LogStore::Opened::Failed: return "cannot read " + options_.log_path + ": " + core::error_text(errno);
    }
    // Read as it is, so that a log another program holds now costs the
    // listener nothing until it has QSOs to store.
    if (!log_.load_now()) return "cannot read " + options_.log_path + ": " + core::error_text(errno);
    return {};
}

std::string Listener::where() const {
    const std::string at = options_.at.host + ":" + std::to_string(options_.at.port);
    return any_address_ ? at + " (all addresses)" : at;
}

// On failure the socket may already be open; the destructor closes it.
std::string Listener::bind() {
    if (stop_pipe_[0] < 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(options_.at.host.c_str(), nullptr, &hints, &found); rc != 0)
        return "cannot find the address of " + options_.at.host + ": " + ::gai_strerror(rc);
    sockaddr_in addr{};
    // Only the first address found is used. The hints ask for AF_INET, so it is a sockaddr_in.
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);
    addr.sin_port = htons(options_.at.port);
    // Set before where() is called, since where() adds "(all addresses)" from it.
    any_address_ = addr.sin_addr.s_addr == htonl(INADDR_ANY);
    const std::string where = this->where();

    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return std::string("cannot make a UDP socket: ") + std::strerror(errno);
    // A large receive buffer rides out a burst while a batch is written.
    const int buffer = 8 << 20;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // When each datagram arrived: a stop takes those that came before it.
    const int on = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // IN_MULTICAST expects host byte order, hence the ntohl. SO_REUSEADDR must be set before the
    // bind to have effect on it.
    const bool multicast = IN_MULTICAST(ntohl(addr.sin_addr.s_addr));
    if (multicast) {
        // Other listeners of the group may share the port.
        ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return "cannot listen on UDP " + where + ": " + std::strerror(errno);
    if (multicast) {
        // On the loopback alone, as the protocol's authors advise: the
        // group's datagrams from this machine's programs.
        ip_mreq group{};
        group.imr_multiaddr = addr.sin_addr;
        group.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        if (::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0)
            return "cannot join the multicast group " + where + " on the loopback: " + std::strerror(errno);
    }
    return {};
}

// The flag is set before the write, so a thread woken by the pipe finds it set. The byte is never
// read back: the pipe stays readable and every later poll on it returns at once. If the write
// fails because the pipe is full, it is readable anyway.
void Listener::stop() {
    stop_asked_.store(true, std::memory_order_relaxed);
    const char byte = 1;
    if (stop_pipe_[1] >= 0) [[maybe_unused]]
        const ssize_t n = ::write(stop_pipe_[1], &byte, 1);
}

// Called by the log's append while the lock is held elsewhere; false gives up the wait. The holder
// is stored even when a stop is already asked, so run() can name it.
bool Listener::wait_for_lock(const std::optional<core::LockHolder>& holder) {
    holder_ = holder;
    if (stop_asked()) return false;
    if (!waiting_told_ && options_.events) options_.events->waiting_for_log(holder);
    waiting_told_ = true;
    pollfd stop{stop_pipe_[0], POLLIN, 0};
    int r;
    // A signal restarts the look with its full 50 ms; the stop pipe ends it early.
    while ((r = ::poll(&stop, 1, kStopLookMs)) < 0 && errno == EINTR) {}
    return !stop_asked() && !(r > 0 && (stop.revents & POLLIN));
}

// The time is renewed at each fault, told or not, so a steady stream stays one episode. Faults at
// 100, 105 and 112 s are told once; the next at 123 s is told again, 11 s after the last.
void Listener::report(std::size_t kind, std::string_view from, const std::string& what) {
    const double now = now_seconds();
    const bool new_episode = fault_seen_[kind] == 0.0 || now - fault_seen_[kind] > kEpisodeSeconds;
    fault_seen_[kind] = now;
    if (new_episode && options_.events) options_.events->fault(from, what);
}

// Sorts one record into broken, duplicate, companion or new. Only a new one joins the batch;
// nothing is written here.
void Listener::take_qso(const adif::Record& record, Source source, std::string_view from,
                        std::vector<adif::QsoToStore>& batch) {
    // Used as a mask, so the values of Source must not share bits. With bits 1 and 2, a QSO first
    // seen by 1 counts as a companion when 2 arrives (mask 3), and as a duplicate when either
    // comes again.
    const auto message_bit = static_cast<unsigned>(source);
    std::variant<adif::QsoToStore, std::string> prepared = adif::prepare_live_qso(record);
    if (const std::string* why = std::get_if<std::string>(&prepared)) {
        ++counts_.broken;
        report(kNotQso, from, "a QSO that cannot be logged: " + *why);
        return;
    }
    adif::QsoToStore& qso = std::get<adif::QsoToStore>(prepared);
    tell_station(record);
    for (Recent& r : recent_) {
        if (r.key != qso.key) continue;
        if (r.messages & message_bit) {
            ++counts_.duplicates;  // announced again: told the first time
        } else {
            r.messages |= message_bit;  // the other message of a QSO taken already
            ++counts_.companions;
        }
        return;
    }
    // Remembered either way, so that its other message says nothing more.
    Recent seen{qso.key, message_bit};
    // Grows to kRecentQsos, then becomes a ring: recent_next_ is the oldest entry, so the 257th
    // QSO replaces slot 0. An entry also covers a QSO still in unwritten_, which the log does not
    // know yet.
    if (recent_.size() < kRecentQsos) {
        recent_.push_back(std::move(seen));
    } else {
        recent_[recent_next_] = std::move(seen);
        recent_next_ = (recent_next_ + 1) % kRecentQsos;
    }
    // A first check against the keys loaded so far; the append can still find the QSO in the log
    // and reports it in `already`.
    if (!log_.knows(qso.key)) {
        batch.push_back(std::move(qso));
        return;
    }
    ++counts_.duplicates;
    if (options_.events) options_.events->already_there(qso.line);
}

void Listener::tell_station(const adif::Record& record) {
    const adif::Field* call = record.find("STATION_CALLSIGN");
    const adif::Field* grid = record.find("MY_GRIDSQUARE");
    if (!options_.events || (!call && !grid)) return;
    // The tab keeps call and grid apart in the comparison. A record with neither field leaves the
    // last station as it was.
    std::string station = (call ? call->value : std::string()) + '\t' + (grid ? grid->value : std::string());
    if (station == station_) return;
    station_ = std::move(station);
    options_.events->station_heard(call ? std::string_view(call->value) : std::string_view(),
                                   grid ? std::string_view(grid->value) : std::string_view());
}

// Older QSOs go first, so the order of arrival is kept. With 2 kept and 1 new, all 3 are appended
// together, and written_again tells 2 if the earlier write had failed.
void Listener::write_batch(std::vector<adif::QsoToStore>& batch) {
    const std::size_t waiting = unwritten_.size();
    for (adif::QsoToStore& q : batch) unwritten_.push_back(std::move(q));
    batch.clear();
    if (unwritten_.empty()) return;
    const adif::LogStore::Appended a = log_.append(
        unwritten_, [this](const std::optional<core::LockHolder>& holder) { return wait_for_lock(holder); });
    waiting_told_ = false;
    lock_held_ = a.outcome == adif::LogStore::Outcome::Stopped;
    if (a.outcome == adif::LogStore::Outcome::Failed) {
        if (write_error_ == 0 && options_.events) options_.events->write_failed(a.error);
        // Nonzero is the mark of a failing log, so an error of 0 becomes EIO; otherwise the
        // failure would be told again at each retry.
        write_error_ = a.error != 0 ? a.error : EIO;
    }
    // Failed and Stopped both leave unwritten_ whole for the next call.
    if (a.outcome != adif::LogStore::Outcome::Stored) return;
    if (write_error_ != 0 && waiting != 0 && options_.events) options_.events->written_again(waiting);
    write_error_ = 0;
    std::size_t next_already = 0;
    for (std::size_t i = 0; i < unwritten_.size(); ++i) {
        // `already` is walked in step with the QSOs, so its indexes must ascend. With {1} and
        // three QSOs, the first and third are stored and the second was there.
        const bool already = next_already < a.already.size() && a.already[next_already] == i;
        next_already += already;
        if (already) {
            ++counts_.duplicates;
            if (options_.events) options_.events->already_there(unwritten_[i].line);
        } else {
            ++counts_.stored;
            if (options_.events) options_.events->stored(unwritten_[i].line);
        }
    }
    unwritten_.clear();
}

// All QSOs of the call are gathered and written once at the end. Readable records of a datagram
// are taken even when other parts of it are reported as unreadable.
void Listener::take(std::span<const std::span<const std::uint8_t>> datagrams, std::string_view from) {
    std::vector<adif::QsoToStore> batch;
    for (const std::span<const std::uint8_t> datagram : datagrams) {
        ++counts_.datagrams;
        const Decoded decoded = decode(datagram);
        if (const Broken* b = std::get_if<Broken>(&decoded)) {
            ++counts_.broken;
            // What no rig tunes to is a garbled status, as the rig's
            // answers are: the entry is not filled from it, nor from an
            // older one.
            if (b->kind == BrokenKind::BadDial && options_.status) options_.status->clear();
            report(static_cast<std::size_t>(b->kind), from, b->what);
        } else if (const Qsos* q = std::get_if<Qsos>(&decoded)) {
            for (const std::string& fault : q->unreadable)
                report(static_cast<std::size_t>(BrokenKind::NotAdif), from, "ADIF text that cannot be read: " + fault);
            for (const adif::Record& record : q->records) take_qso(record, q->source, from, batch);
        } else {
            ++counts_.other;
            if (const Dial* d = std::get_if<Dial>(&decoded); d && options_.status) options_.status->set(*d);
        }
    }
    write_batch(batch);
}

// Returns after a stop or when poll fails for a reason other than a signal.
Unwritten Listener::run() {
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    std::vector<iovec> iov(kBatch);
    std::vector<mmsghdr> headers(kBatch);
    std::vector<sockaddr_in> senders(kBatch);
    // Room for the one control message asked for in bind(), the arrival time.
    constexpr std::size_t kControl = CMSG_SPACE(sizeof(timespec));
    std::vector<std::array<char, kControl>> controls(kBatch);
    for (std::size_t i = 0; i < kBatch; ++i) buffers.push_back(std::make_unique<std::uint8_t[]>(kDatagramBytes));
    // Takes what waits on the socket, a batch per sender in the order they
    // came; with `until`, only what arrived by then (`past` is set at the
    // first datagram that came later, which is dropped with those after
    // it). How many datagrams were taken.
    auto receive = [&](const timespec* until, bool& past) {
        // Refilled before each receive, because the kernel overwrites the name and control lengths
        // with what it used.
        for (std::size_t i = 0; i < kBatch; ++i) {
            iov[i] = {buffers[i].get(), kDatagramBytes};
            headers[i] = {};
            headers[i].msg_hdr.msg_iov = &iov[i];
            headers[i].msg_hdr.msg_iovlen = 1;
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof senders[i];
            headers[i].msg_hdr.msg_control = controls[i].data();
            headers[i].msg_hdr.msg_controllen = kControl;
        }
        // Never blocks. An empty queue and an error both come back as 0 taken.
        int n = ::recvmmsg(socket_, headers.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) return 0;
        if (until) {
            for (int i = 0; i < n; ++i) {
                msghdr& h = headers[i].msg_hdr;
                for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
                    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
                    timespec arrived{};
                    std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
                    if (later(arrived, *until)) past = true;
                }
                if (past) {
                    // Cuts the batch at the first late datagram: if the fourth of ten is late,
                    // three are taken.
                    n = i;
                    break;
                }
            }
        }
        std::vector<std::span<const std::uint8_t>> datagrams;
        // Only neighbours are joined: senders A, A, B, A make three calls of take(), which keeps
        // the order of arrival.
        std::string from = n > 0 ? sender_text(senders[0]) : std::string();
        for (int i = 0; i < n; ++i) {
            const std::string sender = sender_text(senders[i]);
            if (sender != from) {
                take(datagrams, from);
                datagrams.clear();
                from = sender;
            }
            // The spans point into the shared buffers, so they hold only until the next receive.
            datagrams.emplace_back(buffers[i].get(), headers[i].msg_len);
        }
        if (!datagrams.empty()) take(datagrams, from);
        return n;
    };
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        // Woken at least once a second, to try again a write that failed.
        const int ready = ::poll(fds, 2, unwritten_.empty() ? -1 : 1000);
        // An interrupted poll goes on to the stop check below, as a signal handler may have called
        // stop().
        if (ready < 0 && errno != EINTR) break;
        if ((ready > 0 && fds[1].revents) || stop_asked()) {
            // What came before the stop is taken still, and nothing after.
            timespec stop_at{};
            ::clock_gettime(CLOCK_REALTIME, &stop_at);
            // Two clocks on purpose: the socket stamps arrivals with wall-clock time, while the
            // time limit runs on the monotonic clock.
            const double until = now_seconds() + kLongestAtStopSeconds;
            std::size_t taken = 0;
            bool past = false;
            // The limits are looked at between batches, so the last batch may carry the count a
            // little past kMostAtStop.
            while (!past && taken < kMostAtStop && now_seconds() < until) {
                const int n = receive(&stop_at, past);
                if (n <= 0 && !past) break;
                taken += static_cast<std::size_t>(n);
            }
            break;
        }
        bool past = false;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            receive(nullptr, past);
        } else {
            // An empty batch makes write_batch() try what it kept, and does nothing when nothing
            // is kept.
            std::vector<adif::QsoToStore> none;
            write_batch(none);
        }
    }
    // The last try. After a stop, wait_for_lock() returns false at once, so a log held by another
    // program does not delay the end.
    std::vector<adif::QsoToStore> none;
    write_batch(none);
    Unwritten left;
    for (const adif::QsoToStore& q : unwritten_) left.lines.push_back(q.line);
    // Zero when no write failed; QSOs left because of a held lock are marked by lock_held instead.
    left.error = write_error_;
    left.lock_held = lock_held_;
    left.held_by = holder_;
    return left;
}

}  // namespace wsjtx
