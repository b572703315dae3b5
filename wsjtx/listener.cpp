/*
 * Receives UDP datagrams, turns the QSOs they announce into log lines and appends them to the log.
 * Call open_log() and bind() before run(), which polls the socket and a stop pipe, groups waiting
 * datagrams by sender and passes each group to take(). From there take_qso() drops repeats and
 * duplicates, and write_batch() appends what is left, holding it in unwritten_ while the log
 * cannot be written. The counts, the recent QSOs and unwritten_ have no lock, so run() and take()
 * belong on one thread; StatusBoard has a mutex, and stop() only writes to the pipe.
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

#include <memory>

#include "adif/text_fold.h"

namespace wsjtx {

namespace {

// The kinds of fault beyond the datagram's own (FaultKind).
constexpr std::size_t kNotAdif = kFaultKinds;     // message 12 with no readable record
constexpr std::size_t kNotQso = kFaultKinds + 1;  // a record that is no whole QSO
constexpr std::size_t kWriteFailed = kFaultKinds + 2;
// Sizes fault_seen_, which report() indexes by kind, so it must stay one past the last kind.
constexpr std::size_t kAllFaults = kFaultKinds + 3;
constexpr double kEpisodeSeconds = 10.0;

// Bits or-ed into Recent::messages: 1 after message 5, 2 after message 12, 3 once both have come.
constexpr unsigned kFrom5 = 1, kFrom12 = 2;
// How many QSOs are remembered for matching the second message to the first; one pushed out of
// this window is judged by the log's duplicate check alone.
constexpr std::size_t kRecentQsos = 256;
// Datagrams taken in one batch, each up to the largest a UDP datagram is.
constexpr std::size_t kBatch = 64;
// With kBatch buffers of this size, run() holds 64 × 65536 bytes, 4 MiB, for as long as it lasts.
constexpr std::size_t kDatagramBytes = 65536;

// Monotonic, so that setting the system clock neither cuts short nor stretches a fault episode.
double now_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The text also serves run() as the key for grouping datagrams, so two ports of one host count as
// two senders.
std::string sender_text(const sockaddr_in& from) {
    char host[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(from.sin_port));
}

// A record's line as the log holds it, without its line ends, safe for a
// terminal.
std::string shown(std::string_view line) {
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n' || line.front() == ' '))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    return adif::terminal_safe(line);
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
    // from_chars stops at the first character that is no digit, so the end check refuses "2237x";
    // "70000" parses but fails the range check. Port 0 is refused because the system would then
    // pick a port itself.
    if (ec != std::errc() || end != port.data() + port.size() || port.empty() || value == 0 || value > 65535) {
        error = "\"" + std::string(port) + "\" is not a UDP port (1-65535)";
        return std::nullopt;
    }
    e.port = static_cast<std::uint16_t>(value);
    return e;
}

// The sum is formed here, so readers get the transmit frequency and the mode as one consistent
// pair under the lock.
void StatusBoard::set(const Status& status) {
    const std::lock_guard lock(mutex_);
    last_ = Dial{status.dial_hz + status.tx_df, status.mode};
}

std::optional<StatusBoard::Dial> StatusBoard::last() const {
    const std::lock_guard lock(mutex_);
    return last_;
}

// A constructor has no message to return, so a failed pipe is marked with -1 and bind() refuses to
// go on. The pipe does not block, which keeps stop() from hanging on a full one.
Listener::Listener(ListenerOptions options)
    : options_(std::move(options)), log_(options_.log_path), fault_seen_(kAllFaults, 0.0) {
    if (::pipe2(stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
}

Listener::~Listener() {
    for (int fd : {socket_, stop_pipe_[0], stop_pipe_[1]})
        if (fd >= 0) ::close(fd);
}

std::string Listener::open_log() { return log_.open(); }

// A failure after the socket is made leaves it in socket_, and the destructor closes it.
std::string Listener::bind() {
    if (stop_pipe_[0] < 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(options_.at.host.c_str(), nullptr, &hints, &found); rc != 0)
        return "cannot find the address of " + options_.at.host + ": " + ::gai_strerror(rc);
    sockaddr_in addr{};
    // The AF_INET hint makes each result a sockaddr_in, so the copy size fits. Only the first
    // address found is used, and its port is filled in below since no service was asked for.
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);
    addr.sin_port = htons(options_.at.port);
    const std::string where = options_.at.host + ":" + std::to_string(options_.at.port);

    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return std::string("cannot make a UDP socket: ") + std::strerror(errno);
    // A large receive buffer rides out a burst while a batch is written.
    const int buffer = 8 << 20;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    // IN_MULTICAST expects host byte order, hence ntohl. The answer is needed before bind, because
    // SO_REUSEADDR has no effect on a bind already made.
    const bool multicast = IN_MULTICAST(ntohl(addr.sin_addr.s_addr));
    if (multicast) {
        // Other listeners of the group may share the port.
        const int on = 1;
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

// Nothing reads the byte back, so the pipe stays readable: a stop that comes before run() polls is
// still seen, and a later run() on the same object ends at once as well.
void Listener::stop() {
    const char byte = 1;
    if (stop_pipe_[1] >= 0) [[maybe_unused]]
        const ssize_t n = ::write(stop_pipe_[1], &byte, 1);
}

void Listener::report(std::size_t kind, std::string_view from, const std::string& what) {
    const double now = now_seconds();
    const bool new_episode = fault_seen_[kind] == 0.0 || now - fault_seen_[kind] > kEpisodeSeconds;
    // Updated for silent faults too, so a steady stream stays one episode. Faults at 100, 108 and
    // 116 s print one line; the next at 127 s, 11 s after the last, prints again.
    fault_seen_[kind] = now;
    if (!new_episode) return;
    std::fprintf(stderr, "%s: from %.*s: %s; more of the kind are counted, not shown, until %.0f s pass without one\n",
                 options_.name.c_str(), static_cast<int>(from.size()), from.data(), adif::terminal_safe(what).c_str(),
                 kEpisodeSeconds);
}

// The recent list is searched before the log is asked, so that the second message of a QSO counts
// as a companion and not as a duplicate. The same message type coming again for a known key leaves
// the loop and goes through the log's check.
void Listener::take_qso(const adif::Record& record, unsigned message_bit, std::string_view from,
                        std::vector<adif::LiveQso>& batch) {
    std::variant<adif::LiveQso, std::string> prepared = adif::prepare_live_qso(record);
    if (const std::string* why = std::get_if<std::string>(&prepared)) {
        ++counts_.broken;
        report(kNotQso, from, "a QSO that cannot be logged: " + *why);
        return;
    }
    adif::LiveQso& qso = std::get<adif::LiveQso>(prepared);
    for (Recent& r : recent_) {
        if (r.key != qso.key) continue;
        if (!(r.messages & message_bit)) {
            // The other message of a QSO taken already.
            r.messages |= message_bit;
            ++counts_.companions;
            return;
        }
        break;
    }
    // Asked while qso is still whole; the key is copied into the recent list because qso itself
    // may be moved into the batch below.
    const bool is_new = log_.is_new(qso);
    // Remembered either way, so that its other message says nothing more.
    Recent seen{qso.key, message_bit};
    if (recent_.size() < kRecentQsos) {
        recent_.push_back(std::move(seen));
    } else {
        // Once full, the list is a ring: recent_next_ is the oldest entry, so the 257th QSO
        // replaces entry 0 and the 258th entry 1.
        recent_[recent_next_] = std::move(seen);
        recent_next_ = (recent_next_ + 1) % kRecentQsos;
    }
    if (is_new) {
        batch.push_back(std::move(qso));
        return;
    }
    ++counts_.duplicates;
    if (options_.qso_lines)
        std::fprintf(options_.qso_lines, "%s: already in %s, skipped: %s\n", options_.name.c_str(), log_.path().c_str(),
                     shown(qso.line).c_str());
}

// New QSOs go behind those still waiting, which keeps their order of arrival, and all are appended
// together. An empty batch is a plain retry of what waits.
void Listener::write_batch(std::vector<adif::LiveQso>& batch) {
    const std::size_t waiting = unwritten_.size();
    for (adif::LiveQso& q : batch) unwritten_.push_back(std::move(q));
    batch.clear();
    if (unwritten_.empty()) return;
    if (!log_.append(unwritten_)) {
        // Only the first failure is told; with QSOs already waiting, the retries each second would
        // repeat the line.
        if (waiting == 0)
            std::fprintf(stderr, "%s: cannot write to %s: %s; the QSOs are kept and written with the next ones\n",
                         options_.name.c_str(), log_.path().c_str(), std::strerror(errno));
        return;
    }
    if (waiting != 0)
        std::fprintf(stderr, "%s: %s written again, with the %zu QSOs kept\n", options_.name.c_str(),
                     log_.path().c_str(), waiting);
    // Counted and announced only after the append succeeded, so a QSO held back by failures is
    // counted once.
    counts_.stored += unwritten_.size();
    if (options_.qso_lines) {
        for (const adif::LiveQso& q : unwritten_)
            std::fprintf(options_.qso_lines, "%s: stored in %s: %s\n", options_.name.c_str(), log_.path().c_str(),
                         shown(q.line).c_str());
        std::fflush(options_.qso_lines);
    }
    unwritten_.clear();
}

// Everything the datagrams yield is gathered first and written once at the end, so one call makes
// at most one append. The spans are not kept after it returns.
void Listener::take(std::span<const std::span<const std::uint8_t>> datagrams, std::string_view from) {
    std::vector<adif::LiveQso> batch;
    for (const std::span<const std::uint8_t> datagram : datagrams) {
        ++counts_.datagrams;
        Message message = parse(datagram);
        if (const wsjtx::Fault* f = std::get_if<wsjtx::Fault>(&message)) {
            ++counts_.broken;
            report(static_cast<std::size_t>(f->kind), from,
                   std::string("a datagram ") + fault_text(f->kind) + " (byte " + std::to_string(f->offset) + ")");
        } else if (const QsoLogged* q = std::get_if<QsoLogged>(&message)) {
            take_qso(to_record(*q), kFrom5, from, batch);
        } else if (const LoggedAdif* a = std::get_if<LoggedAdif>(&message)) {
            adif::Reader reader(a->adif);
            adif::Record record;
            adif::RecordError error;
            bool any = false;
            for (adif::Reader::Next next; (next = reader.next(record, error)) != adif::Reader::Next::End;) {
                // A bad record does not end the loop; readable records after it in the same
                // message are still taken.
                if (next == adif::Reader::Next::Error) {
                    report(kNotAdif, from, "ADIF text that cannot be read: " + error.message);
                    continue;
                }
                any = true;
                take_qso(record, kFrom12, from, batch);
            }
            // Counts the datagram once, however many bad records it held. If one was reported
            // above, this report shares its kind and falls in the same episode, so it stays
            // silent.
            if (!any) {
                ++counts_.broken;
                report(kNotAdif, from, "ADIF text with no QSO record");
            }
        } else if (const Status* s = std::get_if<Status>(&message)) {
            ++counts_.other;
            if (options_.status) options_.status->set(*s);
        } else {
            ++counts_.other;
        }
    }
    write_batch(batch);
}

bool Listener::run() {
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    std::vector<iovec> iov(kBatch);
    std::vector<mmsghdr> headers(kBatch);
    std::vector<sockaddr_in> senders(kBatch);
    for (std::size_t i = 0; i < kBatch; ++i) buffers.push_back(std::make_unique<std::uint8_t[]>(kDatagramBytes));
    // Takes what waits on the socket, a batch per sender in the order
    // they came; how many datagrams.
    auto receive = [&] {
        for (std::size_t i = 0; i < kBatch; ++i) {
            iov[i] = {buffers[i].get(), kDatagramBytes};
            // Reset on every call because recvmmsg overwrites the lengths, including msg_namelen.
            headers[i] = {};
            headers[i].msg_hdr.msg_iov = &iov[i];
            headers[i].msg_hdr.msg_iovlen = 1;
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof senders[i];
        }
        // MSG_DONTWAIT makes an empty socket return at once, which is what ends the draining loop
        // after a stop.
        const int n = ::recvmmsg(socket_, headers.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) return 0;
        std::vector<std::span<const std::uint8_t>> datagrams;
        std::string from = sender_text(senders[0]);
        for (int i = 0; i < n; ++i) {
            const std::string sender = sender_text(senders[i]);
            // Only neighbours are grouped, to keep the order of arrival: senders A, A, B, A make
            // three calls of take().
            if (sender != from) {
                take(datagrams, from);
                datagrams.clear();
                from = sender;
            }
            datagrams.emplace_back(buffers[i].get(), headers[i].msg_len);
        }
        take(datagrams, from);
        return n;
    };
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        // Woken at least once a second, to try again a write that failed.
        const int ready = ::poll(fds, 2, unwritten_.empty() ? -1 : 1000);
        // A signal only interrupts the wait. The tests below check ready > 0 first, since a failed
        // poll leaves revents without meaning.
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && fds[1].revents) {
            // What came before the stop is taken still.
            while (receive() > 0) {}
            break;
        }
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            receive();
        } else {
            // Reached on a timeout or an interrupted wait; the empty batch makes write_batch()
            // retry what is held.
            std::vector<adif::LiveQso> none;
            write_batch(none);
        }
    }
    // Last attempt before the result is decided; what still fails is printed so that the QSOs are
    // not lost with the process.
    std::vector<adif::LiveQso> none;
    write_batch(none);
    const bool written = unwritten_.empty();
    if (!written) {
        std::fprintf(stderr, "%s: cannot write to %s: %s; the %zu QSOs it could not take follow, as its lines:\n",
                     options_.name.c_str(), log_.path().c_str(), std::strerror(errno), unwritten_.size());
        for (const adif::LiveQso& q : unwritten_) std::fputs(q.line.c_str(), stderr);
    }
    if (options_.qso_lines) {
        std::fprintf(options_.qso_lines,
                     "%s: %zu datagrams received: %zu QSOs stored, %zu already in the log, %zu repeated by their "
                     "other message, %zu broken, %zu other messages\n",
                     options_.name.c_str(), counts_.datagrams, counts_.stored, counts_.duplicates, counts_.companions,
                     counts_.broken, counts_.other);
        std::fflush(options_.qso_lines);
    }
    return written;
}

}  // namespace wsjtx
