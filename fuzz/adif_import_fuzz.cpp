// Import's conversion of any ADIF record to the log's words: each field one
// word that fits its buffer, with no white space in it, and the duplicate
// key the same for the entry and for that entry read back from the log.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <variant>

#include "adif/adif_reader.h"
#include "adif/duplicate_keys.h"
#include "adif/log_entry.h"
#include "fuzz/fuzz_file.h"

namespace {

bool one_word(const char* field, std::size_t cap) {
    const std::size_t n = ::strnlen(field, cap);
    if (n == 0 || n == cap) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (fuzz::is_reader_space(static_cast<std::uint8_t>(field[i]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    adif::Reader reader(text);
    adif::Record rec;
    adif::RecordError err;
    for (adif::Reader::Next next; (next = reader.next(rec, err)) != adif::Reader::Next::End;) {
        if (next != adif::Reader::Next::Record) continue;
        const std::variant<adif::LogEntry, adif::EntryError> converted = adif::to_log_entry(rec);
        const adif::LogEntry* e = std::get_if<adif::LogEntry>(&converted);
        if (!e) continue;
        const records::qso_record& r = e->rec;
        for (const auto& [field, cap] :
             {std::pair{r.nome, sizeof r.nome}, std::pair{r.a_code, sizeof r.a_code}, std::pair{r.modo, sizeof r.modo},
              std::pair{r.num, sizeof r.num}, std::pair{r.aa, sizeof r.aa}, std::pair{r.bb, sizeof r.bb}})
            if (!one_word(field, cap)) std::abort();
        if (e->time.empty() || e->time.size() >= records::kFieldSize) std::abort();
        // The key of the entry and of the same QSO as the log gives it back
        // (the frequency as its six decimals read again).
        records::qso_record back = r;
        char freq_word[64];
        std::snprintf(freq_word, sizeof freq_word, "%f", static_cast<double>(r.freq));
        back.has_freq = records::parse_frequency(freq_word, back.freq);
        if (adif::duplicate_key(r, e->time) != adif::duplicate_key(back, e->time)) std::abort();
    }
    return 0;
}
