#pragma once
// JS8Call's UDP Server API as a logger takes it (JS8Call 2.2: File →
// Settings → Reporting → API, "Enable UDP Server API", "UDP Server
// Hostname:", "UDP Server Port:", 2242 by default): every datagram one JSON
// object in UTF-8,
//
//     {"params":{"CALL":"K1ABC",...,"_ID":-1},"type":"LOG.QSO","value":"<call:5>K1ABC ..."}
//
// read with nlohmann::json. Taken:
// - LOG.QSO, a QSO logged: "value" is its ADIF record without <eor>, the
//   record JS8Call writes to its own ADIF file. JS8Call turns that text
//   into Latin-1 and reads it back as UTF-8, so a letter with an accent
//   arrives as U+FFFD (and in the file too). A field of the record that
//   holds U+FFFD takes the text of the same field from "params" (CALL,
//   GRID, NAME, COMMENTS, ..., EXTRA's fields), when that text put through
//   the same two steps gives the record's: the letters as typed, a
//   character past U+00FF as '?', which is what the plain ADIF record of
//   JS8Call's "N1MM Logger" option holds for the same QSO.
// - STATION.STATUS and RIG.FREQ: the dial frequency plus the offset
//   (params FREQ, in Hz; else DIAL + OFFSET), the mode JS8; with DIAL 0
//   (sent before the rig's frequency is known) a Dial of 0 Hz: none known.
//   One without a frequency (the answer to STATION.GET_STATUS) is Ignored.
// - every other type (PING, RX.ACTIVITY, RX.SPOT, ...) is Ignored.
//
// Whatever cannot be taken is a Fault, never a part of a message: text
// that is no JSON (or not UTF-8), JSON that is no object with a "type"
// text, a LOG.QSO whose "value" is no text, "params" that are no object, a
// frequency that is no whole number of Hz up to kHighestHz. The parser
// keeps no value nested deeper than kMaxDepth (JS8Call's go three deep):
// deeper ones are read over and let go, so memory stays a small multiple
// of the datagram's size whatever its nesting.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "wsjtx/adif_text.h"

namespace wsjtx::js8call {

inline constexpr const char* kMode = "JS8";
inline constexpr int kMaxDepth = 4;
inline constexpr std::uint64_t kHighestHz = 300'000'000'000;

struct LoggedQso {
    AdifRecords adif;  // the value's records, each field as params gave it where the value lost a letter
};
struct Dial {
    std::uint64_t hz = 0;  // dial frequency plus offset; 0: not known
};
struct Ignored {
    std::string type;
};

enum class FaultKind {
    NotJson,     // no JSON text, or not UTF-8
    NotMessage,  // JSON, but no object with a "type" text
    BadField,    // a field of the wrong type or out of range
};
struct Fault {
    FaultKind kind;
    std::string what;  // for the message: "JSON that cannot be read (byte 12: ...)"
};

using Message = std::variant<LoggedQso, Dial, Ignored, Fault>;
Message parse(std::span<const std::uint8_t> datagram);

}  // namespace wsjtx::js8call
