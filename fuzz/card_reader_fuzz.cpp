// The card-file reader over any bytes: the loop of the search and the browse
// must reach the end, and every card must hold exactly the next five words
// of the file, each cut to its field (missing ones empty), so that no word,
// however long or strange, ever moves the card boundaries.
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

    pc::WordReader in;
    if (!in.open(path)) std::abort();
    cards::card_record card;
    std::size_t next = 0;  // the first word of the next card
    while (!in.eof()) {
        if (!cards::read_card(in, card)) break;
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
    return 0;
}
