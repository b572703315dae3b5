// The listener: datagrams written from the protocol's field list, what
// lands in log3 byte for byte; and karven wsjtx-log, the real program, over
// the loopback: QSOs, a port that is taken, and a flood.
#include "wsjtx/listener.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "cli/wsjtx_log.h"
#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"
#include "tests/support/robustness_support.h"
#include "wsjtx/js8call_test_support.h"
#include "wsjtx/wsjtx_test_support.h"

namespace {

using wsjtx_test::Datagram;
using wsjtx_test::Qso;

// An entry as the log holds it: it opens with its own line break and a blank, ends with a blank
// and a line break, and has eight fields between. Tests compare the whole file with such strings,
// so a blank too many or a bare newline fails them. Two entries in a row leave an empty line
// between them.
const char* const kK1abc = "\r\n K1ABC 25/12/26 20:31 14.075500 FT8 -10 FN42 - \r\n";

// Only the call and the minute differ between most test QSOs; the other fields keep the helper's
// defaults, which the expected lines show as 25/12/26, hour 20, 14.075500, FT8, -10 and FN42. The
// same call at another minute is another QSO.
Qso qso(std::string call, int minute = 31) {
    Qso q;
    q.call = std::move(call);
    q.mi = minute;
    return q;
}
// Messages 5 and 12 carry the same QSO in two forms, 5 as separate fields and 12 as ADIF text.
// Sending both for one Qso is how the tests check that the listener joins them into one entry.
Datagram five(const Qso& q, std::uint32_t schema = 3) { return wsjtx_test::qso_logged(q, schema); }
Datagram twelve(const Qso& q, std::uint32_t schema = 3) {
    return wsjtx_test::logged_adif(wsjtx_test::adif_text(q), schema);
}
// The bytes go out as they are, with no WSJT-X header put before them, which JS8Call's JSON, bare
// ADIF records and junk need.
Datagram raw(std::vector<std::uint8_t> bytes) {
    Datagram d;
    d.bytes = std::move(bytes);
    return d;
}

// The datagrams, each its own batch, into a listener on the sandbox's log3.
struct Taken {
    // `err` holds only what was said while datagrams were taken, as the log is opened before the
    // capture starts. `log` is the file's full content, including what it held before.
    std::string log, err;
    wsjtx::Counts counts;
};
// A listener on the sandbox's log3 that says what it meets on standard
// error, given datagrams a batch each.
struct InProcess {
    // The order of the members matters: the options given to the listener hold a pointer to
    // `voice`, so `voice` is declared first, is built first and is destroyed last. `options` is
    // static because it runs while the object is still being built.
    explicit InProcess(const karven_test::Sandbox& box, wsjtx::StatusBoard* board = nullptr)
        : voice("karven wsjtx-log", box.path("log3"), nullptr), listener(options(box, board, voice)) {}
    static wsjtx::ListenerOptions options(const karven_test::Sandbox& box, wsjtx::StatusBoard* board,
                                          cli::ListenerVoice& voice) {
        wsjtx::ListenerOptions o;
        o.log_path = box.path("log3");
        o.status = board;
        o.events = &voice;
        return o;
    }
    // A batch of one, so each datagram is dealt with by itself before the next. The span only
    // views the datagram's bytes, and the sender's address is the same for all of them.
    void take(const Datagram& d) {
        const std::span<const std::uint8_t> one[] = {d.bytes};
        listener.take(one, "127.0.0.1:5000");
    }
    cli::ListenerVoice voice;
    wsjtx::Listener listener;
};

// Opens the log first, then hands over the datagrams in their order. The file is read while the
// listener still exists, so an entry must be in it when `take` returns; one written only when the
// listener is destroyed would fail the tests.
Taken take_all(const karven_test::Sandbox& box, const std::vector<Datagram>& datagrams) {
    InProcess in(box);
    EXPECT_EQ(in.listener.open_log(), "");
    testing::internal::CaptureStderr();
    for (const Datagram& d : datagrams) in.take(d);
    Taken t;
    t.err = testing::internal::GetCapturedStderr();
    t.log = box.read_file("log3");
    t.counts = in.listener.counts();
    return t;
}

// Counts newlines, so a last line that lacks its newline is not counted.
std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(WsjtxListener, WhatLandsInTheLog) {
    Qso ft4 = qso("DL1AB", 40);
    ft4.mode = "FT4";
    // Dial frequency plus audio offset in Hz: 7049000 + 1200 is 7050200, which the log shows as
    // 7.050200 MHz.
    ft4.tx_hz = 7049000 + 1200;
    // A blank separates the fields of a log entry, so the one inside the comment has to become an
    // underscore: the expected line has tnx_QSO.
    ft4.comments = "tnx QSO";
    ft4.grid = "JO62";
    Qso latin1 = qso("F5XYZ", 42);
    latin1.comments = "mod\xE8le";  // Latin-1, not UTF-8
    Qso no_call = qso("", 44);
    std::string big_adif = wsjtx_test::adif_text(qso("W1AW", 33));
    // The comment goes in before the end-of-record tag, so it belongs to W1AW's record, and its
    // declared length of 60000 matches its content. The QSO is still stored, with "-" where the
    // comment would be.
    big_adif.insert(big_adif.find("<eor>"), "<comment:60000>" + std::string(60000, 'x'));
    struct Case {
        const char* what;
        std::vector<Datagram> datagrams;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"message 5, schema 3", {five(qso("K1ABC"))}, kK1abc},
        {"message 5, schema 2", {five(qso("K1ABC"), 2)}, kK1abc},
        {"message 12, schema 3", {twelve(qso("K1ABC"))}, kK1abc},
        {"message 12, schema 2", {twelve(qso("K1ABC"), 2)}, kK1abc},
        {"5 then 12: one QSO", {five(qso("K1ABC")), twelve(qso("K1ABC"))}, kK1abc},
        {"12 then 5: one QSO", {twelve(qso("K1ABC")), five(qso("K1ABC"))}, kK1abc},
        {"the QSO logged twice",
         {five(qso("K1ABC")), twelve(qso("K1ABC")), five(qso("K1ABC")), twelve(qso("K1ABC"))},
         kK1abc},
        {"FT4, a comment with a blank",
         {five(ft4), twelve(ft4)},
         "\r\n DL1AB 25/12/26 20:40 7.050200 FT4 -10 JO62 tnx_QSO \r\n"},
        {"text that is not UTF-8", {five(latin1)}, "\r\n F5XYZ 25/12/26 20:42 14.075500 FT8 -10 FN42 mod\x8Ale \r\n"},
        // A value longer than the ADIF reader holds is left out whole.
        {"a 64 KiB datagram",
         {wsjtx_test::logged_adif(big_adif)},
         "\r\n W1AW 25/12/26 20:33 14.075500 FT8 -10 FN42 - \r\n"},
        {"no call: no QSO", {five(no_call), twelve(no_call)}, ""},
        {"a call of -: no QSO", {five(qso("-")), twelve(qso("-"))}, ""},
        {"ADIF text that is not ADIF", {wsjtx_test::logged_adif("CQ CQ de K1ABC"), wsjtx_test::logged_adif("")}, ""},
        {"status and heartbeat", {wsjtx_test::status(14074000, "FT8", "K1ABC", 1500), wsjtx_test::header(0)}, ""},
    };
    // Each case has a sandbox of its own. With a shared log, the K1ABC of the first case would
    // make the one in the next a duplicate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox box;
        const Taken t = take_all(box, c.datagrams);
        EXPECT_EQ(t.log, c.log);
    }
}

// Every kind on the one port: a QSO that comes several ways is stored once,
// its other ways its companions; JS8Call's status fills the entry's answers
// as WSJT-X's does; broken JSON and text of no kind are said once a kind.
TEST(WsjtxListener, EveryKindOnOnePortStoresEachQsoOnce) {
    js8call_test::Qso js8;
    js8.comment = "Grüße dal Perù";
    // The log's text is in a DOS code page, one byte a letter: ü is octal 201, ß is 341, ù is 227.
    // The escapes are octal because a hexadecimal one has no fixed length and would take the "e"
    // after ß as another digit.
    const std::string js8_line = "\r\n K1ABC 03/01/27 15:09 14.079500 JS8 -10 FN42 Gr\201\341e_dal_Per\227 \r\n";
    // WSJT-X's ADIF record as its "Secondary UDP Server" sends it: message
    // 12's text without the header.
    std::string record = wsjtx_test::adif_text(qso("K1ABC"));
    // Cuts up to and including the header's end; 6 is the length of the marker with its newline.
    // What stays starts at the record's first field.
    record.erase(0, record.find("<EOH>\n") + 6);
    struct Case {
        const char* what;
        std::vector<Datagram> datagrams;
        std::string log;
        std::size_t companions;
    };
    // The last number is how many other ways of the QSO came after the one that was stored. In the
    // third case three datagrams give 1, not 2: the N1MM record is a companion, while the second
    // LOG.QSO repeats a way already had. In the last case the record and message 12 both follow
    // message 5, so 2.
    const std::vector<Case> cases = {
        {"JS8Call's LOG.QSO", {raw(js8call_test::bytes(js8call_test::log_qso(js8)))}, js8_line, 0},
        {"JS8Call's N1MM record", {raw(js8call_test::bytes(js8call_test::n1mm(js8)))}, js8_line, 0},
        {"both, and the API's again",
         {raw(js8call_test::bytes(js8call_test::log_qso(js8))), raw(js8call_test::bytes(js8call_test::n1mm(js8))),
          raw(js8call_test::bytes(js8call_test::log_qso(js8)))},
         js8_line,
         1},
        {"WSJT-X's record alone", {raw(js8call_test::bytes(record))}, kK1abc, 0},
        {"WSJT-X's messages 5 and 12 and its record",
         {five(qso("K1ABC")), raw(js8call_test::bytes(record)), twelve(qso("K1ABC"))},
         kK1abc,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox box;
        const Taken t = take_all(box, c.datagrams);
        EXPECT_EQ(t.log, c.log);
        EXPECT_EQ(t.counts.stored, 1u);
        EXPECT_EQ(t.counts.companions, c.companions);
        EXPECT_EQ(t.err, "");
    }

    karven_test::Sandbox box;
    wsjtx::StatusBoard board;
    InProcess in(box, &board);
    ASSERT_EQ(in.listener.open_log(), "");
    testing::internal::CaptureStderr();
    in.take(raw(js8call_test::bytes(js8call_test::station_status(14078000, 1500))));
    ASSERT_TRUE(board.last());
    // The dial frequency plus the offset, 14078000 + 1500, the same sum as for a WSJT-X Status.
    EXPECT_EQ(board.last()->hz, 14079500u);
    EXPECT_EQ(board.last()->mode, "JS8");
    // Before the rig's frequency is known: nothing to answer with.
    in.take(raw(js8call_test::bytes(js8call_test::station_status(0, 1500))));
    // A status without a frequency empties the board. Keeping the former answer would fill the
    // entry with a frequency the rig may have left.
    EXPECT_FALSE(board.last());
    const std::vector<std::uint8_t> hostile[] = {
        js8call_test::bytes("{\"type\":\"LOG.QSO\",\"value\":"),
        js8call_test::bytes("{\"type\":\"LOG.QSO\",\"value\":7}"),
        js8call_test::bytes("<?xml version=\"1.0\"?><contactinfo>"),
    };
    // Three rounds of three broken texts: nine are counted as broken, but only three lines are
    // said, one for each kind. The counter keeps the true number while standard error stays short.
    for (int round = 0; round < 3; ++round)
        for (const auto& h : hostile) in.take(raw(h));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), std::size(hostile)) << err;
    EXPECT_NE(err.find("JSON that cannot be read"), std::string::npos) << err;
    EXPECT_NE(err.find("\"value\" is no text"), std::string::npos) << err;
    EXPECT_NE(err.find("XML"), std::string::npos) << err;
    EXPECT_EQ(in.listener.counts().broken, 3 * std::size(hostile));
    EXPECT_EQ(box.read_file("log3"), "");
}

TEST(WsjtxListener, BrokenDatagramsCostNoQsoAndSayItOncePerKind) {
    // Five different kinds of broken datagram, because the test expects one line for each. Two
    // that the listener puts in the same kind would make the expected number of lines too high.
    std::vector<Datagram> hostile;
    Datagram wrong_magic;
    wrong_magic.u32(0x12345678).u32(3).u32(5);
    Datagram past_end = wsjtx_test::header(12);
    // The length claims 4294967294 bytes while a few dozen follow. The text after it is a valid
    // record, so a reader that took what is there instead of refusing the length would store K1ABC
    // and break the comparison of the log.
    past_end.u32(0xfffffffe).utf8("<call:5>K1ABC<eor>");
    Datagram cut = five(qso("CUT1A"));
    cut.bytes.resize(30);  // inside the date
    hostile = {cut, wrong_magic, wsjtx_test::header(5, 7), past_end, wsjtx_test::logged_adif("<eor>")};
    // Each kind many times, between QSOs.
    std::vector<Datagram> all;
    std::string want;
    // Each round sends one QSO both ways and then the five broken datagrams, 140 in all over 20
    // rounds: 20 stored, 20 companions, 100 broken, and five lines said. The round is also the
    // minute, so round 7 gives IK7AB at 20:07.
    for (int round = 0; round < 20; ++round) {
        const Qso q = qso("IK" + std::to_string(round) + "AB", round);
        all.push_back(five(q));
        all.push_back(twelve(q));
        for (const Datagram& h : hostile) all.push_back(h);
        char line[96];
        std::snprintf(line, sizeof line, "\r\n IK%dAB 25/12/26 20:%02d 14.075500 FT8 -10 FN42 - \r\n", round, round);
        want += line;
    }
    karven_test::Sandbox box;
    const Taken t = take_all(box, all);
    EXPECT_EQ(t.log, want);
    EXPECT_EQ(lines(t.err), hostile.size()) << t.err;
    EXPECT_EQ(t.counts.stored, 20u);
    EXPECT_EQ(t.counts.companions, 20u);
    EXPECT_EQ(t.counts.broken, 20u * hostile.size());
}

TEST(WsjtxListener, TheLogsOwnQsosAreSkipped) {
    karven_test::Sandbox box;
    box.write_file("log3", kK1abc);
    // K1ABC is in the log before the listener opens it. Its message 5 counts as the duplicate and
    // its message 12 as that one's companion, so a QSO already logged is counted as a duplicate
    // once, not twice. N0CALL shows that new QSOs are still appended after the old content.
    const Taken t = take_all(box, {five(qso("K1ABC")), twelve(qso("K1ABC")), twelve(qso("N0CALL"))});
    EXPECT_EQ(t.log, std::string(kK1abc) + "\r\n N0CALL 25/12/26 20:31 14.075500 FT8 -10 FN42 - \r\n");
    EXPECT_EQ(t.counts.duplicates, 1u);
    EXPECT_EQ(t.counts.companions, 1u);

    // A log long enough to be read in many lots: every QSO of it is known.
    std::string log;
    // The call is different for each i: 1233 gives W3X123 at 20:33. An entry is about 52 bytes, so
    // the log comes to some 519,000 bytes.
    for (int i = 0; i < 10000; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "\r\n W%dX%d 25/12/26 20:%02d 14.075500 FT8 -10 FN42 - \r\n", i % 10, i / 10,
                      i % 60);
        log += line;
    }
    karven_test::Sandbox large;
    large.write_file("log3", log);
    std::vector<Datagram> again;
    // Every seventh entry, spread from the start of the log to its end, so that one lost where two
    // reads meet has a chance to show. Call and minute must be computed just as in the loop that
    // built the log. Each comes only as message 12, so each is a duplicate and none a companion.
    for (int i = 0; i < 10000; i += 7)
        again.push_back(twelve(qso("W" + std::to_string(i % 10) + "X" + std::to_string(i / 10), i % 60)));
    const Taken l = take_all(large, again);
    EXPECT_EQ(l.log, log);
    EXPECT_EQ(l.counts.duplicates, again.size());
}

TEST(WsjtxListener, QsosAWriteCannotTakeAreWrittenWithTheNext) {
    karven_test::Sandbox box;
    // An entry is 51 bytes, so six make 306 and are past the limit of 256 set below; five would
    // make 255 and leave room for one byte to be written.
    const std::string old_log = std::string(kK1abc) + kK1abc + kK1abc + kK1abc + kK1abc + kK1abc;
    box.write_file("log3", old_log);
    InProcess in(box);
    wsjtx::Listener& listener = in.listener;
    ASSERT_EQ(listener.open_log(), "");
    auto take = [&in](const Datagram& d) { in.take(d); };
    // Files may not grow past 256 bytes (the log has more): its writes fail.
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going past the file size limit raises SIGXFSZ, whose default action ends the process.
    // Ignored, it leaves the write to fail with an error, which is what the listener has to deal
    // with. It must be ignored before the limit is lowered.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit goes down. A hard limit once lowered could not be raised again without
    // privilege, and the rest of the test run would keep it.
    small.rlim_cur = 256;
    // The limit holds for the whole process, and the captured text goes to a file as well, so what
    // is said under the limit has to be short. The results are only collected here and are checked
    // once the old limit is back.
    testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    take(five(qso("DL1AB", 40)));
    const std::string during = box.read_file("log3");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    // Nothing tries again by itself in this test: the next QSO brings the write that also carries
    // the one kept. DL1AB comes first in the log, as it came first, and each of the two is counted
    // as stored once.
    take(five(qso("F5XYZ", 41)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(during, old_log);
    EXPECT_EQ(box.read_file("log3"), old_log + "\r\n DL1AB 25/12/26 20:40 14.075500 FT8 -10 FN42 - \r\n" +
                                         "\r\n F5XYZ 25/12/26 20:41 14.075500 FT8 -10 FN42 - \r\n");
    EXPECT_EQ(listener.counts().stored, 2u);
    EXPECT_NE(err.find("cannot write to"), std::string::npos) << err;
    EXPECT_NE(err.find("written again, with the 1 QSOs kept"), std::string::npos) << err;
}

// A Status past 300 GHz is garbled, as a rig's answer would be: the entry
// is filled neither from it nor from the Status before it.
TEST(WsjtxListener, AStatusPast300GHzIsRefused) {
    karven_test::Sandbox box;
    wsjtx::StatusBoard board;
    InProcess in(box, &board);
    const wsjtx::Listener& listener = in.listener;
    ASSERT_EQ(in.listener.open_log(), "");
    auto take = [&in](const Datagram& d) { in.take(d); };
    testing::internal::CaptureStderr();
    take(wsjtx_test::status(14074000, "FT8", "K1ABC", 1500));
    ASSERT_TRUE(board.last());
    EXPECT_EQ(board.last()->hz, 14075500u);
    // The Status is well formed and only its frequency is out of range, so it passes the reading
    // of the fields and is refused for its value. It counts as broken and empties the board.
    take(wsjtx_test::status(400'000'000'000, "FT8", "K1ABC", 1500));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(board.last());
    EXPECT_EQ(listener.counts().broken, 1u);
    EXPECT_NE(err.find("a Status whose dial frequency (400000000000 Hz) is past 300 GHz"), std::string::npos) << err;
    // The refusal does not last: the next good Status fills the board again, with 7074000 + 1000.
    take(wsjtx_test::status(7074000, "FT4", "K1ABC", 1000));
    ASSERT_TRUE(board.last());
    EXPECT_EQ(board.last()->hz, 7075000u);
}

// All addresses are said as such, not as the "0" that was typed. Bound in a
// network namespace of its own, which nothing outside can reach.
TEST(WsjtxListener, ListeningOnEveryAddressIsSaidSo) {
    // The child reports through this pipe what the listener calls its address, since the network
    // namespace must not change for the test process itself.
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        // Making a network namespace needs rights the test may not have. Status 77 tells the
        // parent so, and the test is skipped instead of failed. The child leaves with _exit, so
        // that it neither goes on with the tests nor writes out buffers copied from the parent.
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
        wsjtx::ListenerOptions o;
        o.at.host = "0";
        o.at.port = 2237;
        wsjtx::Listener listener(o);
        // `bind` returns an empty text when it succeeds, and only then is the address asked for.
        const std::string text = listener.bind().empty() ? listener.where() : "no bind";
        [[maybe_unused]] const ssize_t n = ::write(said[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(said[1]);
    std::string text;
    char buf[256];
    // Reads until the end of the pipe, which comes when the child exits. That works only because
    // the parent has closed its own writing end first; with that open the read would wait for
    // ever.
    for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Must come before the comparison: a child that could not make its namespace has written
    // nothing, and the empty text would look like a wrong address.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(text, "0:2237 (all addresses)");
}

// ---- the real program ----

// Waits until the file holds `text`; false after 20 s.
bool wait_for(const karven_test::Sandbox& box, const std::string& file, const std::string& text) {
    // Looks 2000 times, 10 ms apart. The text is found wherever it is in the file, so a line left
    // by an earlier run in the same sandbox satisfies it too.
    for (int i = 0; i < 2000; ++i) {
        if (box.read_file(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The program as a child process in the sandbox. The constructor waits for the line that says it
// listens, as a datagram sent before the bind would be lost. It cannot use ASSERT, so it records
// the result in `listening`, and the tests check that before they send.
struct Service {
    explicit Service(const karven_test::Sandbox& box, std::vector<std::string> extra = {},
                     std::uint16_t at_port = wsjtx_test::free_udp_port(), const std::string& host = "127.0.0.1")
        : port(at_port), process(box.dir(), args(port, extra, host)) {
        listening = wait_for(box, ".stdout", "listening");
    }
    static std::vector<std::string> args(std::uint16_t port, std::vector<std::string> extra,
                                         const std::string& host = "127.0.0.1") {
        std::vector<std::string> a = {"wsjtx-log", "--listen", host + ":" + std::to_string(port)};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // A patient stop, for tests about what was stored. Those about how fast the service ends send
    // the signal themselves and wait only 5 s.
    karven_test::Outcome stop() {
        ::kill(process.pid(), SIGTERM);
        return process.wait(std::chrono::seconds(60));
    }
    // Declared before `process`, whose arguments are made from it.
    std::uint16_t port;
    karven_test::Karven process;
    bool listening = false;
};

TEST(WsjtxLog, StoresWhatComesAndEndsOnSigterm) {
    karven_test::Sandbox box;
    box.write_file("old.adi", wsjtx_test::adif_text(qso("OLD1A", 10)));
    Service service(box, {"--catch-up", "old.adi"});
    ASSERT_TRUE(service.listening) << box.read_file(".stderr");
    const wsjtx_test::Sender send(service.port);
    // The largest datagram UDP carries: a QSO with a long comment, and
    // bytes after its fields (which a later version may add).
    std::string long_comment = wsjtx_test::adif_text(qso("W1AW", 33));
    long_comment.insert(long_comment.find("<eor>"), "<comment:65000>" + std::string(65000, 'x'));
    Datagram largest = wsjtx_test::logged_adif(long_comment);
    // 65535 bytes of an IPv4 packet less 20 for its header and 8 for UDP's leave 65507. The
    // padding is blanks after the ADIF text.
    largest.bytes.resize(65507, ' ');
    for (const Datagram& d : {five(qso("K1ABC")), twelve(qso("K1ABC")), five(qso("OLD1A", 10)),
                              twelve(qso("OLD1A", 10)), raw({1, 2, 3}), largest})
        ASSERT_TRUE(send.send(d));
    // The largest datagram is the last sent from one socket over the loopback, so when its QSO is
    // said, the ones before it have been dealt with.
    ASSERT_TRUE(wait_for(box, ".stdout", "W1AW"));
    const karven_test::Outcome out = service.stop();
    EXPECT_EQ(out.shell_status(), 0);
    EXPECT_EQ(box.read_file("log3"), "\r\n OLD1A 25/12/26 20:10 14.075500 FT8 -10 FN42 - \r\n" + std::string(kK1abc) +
                                         "\r\n W1AW 25/12/26 20:33 14.075500 FT8 -10 FN42 - \r\n");
    const std::string stdout_text = box.read_file(".stdout");
    EXPECT_NE(stdout_text.find("stored in log3: K1ABC 25/12/26 20:31 14.075500 FT8 -10 FN42 -\n"), std::string::npos)
        << stdout_text;
    EXPECT_NE(stdout_text.find("already in log3, skipped: OLD1A 25/12/26 20:10"), std::string::npos);
    // The sum of the six: K1ABC and W1AW stored; OLD1A's message 5 already in the log from the
    // catch-up; the message 12 of K1ABC and of OLD1A repeated; the three raw bytes broken. The QSO
    // the catch-up stored is not among the 2.
    EXPECT_NE(stdout_text.find("6 datagrams received: 2 QSOs stored, 1 already in the log, 2 repeated by their "
                               "other message, 1 broken"),
              std::string::npos)
        << stdout_text;
    EXPECT_EQ(lines(box.read_file(".stderr")), 1u) << box.read_file(".stderr");
}

TEST(WsjtxLog, WhatCameBeforeTheStopIsStored) {
    karven_test::Sandbox box;
    Service service(box);
    ASSERT_TRUE(service.listening);
    {
        const wsjtx_test::Sender send(service.port);
        // Sent without waiting for any to be stored, so the signal may arrive while many are still
        // in the socket's buffer. The service has to empty that before it ends, or the count falls
        // short of 100.
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(send.send(five(qso("W" + std::to_string(i) + "XY"))));
    }
    const karven_test::Outcome out = service.stop();
    EXPECT_EQ(out.shell_status(), 0);
    EXPECT_NE(box.read_file(".stdout").find("100 datagrams received: 100 QSOs stored"), std::string::npos)
        << box.read_file(".stdout");
}

// The service with its standard output into a FIFO of the sandbox, whose
// reader the test holds: read until the service listens.
struct PipedService {
    // The order of the members is the order of the steps. The FIFO must exist before it is opened;
    // the reading end must be open before the program opens the writing end, which would otherwise
    // wait for a reader. O_NONBLOCK lets the reader open at once with no writer there.
    explicit PipedService(const karven_test::Sandbox& box)
        : made(::mkfifo(box.path("out").c_str(), 0600) == 0),
          reader(::open(box.path("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          port(wsjtx_test::free_udp_port()),
          process(box.dir(), Service::args(port, {}), karven_test::Memory::NotMeasured, {},
                  karven_test::Stdout{box.path("out")}) {
        std::string said;
        // A read gives 0 while there is no writer and -1 while the pipe is empty; both just mean
        // another try. The blocks are joined before the search because the word may be split
        // between two reads.
        for (int i = 0; i < 2000 && said.find("listening") == std::string::npos; ++i) {
            char block[512];
            const ssize_t n = ::read(reader, block, sizeof block);
            if (n > 0) said.append(block, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        listening = made && said.find("listening") != std::string::npos;
    }
    ~PipedService() { close_reader(); }
    // Sets the descriptor to -1, so that the destructor does not close it a second time, when the
    // number may already belong to another file.
    void close_reader() {
        if (reader >= 0) ::close(reader);
        reader = -1;
    }
    bool made;
    int reader;
    std::uint16_t port;
    karven_test::Karven process;
    bool listening = false;
};

TEST(WsjtxLog, AStandardOutputThatIsGoneCostsItsLinesOnly) {
    karven_test::Sandbox box;
    PipedService piped(box);
    ASSERT_TRUE(piped.listening);
    karven_test::Karven& service = piped.process;
    const std::uint16_t port = piped.port;
    piped.close_reader();  // nobody reads its lines any more
    const wsjtx_test::Sender send(port);
    ASSERT_TRUE(send.send(five(qso("K1ABC"))));
    ASSERT_TRUE(wait_for(box, "log3", "K1ABC"));
    // A write to a pipe without a reader raises SIGPIPE or fails. The second QSO shows that the
    // service outlived the line it could not write for the first.
    ASSERT_TRUE(send.send(five(qso("N0CALL"))));
    ASSERT_TRUE(wait_for(box, "log3", "N0CALL"));
    ::kill(service.pid(), SIGTERM);
    EXPECT_EQ(service.wait(std::chrono::seconds(60)).shell_status(), 0);
}

TEST(WsjtxLog, APortThatIsTakenIsStatusTwo) {
    karven_test::Sandbox box;
    const std::uint16_t port = wsjtx_test::free_udp_port();
    // The test holds the port itself, so the bind must fail. The program then ends with status 2
    // before it makes a log.
    const int taken = wsjtx_test::bound_udp_socket(port);
    ASSERT_GE(taken, 0);
    const karven_test::Outcome out =
        karven_test::run_karven(box.dir(), {"wsjtx-log", "--listen", "127.0.0.1:" + std::to_string(port)});
    ::close(taken);
    EXPECT_EQ(out.shell_status(), 2);
    EXPECT_NE(box.read_file(".stderr").find("cannot listen on UDP 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << box.read_file(".stderr");
    EXPECT_FALSE(box.exists("log3"));
    // A number past 65535 is no port, and it ends with the same status as one that is taken.
    EXPECT_EQ(karven_test::run_karven(box.dir(), {"wsjtx-log", "--listen", "70000"}).shell_status(), 2);
}

TEST(WsjtxLog, AFloodLosesAndDoublesNothingReceived) {
    // 100,000 datagrams: 20,000 QSOs each as message 5 and 12, each sent
    // twice more, and hostile ones between.
    karven_test::Sandbox box;
    Service service(box);
    ASSERT_TRUE(service.listening);
    const wsjtx_test::Sender send(service.port);
    Datagram cut = five(qso("CUT1A"));
    cut.bytes.resize(30);
    Datagram wrong_magic = five(qso("BAD1A"));
    // Spoils the first byte only, so all that follows is a valid message 5. If the listener did
    // not check the start, BAD1A would be stored.
    wrong_magic.bytes[0] = 0;
    const std::vector<Datagram> hostile = {cut, wrong_magic, wsjtx_test::header(5, 9),
                                           wsjtx_test::logged_adif("no ADIF here")};
    std::size_t sent = 0, valid_sent = 0;
    // Five datagrams a round, messages 5, 12, 5, 12 and a hostile one, so 20,000 rounds with
    // 80,000 valid ones.
    for (int i = 0; sent < 100000; ++i) {
        // A digit and two letters give 10 x 26 x 26 = 6760 calls; after that the minute goes up by
        // one and the calls start again. So i = 12345 is W5XMV at minute 1, and no two rounds make
        // the same QSO.
        const Qso q = qso("W" + std::to_string(i % 10) + "X" + std::string(1, char('A' + i / 10 % 26)) +
                              std::string(1, char('A' + i / 260 % 26)),
                          i / 6760 % 60);
        const Datagram pair[] = {five(q), twelve(q)};
        for (int n = 0; n < 4; ++n) {
            // The result is not checked, as a flood may overrun the socket's buffer and lose
            // datagrams. That is why the checks below compare with what the service says it
            // received, not with what was sent.
            send.send(pair[n % 2]);
            ++valid_sent;
        }
        send.send(hostile[i % hostile.size()]);
        sent += 5;
    }
    const karven_test::Outcome out = service.stop();
    ASSERT_EQ(out.shell_status(), 0);
    const std::string said = box.read_file(".stdout");
    std::size_t received = 0, stored = 0, duplicates = 0, broken = 0, other = 0, companions = 0;
    const std::size_t at = said.find(" datagrams received");
    ASSERT_NE(at, std::string::npos) << said;
    // Finds the words, goes back to the ": " before the number and steps over its two characters,
    // so the scan starts at the first digit. All six numbers must be read; `companions` is the
    // fourth of them.
    ASSERT_EQ(std::sscanf(said.c_str() + said.rfind(": ", at) + 2,
                          "%zu datagrams received: %zu QSOs stored, %zu already in the log, %zu repeated by their "
                          "other message, %zu broken, %zu other",
                          &received, &stored, &duplicates, &companions, &broken, &other),
              6)
        << said.substr(at - 20);
    EXPECT_LE(received, sent);
    EXPECT_GT(stored, 0u);
    // Each datagram received falls under exactly one heading. A difference here means that one was
    // counted twice or dropped without being said.
    EXPECT_EQ(stored + duplicates + companions + broken + other, received);
    EXPECT_LE(stored + duplicates + companions, valid_sent);
    // The log holds each QSO said to be stored, once, and nothing else.
    std::multiset<std::string> in_log, said_stored;
    std::istringstream log(box.read_file("log3"));
    // Reading by words skips the line breaks and blanks around an entry. Call, date and time make
    // the key and five more words finish the entry; this stays in step because a comment in the
    // log has no blanks.
    for (std::string call, date, time, rest; log >> call >> date >> time;) {
        in_log.insert(call + " " + date + " " + time);
        for (int skip = 0; skip < 5; ++skip) log >> rest;
    }
    std::istringstream lines_said(said);
    // The words sought are 16 characters long, so the call starts at s + 16. The 15 added to its
    // length take in the blank, the date, the blank and the time, which gives the same key as the
    // one read from the log.
    for (std::string line; std::getline(lines_said, line);)
        if (const std::size_t s = line.find("stored in log3: "); s != std::string::npos)
            said_stored.insert(line.substr(s + 16, line.find(' ', s + 16) - (s + 16) + 15));
    EXPECT_EQ(in_log, said_stored);
    EXPECT_EQ(in_log.size(), stored);
    // The comparison of the multisets would still pass if an entry were both stored twice and said
    // twice; the set shows that no key occurs more than once.
    EXPECT_EQ(std::set<std::string>(in_log.begin(), in_log.end()).size(), in_log.size());
    EXPECT_LE(lines(box.read_file(".stderr")), hostile.size()) << box.read_file(".stderr");
}

// How many records of the log hold this call.
std::size_t in_log(const karven_test::Sandbox& box, const std::string& call) {
    std::size_t n = 0;
    const std::string log = box.read_file("log3");
    // The line break and blank before the call and the blank after it make only the start of an
    // entry match, so W1XYZ is not found in W11XYZ, nor in a comment.
    for (std::size_t at = 0; (at = log.find("\n " + call + " ", at)) != std::string::npos; ++at) ++n;
    return n;
}

// Another writer stores a QSO after the listener started (an import, the
// entry screen, a second listener on the same multicast group): the
// listener finds it under the log's lock and does not store it again.
TEST(WsjtxLog, AQsoAnotherWriterStoredMeanwhileIsNotStoredAgain) {
    // The pieces join into one string of keys. The eight fields stand one to a line in the log's
    // order; 14.0755 is the same frequency as the 14.075500 that the listener writes.
    const std::string typed =
        "x"
        "i"
        "K1ABC\n25/12/26\n20:31\n14.0755\nFT8\n-10\nFN42\n-\n"
        "sn"
        "u{wait 200}x";
    struct Case {
        const char* what;
        std::function<void(const karven_test::Sandbox&)> other;
    };
    const std::vector<Case> cases = {
        {"adif-import",
         [](const karven_test::Sandbox& box) {
             box.write_file("k1abc.adi", wsjtx_test::adif_text(qso("K1ABC")));
             EXPECT_EQ(karven_test::run_karven(box.dir(), {"adif-import", "k1abc.adi"}).shell_status(), 0);
         }},
        {"the entry screen",
         [&typed](const karven_test::Sandbox& box) {
             box.write_file("keys", typed);
             EXPECT_EQ(karven_test::run_karven(box.dir(), {"--headless", "--keys", "keys"}).shell_status(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox box;
        Service service(box);
        ASSERT_TRUE(service.listening) << box.read_file(".stderr");
        // Must come after the service listens: it has then read the log without K1ABC, and only a
        // fresh look at the file can show the entry.
        c.other(box);
        ASSERT_EQ(in_log(box, "K1ABC"), 1u);
        const wsjtx_test::Sender send(service.port);
        ASSERT_TRUE(send.send(five(qso("K1ABC"))));
        ASSERT_TRUE(send.send(twelve(qso("K1ABC"))));
        // N0CALL is sent last as a marker. Once it is in the log, both messages of K1ABC have been
        // decided.
        ASSERT_TRUE(send.send(five(qso("N0CALL"))));
        ASSERT_TRUE(wait_for(box, "log3", "N0CALL"));
        EXPECT_EQ(service.stop().shell_status(), 0);
        EXPECT_EQ(in_log(box, "K1ABC"), 1u) << box.read_file("log3");
        EXPECT_NE(box.read_file(".stdout").find("already in log3, skipped: K1ABC"), std::string::npos)
            << box.read_file(".stdout");
    }

    // Two listeners of one multicast group take the same datagrams.
    karven_test::Sandbox box;
    const std::uint16_t port = wsjtx_test::free_udp_port();
    std::filesystem::create_directory(box.path("a"));
    std::filesystem::create_directory(box.path("b"));
    // Each listener runs in a directory of its own, so that their standard outputs stay apart,
    // while ../log3 gives both the same log.
    karven_test::Karven a(box.path("a"), Service::args(port, {"--log", "../log3"}, "224.0.0.73"));
    karven_test::Karven b(box.path("b"), Service::args(port, {"--log", "../log3"}, "224.0.0.73"));
    ASSERT_TRUE(wait_for(box, "a/.stdout", "listening") && wait_for(box, "b/.stdout", "listening"));
    const wsjtx_test::Sender group(port, "224.0.0.73");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(group.send(five(qso("W" + std::to_string(i) + "XYZ"))));
    ASSERT_TRUE(wait_for(box, "log3", "W19XYZ"));
    // W19XYZ in the log shows that one listener has finished. The pause gives the other time to
    // write its copies if it were going to, so that a double entry would be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the other listener's turn
    ::kill(a.pid(), SIGTERM);
    ::kill(b.pid(), SIGTERM);
    EXPECT_EQ(a.wait(std::chrono::seconds(60)).shell_status(), 0);
    EXPECT_EQ(b.wait(std::chrono::seconds(60)).shell_status(), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(in_log(box, "W" + std::to_string(i) + "XYZ"), 1u) << i;
}

// Another program holds the log's lock: the listener says who and waits;
// SIGTERM or SIGHUP then ends it at once, the QSOs said on standard error
// as the log's lines, status 1; when the holder lets go instead, they are
// stored.
TEST(WsjtxLog, AHeldLogIsWaitedForAndAStopEndsTheWaitAtOnce) {
    // 0 stands for the case without a signal, in which the holder lets go of the lock.
    for (const int sig : {SIGTERM, SIGHUP, 0}) {
        SCOPED_TRACE(sig);
        karven_test::Sandbox box;
        // Takes the lock before the service starts, so the first QSO already meets it.
        robustness::LockHolder other(box.path("log3"));
        ASSERT_TRUE(other.holding());
        Service service(box);
        ASSERT_TRUE(service.listening) << box.read_file(".stderr");
        const wsjtx_test::Sender send(service.port);
        ASSERT_TRUE(send.send(five(qso("K1ABC"))));
        ASSERT_TRUE(send.send(five(qso("N0CALL"))));
        const std::string held = "karven wsjtx-log: log3 is held by process " + std::to_string(other.pid()) +
                                 " (flock); the QSOs wait for it\n";
        // The test goes on only when the service has said that it waits, so the signal or the
        // release comes during the wait and not before it.
        ASSERT_TRUE(wait_for(box, ".stderr", held)) << box.read_file(".stderr");
        if (sig == 0) {
            other.stop();
            ASSERT_TRUE(wait_for(box, "log3", "N0CALL"));
            EXPECT_EQ(service.stop().shell_status(), 0);
            EXPECT_EQ(in_log(box, "K1ABC") + in_log(box, "N0CALL"), 2u);
            continue;
        }
        ::kill(service.process.pid(), sig);
        // 5 s, while the holder keeps the lock to the end: a service that waited for it would run
        // into this limit. Both QSOs must then be on standard error in the order they came, and
        // the log must still be empty.
        const karven_test::Outcome out = service.process.wait(std::chrono::seconds(5));
        EXPECT_FALSE(out.timed_out) << "the stop waited for the lock";
        EXPECT_EQ(out.shell_status(), 1);
        const std::string err = box.read_file(".stderr");
        EXPECT_NE(
            err.find("karven wsjtx-log: cannot write to log3: it is held by process " + std::to_string(other.pid()) +
                     " (flock); the 2 QSOs it could not take follow, as its lines:\n" + kK1abc +
                     "\r\n N0CALL 25/12/26 20:31 14.075500 FT8 -10 FN42 - \r\n"),
            std::string::npos)
            << err;
        EXPECT_EQ(box.read_file("log3"), "");
    }
}

// The port is bound before the catch-up, so that what comes during it waits
// in the socket's buffer; a catch-up that was not complete makes the end
// status 1.
TEST(WsjtxLog, TheCatchUpComesAfterTheBindAndAnIncompleteOneIsStatusOne) {
    karven_test::Sandbox box;
    // Opening a FIFO for reading waits until someone opens it for writing. That holds the catch-up
    // at a known point for as long as the test wants.
    ASSERT_EQ(::mkfifo(box.path("old.adi").c_str(), 0600), 0);
    const std::uint16_t port = wsjtx_test::free_udp_port();
    karven_test::Karven service(box.dir(), Service::args(port, {"--catch-up", "old.adi"}));
    // The catch-up waits for its file's writer; the port is had meanwhile.
    bool bound = false;
    for (int i = 0; i < 500 && !bound; ++i) {
        const int probe = wsjtx_test::bound_udp_socket(port);
        // A socket that cannot be bound to the port means that the service has it. A probe that
        // succeeds is closed at once, to leave the port to the service.
        bound = probe < 0;
        if (probe >= 0) ::close(probe);
        if (!bound) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(bound) << "the port is not bound during the catch-up";
    const wsjtx_test::Sender send(port);
    ASSERT_TRUE(send.send(five(qso("K1ABC"))));
    {
        // Opening the writing end lets the catch-up go on, and closing it gives the end of the
        // file that finishes it.
        std::FILE* old = std::fopen(box.path("old.adi").c_str(), "w");
        ASSERT_NE(old, nullptr);
        std::fputs(wsjtx_test::adif_text(qso("OLD1A", 10)).c_str(), old);
        std::fclose(old);
    }
    ASSERT_TRUE(wait_for(box, "log3", "K1ABC")) << box.read_file(".stderr");
    ::kill(service.pid(), SIGTERM);
    EXPECT_EQ(service.wait(std::chrono::seconds(60)).shell_status(), 0);
    // K1ABC was sent before OLD1A could be read, yet OLD1A comes first: the datagram waited until
    // the catch-up was done.
    EXPECT_EQ(box.read_file("log3"), "\r\n OLD1A 25/12/26 20:10 14.075500 FT8 -10 FN42 - \r\n" + std::string(kK1abc));

    karven_test::Sandbox missing;
    // A catch-up file that is not there does not keep the service from listening; it shows in the
    // message and in the status at the end.
    Service incomplete(missing, {"--catch-up", "nowhere.adi"});
    ASSERT_TRUE(incomplete.listening);
    EXPECT_EQ(incomplete.stop().shell_status(), 1);
    EXPECT_NE(missing.read_file(".stderr").find("the catch-up from nowhere.adi was not complete"), std::string::npos);
}

// A flood that goes on after the stop: the datagrams that came before it
// are taken, the service ends.
TEST(WsjtxLog, AFloodDoesNotHoldUpTheStop) {
    karven_test::Sandbox box;
    Service service(box);
    ASSERT_TRUE(service.listening);
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const wsjtx_test::Sender send(service.port);
        // The limit of 15 s ends the flood even if the test does not. It is longer than the 5 s
        // given to the stop, so the flood is still running for all of that wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (int i = 0; flooding && std::chrono::steady_clock::now() < until; ++i)
            send.send(five(qso("W" + std::to_string(i % 10) + "X" + std::to_string(i))));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(service.process.pid(), SIGTERM);
    const karven_test::Outcome out = service.process.wait(std::chrono::seconds(5));
    // The thread uses `service` and `flooding` by reference, so it is ended and joined before the
    // checks and before either goes out of scope.
    flooding = false;
    flood.join();
    EXPECT_FALSE(out.timed_out) << "the stop took the flood that came after it";
    EXPECT_EQ(out.shell_status(), 0);
}

// Standard output read by nobody (a paused pager, `| sleep 600`): storing
// goes on and the stop is not held up. Standard output a file: each line
// is there when its QSO is stored or skipped, and a QSO announced again is
// said once.
TEST(WsjtxLog, TheQsoLinesNeverHoldUpStoringOrStopping) {
    {
        karven_test::Sandbox box;
        PipedService piped(box);
        ASSERT_TRUE(piped.listening);
        karven_test::Karven& service = piped.process;
        // Read no more: some 2,000 lines are more than the pipe holds.
        const wsjtx_test::Sender send(piped.port);
        // A line is at least 61 bytes, so 2,000 make over 120,000, against the 65,536 that a Linux
        // pipe holds by default. The service must meet a full pipe well before the last QSO.
        constexpr int kQsos = 2000;
        for (int i = 0; i < kQsos; ++i) {
            ASSERT_TRUE(send.send(five(qso("W" + std::to_string(i) + "XY"))));
            // A short rest after each hundred lets the service empty its socket. This test needs
            // the last datagram to arrive, unlike the flood, which allows for losses.
            if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Waits on the log and not on standard output, which is the thing that is blocked here.
        EXPECT_TRUE(wait_for(box, "log3", "W" + std::to_string(kQsos - 1) + "XY")) << "storing was held up";
        ::kill(service.pid(), SIGTERM);
        const karven_test::Outcome out = service.wait(std::chrono::seconds(5));
        EXPECT_FALSE(out.timed_out) << "the stop was held up";
        EXPECT_EQ(out.shell_status(), 0);
        EXPECT_NE(box.read_file(".stderr").find("standard output took no more"), std::string::npos);
    }
    karven_test::Sandbox box;
    box.write_file("log3", kK1abc);
    Service service(box);
    ASSERT_TRUE(service.listening);
    const wsjtx_test::Sender send(service.port);
    ASSERT_TRUE(send.send(five(qso("K1ABC"))));
    // Said with no QSO after it to flush it out.
    const auto started = std::chrono::steady_clock::now();
    bool skipped = false;
    // The service is left running with nothing more to do. A line kept in a buffer until the next
    // QSO or the stop would not show within the 5 s.
    while (!skipped && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        skipped = box.read_file(".stdout").find("already in log3, skipped: K1ABC") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(skipped) << box.read_file(".stdout");
    for (int again = 0; again < 3; ++again) {
        ASSERT_TRUE(send.send(five(qso("N0CALL"))));
        ASSERT_TRUE(send.send(twelve(qso("N0CALL"))));
    }
    ASSERT_TRUE(wait_for(box, ".stdout", "stored in log3: N0CALL"));
    EXPECT_EQ(service.stop().shell_status(), 0);
    const std::string said = box.read_file(".stdout");
    std::size_t n0call_lines = 0;
    // The colon and blank before the call match the end of both "stored in log3: " and "skipped:
    // ", so a repeat said in either form would be counted.
    for (std::size_t at = 0; (at = said.find(": N0CALL ", at)) != std::string::npos; ++at) ++n0call_lines;
    EXPECT_EQ(n0call_lines, 1u) << said;
    EXPECT_EQ(in_log(box, "N0CALL"), 1u);
}

}  // namespace

namespace {

// The station the program logs as, against the station file: said once
// on the service's lines when the file lacks it or says another, with the
// command that sets it; the file itself never written.
TEST(WsjtxLog, AStationTheStationFileLacksIsSaidWithHowToSetIt) {
    karven_test::Sandbox box;
    {
        Service service(box);
        ASSERT_TRUE(service.listening) << box.read_file(".stderr");
        const wsjtx_test::Sender send(service.port);
        // Two QSOs from the same station, so that a line said for each would be found twice.
        for (const char* call : {"K1ABC", "K2ABC"}) ASSERT_TRUE(send.send(five(qso(call))));
        ASSERT_TRUE(wait_for(box, ".stdout", "stored in log3: K2ABC"));
        EXPECT_EQ(service.stop().shell_status(), 0);
    }
    const std::string said = box.read_file(".stdout");
    const std::string line =
        "karven wsjtx-log: the digital-mode program logs as IK2XYZ in JN45, and the station file stazion1 is not "
        "there; set it with karven station --call IK2XYZ --locator JN45\n";
    // The first and the last place found are the same when the line occurs once, but also when it
    // does not occur; the next check rules that out.
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;  // once
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_FALSE(box.exists("stazion1"));

    // The same station, its locator to the subsquare: nothing to say; another call is.
    box.write_file("stazion1", "call IK2XYZ\r\nlocator JN45LL\r\n");
    // Empties the log, so that K1ABC, stored in the first run, is new again in this one.
    box.write_file("log3", "");
    std::filesystem::remove(box.path(".stdout"));  // the first run's "listening" is not this one's
    {
        Service service(box);
        ASSERT_TRUE(service.listening) << box.read_file(".stderr");
        const wsjtx_test::Sender send(service.port);
        Qso other = qso("K3ABC");
        // K1ABC comes from the station in the file, whose JN45LL lies within the JN45 it is sent
        // with, and gives no line. K3ABC differs in the call alone, so the command offered has
        // --call and no --locator.
        other.my_call = "IK2ZZZ";
        ASSERT_TRUE(send.send(five(qso("K1ABC"))));
        ASSERT_TRUE(send.send(five(other)));
        ASSERT_TRUE(wait_for(box, ".stdout", "stored in log3: K3ABC"));
        EXPECT_EQ(service.stop().shell_status(), 0);
    }
    const std::string again = box.read_file(".stdout");
    EXPECT_EQ(again.find("stazion1 is not there"), std::string::npos) << again;
    EXPECT_NE(again.find("the digital-mode program logs as IK2ZZZ in JN45, and the station file stazion1 says "
                         "IK2XYZ in JN45LL; set it with karven station --call IK2ZZZ\n"),
              std::string::npos)
        << again;
    EXPECT_EQ(box.read_file("stazion1"), "call IK2XYZ\r\nlocator JN45LL\r\n");
}

}  // namespace
