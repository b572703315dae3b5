/*
 * Builds ADIF text by appending to a caller's string: header turns the creation time into UTC and
 * sends its fields through append_field, so each length is taken from the value itself.
 */
#include "adif/adif_writer.h"

#include <charconv>
#include <cstdlib>

#include "core/version.h"

namespace adif {

void append_field(std::string& out, std::string_view name, std::string_view value) {
    // The largest 64-bit length has 20 digits, so to_chars cannot run out of room here.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value.size());
    (void)ec;
    out += '<';
    out += name;
    out += ':';
    out.append(digits, end);
    out += '>';
    out += value;
    out += ' ';
}

std::string header(std::time_t created) {
    std::tm utc{};
    gmtime_r(&created, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d %H%M%S", &utc);
    std::string out = "KAR-VEN station log (log3) as ADIF\n";
    append_field(out, "ADIF_VER", kAdifVersion);
    append_field(out, "PROGRAMID", kProgramId);
    append_field(out, "PROGRAMVERSION", core::version());
    append_field(out, "CREATED_TIMESTAMP", stamp);
    out += "<EOH>\n";
    return out;
}

std::time_t creation_time() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        // An epoch that is empty, negative or followed by other text, as in "12x", is passed over
        // for the clock.
        if (end != epoch && *end == '\0' && seconds >= 0) return static_cast<std::time_t>(seconds);
    }
    return std::time(nullptr);
}

}  // namespace adif
