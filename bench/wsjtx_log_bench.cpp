// The digital-mode listener on a large log: the start-up (the log's
// duplicate keys loaded once) and, for QSOS QSOs of each kind of datagram
// the programs send (WSJT-X's messages 5 and 12, JS8Call's LOG.QSO, the
// plain ADIF record), the time from the datagram in hand to its record
// flushed to the disk, as median, 99th percentile and worst.
//
//   karven_wsjtx_bench [QSOS_IN_LOG] [QSOS]     (default 1000000 1000)
//
// The log is written in a temporary folder ($TMPDIR), removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "wsjtx/js8call_test_support.h"
#include "wsjtx/listener.h"
#include "wsjtx/wsjtx_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A log of `n` QSOs in the entry screen's layout, in blocks.
bool write_log(const std::string& path, long n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    static const char* const modes[] = {"SSB", "CW", "FT8", "FT4", "RTTY"};
    for (long i = 0; i < n; ++i)
        std::fprintf(f, "\r\n IK%ldABC%ld %02ld/%02ld/%02ld %02ld:%02ld %ld.%03ld000 %s 5%ld Roma prova \r\n", i % 10,
                     i % 9973, i % 28 + 1, i % 12 + 1, 90 + i % 10, i % 24, i % 60, 1 + i % 29, i % 1000, modes[i % 5],
                     1 + i % 9);
    return std::fclose(f) == 0;
}

// QSO i as each kind of datagram gives it: calls of their own for each
// kind, so that none is a duplicate of another.
struct Kind {
    const char* name;
    std::vector<std::uint8_t> (*datagram)(int i);
};
wsjtx_test::Qso wsjtx_qso(const char* prefix, int i) {
    wsjtx_test::Qso q;
    q.call = prefix + std::to_string(i % 10) + "X" + std::to_string(i);
    q.mi = i % 60;
    return q;
}
js8call_test::Qso js8call_qso(const char* prefix, int i) {
    js8call_test::Qso q;
    q.call = prefix + std::to_string(i % 10) + "X" + std::to_string(i);
    q.comment = "Grüße dal Perù";
    return q;
}
const Kind kKinds[] = {
    {"WSJT-X message 5", [](int i) { return wsjtx_test::qso_logged(wsjtx_qso("W", i)).bytes; }},
    {"WSJT-X message 12",
     [](int i) { return wsjtx_test::logged_adif(wsjtx_test::adif_text(wsjtx_qso("K", i))).bytes; }},
    {"JS8Call LOG.QSO", [](int i) { return js8call_test::bytes(js8call_test::log_qso(js8call_qso("N", i))); }},
    {"plain ADIF record", [](int i) { return js8call_test::bytes(js8call_test::n1mm(js8call_qso("AA", i))); }},
};

}  // namespace

int main(int argc, char** argv) {
    const long in_log = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int qsos = argc > 2 ? std::atoi(argv[2]) : 1000;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/wsjtx_bench.XXXXXX";
    if (!::mkdtemp(dir.data())) return 1;
    const std::string log = dir + "/log3";
    if (!write_log(log, in_log)) return 1;

    wsjtx::ListenerOptions o;
    o.log_path = log;
    wsjtx::Listener listener(o);
    const Clock::time_point start = Clock::now();
    if (const std::string error = listener.open_log(); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("log of %ld QSOs: listener start-up %.0f ms\n", in_log, ms_since(start));

    int status = 0;
    for (const Kind& kind : kKinds) {
        std::vector<double> times;
        const std::size_t before = listener.counts().stored;
        for (int i = 0; i < qsos; ++i) {
            const std::vector<std::uint8_t> d = kind.datagram(i);
            const std::span<const std::uint8_t> one[] = {d};
            const Clock::time_point t = Clock::now();
            listener.take(one, "bench");
            times.push_back(ms_since(t));
        }
        if (listener.counts().stored - before != static_cast<std::size_t>(qsos)) {
            std::fprintf(stderr, "%s: stored %zu of %d QSOs\n", kind.name, listener.counts().stored - before, qsos);
            status = 1;
            continue;
        }
        std::sort(times.begin(), times.end());
        std::printf("%d QSOs, %s to record flushed: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n", qsos,
                    kind.name, times[times.size() / 2], times[times.size() * 99 / 100], times.back());
    }
    ::unlink(log.c_str());
    ::rmdir(dir.c_str());
    return status;
}
