#pragma once
// The changes of the DXCC list that a country file no longer knows: it
// gives today's entities only, so PJ2T is Curaçao whether worked in 2020
// or in 2005, when Curaçao was part of the Netherlands Antilles. Each
// change here names the prefixes it concerns, the first day of today's
// entity, and what a QSO before that day counts for: an entity deleted
// from the list (with its ARRL number and name), or one that is still on
// it (named by its primary prefix in the country file: Montenegro's 4O
// counted for Serbia and Montenegro, today's Serbia).
//
// Source: ARRL, "DXCC List" (arrl.org/country-lists-prefixes), its part
// "Deleted Entities" and the notes on the dates of each change; the
// numbers are those of ADIF's DXCC entity enumeration. The table holds
// the changes whose prefixes today's country file gives to another
// entity; a deleted entity whose prefixes no longer resolve at all (most
// of those deleted before the 1970s) is not needed here.

#include <cstdint>
#include <span>
#include <string_view>

namespace dxcc {

struct DatedChange {
    std::span<const std::string_view> prefixes;  // of the call's part that names the place
    std::uint32_t from;                          // yyyymmdd: the first day of today's entity
    int dxcc;                                    // what counted before: a deleted entity's number,
    std::string_view name;                       //   its name and continent, or
    std::string_view continent;
    std::string_view current;  //   a current entity's primary prefix (name empty)
};

std::span<const DatedChange> dated_changes();

}  // namespace dxcc
