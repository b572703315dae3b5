/*
 * Turns the text of a country file into a table of entities with two indexes, whole calls in a map
 * and prefixes in a trie, and answers from it where a call sign is. load reads the bytes and hands
 * them to parse, which feeds a Reader line by line; the Reader appends an entity first and then
 * its aliases, which refer back to it by index. finish has to run after the last line, since it
 * links entities to one another. resolve cleans the word, tries it whole, then by its parts, and
 * located merges the alias found with its entity.
 */
#include "dxcc/prefix_table.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dxcc {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Takes the whole field or fails: from_chars stops at the first character it cannot use, so "14x"
// gives 14 but ends short and is refused. An empty field fails too.
bool to_int(std::string_view s, int& out) {
    s = trim(s);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool to_double(std::string_view s, double& out) {
    s = trim(s);
    // strtod needs a NUL-terminated string, which a view is not, so the field is copied; 31
    // characters and the NUL fill the buffer. An empty field must be refused here, because strtod
    // would consume nothing and the end test below would pass.
    if (s.empty() || s.size() > 31) return false;
    char text[32];
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = '\0';
    char* end = nullptr;
    out = std::strtod(text, &end);
    // The bound is wide enough for any latitude or longitude, and callers narrow it. It also
    // refuses infinity, and NaN, for which the comparison is false.
    return end == text + s.size() && std::abs(out) <= 360;
}

bool to_continent(std::string_view s, std::array<char, 3>& out) {
    s = trim(s);
    if (s.size() != 2 || s[0] < 'A' || s[0] > 'Z' || s[1] < 'A' || s[1] > 'Z') return false;
    out = {s[0], s[1], '\0'};
    return true;
}

bool zone(int z, int highest) { return z >= 1 && z <= highest; }

// The fields of a line split at `separator`.
std::vector<std::string_view> split(std::string_view line, char separator) {
    // A line with n separators gives n + 1 fields, empty ones included: "a,,b" gives three. The
    // fields are views into the line and hold only as long as its text does.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        out.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool call_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

}  // namespace

// Reads the file's lines into a table.
class Reader {
public:
    Reader(PrefixTable& table, std::vector<std::string>& problems) : t_(table), problems_(problems) {}

    void dat_line(std::string_view line) {
        if (trim(line).empty()) return;
        if (!is_space(line.front())) {
            // Cleared before the header is checked: if it turns out damaged, the indented lines
            // after it are reported instead of going to the previous entity.
            in_entity_ = false;
            const std::vector<std::string_view> f = split(line, ':');
            Entity e;
            if (f.size() < 8 || !header(f[0], f[7], f[1], f[2], f[3], f[4], f[5], f[6], e))
                return problem("not an entity's header line \"Name: CQ: ITU: Cont: Lat: Lon: UTC: Prefix:\"");
            // The header's closing ':' leaves a ninth field that is blank, or holds just a '\r',
            // so fields past the eighth are an error only when they have text.
            for (std::size_t i = 8; i < f.size(); ++i)
                if (!trim(f[i]).empty()) return problem("more fields than an entity's header line has");
            add_entity(std::move(e));
            in_entity_ = true;
            return;
        }
        if (!in_entity_) return problem("aliases with no entity before them");
        aliases(line, ',');
    }

    void csv_line(std::string_view line) {
        if (trim(line).empty()) return;
        const std::vector<std::string_view> f = split(line, ',');
        Entity e;
        int number = 0;
        // A comma inside a name would shift the columns, and then the count is no longer 10.
        // header wants its fields in one fixed order, so the columns are passed out of line order.
        if (f.size() != 10 || !to_int(f[2], number) || number < 0 ||
            !header(f[1], f[0], f[4], f[5], f[3], f[6], f[7], f[8], e))
            return problem("not an entity's line \"Prefix,Name,DXCC,Cont,CQ,ITU,Lat,Lon,UTC,aliases;\"");
        e.dxcc = number;
        add_entity(std::move(e));
        // aliases() takes tokens only while in_entity_ is set. It is cleared again afterwards
        // because a csv entity does not go on to the next line, even if its ';' is lacking.
        in_entity_ = true;
        aliases(f[9], ' ');
        in_entity_ = false;
    }

    void next_line() { ++line_; }

private:
    void problem(std::string what) { problems_.push_back("line " + std::to_string(line_) + ": " + what); }

    // Fills `e` from the fields and checks their ranges. On false `e` may be half filled, and both
    // callers then drop it.
    bool header(std::string_view name, std::string_view prefix, std::string_view cq, std::string_view itu,
                std::string_view cont, std::string_view lat, std::string_view lon, std::string_view utc, Entity& e) {
        name = trim(name);
        prefix = trim(prefix);
        if (!prefix.empty() && prefix.front() == '*') {
            e.wae_only = true;
            prefix.remove_prefix(1);
        }
        double west = 0;
        if (name.empty() || prefix.empty() || !to_int(cq, e.cq) || !zone(e.cq, 40) || !to_int(itu, e.itu) ||
            !zone(e.itu, 90) || !to_continent(cont, e.continent) || !to_double(lat, e.lat) || std::abs(e.lat) > 90 ||
            !to_double(lon, west) || std::abs(west) > 180 || !to_double(utc, e.utc_offset) ||
            std::abs(e.utc_offset) > 14)
            return false;
        // Both file formats count longitude positive to the west, the table to the east: 91.87
        // becomes -91.87.
        e.lon = -west;
        e.name = name;
        e.prefix = prefix;
        return true;
    }

    void add_entity(Entity e) { t_.entities_.push_back(std::move(e)); }

    // One line's (or field's) aliases; a ';' ends the entity's list.
    void aliases(std::string_view text, char separator) {
        for (std::string_view token : split(text, separator)) {
            token = trim(token);
            if (!in_entity_) {
                if (!token.empty()) problem("aliases after the ';' that ended the list");
                return;
            }
            if (!token.empty() && token.back() == ';') {
                token.remove_suffix(1);
                in_entity_ = false;
            }
            if (token.empty()) continue;
            if (!alias(token)) problem("a damaged alias \"" + std::string(token.substr(0, 40)) + "\"");
        }
    }

    // Reads one alias and its overrides into a local value and stores it only at the end, so one
    // damaged override drops the whole alias. The token must not be empty. Its entity is the last
    // one added, which is why add_entity has to come before.
    bool alias(std::string_view token) {
        PrefixTable::Alias a;
        a.entity = static_cast<std::uint32_t>(t_.entities_.size() - 1);
        const bool whole_call = token.front() == '=';
        if (whole_call) token.remove_prefix(1);
        std::size_t n = 0;
        while (n < token.size() && call_char(token[n])) ++n;
        const std::string_view call = token.substr(0, n);
        if (call.empty()) return false;
        std::string_view rest = token.substr(n);
        while (!rest.empty()) {
            const char open = rest.front();
            // '~' closes itself, hence the search from position 1 below. For "(3)" the end is 2,
            // the inner text "3", and three characters are taken off. Overrides may come in any
            // order; of two of a kind the later holds.
            const char close = open == '('   ? ')'
                               : open == '[' ? ']'
                               : open == '{' ? '}'
                               : open == '<' ? '>'
                               : open == '~' ? '~'
                                             : 0;
            if (close == 0) return false;
            const std::size_t end = rest.find(close, 1);
            if (end == std::string_view::npos) return false;
            const std::string_view inner = rest.substr(1, end - 1);
            rest.remove_prefix(end + 1);
            int z = 0;
            double lat = 0, lon = 0;
            switch (open) {
                case '(':
                    if (!to_int(inner, z) || !zone(z, 40)) return false;
                    a.cq = static_cast<std::int8_t>(z);
                    break;
                case '[':
                    if (!to_int(inner, z) || !zone(z, 90)) return false;
                    a.itu = static_cast<std::int8_t>(z);
                    break;
                case '{':
                    if (!to_continent(inner, a.continent)) return false;
                    break;
                case '<': {
                    const std::size_t slash = inner.find('/');
                    if (slash == std::string_view::npos || !to_double(inner.substr(0, slash), lat) ||
                        !to_double(inner.substr(slash + 1), lon) || std::abs(lat) > 90 || std::abs(lon) > 180)
                        return false;
                    a.has_position = true;
                    a.lat = static_cast<float>(lat);
                    a.lon = static_cast<float>(-lon);
                    break;
                }
                default:
                    if (!to_double(inner, lat) || std::abs(lat) > 14) return false;
                    a.has_offset = true;
                    a.utc_offset = static_cast<float>(lat);
                    break;
            }
        }
        // The first listing of a call or prefix is the one that holds.
        if (whole_call)
            t_.calls_.try_emplace(std::string(call), a);
        else
            t_.add_prefix(call, a);
        // A call or prefix already listed is no damage: the earlier entry stays and the alias
        // counts as read.
        return true;
    }

    PrefixTable& t_;
    std::vector<std::string>& problems_;
    // Number of the current line, from 1: parse calls next_line before each line, blank ones too,
    // so a reported number matches the file.
    std::size_t line_ = 0;
    bool in_entity_ = false;
};

std::optional<PrefixTable> PrefixTable::parse(std::string_view text, std::vector<std::string>& problems,
                                              std::string& error) {
    PrefixTable table;
    Reader reader(table, problems);
    // cty.csv has no ':' on its first line; cty.dat's header has eight.
    const std::string_view first = text.substr(0, text.find('\n'));
    const bool csv = first.find(':') == std::string_view::npos;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        reader.next_line();
        const std::string_view line = text.substr(start, end - start);
        csv ? reader.csv_line(line) : reader.dat_line(line);
        start = end + 1;
    }
    if (table.entities_.empty() || table.prefix_aliases_.empty()) {
        error = "it holds no entity of a country file";
        return std::nullopt;
    }
    table.finish();
    return table;
}

void PrefixTable::finish() {
    // A WAE-only entry counts for the DXCC entity of its number.
    std::unordered_map<int, std::size_t> award_of;
    // A pass of its own over all entities, since a WAE-only entry may stand before the entity it
    // counts for. Number 0 means none and must not join entries together; of two entities with one
    // number the first holds.
    for (std::size_t i = 0; i < entities_.size(); ++i)
        if (!entities_[i].wae_only && entities_[i].dxcc != 0) award_of.try_emplace(entities_[i].dxcc, i);
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        Entity& e = entities_[i];
        const auto main = e.wae_only && e.dxcc != 0 ? award_of.find(e.dxcc) : award_of.end();
        e.award = main != award_of.end() ? main->second : i;
    }
}

std::optional<PrefixTable> PrefixTable::load(const std::string& path, std::vector<std::string>& problems,
                                             std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "it cannot be read to its end";
        return std::nullopt;
    }
    // The view spares a copy of the text and need not outlive the call, as the table keeps strings
    // of its own.
    return parse(text.view(), problems, error);
}

const PrefixTable::Alias* PrefixTable::exact(std::string_view call) const {
    const auto it = calls_.find(call);
    return it == calls_.end() ? nullptr : &it->second;
}

namespace {

// A call's character as a step in the trie; -1 for none.
int symbol(char c) {
    // Letters take 0 to 25, digits 26 to 35 and '/' 36; each must stay below kSymbols.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return c == '/' ? 36 : -1;
}

}  // namespace

bool PrefixTable::add_prefix(std::string_view prefix, const Alias& alias) {
    std::uint32_t node = 0;
    for (const char c : prefix) {
        const int s = symbol(c);
        if (s < 0) return false;
        // Held by value and written back through trie_[node], because emplace_back may move the
        // nodes and leave a reference dangling.
        std::uint32_t next = trie_[node].next[static_cast<std::size_t>(s)];
        if (next == 0) {
            next = static_cast<std::uint32_t>(trie_.size());
            trie_.emplace_back();
            trie_[node].next[static_cast<std::size_t>(s)] = next;
        }
        node = next;
    }
    if (trie_[node].alias != 0) return false;
    prefix_aliases_.push_back(alias);
    trie_[node].alias = static_cast<std::uint32_t>(prefix_aliases_.size());
    return true;
}

const PrefixTable::Alias* PrefixTable::longest_prefix(std::string_view call) const {
    const Alias* found = nullptr;
    std::uint32_t node = 0;
    for (const char c : call) {
        const int s = symbol(c);
        if (s < 0) break;
        node = trie_[node].next[static_cast<std::size_t>(s)];
        if (node == 0) break;
        // The walk goes on after a hit so that a longer prefix replaces a shorter one: with TL and
        // TL5 listed, TL5AB passes TL, then TL5, and stops at A.
        if (trie_[node].alias != 0) found = &prefix_aliases_[trie_[node].alias - 1];
    }
    return found;
}

// An override wins where there is one. Zones start at 1, so 0 can mean none, but a position or
// offset of 0 is real and needs a flag. The result points into entities_, so it must not outlive
// the table; its award is right only after finish.
Location PrefixTable::located(const Alias& a) const {
    const Entity& e = entities_[a.entity];
    return Location{&e,
                    &entities_[e.award],
                    a.cq ? a.cq : e.cq,
                    a.itu ? a.itu : e.itu,
                    a.continent[0] ? a.continent : e.continent,
                    a.has_position ? a.lat : e.lat,
                    a.has_position ? a.lon : e.lon,
                    a.has_offset ? a.utc_offset : e.utc_offset};
}

namespace {

// Suffixes after a call that say how it is worked, not where.
bool names_no_place(std::string_view part) {
    constexpr std::string_view kIgnored[] = {"P", "M", "QRP", "QRPP", "A", "B", "LH"};
    for (const std::string_view s : kIgnored)
        if (part == s) return true;
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The call with its area digits (the last run of digits) made `area`.
std::string in_area(std::string_view call, char area) {
    std::size_t end = call.size();
    while (end > 0 && !is_digit(call[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && is_digit(call[start - 1])) --start;
    // With no digit, or digits only at the start as in 9A, there is no area to replace and the
    // call comes back unchanged. 3DA0XX with area 5 gives 3DA5XX.
    if (end == 0 || start == 0) return std::string(call);
    return std::string(call.substr(0, start)) + area + std::string(call.substr(end));
}

}  // namespace

std::string_view strip_call(std::string_view word) {
    while (!word.empty() && (word.front() == '_' || word.front() == '-')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == '_' || word.back() == '-')) word.remove_suffix(1);
    return word;
}

std::optional<Location> PrefixTable::resolve(std::string_view word) const {
    word = strip_call(word);
    if (word.empty() || word.size() > 32) return std::nullopt;
    char buffer[32];
    for (std::size_t i = 0; i < word.size(); ++i) {
        buffer[i] = upper(word[i]);
        if (!call_char(buffer[i])) return std::nullopt;
    }
    const std::string_view call(buffer, word.size());
    // Comes before any splitting, so a listed call that contains '/' wins even when it ends in
    // /MM.
    if (const Alias* a = exact(call)) return located(*a);

    std::array<std::string_view, 4> parts;
    std::size_t count = 0, start = 0;
    for (;;) {
        const std::size_t end = std::min(call.find('/', start), call.size());
        // An empty part means a leading, trailing or double '/', and more than four parts do not
        // fit the array; neither resolves.
        if (count == parts.size() || end == start) return std::nullopt;
        parts[count++] = call.substr(start, end - start);
        if (end == call.size()) break;
        start = end + 1;
    }
    char area = 0;
    // The first part stays whatever it is, so M/IK2ABC keeps its M while IK2ABC/M loses it. Kept
    // parts are packed to the front; kept never passes i, so no unread part is overwritten.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < count; ++i) {
        const std::string_view p = parts[i];
        if (p == "MM" || p == "AM") return std::nullopt;
        if (names_no_place(p)) continue;
        if (p.size() == 1 && is_digit(p[0])) {
            area = p[0];
            continue;
        }
        parts[kept++] = p;
    }
    if (kept > 2) return std::nullopt;
    if (kept == 1) {
        if (const Alias* a = exact(parts[0])) return located(*a);
        // The string from in_area lives to the end of this statement, which is long enough, since
        // the pointer returned leads into the table and not into the string.
        const Alias* a = area ? longest_prefix(in_area(parts[0], area)) : longest_prefix(parts[0]);
        if (a) return located(*a);
        return std::nullopt;
    }
    const std::string_view place = parts[1].size() < parts[0].size() ? parts[1] : parts[0];
    if (const Alias* a = longest_prefix(place)) return located(*a);
    return std::nullopt;
}

std::string country_file_path(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv(kFileVariable); env && *env) return env;
    return kDebianFile;
}

std::string missing_file_message(const std::string& path, const std::string& error) {
    return "cannot read the country file " + path + ": " + error + " (install the Debian package " + kPackage +
           ", or name a newer file with --cty FILE or " + kFileVariable + ")";
}

}  // namespace dxcc
