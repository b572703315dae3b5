#include "dxcc/entity_dates.h"

#include <array>

namespace dxcc {

namespace {

constexpr std::string_view kAntilles[] = {"PJ2", "PJ4", "PJ9"};
constexpr std::string_view kSintMaarten[] = {"PJ5", "PJ6", "PJ7", "PJ8"};
constexpr std::string_view kGdr[] = {"Y2", "Y3", "Y4", "Y5", "Y6", "Y7", "Y8", "Y9"};
constexpr std::string_view kCzechoslovakia[] = {"OK", "OL", "OM"};
constexpr std::string_view kYemenArab[] = {"4W"};
constexpr std::string_view kYemenPdr[] = {"7O"};
constexpr std::string_view kSouthernSudan[] = {"ST0"};
constexpr std::string_view kWalvisBay[] = {"ZS9"};
constexpr std::string_view kCanalZone[] = {"KZ5"};
constexpr std::string_view kOkinawa[] = {"KR6", "KR8"};
constexpr std::string_view kMontenegro[] = {"4O"};

// Latest change first; a prefix is in one change only.
constexpr std::array<DatedChange, 11> kChanges{{
    // The Netherlands Antilles dissolved on 10 October 2010 (the list: 0400Z).
    {kAntilles, 20101010, 85, "Netherlands Antilles", "SA", {}},
    {kSintMaarten, 20101010, 255, "Sint Maarten, Saba, St. Eustatius", "NA", {}},
    // Montenegro counts from 28 June 2006; before, Serbia and Montenegro.
    {kMontenegro, 20060628, 0, {}, {}, "YU"},
    // Walvis Bay became part of Namibia on 1 March 1994.
    {kWalvisBay, 19940301, 488, "Walvis Bay", "AF", {}},
    // Southern Sudan counted from 7 May 1972 to 31 December 1994.
    {kSouthernSudan, 19950101, 244, "Southern Sudan", "AF", {}},
    // Czechoslovakia ended on 31 December 1992.
    {kCzechoslovakia, 19930101, 218, "Czechoslovakia", "EU", {}},
    // Germany united on 3 October 1990.
    {kGdr, 19901003, 229, "German Democratic Republic", "EU", {}},
    // Yemen united on 22 May 1990.
    {kYemenArab, 19900522, 154, "Yemen Arab Republic", "AS", {}},
    {kYemenPdr, 19900522, 243, "People's Dem. Rep. of Yemen", "AS", {}},
    // The Panama Canal treaty took effect on 1 October 1979.
    {kCanalZone, 19791001, 28, "Canal Zone", "NA", {}},
    // Okinawa returned to Japan on 15 May 1972.
    {kOkinawa, 19720515, 193, "Okinawa (Ryukyu Is.)", "AS", {}},
}};

// Checked when the program is compiled: dates are days, and each change
// is either a deleted entity or a current one.
constexpr bool well_formed() {
    for (const DatedChange& c : kChanges) {
        const std::uint32_t month = c.from / 100 % 100, day = c.from % 100;
        if (c.from < 19450101 || month < 1 || month > 12 || day < 1 || day > 31) return false;
        if (c.name.empty() == c.current.empty()) return false;
        if (!c.name.empty() && (c.dxcc <= 0 || c.continent.size() != 2)) return false;
        if (c.prefixes.empty()) return false;
    }
    return true;
}
static_assert(well_formed());

}  // namespace

std::span<const DatedChange> dated_changes() { return kChanges; }

}  // namespace dxcc
