#pragma once
// JS8Call's datagrams, written from what JS8Call 2.2 sends, for the tests,
// the benchmark and the fuzz target's seeds: the ADIF record it makes of a
// QSO (its fields in its order, each length in characters), as its
// UDP Server API's LOG.QSO carries it and as its "N1MM Logger" option
// sends it; and its STATION.STATUS.
//
// JS8Call makes the record's text Latin-1; the N1MM datagram holds those
// bytes, and LOG.QSO's value holds them read back as UTF-8, where every
// letter with an accent is U+FFFD. LOG.QSO's params hold the texts as
// typed, in UTF-8.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace js8call_test {

// A QSO as JS8Call's Log QSO dialog takes it: texts in UTF-8.
struct Qso {
    std::string call = "K1ABC", grid = "FN42", sent = "-10", received = "-12";
    std::string date = "20270103", time = "150940", band = "20m";
    std::uint64_t hz = 14079500;  // dial frequency plus offset
    std::string my_call = "IK2XYZ", my_grid = "JN45", comment = "", name = "", op = "IK2XYZ";
};

// How a text reaches a datagram.
enum class Letters {
    Typed,     // UTF-8, as typed (params)
    Latin1,    // each character one byte, past U+00FF '?' (the N1MM datagram)
    ReadBack,  // Latin-1 read back as UTF-8: a letter with an accent is U+FFFD (LOG.QSO's value)
};

// The code points of UTF-8 text (written apart from the program's own
// decoder).
inline std::vector<std::uint32_t> code_points(std::string_view utf8) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        std::uint32_t cp = n == 1 ? b : b & (0x7Fu >> n);
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out.push_back(cp);
        i += n;
    }
    return out;
}

inline std::string letters(std::string_view utf8, Letters how) {
    if (how == Letters::Typed) return std::string(utf8);
    std::string out;
    for (const std::uint32_t cp : code_points(utf8)) {
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp > 0xFF)
            out += cp > 0xFFFF ? "??" : "?";
        else if (how == Letters::Latin1)
            out += static_cast<char>(cp);
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

// A field as JS8Call writes it: the length in characters (UTF-16 units).
inline std::string field(std::string_view name, std::string_view utf8, Letters how) {
    std::size_t units = 0;
    for (const std::uint32_t cp : code_points(utf8)) units += cp > 0xFFFF ? 2 : 1;
    return "<" + std::string(name) + ":" + std::to_string(units) + ">" + letters(utf8, how);
}

// The record without <eor>, as JS8Call's ADIF::QSOToADIF builds it.
inline std::string record(const Qso& q, Letters how) {
    char freq[32];
    std::snprintf(freq, sizeof freq, "%llu.%06llu", static_cast<unsigned long long>(q.hz / 1000000),
                  static_cast<unsigned long long>(q.hz % 1000000));
    std::string r = field("call", q.call, how) + " " + field("gridsquare", q.grid, how) +
                    " <mode:4>MFSK <submode:3>JS8 " + field("rst_sent", q.sent, how) + " " +
                    field("rst_rcvd", q.received, how) + " <qso_date:8>" + q.date + " <time_on:6>" + q.time +
                    " <qso_date_off:8>" + q.date + " <time_off:6>" + q.time + " " + field("band", q.band, how) + " " +
                    field("freq", freq, how) + " " + field("station_callsign", q.my_call, how) + " " +
                    field("my_gridsquare", q.my_grid, how);
    if (!q.comment.empty()) r += " " + field("comment", q.comment, how);
    if (!q.name.empty()) r += " " + field("name", q.name, how);
    if (!q.op.empty()) r += " " + field("operator", q.op, how);
    return r;
}

// A JSON string; the texts here hold no control characters.
inline std::string json_text(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The UDP Server API's LOG.QSO, its keys in the order JS8Call writes them.
inline std::string log_qso(const Qso& q) {
    auto text = [](const char* key, std::string_view value) { return json_text(key) + ":" + json_text(value) + ","; };
    return "{\"params\":{" + text("CALL", q.call) + text("COMMENTS", q.comment) +
           "\"EXTRA\":{},\"FREQ\":" + std::to_string(q.hz) + "," + text("GRID", q.grid) + text("MODE", "MFSK") +
           text("NAME", q.name) + text("RPT.RECV", q.received) + text("RPT.SENT", q.sent) +
           text("STATION.CALL", q.my_call) + text("STATION.GRID", q.my_grid) + text("STATION.OP", q.op) +
           text("SUBMODE", "JS8") +
           "\"UTC.OFF\":1798988980123,\"UTC.ON\":1798988980123,\"_ID\":-1},\"type\":\"LOG.QSO\",\"value\":" +
           json_text(record(q, Letters::ReadBack)) + "}";
}

// The "N1MM Logger" option's datagram: the record in Latin-1, then <eor>.
inline std::string n1mm(const Qso& q) { return record(q, Letters::Latin1) + " <eor>"; }

inline std::string station_status(std::uint64_t dial, std::uint64_t offset) {
    return "{\"params\":{\"DIAL\":" + std::to_string(dial) + ",\"FREQ\":" + std::to_string(dial + offset) +
           ",\"OFFSET\":" + std::to_string(offset) +
           ",\"SELECTED\":\"\",\"SPEED\":1,\"_ID\":\"299689771696\"},\"type\":\"STATION.STATUS\",\"value\":\"\"}";
}

}  // namespace js8call_test
