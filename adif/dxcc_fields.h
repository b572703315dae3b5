#pragma once
// What the country file adds to the ADIF export and the award: the DXCC
// entity, its name, the CQ and ITU zones and the continent of the call,
// and the better answer to "is the log's first word a call sign or a
// name?".

#include <optional>
#include <string>
#include <string_view>

#include "dxcc/prefix_table.h"

namespace adif {

// The log's first word as the export and the award read it.
struct StationWord {
    std::optional<std::string> call;      // upper-cased; nullopt: a name
    std::optional<dxcc::Location> where;  // the entity of its date, when the country file places it
};

// Without a country file (nullptr) the shape alone decides
// (is_call_sign, adif/call_sign.h), and nothing is placed. With one, a
// leading or trailing '_' or '-' the log may hold is dropped first; a word
// of the call's shape is placed where the file resolves it on `date`
// (dxcc/prefix_table.h; /MM and /AM are calls with no entity), and a word
// of letters and digits with a digit in it (CY4A, 5JOP, MRE22) is a call
// even when the file cannot place it, and is placed nowhere.
StationWord station_word(std::string_view word, const dxcc::PrefixTable* countries, dxcc::Date date = 0);

// The same without the call's text, for a reader of every QSO of a log.
struct StationPlace {
    bool call = false;
    std::optional<dxcc::Location> where;
};
StationPlace station_place(std::string_view word, const dxcc::PrefixTable* countries, dxcc::Date date = 0);

// The call of station_word, for the export's CALL.
std::optional<std::string> call_sign(std::string_view word, const dxcc::PrefixTable* countries);

// Appends DXCC (when the file has entity numbers), COUNTRY, CQZ, ITUZ and
// CONT for a word the country file places on `date`; nothing otherwise.
void append_dxcc_fields(const dxcc::PrefixTable& countries, std::string_view word, dxcc::Date date, std::string& out);

// The fields it adds, for the message that says they were left out.
inline constexpr const char* kDxccFieldNames = "DXCC, COUNTRY, CQZ, ITUZ and CONT";

}  // namespace adif
