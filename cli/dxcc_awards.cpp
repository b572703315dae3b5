// The awards of karven dxcc in its worked/confirmed view: the totals side
// by side, DXCC Mixed, Phone, CW and Digital, the DXCC Challenge, WAZ and
// WAC, and the entities still needed (cli/dxcc_award.h).
#include <algorithm>
#include <bit>
#include <cstdio>

#include "adif/qso_fields.h"
#include "cli/dxcc_award.h"

namespace cli::award {

namespace {

// The DXCC Challenge's bands, as the ARRL publishes the award: 160 m to
// 6 m, without 60 m (where no DXCC credit is given).
constexpr std::array<const char*, 10> kChallengeBands{"160m", "80m", "40m", "30m", "20m",
                                                      "17m",  "15m", "12m", "10m", "6m"};
// Gives a band's position in kBands, which is also its bit in the band masks. A name not in the
// table gives kBands.size(), one past the last valid position, so a caller must pass a band of the
// table before shifting by the result.
constexpr std::size_t band_index(std::string_view band) {
    for (std::size_t i = 0; i < kBands.size(); ++i)
        if (kBands[i] == band) return i;
    return kBands.size();
}
// Built at compile time from the names, so the bits follow the order of kBands if that table is
// rearranged.
constexpr std::uint16_t kChallengeMask = [] {
    std::uint16_t mask = 0;
    for (const char* band : kChallengeBands) mask = static_cast<std::uint16_t>(mask | 1u << band_index(band));
    return mask;
}();
// A band listed twice would set its bit only once and fail here.
static_assert(static_cast<std::size_t>(std::popcount(kChallengeMask)) == kChallengeBands.size(),
              "every Challenge band is a band of the table");
// Contacts on 60 m may be in an entity's band mask, but this bit has to stay clear or they would
// add Challenge points.
static_assert((kChallengeMask >> band_index("60m") & 1) == 0);

// One row of the table; the widths 40, 7 and 10 are repeated in the heading of awards_lines and
// must change together with it.
std::string line(const char* what, std::size_t worked, std::size_t confirmed) {
    char text[128];
    std::snprintf(text, sizeof text, "%-40s %7zu %10zu", what, worked, confirmed);
    return text;
}

// How many current entities have the bit (of bands or modes) worked, and
// confirmed.
std::pair<std::size_t, std::size_t> with(const Tally& tally, unsigned band_mask, unsigned mode_mask) {
    // A mask of 0 matches nothing, so callers pass 0 for the side they don't ask about. With both
    // masks set, an entity matching either one would count.
    std::size_t worked = 0, confirmed = 0;
    for (const Worked& w : tally.worked) {
        // The comparison adds 0 or 1, so an entity counts once however many bits of the mask it
        // has.
        worked += (w.bands & band_mask) != 0 || (w.modes & mode_mask) != 0;
        confirmed += (w.confirmed_bands & band_mask) != 0 || (w.confirmed_modes & mode_mask) != 0;
    }
    return {worked, confirmed};
}

// Sums the Challenge bands over the current entities, one point for each entity and band. An
// entity worked on 40 m, 20 m and 60 m adds 2, as the mask drops 60 m.
std::size_t challenge(const Tally& tally, bool confirmed) {
    std::size_t n = 0;
    for (const Worked& w : tally.worked)
        n += static_cast<std::size_t>(
            std::popcount(static_cast<unsigned>((confirmed ? w.confirmed_bands : w.bands) & kChallengeMask)));
    return n;
}

std::size_t confirmed_entities(const std::vector<Worked>& list) {
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const Worked& w) { return w.confirmed_qsos > 0; }));
}

}  // namespace

// Reads the comma-separated list into a set of kinds and a phrase for the headings. On an unknown
// word it returns nullopt and fills error; on success error is left as it was.
std::optional<Confirming> confirming_kinds(std::string_view list, std::string& error) {
    Confirming c;
    static constexpr std::pair<const char*, records::Confirmation> kWords[] = {{"lotw", records::Confirmation::Lotw},
                                                                               {"paper", records::Confirmation::Paper},
                                                                               {"eqsl", records::Confirmation::Eqsl}};
    static constexpr const char* kShown[] = {"LoTW", "paper QSLs", "eQSLs"};
    // The <= lets an empty last word be seen: "lotw," has size 5, the comma is at 4, and the round
    // at 5 reads an empty word and rejects it. An empty list is refused the same way. With
    // "lotw,eqsl" the second round ends at 9, at becomes 10 and the loop stops.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string word = adif::upper_ascii(list.substr(at, comma - at));
        std::size_t i = 0;
        while (i < std::size(kWords) && adif::upper_ascii(kWords[i].first) != word) ++i;
        if (i == std::size(kWords)) {
            error = "--confirmed-by takes lotw, paper and eqsl, separated by commas, not " + std::string(list);
            return std::nullopt;
        }
        // Or-ing the bits makes a repeated word harmless.
        c.kinds = static_cast<std::uint8_t>(c.kinds | records::bit(kWords[i].second));
        at = comma + 1;
    }
    // In the order of kWords, whatever the order given.
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < std::size(kWords); ++i)
        if (c.kinds & records::bit(kWords[i].second)) shown.push_back(kShown[i]);
    // The first word is tested before the last, so a single kind gets no "and". All three read
    // "LoTW, paper QSLs and eQSLs".
    for (std::size_t i = 0; i < shown.size(); ++i)
        c.words += (i == 0 ? "" : i + 1 == shown.size() ? " and " : ", ") + shown[i];
    return c;
}

// Takes "entity", a band or a mode group in any letter case. The index returned is the bit
// position needed_text later tests; for an entity it is unused. The mode groups are compared as
// they stand, so their names must be in capitals.
std::optional<Needed> needed_of(std::string_view word) {
    const std::string up = adif::upper_ascii(word);
    if (up == "ENTITY") return Needed{Needed::On::Entity, 0};
    for (std::size_t i = 0; i < kBands.size(); ++i)
        if (adif::upper_ascii(kBands[i]) == up) return Needed{Needed::On::Band, i};
    for (std::size_t i = 0; i < kModeGroups.size(); ++i)
        if (kModeGroups[i] == up) return Needed{Needed::On::Mode, i};
    return std::nullopt;
}

// By::Band leaves out the mode rows and By::Mode the band rows; the entity, WAZ and WAC rows
// appear in every view.
std::vector<std::string> awards_lines(const Tally& tally, By by) {
    std::vector<std::string> out;
    char head[128];
    std::snprintf(head, sizeof head, "%-40s %7s %10s", ("Confirmed by " + tally.confirmed_by + ":").c_str(), "worked",
                  "confirmed");
    out.push_back(head);
    out.push_back(line("Entities (DXCC Mixed)", tally.worked.size(), confirmed_entities(tally.worked)));
    if (by != By::Band) {
        // Must be in the order of kModeGroups, since g picks both the name and the mode bit.
        static constexpr const char* kAwards[] = {"DXCC CW", "DXCC Phone", "DXCC Digital"};
        for (std::size_t g = 0; g < kModeGroups.size(); ++g) {
            const auto [w, c] = with(tally, 0, 1u << g);
            out.push_back(line(kAwards[g], w, c));
        }
    }
    if (by != By::Mode) out.push_back(line("Entity-band slots", tally.band_slots(), tally.confirmed_band_slots()));
    if (by != By::Band) out.push_back(line("Entity-mode slots", tally.mode_slots(), tally.confirmed_mode_slots()));
    if (by != By::Mode) {
        out.push_back(line("DXCC Challenge (160 m to 6 m, not 60 m)", challenge(tally, false), challenge(tally, true)));
        // This space and the one leading each part indent the row by two, as in "  160m 3/1 80m
        // 12/9", worked before confirmed.
        std::string bands = " ";
        for (const char* band : kChallengeBands) {
            const auto [w, c] = with(tally, 1u << band_index(band), 0);
            char part[32];
            std::snprintf(part, sizeof part, " %s %zu/%zu", band, w, c);
            bands += part;
        }
        out.push_back(bands);
    }
    // Each zone is one bit, so the count is of different zones, not of contacts.
    out.push_back(line("WAZ (CQ zones, of 40)", static_cast<std::size_t>(std::popcount(tally.zones)),
                       static_cast<std::size_t>(std::popcount(tally.confirmed_zones))));
    out.push_back(line("WAC (continents, of 6)", static_cast<std::size_t>(std::popcount(tally.continents)),
                       static_cast<std::size_t>(std::popcount(tally.confirmed_continents))));
    // Deleted entities are kept in their own list and are not part of the entity total above.
    if (!tally.deleted.empty())
        out.push_back(line("Deleted entities", tally.deleted.size(), confirmed_entities(tally.deleted)));
    return out;
}

// The same counts as awards_lines in fewer, unaligned lines. Here the Challenge is shown in every
// view, even By::Mode.
std::vector<std::string> picture_totals(const Tally& tally, By by) {
    const auto both = [](const char* what, std::size_t w, std::size_t c) {
        return std::string(what) + ": " + std::to_string(w) + " worked, " + std::to_string(c) + " confirmed";
    };
    std::vector<std::string> out{both("Entities", tally.worked.size(), confirmed_entities(tally.worked)) + " (" +
                                 tally.confirmed_by + ")"};
    if (by != By::Mode) out.push_back(both("Entity-band slots", tally.band_slots(), tally.confirmed_band_slots()));
    if (by != By::Band) out.push_back(both("Entity-mode slots", tally.mode_slots(), tally.confirmed_mode_slots()));
    out.push_back("Challenge " + std::to_string(challenge(tally, false)) + "/" +
                  std::to_string(challenge(tally, true)) + ", WAZ " + std::to_string(std::popcount(tally.zones)) + "/" +
                  std::to_string(std::popcount(tally.confirmed_zones)) + ", WAC " +
                  std::to_string(std::popcount(tally.continents)) + "/" +
                  std::to_string(std::popcount(tally.confirmed_continents)) + " (worked/confirmed)");
    if (!tally.deleted.empty())
        out.push_back(both("Deleted entities", tally.deleted.size(), confirmed_entities(tally.deleted)));
    return out;
}

std::string needed_text(const Tally& tally, const dxcc::PrefixTable& countries, const Needed& needed) {
    // Indexed by entity number, so each w.entity must come from this same countries table. A null
    // entry means no contact at all; the others point into tally.worked, which must stay unchanged
    // meanwhile.
    std::vector<const Worked*> of(countries.entity_count(), nullptr);
    for (const Worked& w : tally.worked) of[w.entity] = &w;
    const std::string on = needed.on == Needed::On::Band   ? std::string(" on ") + kBands[needed.index]
                           : needed.on == Needed::On::Mode ? std::string(" in ") + kModeGroups[needed.index]
                                                           : std::string();
    // Worked and confirmed where asked.
    const auto state = [&](const Worked* w) {
        // 0 is not worked, 1 worked but not confirmed, 2 confirmed. For a band or mode only that
        // bit matters: an entity confirmed on 40m alone gives 0 when 20m is asked, and is listed
        // under "Never worked on 20m".
        if (!w) return 0;
        switch (needed.on) {
            case Needed::On::Entity: return w->confirmed_qsos > 0 ? 2 : 1;
            case Needed::On::Band:
                return (w->confirmed_bands >> needed.index & 1) ? 2 : (w->bands >> needed.index & 1) ? 1 : 0;
            case Needed::On::Mode:
                return (w->confirmed_modes >> needed.index & 1) ? 2 : (w->modes >> needed.index & 1) ? 1 : 0;
        }
        return 0;
    };
    std::vector<std::size_t> never, unconfirmed;
    for (std::size_t i = 0; i < countries.entity_count(); ++i) {
        const dxcc::Entity& e = countries.entity(i);
        if (e.award != i || e.wae_only || e.deleted) continue;  // the current DXCC entities only
        // State 2 goes into neither list, as nothing is needed there.
        const int s = state(of[i]);
        if (s == 0) never.push_back(i);
        if (s == 1) unconfirmed.push_back(i);
    }
    const auto by_prefix = [&](std::size_t a, std::size_t b) {
        return countries.entity(a).prefix < countries.entity(b).prefix;
    };
    std::sort(never.begin(), never.end(), by_prefix);
    std::sort(unconfirmed.begin(), unconfirmed.end(), by_prefix);
    std::string out = "Needed" + on + " (confirmed by " + tally.confirmed_by + "):\n";
    const auto list = [&](const char* what, const std::vector<std::size_t>& entities) {
        // The heading is written even when the list is empty, with a count of 0.
        out += "\n" + std::string(what) + on + ": " + std::to_string(entities.size()) + "\n";
        for (const std::size_t i : entities) {
            const dxcc::Entity& e = countries.entity(i);
            char text[160];
            std::snprintf(text, sizeof text, "  %-7s %s (%s)\n", e.prefix.c_str(), e.name.c_str(), e.continent.data());
            out += text;
        }
    };
    list("Worked, not confirmed", unconfirmed);
    list("Never worked", never);
    return out;
}

}  // namespace cli::award
