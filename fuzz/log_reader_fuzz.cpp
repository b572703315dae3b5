// The log3 reader over any bytes, in the reading loop of the searches and
// the archive: it must reach the end without overrunning a field, and every
// record must hold exactly the next eight words of the file, each cut to its
// field (missing ones "?"), the fourth the frequency when the whole word is
// a decimal number, as near to it as strtof gets. The searches' loop,
// which passes over records on one word, finds just the records it should,
// whichever way it passes over them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "records/qso_record.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits with an optional point (one digit at least), an optional
// exponent, nothing else; within the float's range. Like every field, the
// word counts up to a NUL byte in it; one that fills the buffer may be cut.
bool frequency_of(std::string_view word, float& value) {
    word = word.substr(0, std::min(word.find('\0'), records::kFreqWordSize - 1));
    if (word.size() >= records::kFreqWordSize - 1) return false;
    std::size_t i = 0, digits = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    for (; i < word.size() && is_digit(word[i]); ++i) ++digits;
    if (i < word.size() && word[i] == '.')
        for (++i; i < word.size() && is_digit(word[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        if (i == word.size() || !is_digit(word[i])) return false;
        while (i < word.size() && is_digit(word[i])) ++i;
    }
    if (i != word.size()) return false;
    value = std::strtof(std::string(word).c_str(), nullptr);
    return std::isfinite(value);
}

[[noreturn]] void fail(std::size_t record, const char* what) {
    std::fprintf(stderr, "record %zu: %s\n", record, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    const std::string bytes = fuzz::file_bytes(data, size);
    const auto* content = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const char* path = file.fill(content, bytes.size());
    const std::vector<std::string_view> words = fuzz::words_of(content, bytes.size());
    const std::string_view missing = records::kMissingWord;

    core::WordReader in;
    if (!in.open(path)) std::abort();
    records::qso_record r;
    std::size_t n = 0;
    while (!in.eof()) {
        const records::ReadResult result = records::read_qso(in, r);
        if (result == records::ReadResult::None) continue;
        const std::size_t first = 8 * n;
        if (first >= words.size()) fail(n, "a record where the file has no word");
        auto word = [&](std::size_t k) { return first + k < words.size() ? words[first + k] : missing; };
        const char* fields[8] = {r.nome, r.a_code, r.ora, nullptr, r.modo, r.num, r.aa, r.bb};
        const std::size_t caps[8] = {sizeof r.nome, sizeof r.a_code, sizeof r.ora, 0,
                                     sizeof r.modo, sizeof r.num,    sizeof r.aa,  sizeof r.bb};
        for (std::size_t k = 0; k < 8; ++k)
            if (fields[k] && !fuzz::holds_word(fields[k], caps[k], word(k))) {
                std::fprintf(stderr, "field %zu: \"%s\" read, \"%.*s\" expected\n", k + 1, fields[k],
                             static_cast<int>(word(k).size()), word(k).data());
                fail(n, "a field not its word");
            }
        float expected = 0.0f;
        const bool has_freq = first + 3 < words.size() && frequency_of(words[first + 3], expected);
        if (r.has_freq != has_freq) fail(n, "frequency found or lost");
        if (has_freq && std::memcmp(&r.freq, &expected, sizeof expected) != 0) {
            std::fprintf(stderr, "frequency %.9g read, %.9g expected\n", static_cast<double>(r.freq),
                         static_cast<double>(expected));
            fail(n, "frequency not the nearest float");
        }
        const bool whole = first + 8 <= words.size() && has_freq;
        if ((result == records::ReadResult::Whole) != whole) fail(n, "whole or damaged mistaken");
        // What the screens print for the record.
        if (records::frequency_text(r).empty() || records::wavelength_text(r).empty()) fail(n, "no text");
        ++n;
    }
    // Every word was taken, and the end of the file came right after the last record.
    if (8 * n < words.size()) fail(n, "words left after the end");

    // The searches' loop, which passes over records on their key word (the
    // name or the date): it finds just the records whose key word, as its
    // field keeps it, begins with or is the key taken from the file's first
    // word, in order.
    if (words.empty()) return 0;
    const std::size_t key_word = size % 2;
    const fuzz::SearchKey key = fuzz::search_key(words[0], size);
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; 8 * k < words.size(); ++k)
        if (key.matches(8 * k + key_word < words.size() ? words[8 * k + key_word] : missing,
                        key_word ? sizeof r.a_code : sizeof r.nome))
            expected.push_back(k);
    fuzz::choose_scan_path(size);
    core::WordReader search;
    if (!search.open(path)) std::abort();
    std::size_t found = 0;
    const records::KeyRule rule = key.rule(key_word);
    records::for_each_qso(search, r, rule, key.bytes, [&](const records::qso_record& rec) {
        if (found >= expected.size()) fail(found, "the search found a record too many");
        const std::size_t first = 8 * expected[found];
        auto word = [&](std::size_t k) { return first + k < words.size() ? words[first + k] : missing; };
        if (!fuzz::holds_word(rec.nome, sizeof rec.nome, word(0)) ||
            !fuzz::holds_word(rec.a_code, sizeof rec.a_code, word(1)) ||
            !fuzz::holds_word(rec.bb, sizeof rec.bb, word(7)))
            fail(expected[found], "the search found another record");
        ++found;
    });
    if (found != expected.size()) fail(found, "the search missed a record");
    return 0;
}
