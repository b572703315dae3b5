#pragma once
// Writes ADIF's tagged text: the header and <NAME:length>value fields.

#include <ctime>
#include <string>
#include <string_view>

namespace adif {

inline constexpr const char* kAdifVersion = "3.1.7";
inline constexpr const char* kProgramId = "karven";

// Appends "<NAME:length>value " (the length in bytes).
void append_field(std::string& out, std::string_view name, std::string_view value);
inline void append_end_of_record(std::string& out) { out += "<EOR>\n"; }

// A line of text, the header fields (version, program, creation time in
// UTC) and <EOH>.
std::string header(std::time_t created);
// Now, or SOURCE_DATE_EPOCH when that is set (for reproducible files).
std::time_t creation_time();

}  // namespace adif
