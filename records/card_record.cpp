#include "records/card_record.h"

#include <initializer_list>
#include <string>

#include "core/cp437.h"

namespace records {

std::string card_line(const card_record& card) {
    return core::format_cp437(" %s %s %s %s %s \r\n", card.nome, card.a_code, card.num, card.aa, card.bb);
}

DataStore::Outcome write_card(DataStore& out, const card_record& card, const core::LockWait& wait) {
    return out.append(card_line(card), wait);
}

bool read_card(core::WordReader& in, card_record& card) {
    card_record next;
    if (!in.read_word(next.nome, sizeof next.nome)) return false;
    // A group cut short by the end of the file keeps its missing fields empty.
    for (char* field : {next.a_code, next.num, next.aa, next.bb})
        if (!in.read_word(field, kFieldCap)) break;
    if (in.failed()) return false;  // a read error may have cut the last word: no card
    in.skip_space();
    card = next;
    return true;
}

bool find_card(core::WordReader& in, card_record& card, const KeyRule& rule, std::string_view key) {
    const char* const fields[kCardWords] = {card.nome, card.a_code, card.num, card.aa, card.bb};
    const core::RecordKey scan = rule.scan_key(key, rule.word == 0 ? kNomeCap : kFieldCap);
    while (!in.eof()) {
        in.skip_records(kCardWords, scan);
        if (!read_card(in, card)) return false;
        if (rule.word < kCardWords && rule.matches(key, fields[rule.word])) return true;
    }
    return false;
}

}  // namespace records
