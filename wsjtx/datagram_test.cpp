// Every kind of datagram the listener takes: what the real programs sent
// (tests/wsjtx/captured/) gives the record adif-import gives of their own
// ADIF logs, whichever way it came; JS8Call's JSON and plain ADIF written
// from the protocols, with accents; and hostile datagrams of each kind,
// each said for what it is.
#include "wsjtx/datagram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "adif/log_entry.h"
#include "wsjtx/adif_text.h"
#include "wsjtx/js8call_test_support.h"
#include "wsjtx/wsjtx_test_support.h"

namespace {

using js8call_test::bytes;
using wsjtx::BrokenKind;

// The bytes of a captured file, unchanged. A file that does not open fails the test without
// stopping it and gives an empty vector, which decode() then calls empty.
std::vector<std::uint8_t> captured(const std::string& name) {
    std::ifstream in(std::string(KARVEN_SOURCE_DIR) + "/tests/wsjtx/captured/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// A record as the log's line, as adif-import appends it.
std::string line_of(const adif::Record& record) {
    // A record that makes no log entry comes back as a text in parentheses. It cannot equal an
    // expected line, which begins with a line end, so the comparison fails and shows the reason.
    const auto entry = adif::to_log_entry(record);
    if (const auto* e = std::get_if<adif::EntryError>(&entry)) return "(no entry: " + e->message + ")";
    return adif::log_line(std::get<adif::LogEntry>(entry));
}

// The lines of the QSOs a datagram brings, or what it is instead.
std::string lines_of(std::span<const std::uint8_t> datagram) {
    const wsjtx::Decoded d = wsjtx::decode(datagram);
    // Just the records are turned into lines; faults that came beside them, in unreadable, do not
    // show here.
    if (const auto* q = std::get_if<wsjtx::Qsos>(&d)) {
        std::string lines;
        for (const adif::Record& r : q->records) lines += line_of(r);
        return lines;
    }
    if (const auto* b = std::get_if<wsjtx::Broken>(&d)) return "(broken: " + b->what + ")";
    return std::holds_alternative<wsjtx::Dial>(d) ? "(dial)" : "(passed)";
}

// adif-import's lines of an ADIF file.
std::string imported(const std::string& file) {
    // Calls read_adif() itself and not decode(), so a log file goes through neither the sorting by
    // kind nor JS8Call's restoring of letters.
    const std::vector<std::uint8_t> text = captured(file);
    std::string lines;
    // The loop binds to a member of the returned AdifRecords, which keeps the whole temporary
    // alive until the loop ends.
    for (const adif::Record& r : wsjtx::read_adif({reinterpret_cast<const char*>(text.data()), text.size()}).records)
        lines += line_of(r);
    return lines;
}

// The comment typed, "Grüße dal Perù", as the log holds it (code page 437).
const std::string kComment = "Gr\201\341e_dal_Per\227";

// Two comparisons for each program: every datagram it sent for the QSO against one expected line,
// then its own log file against that line, with '?' for the accents where the file lost them.
TEST(DigitalDatagrams, EachProgramsEveryWayGivesTheRecordOfItsOwnLog) {
    struct Program {
        const char* name;
        std::vector<const char*> datagrams;
        const char* log;
        std::string line;
        bool log_lost_accents;  // its ADIF file holds U+FFFD for them (read as '?')
    };
    // In the expected lines kComment is in code page 437, where \201 is ü, \341 is ß and \227 is
    // ù, and its blanks are underscores.
    const Program programs[] = {
        {"JS8Call",
         {"js8call_log_qso.json", "js8call_n1mm.adi"},
         "js8call_log.adi",
         "\r\n K1ABC 03/01/27 15:09 14.079500 JS8 -10 FN42 " + kComment + " \r\n",
         true},
        {"JTDX",
         {"jtdx_qso_logged.bin", "jtdx_logged_adif.bin", "jtdx_second_udp_server.adi"},
         "jtdx_wsjtx_log.adi",
         "\r\n K1ABC 03/01/27 15:02 14.075500 FT8 -15 FN42 " + kComment + " \r\n",
         false},
        {"WSJT-X",
         {"wsjtx_qso_logged.bin", "wsjtx_logged_adif.bin", "wsjtx_secondary_udp_server.adi"},
         "wsjtx_wsjtx_log.adi",
         "\r\n K1ABC 03/01/27 15:03 14.075500 FT8 - FN42 " + kComment + " \r\n",
         true},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        for (const char* d : p.datagrams) EXPECT_EQ(lines_of(captured(d)), p.line) << d;
        std::string from_log = p.line;
        // Both texts are 14 bytes long, one '?' for each of the three letters lost. The line has
        // to contain kComment: find() would otherwise give npos and replace() would throw.
        if (p.log_lost_accents) from_log.replace(from_log.find(kComment), kComment.size(), "Gr??e_dal_Per?");
        EXPECT_EQ(imported(p.log), from_log);
    }
}

// Checks both sources of a Dial: JS8Call's JSON, where js8call::parse() has settled the frequency,
// and a Status, where the offset is added in datagram.cpp.
TEST(DigitalDatagrams, StatusesGiveTheDialPlusOffsetAndTheMode) {
    struct Case {
        const char* file;
        std::uint64_t hz;  // 0: no dial frequency known
        const char* mode;  // nullptr: passed over
    };
    // The JTDX row spells out its sum, dial plus audio offset, 14075500 in all. A row with 0 Hz
    // and a mode still expects a Dial, while a row with no mode expects Passed, and its hz is not
    // looked at.
    const Case cases[] = {
        {"js8call_station_status.json", 14079500, "JS8"},
        {"js8call_rig_freq.json", 14079500, "JS8"},
        {"js8call_station_status_no_dial.json", 0, "JS8"},  // sent before the rig is read
        {"js8call_ping.json", 0, nullptr},
        {"jtdx_status.bin", 14074000 + 1500, "FT8"},
        {"jtdx_status_no_dial.bin", 0, "FT8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const wsjtx::Decoded d = wsjtx::decode(captured(c.file));
        if (!c.mode) {
            EXPECT_TRUE(std::holds_alternative<wsjtx::Passed>(d));
            continue;
        }
        const auto* dial = std::get_if<wsjtx::Dial>(&d);
        // Has to stop the test here, as dial is dereferenced next.
        ASSERT_NE(dial, nullptr);
        EXPECT_EQ(dial->hz, c.hz);
        EXPECT_EQ(dial->mode, c.mode);
    }
}

// JS8Call's record as LOG.QSO and as the N1MM datagram carry it, written
// from the protocol: the letters as typed reach the log either way.
TEST(DigitalDatagrams, JS8CallsLettersReachTheLogAsTyped) {
    struct Case {
        const char* what;
        std::string comment, name;
        std::string logged;  // the comment's word in the log
    };
    const Case cases[] = {
        {"ASCII", "tnx fer QSO", "Bob", "tnx_fer_QSO"},
        {"Latin-1 letters", "Grüße dal Perù", "José", kComment},
        {"past Latin-1: '?' as JS8Call writes it", "Ωmega €5", "", "?mega_?5"},
        {"past the BMP: a '?' for each UTF-16 unit", "ok 📻", "", "ok_??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        js8call_test::Qso q;
        q.comment = c.comment;
        q.name = c.name;
        // The name is sent in both datagrams but has no place in the log's line, so the comparison
        // rests on the comment.
        const std::string want = "\r\n K1ABC 03/01/27 15:09 14.079500 JS8 -10 FN42 " + c.logged + " \r\n";
        EXPECT_EQ(lines_of(bytes(js8call_test::log_qso(q))), want);
        EXPECT_EQ(lines_of(bytes(js8call_test::n1mm(q))), want);
    }

    // params that do not hold the value's text leave the value as it is.
    js8call_test::Qso q;
    // Starts from a good LOG.QSO and changes the comment in params alone, so that the value and
    // params no longer agree.
    q.comment = "Perù";
    std::string json = js8call_test::log_qso(q);
    const std::string typed = "\"COMMENTS\":\"Perù\"";
    // The '!' is what makes the texts differ. JS8Call's way turns "Perú!" into "Per", U+FFFD and
    // "!", which is not the value's "Per" and U+FFFD, so nothing is restored. "Perú" alone would
    // read back just like "Perù" and be taken for it.
    json.replace(json.find(typed), typed.size(), "\"COMMENTS\":\"Perú!\"");
    EXPECT_EQ(lines_of(bytes(json)), "\r\n K1ABC 03/01/27 15:09 14.079500 JS8 -10 FN42 Per? \r\n");
}

TEST(DigitalDatagrams, PlainAdifAsEachProgramSendsIt) {
    // Left without an <eor>, so that each case can add a comment field and end the record itself.
    const std::string ft8 = "<call:5>K1ABC <mode:3>FT8 <qso_date:8>20270103 <time_on:6>150333 <freq:9>14.075500 ";
    struct Case {
        const char* what;
        std::string datagram, lines;
    };
    // The second '-' stands where the other tests have FN42, as ft8 carries no grid. The line
    // stops before the comment, which each case adds: '-' where the record has none.
    const std::string k1abc = "\r\n K1ABC 03/01/27 15:03 14.075500 FT8 - - ";
    // The first two rows give the same length, 4, for "Perù" in different bytes: four in Latin-1,
    // five in UTF-8. Both have to end as \x97, the ù of code page 437. The header row is taken as
    // ADIF because its first tag is <eoh>.
    const Case cases[] = {
        {"N1MM style, Latin-1", ft8 + "<comment:4>Per\xF9 <eor>", k1abc + "Per\x97 \r\n"},
        {"UTF-8, lengths in characters", ft8 + "<COMMENT:4>Perù <EOR>", k1abc + "Per\x97 \r\n"},
        {"after a header", "JS8Call ADIF Export<eoh>\n" + ft8 + "<eor>\n", k1abc + "- \r\n"},
        {"two records", ft8 + "<eor>" + ft8 + "<comment:2>ok <eor>", k1abc + "- \r\n" + k1abc + "ok \r\n"},
        {"leading blanks and a line end", "\r\n  " + ft8 + "<eor>\r\n", k1abc + "- \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines_of(bytes(c.datagram)), c.lines);
    }
}

// Hostile datagrams of every kind: each is Broken, of its own kind, said
// for what it is; nothing of them is taken.
TEST(DigitalDatagrams, HostileDatagramsAreSaidForWhatTheyAre) {
    js8call_test::Qso q;
    const std::string good = js8call_test::log_qso(q);
    // Swaps the first occurrence of one text in the good message for another. The text must occur
    // exactly as js8call_test::log_qso() writes it, or replace() throws.
    auto with = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> datagram;
        BrokenKind kind;
        const char* said;
    };
    // 30 bytes keep the magic number, so the datagram still goes to the WSJT-X parser and is told
    // as cut short, not as one of no kind.
    wsjtx_test::Datagram cut = wsjtx_test::qso_logged(wsjtx_test::Qso{});
    cut.bytes.resize(30);
    // The closed nesting is valid JSON whose outermost value is an array, hence NotApiMessage; the
    // unclosed one fails in the parser, hence NotJson. 400 GHz gives two kinds: js8call::parse()
    // refuses it as a bad field before dial() in datagram.cpp sees it, while for a Status it is
    // dial() that refuses it. The byte in "K1\377ABC" is octal because a hex escape would take the
    // letters A, B and C as its digits.
    const Case cases[] = {
        {"JSON cut short", bytes(good.substr(0, good.size() / 2)), BrokenKind::NotJson,
         "JSON that cannot be read at byte"},
        {"JSON and more", bytes(good + "}"), BrokenKind::NotJson, "JSON that cannot be read"},
        {"not UTF-8", bytes(with("K1ABC\"", "K1\377ABC\"")), BrokenKind::NotJson, "UTF-8"},
        {"a number too large", bytes(with("\"FREQ\":14079500", "\"FREQ\":1e999")), BrokenKind::NotJson, "overflow"},
        {"deep nesting", bytes(std::string(60000, '[') + std::string(60000, ']')), BrokenKind::NotApiMessage,
         "no object"},
        {"nesting that never closes", bytes(std::string(65000, '[')), BrokenKind::NotJson, "cannot be read"},
        {"an array", bytes("[1,2]"), BrokenKind::NotApiMessage, "JS8Call API message"},
        {"no type", bytes("{\"value\":\"<call:5>K1ABC <eor>\"}"), BrokenKind::NotApiMessage, "\"type\""},
        {"a type of the wrong type", bytes(with("\"type\":\"LOG.QSO\"", "\"type\":5")), BrokenKind::NotApiMessage,
         "\"type\""},
        {"a value that is a number", bytes("{\"type\":\"LOG.QSO\",\"value\":12}"), BrokenKind::BadApiField,
         "\"value\" is no text"},
        {"params that are an array", bytes("{\"type\":\"LOG.QSO\",\"value\":\"\",\"params\":[]}"),
         BrokenKind::BadApiField, "\"params\" are no object"},
        {"a value that is no ADIF", bytes("{\"type\":\"LOG.QSO\",\"value\":\"K1ABC 20m FT8\"}"), BrokenKind::NotAdif,
         "LOG.QSO with no QSO record"},
        {"a value of a huge string", bytes("{\"type\":\"LOG.QSO\",\"value\":\"" + std::string(60000, 'x') + "\"}"),
         BrokenKind::NotAdif, "no QSO record"},
        {"a record cut inside a field", bytes("{\"type\":\"LOG.QSO\",\"value\":\"<call:50>K1ABC\"}"),
         BrokenKind::NotAdif, "cannot be read"},
        {"FREQ a text", bytes("{\"type\":\"STATION.STATUS\",\"params\":{\"DIAL\":14078000,\"FREQ\":\"14079500\"}}"),
         BrokenKind::BadApiField, "FREQ is no frequency"},
        {"FREQ below zero", bytes("{\"type\":\"STATION.STATUS\",\"params\":{\"FREQ\":-5}}"), BrokenKind::BadApiField,
         "FREQ"},
        {"FREQ past 300 GHz", bytes(js8call_test::station_status(400'000'000'000, 0)), BrokenKind::BadApiField,
         "300 GHz"},
        {"a WSJT-X Status past 300 GHz", wsjtx_test::status(400'000'000'000, "FT8", "", 0).bytes, BrokenKind::BadDial,
         "past 300 GHz"},
        {"a WSJT-X datagram cut short", cut.bytes, BrokenKind::Truncated, "a WSJT-X datagram cut short (byte"},
        {"ADIF without a record", bytes("<eor>"), BrokenKind::NotAdif, "ADIF text with no QSO record"},
        {"XML, as N1MM Logger+ broadcasts", bytes("<?xml version=\"1.0\"?><contactinfo><call>K1ABC</call>"),
         BrokenKind::NoKind, "XML"},
        {"text", bytes("hello K1ABC"), BrokenKind::NoKind, "text: \"hello K1ABC\""},
        {"bytes of another protocol", {0x12, 0x34, 0x00, 0x05, 0xff}, BrokenKind::NoKind, "begin 12 34 00 05"},
        {"nothing", {}, BrokenKind::NoKind, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wsjtx::Decoded d = wsjtx::decode(c.datagram);
        const auto* b = std::get_if<wsjtx::Broken>(&d);
        // Stops the test, since b is read below, and prints what the datagram was taken for
        // instead.
        ASSERT_NE(b, nullptr) << lines_of(c.datagram);
        EXPECT_EQ(b->kind, c.kind) << b->what;
        // said is just a part of the message, so byte positions and the JSON library's wording may
        // change without breaking the test.
        EXPECT_NE(b->what.find(c.said), std::string::npos) << b->what;
        // Datagrams of up to 120000 bytes are among the cases, and the message must not grow with
        // them, even where it echoes their text.
        EXPECT_LT(b->what.size(), 300u);
    }
}

// What is passed over without a word: the programs' other messages.
TEST(DigitalDatagrams, OtherMessagesArePassedOver) {
    // The STATION.STATUS row has neither FREQ nor DIAL in its params, so it brings no frequency
    // and is passed over, unlike one with DIAL 0, which gives a Dial of 0 Hz. The RX.SPOT row
    // shows that deep nesting is no fault in itself: the values are dropped while parsing and the
    // type is still read.
    const std::vector<std::uint8_t> passed[] = {
        bytes("{\"params\":{\"_ID\":\"1\"},\"type\":\"RX.ACTIVITY\",\"value\":\"K1ABC: HELLO\"}"),
        bytes("{\"type\":\"STATION.STATUS\",\"value\":\"on the air\",\"params\":{\"_ID\":\"7\"}}"),
        bytes("{\"type\":\"PING\"}"),
        // Deeper than kept, in a message of another type.
        bytes("{\"type\":\"RX.SPOT\",\"params\":{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}}"),
        wsjtx_test::header(0).bytes,  // a heartbeat
    };
    // On a failure lines_of() tells what the datagram was taken for, and the loop goes on to the
    // next.
    for (const auto& d : passed) EXPECT_TRUE(std::holds_alternative<wsjtx::Passed>(wsjtx::decode(d))) << lines_of(d);
}

}  // namespace
