/*
 * Counts a log's QSOs by DXCC entity, band and mode, and writes the result as a table, a list of
 * what is needed, or a picture with its totals as text. run_dxcc settles options and outputs
 * first, then loads the country file while a second thread reads the confirmations. count goes
 * once over the log to fill a Tally, keeping 16 bytes per QSO when confirmations are wanted, and
 * then goes over those; the thread must be joined between the two, which the ready callback does.
 * table_text and wall_chart only read the finished Tally, whose entities are indexes into the
 * country table, so they must be given the same table count had.
 */
#include "cli/dxcc_award.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "adif/call_sign.h"
#include "adif/confirmations.h"
#include "adif/dxcc_fields.h"
#include "adif/mode_groups.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/cp437.h"
#include "core/file_io.h"
#include "core/input_file.h"
#include "core/output_file.h"
#include "core/module.h"
#include "printer/coastlines.h"
#include "printer/pdf_module.h"

namespace cli::award {

namespace {

// The band of a frequency, remembered: a log holds few distinct frequencies
// and modes, over and over, and each one is worked out once.
class Remembered {
public:
    // Looks the frequency up by its bit pattern, so that keys compare exactly and no rounding
    // joins two of them. Returns the index in kBands, or -1 for a record without a frequency or
    // one outside those bands.
    int band(const records::qso_record& rec) {
        if (!rec.has_freq) return -1;
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof rec.freq);
        std::memcpy(&bits, &rec.freq, sizeof bits);
        const auto [it, fresh] = bands_.try_emplace(bits, 0);
        // The 0 put in by try_emplace is a placeholder and is replaced at once. A result of -1 is
        // stored as well, so a frequency of no band is also worked out once.
        if (fresh) it->second = band_index(rec);
        return it->second;
    }
    int mode(const char* typed) {
        // The look-up takes a string_view and makes no string; emplace makes one for a word met
        // for the first time. Two spellings of one mode are two entries that may hold the same
        // group.
        auto it = modes_.find(std::string_view(typed));
        if (it == modes_.end()) it = modes_.emplace(typed, adif::mode_group(typed)).first;
        return it->second;
    }

private:
    static int band_index(const records::qso_record& rec);
    std::unordered_map<std::uint32_t, int> bands_;
    // By the typed word, looked up without a copy of it.
    struct WordHash {
        using is_transparent = void;
        // The standard has a string and a string_view of the same characters hash alike, which is
        // what lets a view find a stored string.
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, WordHash, std::equal_to<>> modes_;
};

// Goes from frequency to hertz to the band's name to its index in kBands. Each step can fail, a
// band that kBands does not list included, and all of them give -1.
int Remembered::band_index(const records::qso_record& rec) {
    const std::optional<std::int64_t> hz = adif::frequency_hz(rec.freq);
    if (!hz) return -1;
    const char* band = adif::band_for(*hz);
    if (!band) return -1;
    for (std::size_t i = 0; i < kBands.size(); ++i)
        if (std::strcmp(kBands[i], band) == 0) return static_cast<int>(i);
    return -1;
}

// 19911221 becomes 1991-12-21. Only the length is checked; an empty date, as of an entity whose
// QSOs have none, becomes a dash.
std::string shown_date(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8) return "-";
    return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// Keeps at most 255 bytes of each call. snprintf returns the length the whole text would have had,
// even when it cut it, so the smaller of the two lengths keeps append inside the buffer.
void appendf(std::string& out, const char* format, auto... args) {
    char line[256];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n > 0) out.append(line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
}

// The totals, as the table ends with them.
std::vector<std::string> totals_lines(const Tally& tally, By by) {
    // With confirmations the lines come from awards_lines; what follows is for worked entities
    // alone.
    if (tally.confirmations) return awards_lines(tally, by);
    std::vector<std::string> lines{"Entities: " + std::to_string(tally.worked.size())};
    if (by != By::Mode) lines.push_back("Entity-band slots: " + std::to_string(tally.band_slots()));
    if (by != By::Band) lines.push_back("Entity-mode slots: " + std::to_string(tally.mode_slots()));
    if (!tally.deleted.empty()) lines.push_back("Deleted entities: " + std::to_string(tally.deleted.size()));
    return lines;
}

std::string totals_text(const Tally& tally, By by) {
    std::string out;
    for (const std::string& line : totals_lines(tally, by)) out += line + '\n';
    return out;
}

}  // namespace

// station is latitude, then longitude, in degrees, south and west negative. locator may be empty,
// and the subtitle then gives the coordinates alone.
printer::WallChart wall_chart(const Tally& tally, const dxcc::PrefixTable& countries, const Options& options,
                              std::pair<double, double> station, const std::string& locator) {
    printer::WallChart chart;
    // Valid UTF-8 for cairo, whatever the log's name or the call hold.
    chart.title =
        "DXCC - " + adif::terminal_safe(options.station_call.empty() ? options.log_path : options.station_call);
    char where[64];
    // The sign becomes a letter: -33.87 and 151.21 are written 33.87S 151.21E.
    std::snprintf(where, sizeof where, "%.2f%c %.2f%c", std::abs(station.first), station.first < 0 ? 'S' : 'N',
                  std::abs(station.second), station.second < 0 ? 'W' : 'E');
    std::string subtitle;
    // Without a station call the title already names the log, so the subtitle names it only when
    // there is a call.
    if (!options.station_call.empty()) subtitle += adif::terminal_safe(options.log_path) + ", ";
    subtitle += tally.last_date.empty() ? "no QSO with a date" : "last QSO " + shown_date(tally.last_date);
    subtitle += " \u00b7 country file " +
                (countries.version().empty() ? std::string("of no version") : adif::terminal_safe(countries.version()));
    subtitle +=
        " \u00b7 great-circle map centred on " + (locator.empty() ? "" : adif::terminal_safe(locator) + " ") + where;
    chart.subtitle = subtitle;
    chart.centre_lat = station.first;
    chart.centre_lon = station.second;
    for (const std::vector<Worked>* list : {&tally.worked, &tally.deleted})
        for (const Worked& w : *list) {
            // w.entity is an index into this very table. The dot's third value is the number of
            // bands worked: bands of binary 1011 give 3, and an entity worked on no known band
            // gives 0.
            const dxcc::Entity& e = countries.entity(w.entity);
            chart.dots.push_back({e.lat, e.lon, std::popcount(w.bands), e.prefix, e.deleted, w.confirmed_qsos > 0});
        }
    // Years without a QSO get a bar of 0, so that the axis has no gaps: QSOs in 1990 and 1993
    // alone give four bars. The test for empty comes first because begin() and rbegin() of an
    // empty map must not be read.
    if (!tally.per_year.empty())
        for (int year = tally.per_year.begin()->first; year <= tally.per_year.rbegin()->first; ++year) {
            const auto it = tally.per_year.find(year);
            chart.years.push_back({std::to_string(year), it == tally.per_year.end() ? 0 : it->second});
        }
    for (std::size_t i = 0; i < kBands.size(); ++i) chart.bands.push_back({kBands[i], tally.per_band[i]});
    for (std::size_t i = 0; i < kModeGroups.size(); ++i) chart.modes.push_back({kModeGroups[i], tally.per_mode[i]});
    chart.confirmations = tally.confirmations;
    chart.totals = tally.confirmations ? picture_totals(tally, options.by) : totals_lines(tally, options.by);
    // Sums the QSOs that found an entity, deleted ones included. Of 100 records with 3 names and 2
    // calls of no entity this gives 95 of 100.
    std::size_t qsos = 0;
    for (const std::vector<Worked>* list : {&tally.worked, &tally.deleted})
        for (const Worked& w : *list) qsos += w.qsos;
    chart.totals.push_back("QSOs counted: " + std::to_string(qsos) + " of " + std::to_string(tally.records));
    chart.totals.push_back("Calls with no entity: " + std::to_string(tally.unresolved.size()));
    chart.coast_folder = coastline_folder();
    return chart;
}

// A variable that is set but empty counts as not set.
std::string coastline_folder() {
    if (const char* env = std::getenv(printer::kGshhgVariable); env && *env) return env;
    return printer::kGshhgFolder;
}

namespace {

// The bits of one of the Worked sets, over every entity.
template <class Bits>
std::size_t slots(const std::vector<Worked>& worked, Bits Worked::*set) {
    // Adds up the set bits: entities with bands of binary 101 and 001 make 3 slots. The pointer to
    // member lets one loop serve sets of different widths.
    std::size_t n = 0;
    for (const Worked& w : worked) n += static_cast<std::size_t>(std::popcount(w.*set));
    return n;
}

}  // namespace

// These four go over the worked list alone, so deleted entities add nothing to the slots.
std::size_t Tally::band_slots() const { return slots(worked, &Worked::bands); }
std::size_t Tally::mode_slots() const { return slots(worked, &Worked::modes); }
std::size_t Tally::confirmed_band_slots() const { return slots(worked, &Worked::confirmed_bands); }
std::size_t Tally::confirmed_mode_slots() const { return slots(worked, &Worked::confirmed_modes); }

// A null confirming leaves everything about confirmations, zones and continents empty. A failed
// read of the log is not reported here: the caller must ask the reader afterwards.
Tally count(const dxcc::PrefixTable& countries, core::WordReader& log, const Confirming* confirming) {
    Tally tally;
    // One place for each entity of the table, found by index; those still without a QSO at the end
    // are left out of the tally.
    std::vector<Worked> by_entity(countries.entity_count());
    Remembered remembered;
    adif::QsoKeyMaker keys;
    // Each QSO counted, as it is looked up in the confirmations once they
    // are read: the key's hashes and where the QSO counts.
    struct Counted {
        std::uint64_t hash;
        std::uint32_t check;
        // An index into by_entity, held in 16 bits, so the country table must stay within 65536
        // entities.
        std::uint16_t entity;
        // The band (4 bits, 15: none), the mode group (2 bits, 3: none), 1 +
        // the continent's index in kContinents (3 bits, 0: none), the CQ
        // zone (6 bits, 0: none).
        std::uint16_t where;
    };
    static_assert(sizeof(Counted) == 16);
    // The fields share 15 bits, and each needs a value left over for none. A fifteenth band would
    // take the value 15, and a fourth mode group the value 3, so a longer list needs a wider field
    // here and in both places that pack and unpack it.
    static_assert(kBands.size() < 15 && kModeGroups.size() < 3 + 1 && kContinents.size() < 8 && kZones < 64);
    std::vector<Counted> counted;
    // An estimate that saves the vector from growing step by step; a wrong one costs memory or
    // time, not correctness. run_dxcc passes the log's size divided by 48, so 4,800,000 bytes
    // reserve 100,000 places.
    if (confirming) counted.reserve(confirming->qsos_about);
    if (confirming) {
        tally.confirmations = true;
        tally.confirmed_by = confirming->words;
    }
    records::qso_record rec;
    records::for_each_qso(log, rec, [&](const records::qso_record& r) {
        // Counts from 1 and takes in every record, the ones passed over below too, so that the
        // number shown for an unresolved call is its place in the log.
        const std::size_t number = ++tally.records;
        const std::optional<std::string> date = adif::adif_date(r.a_code);
        // The look-up is given the QSO's date, or 0 when the log's date could not be read, because
        // the list of entities changes over time.
        const adif::StationPlace word = adif::station_place(r.nome, &countries, date ? dxcc::date_of(*date) : 0);
        // A first word that is no call, and below it a call of no entity, leave before any total
        // by entity, year, band or mode is touched.
        if (!word.call) {
            ++tally.names;
            return;
        }
        if (!word.where) {
            tally.unresolved.emplace_back(number, core::cp437::to_utf8(r.nome));
            return;
        }
        const std::size_t index = countries.index_of(word.where->award);
        Worked& w = by_entity[index];
        // Stored in the entry itself, since the entry is later copied to a sorted list where its
        // position no longer tells the entity.
        w.entity = index;
        ++w.qsos;
        if (date) {
            // Dates are yyyymmdd, so comparing them as text orders them by time. An empty
            // last_date sorts before any date, while first_date needs its own test for empty.
            if (w.first_date.empty() || *date < w.first_date) w.first_date = *date;
            if (*date > tally.last_date) tally.last_date = *date;
            ++tally.per_year[std::atoi(date->substr(0, 4).c_str())];
        }
        const int band = remembered.band(r);
        if (band >= 0) {
            // A second QSO on the band leaves the bit as it is, while per_band counts every QSO.
            // per_band and per_mode take in deleted entities as well.
            w.bands = static_cast<std::uint16_t>(w.bands | 1u << band);
            ++tally.per_band[static_cast<std::size_t>(band)];
        }
        const int group = remembered.mode(r.modo);
        if (group >= 0) {
            w.modes = static_cast<std::uint8_t>(w.modes | 1u << group);
            ++tally.per_mode[static_cast<std::size_t>(group)];
        }
        if (!confirming) return;
        // WAZ and WAC, and the QSO to look up once the confirmations are read.
        const int zone = word.where->cq >= 1 && word.where->cq <= kZones ? word.where->cq : 0;
        if (zone) tally.zones |= std::uint64_t{1} << (zone - 1);
        std::size_t continent = 0;
        // Stops at the list's size when the continent is not in it, and that index stands for none
        // from here on.
        while (continent < kContinents.size() &&
               std::string_view(word.where->continent.data()) != kContinents[continent])
            ++continent;
        if (continent < kContinents.size())
            tally.continents = static_cast<std::uint8_t>(tally.continents | 1u << continent);
        // Keeps the hashes rather than the key or the record, whose text would have to be copied
        // for every QSO. A QSO without a readable date is hashed with an empty one.
        const records::Confirmations::Hashes h =
            records::Confirmations::hashes(keys.key(r, date ? std::string_view(*date) : std::string_view()));
        // Band 5, group 1, the continent at index 2 and zone 14 give 5 + 16 + 192 + 7168 = 7381.
        // The loop over counted takes them apart with the same shifts, so the two must change
        // together.
        const unsigned where = static_cast<unsigned>(band >= 0 ? band : 15) |
                               static_cast<unsigned>(group >= 0 ? group : 3) << 4 |
                               static_cast<unsigned>(continent < kContinents.size() ? continent + 1 : 0) << 6 |
                               static_cast<unsigned>(zone) << 9;
        counted.push_back({h.hash, h.check, static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(where)});
    });
    if (confirming) {
        // Until this returns, another thread may still be filling the table, so nothing of it may
        // be read earlier.
        if (confirming->ready) confirming->ready();
        const records::Confirmations* confirmations = confirming->confirmations;
        // Each slot asked for some look-ups ahead of its use, so that the
        // table's memory comes while others are looked at.
        constexpr std::size_t kAhead = 16;
        // A null or empty table skips the loop, and every confirmed count stays 0.
        for (std::size_t i = 0; confirmations && confirmations->qsos() > 0 && i < counted.size(); ++i) {
            // The last 16 QSOs were asked for in earlier turns, so nothing past the end is read.
            if (i + kAhead < counted.size())
                confirmations->prefetch({counted[i + kAhead].hash, counted[i + kAhead].check});
            const Counted& c = counted[i];
            // One of the wanted kinds is enough: the bits need only overlap.
            if ((confirmations->kinds({c.hash, c.check}) & confirming->kinds) == 0) continue;
            Worked& w = by_entity[c.entity];
            ++w.confirmed_qsos;
            // Undoes the packing above. The continent is still 1 more than its index, so it is
            // lowered by 1 before it becomes a bit.
            const unsigned band = c.where & 15, group = c.where >> 4 & 3, continent = c.where >> 6 & 7,
                           zone = c.where >> 9;
            if (band != 15) w.confirmed_bands = static_cast<std::uint16_t>(w.confirmed_bands | 1u << band);
            if (group != 3) w.confirmed_modes = static_cast<std::uint8_t>(w.confirmed_modes | 1u << group);
            if (zone) tally.confirmed_zones |= std::uint64_t{1} << (zone - 1);
            if (continent)
                tally.confirmed_continents =
                    static_cast<std::uint8_t>(tally.confirmed_continents | 1u << (continent - 1));
        }
    }
    // An entity goes to exactly one list, by its flag in the country table, which keeps deleted
    // ones out of the entity count.
    for (const Worked& w : by_entity)
        if (w.qsos > 0) (countries.entity(w.entity).deleted ? tally.deleted : tally.worked).push_back(w);
    const auto by_prefix = [&](const Worked& a, const Worked& b) {
        return countries.entity(a.entity).prefix < countries.entity(b.entity).prefix;
    };
    std::sort(tally.worked.begin(), tally.worked.end(), by_prefix);
    std::sort(tally.deleted.begin(), tally.deleted.end(), by_prefix);
    return tally;
}

// by leaves out the columns of the other kind: a table by band has no mode columns and one by mode
// no band columns.
std::string table_text(const Tally& tally, const dxcc::PrefixTable& countries, By by, const std::string& log_name) {
    const bool bands = by != By::Mode, modes = by != By::Band;
    std::string out;
    appendf(out, "DXCC from %s: %zu records, %zu entities worked\n\n", adif::terminal_safe(log_name).c_str(),
            tally.records, tally.worked.size());
    // The names as wide as the longest shown.
    int width = 6;
    // Both lists are measured, so that the second table lines up with the first. The starting
    // width of 6 is that of the heading Entity.
    for (const std::vector<Worked>* list : {&tally.worked, &tally.deleted})
        for (const Worked& w : *list) width = std::max(width, static_cast<int>(countries.entity(w.entity).name.size()));
    // Worked and confirmed apart: C a slot confirmed, x worked only.
    const bool cfm = tally.confirmations;
    const auto mark = [cfm](unsigned worked, unsigned confirmed, std::size_t i) {
        // Confirmed wins over worked: with worked binary 011 and confirmed 001 the first three
        // columns read C, x and a dot.
        return (confirmed >> i & 1) && cfm ? 'C' : (worked >> i & 1) ? 'x' : '.';
    };
    const auto heading = [&] {
        appendf(out, "%-7s %-*s %-4s %6s  %-10s", "Prefix", width, "Entity", "Cont", "QSOs", "First QSO");
        if (cfm) appendf(out, " %5s", "Cfmd");
        if (bands)
            for (const char* band : kBands) appendf(out, " %4s", band);
        if (modes)
            for (const char* group : kModeGroups) appendf(out, " %3s", group);
        out += '\n';
    };
    const auto rows = [&](const std::vector<Worked>& list) {
        for (const Worked& w : list) {
            const dxcc::Entity& e = countries.entity(w.entity);
            // The continent is printed up to its terminator, so the array must hold one.
            appendf(out, "%-7s %-*s %-4s %6zu  %-10s", e.prefix.c_str(), width, e.name.c_str(), e.continent.data(),
                    w.qsos, shown_date(w.first_date).c_str());
            if (cfm) appendf(out, " %5zu", w.confirmed_qsos);
            // Four spaces and the mark fill the five places the heading gives a band; below, three
            // spaces and the mark fill a mode's four. A change of either width must be made in
            // both places.
            if (bands)
                for (std::size_t i = 0; i < kBands.size(); ++i)
                    appendf(out, "    %c", mark(w.bands, w.confirmed_bands, i));
            if (modes)
                for (std::size_t i = 0; i < kModeGroups.size(); ++i)
                    appendf(out, "   %c", mark(w.modes, w.confirmed_modes, i));
            out += '\n';
        }
    };
    heading();
    rows(tally.worked);
    if (!tally.deleted.empty()) {
        out += "\nDeleted entities (QSOs before a change of the list, counted apart):\n";
        heading();
        rows(tally.deleted);
    }
    out += '\n';
    if (cfm) out += "C: confirmed by " + tally.confirmed_by + "; x: worked, not confirmed\n\n";
    out += totals_text(tally, by);
    appendf(out, "Calls with no entity: %zu\n", tally.unresolved.size());
    for (const auto& [number, call] : tally.unresolved)
        appendf(out, "  record %zu: %s\n", number, adif::terminal_safe(call).c_str());
    appendf(out, "Records whose first word is no call sign: %zu\n", tally.names);
    return out;
}

// Takes four or six characters and returns latitude, then longitude, of the middle of the square;
// other lengths or characters out of range give nothing. JN61 gives longitude 180 - 180 + 12 + 1 =
// 13 and latitude 130 - 90 + 1 + 0.5 = 41.5.
std::optional<std::pair<double, double>> locator_position(std::string_view loc) {
    if (loc.size() != 4 && loc.size() != 6) return std::nullopt;
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const char f0 = up(loc[0]), f1 = up(loc[1]);
    if (f0 < 'A' || f0 > 'R' || f1 < 'A' || f1 > 'R' || loc[2] < '0' || loc[2] > '9' || loc[3] < '0' || loc[3] > '9')
        return std::nullopt;
    double lon = (f0 - 'A') * 20.0 - 180 + (loc[2] - '0') * 2.0;
    double lat = (f1 - 'A') * 10.0 - 90 + (loc[3] - '0') * 1.0;
    if (loc.size() == 6) {
        const char s0 = up(loc[4]), s1 = up(loc[5]);
        if (s0 < 'A' || s0 > 'X' || s1 < 'A' || s1 > 'X') return std::nullopt;
        // A subsquare is 1/12 of a degree wide and 1/24 high, and half of each leads to its
        // middle. JN61fv: 12 + 5/12 + 1/24 is about 12.458 east, and 41 + 21/24 + 1/48 about
        // 41.896 north.
        lon += (s0 - 'A') * (2.0 / 24) + 1.0 / 24;
        lat += (s1 - 'A') * (1.0 / 24) + 0.5 / 24;
    } else {
        lon += 1.0;
        lat += 0.5;
    }
    return std::make_pair(lat, lon);
}

namespace {

// A name ending in .pdf, .png or .svg, in either case (MAP.PNG too).
bool picture_name(const std::string& path) {
    // Something must stand before the ending, so a file named just .pdf is taken as text.
    if (path.size() <= 4) return false;
    const std::string ext = adif::upper_ascii(std::string_view(path).substr(path.size() - 4));
    return ext == ".PDF" || ext == ".PNG" || ext == ".SVG";
}

// The text to `out`, opened (standard output for no name); false with the
// reason.
bool write_text(core::OutputFile& out, const std::string& text, std::string& reason) {
    // out must already be open. The outcome is taken from commit, which fills in the reason.
    out.write(text);
    return out.commit(reason);
}

}  // namespace

// Returns 0 when all was written, 2 for options that do not fit together, a picture without a
// station position or a country file that cannot be loaded, and 1 for other failures.
int run_dxcc(const Options& options) {
    const bool picture = picture_name(options.output);
    if (picture && options.needed) {
        std::fprintf(stderr, "karven dxcc: --needed gives a list, not a picture; name a text file or none\n");
        return 2;
    }
    std::optional<std::pair<double, double>> station;
    std::string loc;  // the station's locator, when it is given so
    if (picture) {
        // Both coordinates are needed; with one alone the locator decides. When they are used loc
        // stays empty, so the subtitle names no locator.
        if (options.lat && options.lon) {
            station = std::make_pair(*options.lat, *options.lon);
        } else {
            loc = options.locator;
            station = locator_position(loc);
            if (!station) {
                std::fprintf(stderr,
                             "karven dxcc: %s; the map is centred on the station: give --locator, "
                             "--lat and --lon, or KARVEN_LOCATOR\n",
                             loc.empty() ? "no station position"
                                         : ("\"" + adif::terminal_safe(loc) + "\" is no locator").c_str());
                return 2;
            }
        }
    }
    // Written over, the log would be lost.
    if (!options.output.empty() && core::same_file(options.log_path.c_str(), options.output.c_str())) {
        std::fprintf(stderr, "karven dxcc: %s is the log itself; the log is never written over\n",
                     options.output.c_str());
        return 1;
    }
    // The text's output now: a reason to stop before the log is read.
    core::OutputFile out;
    std::string reason;
    // Must stay below the test for the log itself, since opening comes before the log is read. For
    // a picture out stays closed here and is opened at the end for the totals.
    if (!picture && !out.open(options.output.empty() ? "-" : options.output, reason)) {
        std::fprintf(stderr, "karven dxcc: %s\n", reason.c_str());
        return 1;
    }
    // The picture's module first: a reason to stop before the log is read.
    const printer::PdfModule* pdf = nullptr;
    if (picture) {
        std::string why;
        pdf = core::load_module<printer::PdfModule>(why);
        if (!pdf) {
            std::fprintf(stderr, "karven dxcc: %s\n", why.c_str());
            return 1;
        }
    }
    // The log's confirmations, read beside the country file and the log.
    const std::string confirmations_file = records::confirmations_path(options.log_path);
    struct stat there {};
    // Asked for separately, because whether to show confirmations must be known while the thread
    // is still reading them.
    const bool confirmations_there = ::stat(confirmations_file.c_str(), &there) == 0;
    records::Confirmations confirmations(records::Confirmations::Days::Left);  // the kinds are all the table needs
    records::ConfirmationsRead confirmations_read;
    std::thread read_confirmations(
        [&] { confirmations_read = records::read_confirmations(confirmations_file, confirmations); });
    struct Joined {
        // Destroying a thread that is still joinable ends the program, and several returns below
        // leave before the join. Declared after the thread and the objects it writes to, this is
        // destroyed before them, so they outlast the thread's work.
        std::thread& thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } joined{read_confirmations};
    const std::string cty = dxcc::country_file_path(options.cty);
    std::vector<std::string> problems;
    std::string error;
    const std::optional<dxcc::PrefixTable> countries = dxcc::PrefixTable::load(cty, problems, error);
    // The damaged lines first, those of a file refused for them too.
    for (const std::string& p : problems)
        std::fprintf(stderr, "karven dxcc: %s: %s (skipped)\n", adif::terminal_safe(cty).c_str(),
                     adif::terminal_safe(p).c_str());
    if (!countries) {
        std::fprintf(stderr, "karven dxcc: %s\n", dxcc::missing_file_message(cty, error).c_str());
        return 2;
    }

    core::WordReader log;
    if (!log.open(options.log_path.c_str())) {
        std::fprintf(stderr, "karven dxcc: cannot read %s: %s\n", options.log_path.c_str(),
                     core::error_text(errno).c_str());
        return 1;
    }
    // The confirmations are read on their thread while the log is; the
    // file's presence alone says whether worked and confirmed are shown.
    const bool both = options.confirmed_by || options.needed || confirmations_there;
    std::string unused;
    // The fallback is dereferenced without a test, so its text must remain one that
    // confirming_kinds accepts.
    Confirming confirming = options.confirmed_by ? *options.confirmed_by : *confirming_kinds("lotw,paper", unused);
    confirming.confirmations = &confirmations;
    // count calls this after its pass over the log, so the two files are read side by side. It
    // captures locals by reference and is good only while this function runs.
    confirming.ready = [&] { read_confirmations.join(); };
    // A QSO of the log takes some 50 bytes.
    if (struct stat st{}; ::stat(options.log_path.c_str(), &st) == 0 && st.st_size > 0)
        confirming.qsos_about = static_cast<std::size_t>(st.st_size) / 48;
    const Tally tally = count(*countries, log, both ? &confirming : nullptr);
    // Without confirming, count never calls ready and the thread is still to be joined;
    // confirmations_read may not be looked at before that.
    if (read_confirmations.joinable()) read_confirmations.join();
    if (confirmations_read.error != 0) {
        std::fprintf(stderr, "karven dxcc: cannot read %s: %s\n", confirmations_file.c_str(),
                     core::error_text(confirmations_read.error).c_str());
        return 1;
    }
    for (const std::string& p : confirmations_read.problems)
        std::fprintf(stderr, "karven dxcc: %s: %s\n", confirmations_file.c_str(), adif::terminal_safe(p).c_str());
    if (confirmations_read.more_problems > 0)
        std::fprintf(stderr, "karven dxcc: %s: %zu more lines passed over\n", confirmations_file.c_str(),
                     confirmations_read.more_problems);
    // count ends without saying why the records stopped, so a read that failed partway is caught
    // here, before any totals are shown.
    if (log.failed()) {
        std::fprintf(stderr, "karven dxcc: cannot read %s: %s\n", options.log_path.c_str(),
                     core::error_text(log.error()).c_str());
        return 1;
    }
    const std::string text = options.needed ? needed_text(tally, *countries, *options.needed)
                                            : table_text(tally, *countries, options.by, options.log_path);
    if (!picture) {
        if (!write_text(out, text, reason)) {
            std::fprintf(stderr, "karven dxcc: %s\n", reason.c_str());
            return 1;
        }
        return 0;
    }
    // station has a value here: for a picture, a missing position has already returned.
    const printer::WallChart chart = wall_chart(tally, *countries, options, *station, loc);
    // A notice about the coastlines is passed on and the chart is drawn all the same.
    if (const std::string notice = pdf->coastline_notice(chart.coast_folder); !notice.empty())
        std::fprintf(stderr, "karven dxcc: %s\n", adif::terminal_safe(notice).c_str());
    if (!pdf->draw_wall_chart(chart, options.output, reason)) {
        std::fprintf(stderr, "karven dxcc: %s\n", reason.c_str());
        return 1;
    }
    // The totals go to standard output once the picture is drawn, so a drawing that failed prints
    // none.
    if (!out.open("-", reason) || !write_text(out, totals_text(tally, options.by), reason)) {
        std::fprintf(stderr, "karven dxcc: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace cli::award
