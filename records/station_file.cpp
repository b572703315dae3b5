/*
 * Splits the station file's text into lines, looks settings up in them, changes them and writes
 * the lot back. The lines are the only state: each lookup takes them apart again, so comments,
 * blank lines and unknown names survive a rewrite without being modelled. Reading goes from the
 * bytes through parse() to get() or settings(); writing parses the file afresh inside the store's
 * rewrite, applies the changes with set() and hands text() back as the new contents.
 */
#include "records/station_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ascii.h"
#include "core/file_io.h"
#include "core/input_file.h"
#include "records/data_files.h"

namespace records {

namespace {

// A line taken apart: its setting's name and value, or nothing (blank, a
// comment).
struct Parts {
    // Views into the line given to parts_of(): they hold only while that line is neither changed
    // nor destroyed.
    std::string_view name, value;
};
// For "  name Mario Rossi " the name is "name" and the value "Mario Rossi". A name alone gives an
// empty value, since the value then starts and ends at the line's end.
std::optional<Parts> parts_of(std::string_view line) {
    const auto blank = [](char c) { return core::ascii::is_word_space(static_cast<unsigned char>(c)); };
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') return std::nullopt;
    std::size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    std::size_t value = end;
    while (value < line.size() && blank(line[value])) ++value;
    std::size_t last = line.size();
    while (last > value && blank(line[last - 1])) --last;
    return Parts{line.substr(at, end - at), line.substr(value, last - value)};
}

}  // namespace

bool is_station_setting(std::string_view name) {
    for (const StationSetting& s : kStationSettings)
        if (name == s.name) return true;
    return false;
}

StationFile StationFile::parse(std::string_view text, std::vector<std::string>* problems) {
    StationFile file;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // The CR goes here because text() adds its own; left in, each rewrite would lengthen the
        // line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        file.lines_.emplace_back(line);
        const std::optional<Parts> p = parts_of(line);
        // The line is already stored, so the size of lines_ is its number counted from 1.
        if (p && !is_station_setting(p->name) && problems)
            problems->push_back("line " + std::to_string(file.lines_.size()) + ": \"" + std::string(p->name) +
                                "\" is no setting of the station; passed over");
        // Text that ends in a line end gives no extra empty line: `at` then equals the size and
        // the loop stops.
        at = end + 1;
    }
    return file;
}

std::optional<std::string> StationFile::get(std::string_view name) const {
    // A line with the name but no value does not count, so a later line that has one is still
    // found.
    for (const std::string& line : lines_)
        if (const std::optional<Parts> p = parts_of(line); p && p->name == name && !p->value.empty())
            return std::string(p->value);
    return std::nullopt;
}

void StationFile::set(std::string_view name, std::string_view value) {
    const std::string line = std::string(name) + ' ' + std::string(value);
    bool done = false;
    for (auto it = lines_.begin(); it != lines_.end();) {
        const std::optional<Parts> p = parts_of(*it);
        if (!p || p->name != name) {
            ++it;
            continue;
        }
        // The first line of the setting takes the new value; later ones,
        // which counted for nothing, go.
        if (done || value.empty()) {
            // erase() returns the line after the one removed, so the iterator is not advanced
            // again.
            it = lines_.erase(it);
            continue;
        }
        *it = line;
        done = true;
        ++it;
    }
    if (!done && !value.empty()) lines_.push_back(line);
}

std::string StationFile::text() const {
    std::string out;
    for (const std::string& line : lines_) out += line + "\r\n";
    return out;
}

std::vector<std::pair<std::string, std::string>> StationFile::settings() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const StationSetting& s : kStationSettings)
        if (const std::optional<std::string> v = get(s.name)) out.emplace_back(s.name, *v);
    return out;
}

StationRead read_station(const std::string& path) {
    StationRead read;
    const int fd = open_own_file(path, read.absent, read.error);
    if (fd < 0) return read;
    std::string bytes;
    // errno is taken before close(), which may change it.
    if (!core::read_bounded(fd, kLargestStationFile, bytes)) read.error = errno;
    ::close(fd);
    if (read.error == 0) read.file = StationFile::parse(bytes, &read.problems);
    return read;
}

DataStore::Outcome write_station(const std::string& path,
                                 const std::vector<std::pair<std::string, std::string>>& changes,
                                 const core::LockWait& wait, StationFile& now) {
    DataStore store(path);
    if (store.examine() == DataStore::Kind::Other) {
        errno = EINVAL;
        return DataStore::Outcome::Failed;
    }
    // The changes go onto what the file holds now, not onto an earlier read, so settings written
    // meanwhile by another process are kept.
    return store.rewrite(
        [&](const DataStore::Locked& file, std::string& contents) {
            std::string old(static_cast<std::size_t>(file.size), '\0');
            int error = 0;
            // Cut to the count read_at() returns, so that a short read leaves no zero bytes to be
            // parsed as text.
            old.resize(core::read_at(file.fd, old.data(), old.size(), 0, &error));
            if (error != 0) {
                errno = error;
                return false;
            }
            // `now` is filled before the new contents are written, so it tells what the file holds
            // only once the rewrite has succeeded.
            now = StationFile::parse(old);
            for (const auto& [name, value] : changes) now.set(name, value);
            contents = now.text();
            return true;
        },
        wait);
}

}  // namespace records
