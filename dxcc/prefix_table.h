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
// a call or prefix listed twice keeps its first entity.
//
// Resolution: the call is upper-cased and stripped of a leading or
// trailing '_' or '-'; an exact call wins over prefixes, and of the
// prefixes the longest that starts the call. A call with '/' is first
// looked up whole; then the parts after the first that name no place
// (P, M, QRP, QRPP, A, B, LH) are dropped, a single digit after the call
// stands for its call area (W1AW/4 is looked up as W4AW), /MM and /AM
// (maritime and aeronautical mobile) have no entity, and of two parts the
// shorter one is the place (F/IK2ABC, IK2ABC/F; VP2E/W1AW, the first on a
// tie).
//
// Loading: a damaged line is reported with its line number and skipped,
// and never read past its end; memory grows with the file only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

class PrefixTable {
public:
    // Reads `path`. nullopt with `error` set when it cannot be read or
    // holds no entity; otherwise the table, and `problems` lists the
    // damaged lines ("line 12: ...").
    static std::optional<PrefixTable> load(const std::string& path, std::vector<std::string>& problems,
                                           std::string& error);
    // The same from text already in memory.
    static std::optional<PrefixTable> parse(std::string_view text, std::vector<std::string>& problems,
                                            std::string& error);

    std::optional<Location> resolve(std::string_view call) const;
    const std::vector<Entity>& entities() const { return entities_; }

private:
    struct Alias {
        std::uint32_t entity = 0;
        std::int8_t cq = 0, itu = 0;  // 0: the entity's
        std::array<char, 3> continent{};
        bool has_position = false, has_offset = false;
        float lat = 0, lon = 0, utc_offset = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The prefixes as a trie over A-Z, 0-9 and '/': the longest prefix of a
    // call is one walk down it, a step per character.
    static constexpr std::size_t kSymbols = 37;
    struct Node {
        std::array<std::uint32_t, kSymbols> next{};  // 0: none (the root is no one's child)
        std::uint32_t alias = 0;                     // 1 + index in prefix_aliases_; 0: no prefix ends here
    };

    const Alias* exact(std::string_view call) const;
    const Alias* longest_prefix(std::string_view call) const;
    // False when the prefix was there already (the first listing holds).
    bool add_prefix(std::string_view prefix, const Alias& alias);
    Location located(const Alias& alias) const;
    void finish();

    std::vector<Entity> entities_;
    std::unordered_map<std::string, Alias, Hash, std::equal_to<>> calls_;
    std::vector<Node> trie_{1};
    std::vector<Alias> prefix_aliases_;
    friend class Reader;
};

// The word without the leading and trailing '_' and '-' a log may hold
// around a call.
std::string_view strip_call(std::string_view word);

// The country file to read: `given` (--cty) when not empty, else
// $KARVEN_CTY, else Debian's.
std::string country_file_path(const std::string& given);

// The message for a country file that cannot be read, naming the package.
std::string missing_file_message(const std::string& path, const std::string& error);

}  // namespace dxcc
