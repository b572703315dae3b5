#pragma once
// A datagram on the listener's port, whichever kind of the digital-mode
// programs' it is, as what it announces: QSOs as ADIF records, the dial
// frequency and mode, nothing the logger needs, or what is wrong with it.
// The kinds are told apart by their first bytes:
//
// - WSJT-X's UDP protocol, which JTDX speaks too (wsjtx/message.h): the
//   magic number 0xadbccbda. Message 5 (QSO Logged) as the record
//   to_record() makes of it, message 12 (Logged ADIF) as its text's
//   records, message 1 (Status) as the dial frequency plus the Tx audio
//   offset and the mode.
// - JS8Call's UDP Server API (wsjtx/js8call.h): JSON, '{' or '[' after any
//   blanks. LOG.QSO as its record, STATION.STATUS and RIG.FREQ as the dial.
// - ADIF text (wsjtx/adif_text.h): the record of each QSO logged that the
//   programs send to other loggers: WSJT-X's "Secondary UDP Server"
//   ("Enable logged contact ADIF broadcast"), JTDX's "2nd UDP server"
//   ("Enable sending to secondary UDP server"), JS8Call's "N1MM Logger"
//   ("Enable sending logged contacts to N1MM logging software").
//
// Anything else is Broken, as NoKind, said for what it looks like (XML as
// N1MM Logger+ broadcasts it, other text, the bytes of another protocol);
// a datagram of a kind that cannot be read is Broken with what is wrong
// and where, never a part of a message. A Status or a JS8Call status
// without the rig's frequency (dial 0, sent at the start) is a Dial of 0
// Hz: none known; one past kHighestDialHz, which no rig tunes to, is
// Broken.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "adif/adif_reader.h"

namespace wsjtx {

inline constexpr std::uint64_t kHighestDialHz = 300'000'000'000;

// What brought a QSO, a bit each: the same QSO brought again by another
// is the companion of the first.
enum class Source : unsigned { QsoLogged = 1, LoggedAdif = 2, LogQso = 4, AdifRecord = 8 };

struct Qsos {
    Source source;
    std::vector<adif::Record> records;    // at least one
    std::vector<std::string> unreadable;  // of the records beside them that could not be read
};
struct Dial {
    std::uint64_t hz = 0;  // the dial frequency plus the offset; 0: the program knows no dial frequency
    std::string mode;      // the log's word: FT8, FT4, JS8, ...
};
// A message the logger does not need: a heartbeat, a decode, a PING.
struct Passed {};

// Each kind of fault, for telling it once in an episode.
enum class BrokenKind : std::size_t {
    Truncated,      // WSJT-X's: ends inside the header or a field
    UnknownSchema,  // WSJT-X's: a schema other than 2 and 3
    BadLength,      // WSJT-X's: a text longer than the datagram
    BadDateTime,    // WSJT-X's: no valid UTC date and time
    BadDial,        // a dial frequency past kHighestDialHz, or no number of Hz
    NotJson,        // JSON that cannot be read
    NotApiMessage,  // JSON, but no JS8Call API message
    BadApiField,    // a JS8Call message whose field is of the wrong type
    NotAdif,        // ADIF text (or a LOG.QSO's) without a QSO record that can be read
    NoKind,         // of none of the kinds
};
inline constexpr std::size_t kBrokenKinds = 10;
struct Broken {
    BrokenKind kind;
    std::string what;  // "a WSJT-X datagram cut short (byte 30)"
};

using Decoded = std::variant<Qsos, Dial, Passed, Broken>;
Decoded decode(std::span<const std::uint8_t> datagram);

}  // namespace wsjtx
