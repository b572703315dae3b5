// The datagram parser against datagrams written from the protocol's field
// list: every field of messages 1, 5 and 12 in both schemas, and each way
// a datagram can be broken.
#include "wsjtx/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "wsjtx/wsjtx_test_support.h"

namespace {

using wsjtx_test::Datagram;

// The cases build a Datagram field by field; this hands its raw bytes to the parser under test.
// The qualified name keeps the call from resolving to this overload.
wsjtx::Message parse(const Datagram& d) { return wsjtx::parse(d.bytes); }

TEST(WsjtxMessage, QsoLoggedGivesEveryFieldInBothSchemas) {
    // Qso's defaults leave these texts empty. Each gets a value of its own here, so a field read
    // out of order shows up as a mismatch.
    wsjtx_test::Qso q;
    q.comments = "tnx QSO";
    q.name = "Bob";
    q.op = "IK2OP";
    q.exch_sent = "599 001";
    q.exch_rcvd = "599 042";
    q.prop = "ES";
    for (const std::uint32_t schema : {2u, 3u}) {
        SCOPED_TRACE(schema);
        const wsjtx::Message m = parse(wsjtx_test::qso_logged(q, schema));
        // get_if gives null when the variant holds another alternative, such as a Fault, and the
        // ASSERT then ends the test before got is dereferenced.
        const auto* got = std::get_if<wsjtx::QsoLogged>(&m);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->id, "WSJT-X");
        EXPECT_EQ(got->dx_call, "K1ABC");
        EXPECT_EQ(got->dx_grid, "FN42");
        EXPECT_EQ(got->tx_hz, 14075500u);
        EXPECT_EQ(got->mode, "FT8");
        EXPECT_EQ(got->report_sent, "-10");
        EXPECT_EQ(got->report_received, "-12");
        EXPECT_EQ(got->tx_power, "100");
        EXPECT_EQ(got->comments, "tnx QSO");
        EXPECT_EQ(got->name, "Bob");
        EXPECT_EQ(std::tie(got->on.year, got->on.month, got->on.day, got->on.hour, got->on.minute, got->on.second),
                  std::tuple(2026, 12, 25, 20, 31, 15));
        // qso_logged() puts the time off 45 s after the time on: 20:31:15 becomes 20:32:00, with
        // the carry into the minute.
        EXPECT_EQ(std::tie(got->off.hour, got->off.minute, got->off.second), std::tuple(20, 32, 0));
        EXPECT_EQ(got->operator_call, "IK2OP");
        EXPECT_EQ(got->my_call, "IK2XYZ");
        EXPECT_EQ(got->my_grid, "JN45");
        EXPECT_EQ(got->exchange_sent, "599 001");
        EXPECT_EQ(got->exchange_received, "599 042");
        EXPECT_EQ(got->prop_mode, "ES");

        const adif::Record r = wsjtx::to_record(*got);
        // A field that to_record() left out reads as "(none)", so the comparison fails with a
        // readable message instead of going through a null result.
        auto value = [&r](const char* name) { return r.find(name) ? r.find(name)->value : "(none)"; };
        EXPECT_EQ(value("CALL"), "K1ABC");
        // ADIF gives the frequency in MHz: 14075500 Hz with six decimals is 14.075500, so no hertz
        // is lost.
        EXPECT_EQ(value("FREQ"), "14.075500");
        EXPECT_EQ(value("QSO_DATE"), "20261225");
        EXPECT_EQ(value("TIME_ON"), "203115");
        EXPECT_EQ(value("TIME_OFF"), "203200");
        EXPECT_EQ(value("GRIDSQUARE"), "FN42");
        EXPECT_EQ(value("SRX_STRING"), "599 042");
        EXPECT_EQ(value("PROP_MODE"), "ES");
    }
}

TEST(WsjtxMessage, DatesAndTimesAsTheSenderMeantThem) {
    struct Case {
        std::int64_t day;
        std::uint32_t ms;
        std::uint8_t standard;  // of the time: 0 local, 1 UTC, 2 an offset
        std::int32_t offset;
        std::tuple<int, int, int, int, int, int> want;
    };
    // Days are Julian day numbers. 2451604 is 59 days after 1 January 2000; January's 31 and 28
    // more lead to 29 February. 86399999 ms is the last millisecond of a day, and its fraction is
    // dropped. With the offset, 01:00 less 7200 s is 23:00 of the day before, which here also
    // changes the month and the year.
    const Case cases[] = {
        {2451545, 0, 1, 0, {2000, 1, 1, 0, 0, 0}},  // the epoch of J2000
        {2460310, 86399999, 1, 0, {2023, 12, 31, 23, 59, 59}},
        {2451604, 3600000, 1, 0, {2000, 2, 29, 1, 0, 0}},       // a leap day
        {2451545, 3600000, 2, 7200, {1999, 12, 31, 23, 0, 0}},  // 01:00 at UTC+2
        {2451545, 43200000, 0, 0, {2000, 1, 1, 12, 0, 0}},      // local: as it stands
    };
    for (const Case& c : cases) {
        Datagram d = wsjtx_test::header(5);
        // The time off comes first in message 5; the time on follows the name. Both get the same
        // value here, but only the time on is compared.
        d.i64(c.day).u32(c.ms).u8(c.standard);
        // The offset is on the wire only when the standard byte is 2. Written for the others, it
        // would shift every field after it by four bytes.
        if (c.standard == 2) d.i32(c.offset);
        d.utf8("K1ABC").utf8("").u64(7074000).utf8("FT8").utf8("").utf8("").utf8("").utf8("").utf8("");
        d.i64(c.day).u32(c.ms).u8(c.standard);
        if (c.standard == 2) d.i32(c.offset);
        const wsjtx::Message m = parse(d);
        const auto* got = std::get_if<wsjtx::QsoLogged>(&m);
        ASSERT_NE(got, nullptr) << c.day;
        EXPECT_EQ(std::tie(got->on.year, got->on.month, got->on.day, got->on.hour, got->on.minute, got->on.second),
                  c.want);
        // The fields after the time on are not needed.
        EXPECT_EQ(got->my_call, "");
    }
}

TEST(WsjtxMessage, StatusAndLoggedAdifAndOtherTypes) {
    // status() writes 1200 just before the Tx DF, so a parser that stops one field short would
    // give 1200 instead of 1500.
    const wsjtx::Message s = parse(wsjtx_test::status(14074000, "FT8", "K1ABC", 1500, 2));
    ASSERT_TRUE(std::holds_alternative<wsjtx::Status>(s));
    EXPECT_EQ(std::get<wsjtx::Status>(s).dial_hz, 14074000u);
    EXPECT_EQ(std::get<wsjtx::Status>(s).mode, "FT8");
    EXPECT_EQ(std::get<wsjtx::Status>(s).dx_call, "K1ABC");
    EXPECT_EQ(std::get<wsjtx::Status>(s).tx_df, 1500u);
    // An older sender's Status, ending before the Tx DF.
    Datagram old = wsjtx_test::header(1, 2);
    // A null text, marked by its length alone, has to come out as an empty string and not as a bad
    // length.
    old.u64(7074000).utf8("FT4").null_utf8();
    const wsjtx::Message o = parse(old);
    ASSERT_TRUE(std::holds_alternative<wsjtx::Status>(o));
    EXPECT_EQ(std::get<wsjtx::Status>(o).tx_df, 0u);
    EXPECT_EQ(std::get<wsjtx::Status>(o).dx_call, "");

    const wsjtx::Message a = parse(wsjtx_test::logged_adif("<call:5>K1ABC<eor>", 2));
    ASSERT_TRUE(std::holds_alternative<wsjtx::LoggedAdif>(a));
    EXPECT_EQ(std::get<wsjtx::LoggedAdif>(a).adif, "<call:5>K1ABC<eor>");

    // Types the parser has no use for are no faults, even with a body like this one. The type
    // number is kept in the result.
    for (const std::uint32_t type : {0u, 2u, 3u, 6u, 10u, 99u}) {
        Datagram d = wsjtx_test::header(type);
        d.utf8("whatever follows");
        const wsjtx::Message m = parse(d);
        ASSERT_TRUE(std::holds_alternative<wsjtx::Ignored>(m)) << type;
        EXPECT_EQ(std::get<wsjtx::Ignored>(m).type, type);
    }
}

TEST(WsjtxMessage, BrokenDatagramsAreFaultsOfTheirKind) {
    using K = wsjtx::FaultKind;
    Datagram wrong_magic;
    // The magic with its first and last bytes swapped; all that follows is well formed, so only
    // the magic can be the cause.
    wrong_magic.u32(0xdabccbad).u32(3).u32(5).utf8("WSJT-X");
    Datagram huge_length = wsjtx_test::header(12);
    // One below the null marker, so it counts as a real length of almost 4 GiB with only 22 bytes
    // behind it. Added to a 32-bit position it would wrap around and seem to fit.
    huge_length.u32(0xfffffffe).utf8("<call:5>K1ABC<eor>");
    Datagram id_too_long;
    // An id of 7 bytes with none following. The length itself is complete, which makes this
    // BadLength and not Truncated.
    id_too_long.u32(0xadbccbda).u32(3).u32(5).u32(7);
    Datagram null_date = wsjtx_test::header(5);
    // The smallest 64-bit day stands for a null date; calendar arithmetic on it could overflow, so
    // it must be refused before any conversion.
    null_date.i64(std::numeric_limits<std::int64_t>::min()).u32(0).u8(1);
    Datagram time_zone = wsjtx_test::header(5);
    time_zone.i64(2451545).u32(0).u8(3).utf8("Europe/Rome");
    Datagram past_midnight = wsjtx_test::header(5);
    // 24 * 3600 * 1000 ms, one more than the last valid time of a day.
    past_midnight.i64(2451545).u32(86400000).u8(1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        K kind;
    };
    // Schemas 1 and 4 are the neighbours of the accepted 2 and 3. The first two cases end before
    // the magic is complete.
    const std::vector<Case> cases = {
        {"empty", {}, K::Truncated},
        {"half a magic", {0xad, 0xbc}, K::Truncated},
        {"wrong magic", wrong_magic.bytes, K::WrongMagic},
        {"schema 1", wsjtx_test::header(5, 1).bytes, K::UnknownSchema},
        {"schema 4", wsjtx_test::header(5, 4).bytes, K::UnknownSchema},
        {"length 0xfffffffe", huge_length.bytes, K::BadLength},
        {"id past the end", id_too_long.bytes, K::BadLength},
        {"null date", null_date.bytes, K::BadDateTime},
        {"named time zone", time_zone.bytes, K::BadDateTime},
        {"24:00:00", past_midnight.bytes, K::BadDateTime},
    };
    for (const Case& c : cases) {
        const wsjtx::Message m = wsjtx::parse(c.bytes);
        const auto* f = std::get_if<wsjtx::Fault>(&m);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(f->kind, c.kind) << c.what;
    }
}

TEST(WsjtxMessage, EveryCutOfAQsoIsAFaultOrTheFieldsBeforeIt) {
    const Datagram whole = wsjtx_test::qso_logged(wsjtx_test::Qso{});
    // Where the needed fields end: the optional ones after the time on.
    std::size_t needed = whole.bytes.size();
    // These are the six texts after the time on with Qso's default values, each taking a 4-byte
    // length and its characters: 34 bytes in all. They must be changed together with those
    // defaults, or the boundary moves.
    for (const char* s : {"", "IK2XYZ", "JN45", "", "", ""}) needed -= 4 + std::strlen(s);
    // The loop stops one byte short of the whole datagram. At n == needed nothing optional is
    // left, and the QSO must still parse.
    for (std::size_t n = 0; n < whole.bytes.size(); ++n) {
        const wsjtx::Message m = wsjtx::parse(std::span(whole.bytes).first(n));
        if (n < needed) {
            EXPECT_TRUE(std::holds_alternative<wsjtx::Fault>(m)) << n;
        } else if (const auto* q = std::get_if<wsjtx::QsoLogged>(&m)) {
            // A cut between two optional texts still gives a QSO, and what was read before the cut
            // must be intact.
            EXPECT_EQ(q->dx_call, "K1ABC") << n;
        } else {
            // Cut inside a text, its length runs past the end.
            const wsjtx::FaultKind kind = std::get<wsjtx::Fault>(m).kind;
            EXPECT_TRUE(kind == wsjtx::FaultKind::Truncated || kind == wsjtx::FaultKind::BadLength) << n;
        }
    }
}

}  // namespace
