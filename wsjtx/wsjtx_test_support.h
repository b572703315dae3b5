/*
 * Bytes are built up in a growable buffer: each write appends one field and returns the buffer, so
 * a message is one chain of calls in wire order. header starts every message; qso_logged,
 * logged_adif and status then append the fields of their type. One Qso can feed both qso_logged
 * and adif_text, whose text logged_adif wraps, so the two forms of a contact can be compared.
 * Sender takes the finished bytes to a port, which free_udp_port or bound_udp_socket can supply.
 * The buffer checks nothing, so field order and width rest with the caller.
 */
#pragma once
// Datagrams of the digital-mode programs' UDP protocol, written field by
// field from the protocol's field list (big-endian, as QDataStream writes
// them), for the tests, the benchmark and the fuzz target's seeds; and a
// sender on the loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wsjtx_test {

class Datagram {
public:
    Datagram& u8(std::uint8_t v) { return be(v, 1); }
    Datagram& u32(std::uint32_t v) { return be(v, 4); }
    Datagram& i32(std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); }
    Datagram& u64(std::uint64_t v) { return be(v, 8); }
    Datagram& i64(std::int64_t v) { return be(static_cast<std::uint64_t>(v), 8); }
    // The count is in bytes, not characters. An empty string writes a count of 0 and no bytes,
    // which differs on the wire from null_utf8, where the count itself is the null mark.
    Datagram& utf8(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Datagram& null_utf8() { return u32(0xffffffff); }
    // A QDateTime: Julian day, milliseconds since midnight, the byte for UTC (1).
    Datagram& date_time(int y, int m, int d, int hh, int mm, int ss) {
        // Hours, minutes and seconds are folded into one number, so minute 60 simply counts as the
        // next hour. 20:31:15 gives 73875 seconds, written as 73875000.
        return i64(julian_day(y, m, d)).u32(static_cast<std::uint32_t>(((hh * 60 + mm) * 60 + ss) * 1000)).u8(1);
    }
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the year's end. 2026-12-25 has a = 0, yy = 6826 and mm = 9, and gives 2461400.
    static std::int64_t julian_day(int y, int m, int d) {
        const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
        return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    }
    std::vector<std::uint8_t> bytes;

private:
    // Appends the low n bytes of v, highest first: u32(5) adds 00 00 00 05. Negative values arrive
    // already cast to unsigned, so their two's complement bits go out unchanged.
    Datagram& be(std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
};

inline Datagram header(std::uint32_t type, std::uint32_t schema = 3, std::string_view id = "WSJT-X") {
    Datagram d;
    d.u32(0xadbccbda).u32(schema).u32(type).utf8(id);
    return d;
}

// A QSO as message 5 gives it.
struct Qso {
    // Fields left empty are still sent by qso_logged, as zero-length strings that hold their
    // place, while adif_text leaves them out.
    std::string call = "K1ABC", grid = "FN42";
    std::uint64_t tx_hz = 14075500;
    std::string mode = "FT8", sent = "-10", received = "-12", power = "100", comments = "", name = "";
    int y = 2026, mo = 12, d = 25, hh = 20, mi = 31, ss = 15;  // time on; off is 45 s later
    std::string op = "", my_call = "IK2XYZ", my_grid = "JN45", exch_sent = "", exch_rcvd = "", prop = "";
};

inline Datagram qso_logged(const Qso& q, std::uint32_t schema = 3) {
    Datagram g = header(5, schema);
    // Seconds past 59 carry into the minutes: 15 + 45 = 60 makes 20:31:15 end at 20:32:00.
    const int off = q.ss + 45;
    g.date_time(q.y, q.mo, q.d, q.hh, q.mi + off / 60, off % 60)
        .utf8(q.call)
        .utf8(q.grid)
        .u64(q.tx_hz)
        .utf8(q.mode)
        .utf8(q.sent)
        .utf8(q.received)
        .utf8(q.power)
        .utf8(q.comments)
        .utf8(q.name)
        .date_time(q.y, q.mo, q.d, q.hh, q.mi, q.ss)
        .utf8(q.op)
        .utf8(q.my_call)
        .utf8(q.my_grid)
        .utf8(q.exch_sent)
        .utf8(q.exch_rcvd)
        .utf8(q.prop);
    return g;
}

// The length in the tag is the value's byte count: call and K1ABC give "<call:5>K1ABC ", with a
// space to part it from the next field.
inline std::string adif_field(std::string_view name, std::string_view value) {
    return value.empty()
               ? ""
               : "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value) + " ";
}

// The same QSO as message 12's ADIF text, as the programs write it.
inline std::string adif_text(const Qso& q) {
    char date[16], time_on[16], freq[32];
    std::snprintf(date, sizeof date, "%04d%02d%02d", q.y, q.mo, q.d);
    std::snprintf(time_on, sizeof time_on, "%02d%02d%02d", q.hh, q.mi, q.ss);
    std::snprintf(freq, sizeof freq, "%.6f", static_cast<double>(q.tx_hz) / 1e6);
    // FT4 is written as a submode of MFSK. For other modes the submode is empty, so adif_field
    // drops it.
    const bool ft4 = q.mode == "FT4";
    return "\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n" + adif_field("call", q.call) +
           adif_field("gridsquare", q.grid) + adif_field("mode", ft4 ? "MFSK" : q.mode) +
           adif_field("submode", ft4 ? "FT4" : "") + adif_field("rst_sent", q.sent) +
           adif_field("rst_rcvd", q.received) + adif_field("qso_date", date) + adif_field("time_on", time_on) +
           adif_field("qso_date_off", date) + adif_field("band", "20m") + adif_field("freq", freq) +
           adif_field("station_callsign", q.my_call) + adif_field("my_gridsquare", q.my_grid) +
           adif_field("tx_pwr", q.power) + adif_field("comment", q.comments) + adif_field("name", q.name) + "<eor>";
}

inline Datagram logged_adif(std::string_view adif, std::uint32_t schema = 3) {
    Datagram g = header(12, schema);
    g.utf8(adif);
    return g;
}

inline Datagram status(std::uint64_t dial_hz, std::string_view mode, std::string_view dx_call, std::uint32_t tx_df,
                       std::uint32_t schema = 3) {
    Datagram g = header(1, schema);
    // Fields have no tags, so the report, the second mode, the three flag bytes and the 1200 must
    // all be there for tx_df to sit at its place.
    g.u64(dial_hz).utf8(mode).utf8(dx_call).utf8("-10").utf8(mode).u8(0).u8(0).u8(0).u32(1200).u32(tx_df);
    g.utf8("IK2XYZ").utf8("JN45").utf8("").u8(0).utf8("").u8(0).u8(0).u32(20).u32(15).utf8("Default").utf8("");
    return g;
}

// A UDP socket sending to a port of 127.0.0.1.
class Sender {
public:
    // To the loopback, or to a multicast group (sent out on the loopback).
    explicit Sender(std::uint16_t port, const char* to = "127.0.0.1")
        : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        ::inet_pton(AF_INET, to, &to_.sin_addr);
        // IN_MULTICAST wants host byte order, hence the ntohl. A group address has no interface of
        // its own, so the loopback is chosen here instead of the default route's.
        if (IN_MULTICAST(ntohl(to_.sin_addr.s_addr))) {
            in_addr loopback{};
            loopback.s_addr = htonl(INADDR_LOOPBACK);
            ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
            // Lets listeners on this same host receive what is sent to the group.
            const unsigned char on = 1;
            ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on);
        }
    }
    ~Sender() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close it twice.
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    // True means the system took the whole datagram, not that anyone received it.
    bool send(std::span<const std::uint8_t> bytes) const {
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) ==
               static_cast<ssize_t>(bytes.size());
    }
    bool send(const Datagram& d) const { return send(d.bytes); }

private:
    int fd_;
    sockaddr_in to_{};
};

// A UDP port of 127.0.0.1 free now (the system's pick).
// A UDP socket bound on 127.0.0.1:port (0: a free port), or -1.
inline int bound_udp_socket(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The caller owns a returned descriptor and must close it; when bind fails it is closed here.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Binding to port 0 makes the system choose, and getsockname reads the choice back before the
// socket closes. The port is then unbound, ready for the caller to bind.
inline std::uint16_t free_udp_port() {
    const int fd = bound_udp_socket(0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace wsjtx_test
