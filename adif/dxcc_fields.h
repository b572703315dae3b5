#pragma once
// What the country file adds to the ADIF export: the DXCC entity, its name,
// the CQ and ITU zones and the continent of the call, and the better
// answer to "is the log's first word a call sign or a name?".

#include <optional>
#include <string>
#include <string_view>

#include "dxcc/prefix_table.h"

namespace adif {

// The log's first word as a call sign (upper-cased), or nullopt for a
// name. Without a country file (nullptr) the shape alone decides
// (is_call_sign, adif/call_sign.h). With one, a leading or trailing '_' or '-' the log may
// hold is dropped first, and the call must also resolve to an entity or be
// a maritime or aeronautical mobile (/MM, /AM: no entity by rule).
std::optional<std::string> call_sign(std::string_view word, const dxcc::PrefixTable* countries);

// Appends DXCC (when the file has entity numbers), COUNTRY, CQZ, ITUZ and
// CONT for a call that resolves; nothing for one that does not.
void append_dxcc_fields(const dxcc::PrefixTable& countries, std::string_view call, std::string& out);

// The fields it adds, for the message that says they were left out.
inline constexpr const char* kDxccFieldNames = "DXCC, COUNTRY, CQZ, ITUZ and CONT";

}  // namespace adif
