#pragma once
// The country file: which DXCC entity, zones and continent a call sign
// belongs to, read from the country files every logger uses (cty.dat, or
// cty.csv, which adds the DXCC entity number; Debian's hamradio-files).
//
// File formats. cty.dat: an entity's header line "Name: CQ: ITU: Cont:
// Lat: Lon: UTC offset: Prefix:" (longitude positive to the west; a "*"
// before the prefix marks an entity of the WAE list only), then its aliases
// on indented lines, separated by commas, the last one ended by ";".
// cty.csv: one line per entity, "Prefix,Name,DXCC,Cont,CQ,ITU,Lat,Lon,
// UTC,aliases;" with the aliases separated by blanks. An alias "=CALL" is
// one whole call; any other alias is a prefix. After an alias, (n)
// overrides the CQ zone, [n] the ITU zone, {XX} the continent, <lat/lon>
// the position and ~h~ the time offset. The file is read top to bottom and
// a call or prefix listed twice keeps its first entity. The publisher
// dates each file with the exact call "=VERyyyymmdd" (version()).
//
// Resolution follows the conventions the contest and DX programs share,
// beyond what the file's format says (README.md, DXCC, says them to the
// user):
//  - the call is upper-cased and stripped of a leading or trailing '_' or
//    '-'; an exact call wins over prefixes, and of the prefixes the
//    longest that starts the call;
//  - a call with '/' is first looked up whole; then its parts that name
//    no place are dropped: how it is worked (P, M, A, B, E, J, R, T, LH,
//    FF, and any word of three or more letters without a digit: QRP, QRO,
//    SOTA, POTA, IOTA, LGT), and numbers of more than one digit (ON4CB/70);
//    a single digit after the call stands for its call area (W1AW/4 is
//    looked up as W4AW); /MM and /AM (maritime and aeronautical mobile)
//    have no entity;
//  - of two parts left the shorter one is the place (F/IK2ABC, VP2E/W1AW,
//    the first on a tie); a one-letter place is a national prefix the
//    file lists on its own (IK2ABC/F is France, G4ABC/I Italy); a place
//    the file cannot resolve leaves the call where its home call is;
//  - KG4 is Guantanamo Bay only for KG4 and two letters (KG4AC); any
//    other KG4 call is of the United States.
// With the QSO's date, a call is given the entity of that date: the few
// changes of the award's list that the country file no longer knows
// (dxcc/entity_dates.h) hold for QSOs before each change.
//
// Loading is bounded: a country file is a few hundred kilobytes, and a
// file of more than kLargestFile, a folder, a device or a FIFO is refused
// with the reason; a line longer than kLongestLine, and a call or prefix
// longer than kLongestCall (no longer call is looked up), is reported
// with its line number and skipped; at most kListedProblems problems are
// listed, then their count. A damaged line is never read past its end,
// and memory is a few tens of bytes per byte of the file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dxcc {

// The file Debian's hamradio-files installs, and the environment variable
// that names another.
inline constexpr const char* kDebianFile = "/usr/share/hamradio-files/cty.csv";
inline constexpr const char* kFileVariable = "KARVEN_CTY";
inline constexpr const char* kPackage = "hamradio-files";

struct Entity {
    std::string name;
    std::string prefix;  // the primary prefix, without the WAE "*"
    int dxcc = 0;        // ARRL's entity number; 0 when the file has none (cty.dat)
    int cq = 0, itu = 0;
    std::array<char, 3> continent{};  // "EU", NUL-terminated
    double lat = 0, lon = 0;          // degrees, north and east positive
    double utc_offset = 0;            // hours, as the file has it
    bool wae_only = false;            // counted for the WAE list, part of another DXCC entity
    bool deleted = false;             // no longer on the award's list (dxcc/entity_dates.h)
    // Index of the DXCC entity it counts for: itself, but for a WAE entry
    // of cty.csv, the entity of the same number (cty.dat has no numbers).
    std::size_t award = 0;
};

// Where one call sign is: its entity and the values that hold for it.
struct Location {
    const Entity* entity;  // the file's entry (a WAE-only one included)
    const Entity* award;   // the DXCC entity it counts for
    int cq, itu;
    std::array<char, 3> continent;
    double lat, lon, utc_offset;
};

// A QSO's date as yyyymmdd (20050201); 0: today, the file's entities.
using Date = std::uint32_t;

class PrefixTable {
public:
    static constexpr std::uint64_t kLargestFile = 16u << 20;
    static constexpr std::size_t kLongestLine = 1u << 20;  // cty.csv's line of the USA is 70 kB
    static constexpr std::size_t kLongestCall = 32;
    static constexpr std::size_t kListedProblems = 100;

    // Reads `path`. nullopt with `error` set when it cannot be read or
    // holds no entity; `problems` lists the damaged lines ("line 12: ...")
    // either way.
    static std::optional<PrefixTable> load(const std::string& path, std::vector<std::string>& problems,
                                           std::string& error);
    // The same from text already in memory.
    static std::optional<PrefixTable> parse(std::string_view text, std::vector<std::string>& problems,
                                            std::string& error);

    std::optional<Location> resolve(std::string_view call, Date date = 0) const;
    // The file's entities.
    const std::vector<Entity>& entities() const { return entities_; }
    // The deleted entities of dxcc/entity_dates.h that this file places.
    const std::vector<Entity>& deleted_entities() const { return deleted_; }
    // One numbering of both: the file's entities, then the deleted ones.
    std::size_t entity_count() const { return entities_.size() + deleted_.size(); }
    const Entity& entity(std::size_t index) const {
        return index < entities_.size() ? entities_[index] : deleted_[index - entities_.size()];
    }
    // The number of an entity a Location points to.
    std::size_t index_of(const Entity* e) const {
        return e >= entities_.data() && e < entities_.data() + entities_.size()
                   ? static_cast<std::size_t>(e - entities_.data())
                   : entities_.size() + static_cast<std::size_t>(e - deleted_.data());
    }
    // The publisher's date of the file ("VER20230502"); empty when it has none.
    const std::string& version() const { return version_; }

private:
    struct Alias {
        std::uint32_t entity = 0;
        std::int8_t cq = 0, itu = 0;  // 0: the entity's
        std::array<char, 3> continent{};
        bool has_position = false, has_offset = false;
        float lat = 0, lon = 0, utc_offset = 0;
    };
    // What a node holds for a prefix or an exact call: 0 for none; an
    // alias without overrides is its entity's index with kPlain set, any
    // other 1 + its index in aliases_.
    using Value = std::uint32_t;
    static constexpr Value kPlain = 1u << 31;
    static constexpr std::uint32_t kIndexBits = 26;
    // The prefixes and exact calls as one trie over A-Z, 0-9 and '/': a
    // call's exact entry and its longest prefix are one walk down it, a
    // step per character. Below the root (a full row of 37) a node costs
    // 16 bytes: while the file is read its children are a list of
    // siblings, then (compact()) a run of nodes side by side.
    static constexpr std::size_t kSymbols = 37;
    struct Node {
        std::uint32_t child = 0;  // first child; 0: none (the root is no one's child)
        std::uint32_t sibling =
            0;             // high 6 bits: this node's symbol; low 26: the next sibling, then the children's count
        Value prefix = 0;  // of a prefix ending here
        Value exact = 0;   // of an exact call ending here
    };
    struct Walk {
        Value exact = 0;    // the whole word is an exact call
        Value longest = 0;  // the longest prefix of it
        std::size_t longest_size = 0;
    };

    Walk walk(std::string_view call) const;
    std::uint32_t child(std::uint32_t node, std::uint32_t symbol) const;
    // False when the call or prefix was there already (the first listing
    // holds), or the trie is full.
    bool add(std::string_view key, bool exact, Value value);
    Location located(Value value) const;
    std::optional<Location> at_home(std::string_view home, const Walk& w, Date date) const;
    // The entity of `place` (the part of the call that decided) on `date`.
    Location dated(Location at, std::string_view place, Date date) const;
    void compact();
    void finish();

    std::vector<Entity> entities_;
    std::vector<Entity> deleted_;
    std::array<std::uint32_t, kSymbols> root_{};
    std::vector<Node> trie_{1};
    std::vector<Alias> aliases_;
    std::string version_;
    // The entity (by entity()'s numbering) each dated change of
    // dxcc/entity_dates.h gives; SIZE_MAX for none.
    std::vector<std::size_t> dated_;
    std::vector<char> changed_;  // by entity: whether a dated change's prefix falls in it
    Date latest_change_ = 0;
    friend class Reader;
};

// The word without the leading and trailing '_' and '-' a log may hold
// around a call.
std::string_view strip_call(std::string_view word);

// A QSO date's yyyymmdd ("20050201") as a Date; 0 for anything else.
Date date_of(std::string_view yyyymmdd);

// The country file to read: `given` (--cty) when not empty, else
// $KARVEN_CTY, else Debian's.
std::string country_file_path(const std::string& given);

// The message for a country file that cannot be read, naming the package.
std::string missing_file_message(const std::string& path, const std::string& error);

}  // namespace dxcc
