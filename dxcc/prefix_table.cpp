/*
 * Turns the text of a country file into a lookup table for call signs and answers lookups from it.
 * The loader reads the file under a size bound and hands the text to the parser, where a line
 * reader adds entities, aliases and trie nodes; a finishing pass then packs the trie and links WAE
 * entries and dated changes to entities. Lookups work only after that pass, since they expect the
 * packed layout. A lookup cleans the word, splits it at '/', chooses the part that names the
 * place, walks the trie with it and merges the alias's overrides with the entity's values. With a
 * date, the result may then be moved to the entity of that day.
 */
#include "dxcc/prefix_table.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dxcc/entity_dates.h"

namespace dxcc {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the same characters, so it lives only as long as the text it was cut
// from.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// True only when the whole trimmed field is a number: "14" passes, while "", "+14" and "14x" fail.
// `out` may have been written even on failure ("14x" leaves 14), so callers must look at the
// result first.
bool to_int(std::string_view s, int& out) {
    s = trim(s);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool to_double(std::string_view s, double& out) {
    s = trim(s);
    // strtod needs a NUL-terminated string, which a view is not, so the field is copied; 31
    // characters and the NUL just fill the buffer.
    if (s.empty() || s.size() > 31) return false;
    char text[32];
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = '\0';
    char* end = nullptr;
    out = std::strtod(text, &end);
    // 360 is only the outer bound for all fields; callers narrow it to 90, 180 or 14. It also
    // refuses "inf" and "nan", which strtod accepts: a comparison with NaN is false.
    return end == text + s.size() && std::abs(out) <= 360;
}

// Leaves `out` untouched on failure. Since the first letter is A to Z, a NUL there can stand for
// "no override" in an alias.
bool to_continent(std::string_view s, std::array<char, 3>& out) {
    s = trim(s);
    if (s.size() != 2 || s[0] < 'A' || s[0] > 'Z' || s[1] < 'A' || s[1] > 'Z') return false;
    out = {s[0], s[1], '\0'};
    return true;
}

// Zones start at 1, which leaves 0 free to mean "not overridden" in an alias.
bool zone(int z, int highest) { return z >= 1 && z <= highest; }

// The fields of a line split at `separator`.
std::vector<std::string_view> split(std::string_view line, char separator) {
    // Empty fields are kept: "a,,b" gives three, and an empty line gives one empty field. The
    // fields are views into `line`, so the text must outlive them.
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
// Accepts upper case only, so a looked-up word has to pass through upper() first, and a lower-case
// alias in the file counts as damaged.
bool call_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

}  // namespace

// Reads the file's lines into a table.
class Reader {
public:
    // Both references must outlive the reader; it writes straight into the table's private
    // members, as its friend.
    Reader(PrefixTable& table, std::vector<std::string>& problems) : t_(table), problems_(problems) {}

    // A line that starts at the margin is a header, an indented one continues the alias list of
    // the last header. An entity's list may thus run over many lines, with `in_entity_` carrying
    // the state between them.
    void dat_line(std::string_view line) {
        if (trim(line).empty()) return;
        if (!is_space(line.front())) {
            // Cleared before the header is checked: after a damaged header its alias lines are
            // reported, not added to the entity before it.
            in_entity_ = false;
            const std::vector<std::string_view> f = split(line, ':');
            Entity e;
            if (f.size() < 8 || !header(f[0], f[7], f[1], f[2], f[3], f[4], f[5], f[6], e))
                return problem("not an entity's header line \"Name: CQ: ITU: Cont: Lat: Lon: UTC: Prefix:\"");
            // The header ends in ':', so the split normally gives a ninth, blank field; only text
            // after that colon is an error.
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
        // The aliases are separated by blanks, so a good line has exactly nine commas. A comma
        // within a name would shift the fields, and the count catches it.
        const std::vector<std::string_view> f = split(line, ',');
        Entity e;
        int number = 0;
        if (f.size() != 10 || !to_int(f[2], number) || number < 0 ||
            !header(f[1], f[0], f[4], f[5], f[3], f[6], f[7], f[8], e))
            return problem("not an entity's line \"Prefix,Name,DXCC,Cont,CQ,ITU,Lat,Lon,UTC,aliases;\"");
        e.dxcc = number;
        add_entity(std::move(e));
        in_entity_ = true;
        aliases(f[9], ' ');
        // Each line stands alone here, so the list is closed even when its ';' is absent.
        in_entity_ = false;
    }

    // Called for every line, blank and overlong ones too, so the numbers in the messages match the
    // file's, counted from 1.
    void next_line() { ++line_; }
    void too_long() { problem("longer than " + std::to_string(PrefixTable::kLongestLine) + " bytes; not read"); }

    // The count of the problems past those listed, said last.
    void close_list() {
        // Appended directly rather than through problem(), which would only count it once the list
        // is full.
        if (unlisted_ > 0)
            problems_.push_back("and " + std::to_string(unlisted_) + " more damaged line" + (unlisted_ > 1 ? "s" : "") +
                                " not listed");
    }

private:
    void problem(std::string what) {
        // Counted from the list's size at the start, so entries the caller already had there do
        // not use up the limit.
        if (problems_.size() - first_ >= PrefixTable::kListedProblems)
            ++unlisted_;
        else
            problems_.push_back("line " + std::to_string(line_) + ": " + what);
    }

    // Checks and converts the fields both formats share. On failure `e` may be half filled;
    // callers then drop it, and no entity is added.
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
        // The file counts longitude positive to the west, the table positive to the east: 74.0 in
        // the file for a place in the Americas becomes -74.0.
        e.lon = -west;
        e.name = name;
        e.prefix = prefix;
        return true;
    }

    // The new entity becomes the last one, and alias() ties every alias to the last one, so this
    // must run before the entity's aliases are read.
    void add_entity(Entity e) { t_.entities_.push_back(std::move(e)); }

    // One line's (or field's) aliases; a ';' ends the entity's list.
    void aliases(std::string_view text, char separator) {
        for (std::string_view token : split(text, separator)) {
            token = trim(token);
            // Looked at before each token, as the ';' may come mid-line. Blank rests such as a
            // '\r' pass silently; the first real token is reported once and the rest of the line
            // is dropped.
            if (!in_entity_) {
                if (!token.empty()) problem("aliases after the ';' that ended the list");
                return;
            }
            // The ';' is cut off before the alias is read, so in "K1,K2;" the K2 still belongs to
            // the entity. A lone ';' leaves an empty token, which is skipped.
            if (!token.empty() && token.back() == ';') {
                token.remove_suffix(1);
                in_entity_ = false;
            }
            if (token.empty()) continue;
            // A bad alias is skipped by itself and the rest of the list is still read. The quoted
            // token is cut to 40 characters to keep the message short.
            if (const char* what = alias(token)) problem(what + ("\"" + std::string(token.substr(0, 40)) + "\""));
        }
    }

    // nullptr, or what is wrong with the alias.
    const char* alias(std::string_view token) {
        constexpr const char* kDamaged = "a damaged alias ";
        PrefixTable::Alias a;
        // An index and not a pointer, because the vector of entities still grows and moves while
        // the file is read.
        a.entity = static_cast<std::uint32_t>(t_.entities_.size() - 1);
        const bool whole_call = token.front() == '=';
        if (whole_call) token.remove_prefix(1);
        std::size_t n = 0;
        while (n < token.size() && call_char(token[n])) ++n;
        const std::string_view call = token.substr(0, n);
        if (call.empty()) return kDamaged;
        if (call.size() > PrefixTable::kLongestCall)
            return "a call or prefix longer than the longest call looked up (32 characters) ";
        if (!alias_overrides(token.substr(n), a)) return kDamaged;
        // The first such call sets the version. It is also stored as an ordinary exact call below.
        if (whole_call && t_.version_.empty() && is_version(call)) t_.version_ = call;
        // Most of the saving is here: an alias with no override needs no record of its own, as its
        // entity's index fits in the node's value.
        const bool plain = !a.cq && !a.itu && !a.continent[0] && !a.has_position && !a.has_offset;
        if (plain) {
            t_.add(call, whole_call, PrefixTable::kPlain | a.entity);
        } else {
            // Pushed before add(), so the size is already the index plus one, which keeps 0 free
            // for "none". When add() refuses, the record is taken off again so that no unreachable
            // one stays behind.
            t_.aliases_.push_back(a);
            // The first listing of a call or prefix is the one that holds.
            if (!t_.add(call, whole_call, static_cast<PrefixTable::Value>(t_.aliases_.size()))) t_.aliases_.pop_back();
        }
        return nullptr;
    }

    // "VER" and eight digits, 11 characters in all, as in VER20230502.
    static bool is_version(std::string_view call) {
        if (call.size() != 11 || !call.starts_with("VER")) return false;
        for (const char c : call.substr(3))
            if (c < '0' || c > '9') return false;
        return true;
    }

    // The overrides after an alias's call or prefix.
    static bool alias_overrides(std::string_view rest, PrefixTable::Alias& a) {
        // Overrides may come in any order; if one kind is repeated, the last one holds. One bad
        // override fails the whole alias, so a half-read one is never stored.
        while (!rest.empty()) {
            const char open = rest.front();
            const char close = open == '('   ? ')'
                               : open == '[' ? ']'
                               : open == '{' ? '}'
                               : open == '<' ? '>'
                               : open == '~' ? '~'
                                             : 0;
            if (close == 0) return false;
            // The search starts after the opening character, since '~' opens and closes alike and
            // would otherwise find itself.
            const std::size_t end = rest.find(close, 1);
            if (end == std::string_view::npos) return false;
            const std::string_view inner = rest.substr(1, end - 1);
            rest.remove_prefix(end + 1);
            int z = 0;
            double lat = 0, lon = 0;
            switch (open) {
                case '(':
                    if (!to_int(inner, z) || !zone(z, 40)) return false;
                    // The range check comes first: at most 90, the zone fits in eight bits.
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
                    // A flag is needed because 0 is a real latitude and longitude; the same goes
                    // for an offset of 0 hours.
                    a.has_position = true;
                    a.lat = static_cast<float>(lat);
                    // The sign is turned as for an entity's longitude, so the two can stand in for
                    // each other in a Location.
                    a.lon = static_cast<float>(-lon);
                    break;
                }
                // Only '~' gets here, as any other character was refused when its closing one was
                // looked up. `lat` merely holds the hours for a moment.
                default:
                    if (!to_double(inner, lat) || std::abs(lat) > 14) return false;
                    a.has_offset = true;
                    a.utc_offset = static_cast<float>(lat);
                    break;
            }
        }
        return true;
    }

    PrefixTable& t_;
    std::vector<std::string>& problems_;
    // Initialised from `problems_`, so it must stay declared after it: members are initialised in
    // the order of declaration.
    const std::size_t first_ = problems_.size();
    std::size_t unlisted_ = 0;
    std::size_t line_ = 0;
    bool in_entity_ = false;
};

std::optional<PrefixTable> PrefixTable::parse(std::string_view text, std::vector<std::string>& problems,
                                              std::string& error) {
    PrefixTable table;
    // A node takes at least a byte of the file: reserved at once, the trie
    // is never copied as it grows, and pages it never uses are never touched.
    table.trie_.reserve(std::min<std::size_t>(text.size() + 1, std::size_t{1} << kIndexBits));
    Reader reader(table, problems);
    // cty.csv has no ':' on its first line; cty.dat's header has eight.
    const std::string_view first = text.substr(0, text.find('\n'));
    const bool csv = first.find(':') == std::string_view::npos;
    std::size_t start = 0;
    bool any_prefix = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        reader.next_line();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() > kLongestLine)
            reader.too_long();
        else
            csv ? reader.csv_line(line) : reader.dat_line(line);
        // For a last line without '\n', `end` is the text's size, and this steps past it and ends
        // the loop.
        start = end + 1;
    }
    reader.close_list();
    // A root entry is set once any alias, prefix or exact call, has been stored. Entities without
    // a single alias could answer no lookup, so the file is refused.
    for (const std::uint32_t node : table.root_) any_prefix = any_prefix || node != 0;
    if (table.entities_.empty() || !any_prefix) {
        error = "it holds no entity of a country file";
        return std::nullopt;
    }
    table.finish();
    return table;
}

// The order matters: resolve() needs the packed trie, and its results need every entity's `award`,
// so both are done before the dated changes are looked up. Those lookups pass no date, so they
// give today's entities.
void PrefixTable::finish() {
    compact();
    // A WAE-only entry counts for the DXCC entity of its number.
    std::unordered_map<int, std::size_t> award_of;
    // try_emplace keeps the first entity of a number. Number 0 means the file gave none and must
    // not tie entities together.
    for (std::size_t i = 0; i < entities_.size(); ++i)
        if (!entities_[i].wae_only && entities_[i].dxcc != 0) award_of.try_emplace(entities_[i].dxcc, i);
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        Entity& e = entities_[i];
        const auto main = e.wae_only && e.dxcc != 0 ? award_of.find(e.dxcc) : award_of.end();
        // A WAE entry whose number no other entity has counts for itself.
        e.award = main != award_of.end() ? main->second : i;
    }
    // The entities of the dated changes: a current one found by its
    // prefix, a deleted one added, where the country file puts its
    // prefixes today.
    for (const DatedChange& change : dated_changes()) {
        // Stays SIZE_MAX when this file lacks the entity or cannot place the prefix; dated() then
        // passes the change over.
        std::size_t index = SIZE_MAX;
        if (change.name.empty()) {
            for (std::size_t i = 0; i < entities_.size() && index == SIZE_MAX; ++i)
                if (!entities_[i].wae_only && entities_[i].prefix == change.current) index = i;
        } else if (const std::optional<Location> at = resolve(change.prefixes.front())) {
            Entity e;
            e.name = change.name;
            e.prefix = change.prefixes.front();
            e.dxcc = change.dxcc;
            e.cq = at->cq;
            e.itu = at->itu;
            e.continent = {change.continent[0], change.continent[1], '\0'};
            e.lat = at->lat;
            e.lon = at->lon;
            e.utc_offset = at->utc_offset;
            e.deleted = true;
            e.award = deleted_.size();  // its own, among the deleted
            // Taken before the push, so it is the number the new entity gets: with 340 entities in
            // the file and 2 deleted so far, it is 342.
            index = entity_count();
            deleted_.push_back(std::move(e));
        }
        // One entry is pushed for every change, found or not, since dated() pairs the two lists by
        // position.
        dated_.push_back(index);
    }
    // The entities the changes' prefixes fall in today, and the last change.
    changed_.assign(entity_count(), 0);
    // Prepares two quick exits for dated(): the day of the latest change, and a mark on each
    // entity that some change concerns.
    for (const DatedChange& change : dated_changes()) {
        latest_change_ = std::max(latest_change_, change.from);
        for (const std::string_view prefix : change.prefixes)
            if (const std::optional<Location> at = resolve(prefix)) changed_[index_of(at->award)] = 1;
    }
}

// `error` doubles as the flag that stops the steps below, so it must come in empty. After the open
// there is no return before the close, which keeps the descriptor from leaking on any failure.
std::optional<PrefixTable> PrefixTable::load(const std::string& path, std::vector<std::string>& problems,
                                             std::string& error) {
    // Opened without blocking, so a FIFO is refused rather than waited on.
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0)
        error = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        error = "it is a folder, not a file";
    else if (!S_ISREG(st.st_mode))
        error = "it is no regular file (a device, a FIFO or a socket), and a country file is one";
    else if (static_cast<std::uint64_t>(st.st_size) > kLargestFile)
        error = "it holds more than 16 MiB, far more than any country file";
    if (error.empty()) {
        // Read to its end, but never past the bound should it grow meanwhile.
        text.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        while (got < text.size() && error.empty()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n > 0)
                got += static_cast<std::size_t>(n);
            else if (n == 0)
                break;
            else if (errno != EINTR)
                error = std::strerror(errno);
            // A full buffer means the file may have grown. It is doubled, but to no more than one
            // byte past the limit: that byte is enough to tell a file that is too large from one
            // that just fits.
            if (got == text.size() && got <= kLargestFile)
                text.resize(std::min<std::size_t>(2 * got, kLargestFile + 1));
        }
        if (error.empty() && got > kLargestFile) error = "it holds more than 16 MiB, far more than any country file";
        // Cuts the unused tail, which would otherwise be parsed as a line of NUL characters.
        text.resize(got);
    }
    ::close(fd);
    if (!error.empty()) return std::nullopt;
    return parse(text, problems, error);
}

namespace {

// A call's character as a step in the trie; -1 for none.
int symbol(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    return c == '/' ? 36 : -1;
}

}  // namespace

namespace {
// Masks the low bits of `sibling`, so its 26 must stay equal to kIndexBits.
constexpr std::uint32_t kIndex = (1u << 26) - 1;
}  // namespace

// Valid only after compact(), when the low bits of `sibling` hold the count of children. Returns 0
// for no such child, which is unambiguous because node 0 is never a child.
std::uint32_t PrefixTable::child(std::uint32_t node, std::uint32_t s) const {
    // The children of a node lie side by side (compact()).
    const std::uint32_t first = trie_[node].child, end = first + (trie_[node].sibling & kIndex);
    for (std::uint32_t c = first; c < end; ++c)
        if (trie_[c].sibling >> kIndexBits == s) return c;
    return 0;
}

// Walks down the key, making the nodes it lacks, then fills the slot of the last one. "K" and "=K"
// share a node but not a slot, so a prefix and an exact call of the same letters can both be held.
bool PrefixTable::add(std::string_view key, bool exact, Value value) {
    // While the file is read, a node's children are a list of siblings.
    const auto listed_child = [&](std::uint32_t node, std::uint32_t sym) -> std::uint32_t {
        for (std::uint32_t c = trie_[node].child; c != 0; c = trie_[c].sibling & kIndex)
            if (trie_[c].sibling >> kIndexBits == sym) return c;
        return 0;
    };
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int s = symbol(key[i]);
        if (s < 0) return false;
        const auto sym = static_cast<std::uint32_t>(s);
        std::uint32_t next = i == 0 ? root_[sym] : listed_child(node, sym);
        if (next == 0) {
            // Indices have 26 bits; one more node would spill into the symbol bits.
            if (trie_.size() >= (1u << kIndexBits)) return false;
            next = static_cast<std::uint32_t>(trie_.size());
            Node n;
            n.sibling = sym << kIndexBits;
            if (i == 0) {
                root_[sym] = next;
            } else {
                // The new node goes to the head of its parent's list: it first takes over the old
                // head as its sibling, then becomes the first child.
                n.sibling |= trie_[node].child;
                trie_[node].child = next;
            }
            trie_.push_back(n);
        }
        node = next;
    }
    Value& slot = exact ? trie_[node].exact : trie_[node].prefix;
    if (slot != 0) return false;
    slot = value;
    return true;
}

void PrefixTable::compact() {
    // The nodes again, breadth first: a node's children side by side, so
    // a step down the trie reads one short run of memory.
    std::vector<Node> out;
    out.reserve(trie_.size());
    // Index 0 stays a dummy in the new vector too, because 0 means "none" wherever a node is
    // named.
    out.emplace_back();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> queue;  // (old, new)
    queue.reserve(trie_.size());
    for (std::uint32_t& r : root_)
        if (r != 0) {
            Node n = trie_[r];
            // Keeps the symbol and clears the old sibling link, whose bits are to hold the count
            // of children.
            n.sibling &= ~kIndex;
            queue.emplace_back(r, static_cast<std::uint32_t>(out.size()));
            r = static_cast<std::uint32_t>(out.size());
            out.push_back(n);
        }
    for (std::size_t q = 0; q < queue.size(); ++q) {
        // A copy, not a reference, as the loop below appends to the queue. `old` indexes the old
        // trie, `now` the new one.
        const auto [old, now] = queue[q];
        // All children of one node are appended in a row before the next node's turn, so the first
        // position and the count describe them fully.
        const auto first = static_cast<std::uint32_t>(out.size());
        std::uint32_t count = 0;
        for (std::uint32_t c = trie_[old].child; c != 0; c = trie_[c].sibling & kIndex, ++count) {
            Node n = trie_[c];
            n.sibling &= ~kIndex;
            queue.emplace_back(c, static_cast<std::uint32_t>(out.size()));
            out.push_back(n);
        }
        // Until here the copied node still held its child's old index; each node gets its new one
        // when its turn in the queue comes.
        out[now].child = count ? first : 0;
        out[now].sibling = (out[now].sibling & ~kIndex) | count;
    }
    trie_ = std::move(out);
}

PrefixTable::Walk PrefixTable::walk(std::string_view call) const {
    Walk w;
    std::uint32_t node = 0;
    for (std::size_t i = 0; i < call.size(); ++i) {
        const int s = symbol(call[i]);
        if (s < 0) break;
        node = i == 0 ? root_[static_cast<std::size_t>(s)] : child(node, static_cast<std::uint32_t>(s));
        if (node == 0) break;
        // Overwritten at each deeper prefix, so the last one met is the longest. With K and KG4
        // listed, KG4AC ends with KG4 and a size of 3.
        if (trie_[node].prefix != 0) {
            w.longest = trie_[node].prefix;
            w.longest_size = i + 1;
        }
        // An exact entry counts only at the last character: the exact call W1AW does not match
        // W1AWX.
        if (i + 1 == call.size()) w.exact = trie_[node].exact;
    }
    return w;
}

// `value` must not be 0. The Location points into the table's own entities, so it must not outlive
// the table.
Location PrefixTable::located(Value value) const {
    Alias plain;
    if (value & kPlain) plain.entity = value & ~kPlain;
    // An alias without overrides is replaced by an empty one that carries only the entity, so a
    // single return serves both kinds.
    const Alias& a = value & kPlain ? plain : aliases_[value - 1];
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Parts after a call that say how it is worked, not where: the ones the
// contest rules name (CQ WPX: /A, /E, /J, /P ... are no prefixes), the
// rover /R, a lighthouse or a park (LH, FF), and any word of three or
// more letters without a digit (QRP, QRO, SOTA, POTA, IOTA, LGT), which
// no prefix is.
bool names_no_place(std::string_view part) {
    constexpr std::string_view kIgnored[] = {"P", "M", "A", "B", "E", "J", "R", "T", "LH", "FF"};
    for (const std::string_view s : kIgnored)
        if (part == s) return true;
    if (part.size() < 3) return false;
    for (const char c : part)
        if (!is_letter(c)) return false;
    return true;
}

bool all_digits(std::string_view part) {
    for (const char c : part)
        if (!is_digit(c)) return false;
    return !part.empty();
}

// The call with its area digits (the last run of digits) made `area`.
std::string in_area(std::string_view call, char area) {
    // W1AW with area 4 splits into "W", "1" and "AW" and gives W4AW. A call with no digit, or
    // whose only digits lead it, comes back unchanged, as there is no prefix to put the area
    // after.
    std::size_t end = call.size();
    while (end > 0 && !is_digit(call[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && is_digit(call[start - 1])) --start;
    if (end == 0 || start == 0) return std::string(call);
    return std::string(call.substr(0, start)) + area + std::string(call.substr(end));
}

// Prefixes that hold for one length of suffix only: KG4 and two letters is
// Guantanamo Bay, KG4 and one or three letters a station of the United
// States (the long-standing rule every DX program keeps).
struct SuffixRule {
    std::string_view prefix;
    std::size_t suffix_letters;
};
constexpr SuffixRule kSuffixRules[] = {{"KG4", 2}};

// Applies only when the longest prefix found is the rule's own. KG4AC has a suffix of two letters
// and keeps the rule; KG4ABC, KG4A and KG4A1 break it.
bool breaks_suffix_rule(std::string_view home, std::size_t prefix_size) {
    for (const SuffixRule& r : kSuffixRules) {
        if (prefix_size != r.prefix.size() || !home.starts_with(r.prefix)) continue;
        const std::string_view suffix = home.substr(prefix_size);
        bool letters = suffix.size() == r.suffix_letters;
        for (const char c : suffix) letters = letters && is_letter(c);
        return !letters;
    }
    return false;
}

}  // namespace

std::string_view strip_call(std::string_view word) {
    while (!word.empty() && (word.front() == '_' || word.front() == '-')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == '_' || word.back() == '-')) word.remove_suffix(1);
    return word;
}

// Eight digits fit in 32 bits, and as the year leads, comparing two such numbers compares the
// days. Only the digits are checked, not whether the calendar has such a day.
Date date_of(std::string_view yyyymmdd) {
    if (yyyymmdd.size() != 8 || !all_digits(yyyymmdd)) return 0;
    Date d = 0;
    for (const char c : yyyymmdd) d = d * 10 + static_cast<Date>(c - '0');
    return d;
}

// Changes only the entity and the award; the zones, continent and position stay those found for
// today's prefix.
Location PrefixTable::dated(Location at, std::string_view place, Date date) const {
    if (date == 0 || date >= latest_change_) return at;
    // Most entities no change concerns.
    const std::size_t index = index_of(at.award);
    // Changes are marked by award entity, so a WAE-only entry is judged by the DXCC entity it
    // counts for.
    if (index >= changed_.size() || !changed_[index]) return at;
    const std::span<const DatedChange> changes = dated_changes();
    for (std::size_t i = 0; i < changes.size() && i < dated_.size(); ++i) {
        // A QSO on the day `from` itself already counts for today's entity. The first change in
        // the table that fits wins, so the order of the table matters where prefixes overlap.
        if (date >= changes[i].from || dated_[i] == SIZE_MAX) continue;
        for (const std::string_view prefix : changes[i].prefixes)
            if (place.starts_with(prefix)) {
                at.entity = at.award = &entity(dated_[i]);
                return at;
            }
    }
    return at;
}

// Where the home call of a call is, its own prefix deciding (`w`: its walk).
std::optional<Location> PrefixTable::at_home(std::string_view home, const Walk& w, Date date) const {
    if (w.exact) return dated(located(w.exact), home, date);
    Value value = w.longest;
    // Cutting the last character of the prefix keeps the walk from finding the same one again:
    // KG4ABC is looked up as "KG", which gives the longest prefix among KG and K.
    if (value && breaks_suffix_rule(home, w.longest_size)) value = walk(home.substr(0, w.longest_size - 1)).longest;
    if (!value) return std::nullopt;
    return dated(located(value), home, date);
}

std::optional<Location> PrefixTable::resolve(std::string_view word, Date date) const {
    word = strip_call(word);
    if (word.empty() || word.size() > kLongestCall) return std::nullopt;
    // The upper-cased copy lives on the stack, which the length check above makes room for;
    // nothing returned refers to it.
    char buffer[kLongestCall];
    for (std::size_t i = 0; i < word.size(); ++i) {
        buffer[i] = upper(word[i]);
        if (!call_char(buffer[i])) return std::nullopt;
    }
    const std::string_view call(buffer, word.size());
    const Walk whole = walk(call);
    // Comes before the split, so a call the file lists with its '/' wins over every rule below,
    // even the one for /MM.
    if (whole.exact) return dated(located(whole.exact), call, date);
    if (call.find('/') == std::string_view::npos) return at_home(call, whole, date);

    std::array<std::string_view, 4> parts;
    std::size_t count = 0, start = 0;
    for (;;) {
        const std::size_t end = std::min(call.find('/', start), call.size());
        // An empty part, as in "W1AW/" or "W1AW//4", or a fifth one gives no answer.
        if (count == parts.size() || end == start) return std::nullopt;
        parts[count++] = call.substr(start, end - start);
        if (end == call.size()) break;
        start = end + 1;
    }
    char area = 0;
    std::size_t kept = 1;
    // Starts at 1, as the first part always stays, even if it looks like a suffix. `kept` never
    // passes `i`, so packing the parts in place overwrites none still to be read.
    for (std::size_t i = 1; i < count; ++i) {
        const std::string_view p = parts[i];
        if (p == "MM" || p == "AM") return std::nullopt;
        if (names_no_place(p)) continue;
        if (all_digits(p)) {
            // If several single digits follow, the last one holds. Longer numbers are dropped
            // without effect.
            if (p.size() == 1) area = p[0];
            continue;
        }
        // A one-letter place is a national prefix the file lists on its own.
        if (p.size() == 1 && walk(p).longest_size != 1) continue;
        parts[kept++] = p;
    }
    // Three parts that each could name a place leave no rule to choose by.
    if (kept > 2) return std::nullopt;
    if (kept == 1) {
        // An exact entry for the bare call wins over the call area, so the digit after '/' is used
        // only for calls the file does not list whole.
        if (const Value exact = walk(parts[0]).exact) return dated(located(exact), parts[0], date);
        if (!area) return at_home(parts[0], walk(parts[0]), date);
        // Kept in a named string because at_home() and its walk work on views of it.
        const std::string moved = in_area(parts[0], area);
        return at_home(moved, walk(moved), date);
    }
    const bool first = parts[0].size() <= parts[1].size();
    const std::string_view place = first ? parts[0] : parts[1];
    // A place is looked up by prefix alone: its exact entries and the suffix rule play no part, so
    // KG4/W1AW takes KG4 as listed.
    if (const Value value = walk(place).longest) return dated(located(value), place, date);
    // A place the file cannot resolve: the call is where its home call is.
    const std::string_view home = first ? parts[1] : parts[0];
    return at_home(home, walk(home), date);
}

// An environment variable that is set but empty counts as unset. Whether the file exists is found
// out only when it is loaded.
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
