#pragma once
// The fuzz input as a file the data readers can open by name: one in-memory
// file (memfd), refilled for every input and opened through /proc/self/fd.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "core/word_reader.h"
#include "records/key_rule.h"

namespace fuzz {

class MemoryFile {
public:
    MemoryFile() {
        fd_ = ::memfd_create("karven-fuzz", MFD_CLOEXEC);
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    // The file now holds exactly these bytes.
    const char* fill(const std::uint8_t* data, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        return path_.c_str();
    }

private:
    int fd_ = -1;
    std::string path_;
};

// The file a reader target reads: the input itself, or (when its first
// byte is odd) the rest of it after enough blanks that the readers' 64 KiB
// block ends inside it, at an offset the next two bytes choose; so words
// and records also fall across a block boundary.
inline std::string file_bytes(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (size < 3 || data[0] % 2 == 0) return std::string(reinterpret_cast<const char*>(data), size);
    const std::size_t rest = size - 3;
    const std::size_t at = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % (rest + 1);
    return std::string(kBlock - at, ' ') + std::string(reinterpret_cast<const char*>(data) + 3, rest);
}

// The words of a data file as the readers must see them: runs of bytes
// other than the six C white-space characters and the DOS Ctrl-Z, after a
// UTF-8 byte order mark at the very start.
inline bool is_reader_space(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

inline std::vector<std::string_view> words_of(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string_view> words;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t i = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (i < size) {
        while (i < size && is_reader_space(data[i])) ++i;
        const std::size_t start = i;
        while (i < size && !is_reader_space(data[i])) ++i;
        if (i > start) words.emplace_back(text + start, i - start);
    }
    return words;
}

// A field as a reader must store it: the word cut to cap-1 bytes, then a
// terminator (the word may hold NUL bytes of its own).
inline bool holds_word(const char* field, std::size_t cap, std::string_view word) {
    const std::size_t kept = word.size() < cap - 1 ? word.size() : cap - 1;
    return (kept == 0 || std::memcmp(field, word.data(), kept) == 0) && field[kept] == '\0';
}

// The key of the searches a reader target runs: the first one or two bytes
// of the file's first word, a-z and A-Z matching either case or not, a
// prefix or the whole word, as the input's size chooses; a word matches
// when, cut to its field of `cap` bytes and to a NUL byte in it (as a
// stored field ends there), it begins with the key, or is the key.
struct SearchKey {
    std::string bytes;
    bool fold, whole;
    bool matches(std::string_view word, std::size_t cap) const {
        word = word.substr(0, std::min(word.find('\0'), cap - 1));
        if (word.size() < bytes.size() || (whole && word.size() != bytes.size())) return false;
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (fold ? lower(word[i]) != lower(bytes[i]) : word[i] != bytes[i]) return false;
        return true;
    }
    // The same as the searches' rule, on the key-th word of a record.
    records::KeyRule rule(std::size_t key_word) const {
        return {key_word, whole ? records::KeyRule::Match::Whole : records::KeyRule::Match::Prefix, fold};
    }
};
inline SearchKey search_key(std::string_view first_word, std::size_t size) {
    return {std::string(first_word.substr(0, 1 + size / 8 % 2)), size / 4 % 2 == 1, size / 64 % 2 == 1};
}

// The way the readers of a target look at their bytes and the searches pass
// over records, in parts of a page so that the helper threads count some:
// with the fastest windows, the SSE2 ones or the portable ones, or the
// fastest on one thread.
inline void choose_scan_path(std::size_t size) {
    constexpr core::WordReader::ScanPath kPaths[] = {
        core::WordReader::ScanPath::Fastest, core::WordReader::ScanPath::Sse2, core::WordReader::ScanPath::Portable,
        core::WordReader::ScanPath::OneThread};
    core::WordReader::force_scan_path(kPaths[size / 16 % 4]);
    core::WordReader::force_scan_part_size(4096);
}

}  // namespace fuzz
