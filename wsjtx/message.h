#pragma once
// The datagrams that WSJT-X, JTDX, JS8Call and programs of their family
// send to a logger over UDP, taken apart.
//
// A datagram is big-endian, as Qt's QDataStream writes it: the magic
// number 0xadbccbda, the schema number (2 and 3 are in use and encode
// these fields alike), the message type, then its fields. A utf8 field is
// a 32-bit byte count and that many bytes (0xffffffff: a null string,
// read as empty); a QDateTime is the Julian day (64 bits), milliseconds
// since midnight (32 bits) and a byte for the time standard (0 local,
// 1 UTC, 2 an offset from UTC in seconds that follows as 32 bits; 3, a
// named time zone, is not taken). Fields a later version adds go at the end, so
// bytes after the fields known here are ignored.
//
// Taken: 1 Status (dial frequency, mode, DX call, Tx audio offset),
// 5 QSO Logged (its fields through "Date & Time On" are needed, the later
// ones are read when present) and 12 Logged ADIF (its text). Every other
// type is Ignored. A datagram that cannot be read is a Fault of one kind,
// never a partly filled message: every length is checked against the
// bytes that are left, so no input reads past the datagram.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "adif/adif_reader.h"

namespace wsjtx {

inline constexpr std::uint32_t kMagic = 0xadbccbda;
inline constexpr std::uint32_t kOldestSchema = 2;
inline constexpr std::uint32_t kNewestSchema = 3;

enum class Type : std::uint32_t { Heartbeat = 0, Status = 1, QsoLogged = 5, Close = 6, LoggedAdif = 12 };

// A UTC date and time: valid dates only.
struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

struct Status {
    std::string id;
    std::uint64_t dial_hz = 0;
    std::string mode;
    std::string dx_call;
    std::uint32_t tx_df = 0;  // the Tx audio offset in Hz; 0 when not sent
};

struct QsoLogged {
    std::string id;
    DateTime off;
    std::string dx_call, dx_grid;
    std::uint64_t tx_hz = 0;
    std::string mode, report_sent, report_received, tx_power, comments, name;
    DateTime on;
    std::string operator_call, my_call, my_grid, exchange_sent, exchange_received, prop_mode;
};

struct LoggedAdif {
    std::string id;
    std::string adif;  // an ADIF file's text: header, then the QSO's record
};

struct Ignored {
    std::uint32_t type = 0;
};

// What can be wrong with a datagram, one kind each.
enum class FaultKind {
    Truncated,      // ends inside the header or a field
    WrongMagic,     // no magic number at the start
    UnknownSchema,  // a schema number other than 2 and 3
    BadLength,      // a string's length runs past the datagram
    BadDateTime,    // no valid date and time, or one in a named time zone
};
inline constexpr std::size_t kFaultKinds = 5;
const char* fault_text(FaultKind kind);

struct Fault {
    FaultKind kind;
    std::size_t offset = 0;  // where the fault is
};

using Message = std::variant<Status, QsoLogged, LoggedAdif, Ignored, Fault>;
Message parse(std::span<const std::uint8_t> datagram);

// Message 5 as the ADIF record of the same QSO (CALL, GRIDSQUARE, FREQ,
// MODE, RST_SENT, RST_RCVD, TX_PWR, COMMENT, NAME, QSO_DATE and TIME_ON,
// QSO_DATE_OFF and TIME_OFF, OPERATOR, STATION_CALLSIGN, MY_GRIDSQUARE,
// STX_STRING, SRX_STRING, PROP_MODE): empty strings are no field.
adif::Record to_record(const QsoLogged& qso);

}  // namespace wsjtx
