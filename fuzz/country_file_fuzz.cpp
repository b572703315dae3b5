// The country file's reader over any bytes, and every call resolved in the
// table it makes: no read past a line, every problem names a line of the
// file, and a resolved call's values are those a country file can hold.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxcc/prefix_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    std::string error;
    const std::optional<dxcc::PrefixTable> table = dxcc::PrefixTable::parse(text, problems, error);
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    if (problems.size() > dxcc::PrefixTable::kListedProblems + 1) std::abort();
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const std::string& p = problems[i];
        // The last may count those past the listed ones.
        if (i == dxcc::PrefixTable::kListedProblems && p.starts_with("and ")) continue;
        if (!p.starts_with("line ")) std::abort();
        if (std::strtoull(p.c_str() + 5, nullptr, 10) > lines) std::abort();
    }
    if (!table) return 0;
    // Every word of the file, and its parts, as a call.
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = text.find_first_of(" ,;:\n", start);
        if (end == std::string_view::npos) end = size;
        for (const std::string_view word : {text.substr(start, end - start), text.substr(start, (end - start) / 2)})
            for (const dxcc::Date date : {dxcc::Date{0}, dxcc::Date{19850101}})
                if (const std::optional<dxcc::Location> at = table->resolve(word, date)) {
                    if (at->cq < 1 || at->cq > 40 || at->itu < 1 || at->itu > 90) std::abort();
                    if (std::abs(at->lat) > 90 || std::abs(at->lon) > 180) std::abort();
                    if (at->award->wae_only && at->award != at->entity) std::abort();
                }
        start = end + 1;
    }
    return 0;
}
