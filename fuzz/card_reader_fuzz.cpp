// The card-file reader over any bytes: the loop of the search and the browse
// must reach the end, and every card must hold exactly the next five words
// of the file, each cut to its field (missing ones empty), so that no word,
// however long or strange, ever moves the card boundaries; and the
// search's loop, which passes over cards on their first field, finds just
// the cards it should.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "records/card_record.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    const std::string bytes = fuzz::file_bytes(data, size);
    const auto* content = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const char* path = file.fill(content, bytes.size());
    const std::vector<std::string_view> words = fuzz::words_of(content, bytes.size());

    core::WordReader in;
    if (!in.open(path)) std::abort();
    records::card_record card;
    std::size_t next = 0;  // the first word of the next card
    while (!in.eof()) {
        if (!records::read_card(in, card)) break;
        if (next >= words.size()) std::abort();  // a card where the file has no word
        char* fields[5] = {card.nome, card.a_code, card.num, card.aa, card.bb};
        const std::size_t caps[5] = {sizeof card.nome, sizeof card.a_code, sizeof card.num, sizeof card.aa,
                                     sizeof card.bb};
        for (std::size_t k = 0; k < 5; ++k, ++next)
            if (!fuzz::holds_word(fields[k], caps[k], next < words.size() ? words[next] : std::string_view{}))
                std::abort();
    }
    // Every word was taken, and the end of the file came right after the last card.
    if (!in.eof() || next < words.size()) std::abort();

    // The search's loop, passing over cards on their first field, finds
    // just the cards whose first word, as field 1 keeps it, begins with or
    // is the key taken from the file's first word, whichever way it passes
    // over them.
    if (words.empty()) return 0;
    const fuzz::SearchKey key = fuzz::search_key(words[0], size);
    std::vector<std::size_t> expected;
    for (std::size_t first = 0; first < words.size(); first += 5)
        if (key.matches(words[first], sizeof card.nome)) expected.push_back(first);
    fuzz::choose_scan_path(size);
    core::WordReader search;
    if (!search.open(path)) std::abort();
    std::size_t found = 0;
    while (records::find_card(search, card, key.rule(0), key.bytes)) {
        if (found >= expected.size()) std::abort();  // a card too many
        const std::size_t first = expected[found++];
        const std::string_view bb = first + 4 < words.size() ? words[first + 4] : std::string_view{};
        if (!fuzz::holds_word(card.nome, sizeof card.nome, words[first]) ||
            !fuzz::holds_word(card.bb, sizeof card.bb, bb))
            std::abort();  // another card
    }
    if (found != expected.size()) std::abort();  // a card missed
    return 0;
}
