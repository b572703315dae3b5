/*
 * Decides whether a log's first word is a call and where that call belongs, and writes the answer
 * as ADIF fields. station_place makes the decision; the other functions go through it, so that the
 * text of the call, its place and the fields agree. With a country table the word is stripped,
 * tried as a call sign and resolved for the date, then tried by its looser shape; without one,
 * is_call_sign alone decides.
 */
#include "adif/dxcc_fields.h"

#include "adif/adif_writer.h"
#include "adif/call_sign.h"
#include "adif/qso_fields.h"

namespace adif {

namespace {

// Letters and digits, in parts between '/', with a digit and a letter in
// them: the ITU's shape of a call at its loosest.
bool call_shaped(std::string_view word) {
    bool letter = false, digit = false;
    // Starting from '/' makes a leading slash count as an empty part, refused like the double one
    // in "A1//P".
    char last = '/';
    for (const char c : word) {
        const bool is_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'), is_digit = c >= '0' && c <= '9';
        if (!is_letter && !is_digit && c != '/') return false;
        if (c == '/' && last == '/') return false;
        letter = letter || is_letter;
        digit = digit || is_digit;
        last = c;
    }
    return letter && digit && last != '/' && word.size() <= dxcc::PrefixTable::kLongestCall;
}

}  // namespace

StationPlace station_place(std::string_view word, const dxcc::PrefixTable* countries, dxcc::Date date) {
    if (!countries) return {is_call_sign(word), std::nullopt};
    word = dxcc::strip_call(word);
    // It is a call even when resolve finds no place for it.
    if (is_call_sign(word)) return {true, countries->resolve(word, date)};
    return {call_shaped(word), std::nullopt};
}

StationWord station_word(std::string_view word, const dxcc::PrefixTable* countries, dxcc::Date date) {
    StationPlace place = station_place(word, countries, date);
    if (!place.call) return {};
    // station_place stripped a copy of its own, so the text is stripped again here.
    return {upper_ascii(countries ? dxcc::strip_call(word) : word), place.where};
}

std::optional<std::string> call_sign(std::string_view word, const dxcc::PrefixTable* countries) {
    return station_word(word, countries).call;
}

void append_dxcc_fields(const dxcc::PrefixTable& countries, std::string_view word, dxcc::Date date, std::string& out) {
    const std::optional<dxcc::Location> at = station_place(word, &countries, date).where;
    if (!at) return;
    // An entity number of 0 leaves DXCC out, but the name, the zones and the continent still
    // follow.
    if (at->award->dxcc != 0) append_field(out, "DXCC", std::to_string(at->award->dxcc));
    append_field(out, "COUNTRY", at->award->name);
    append_field(out, "CQZ", std::to_string(at->cq));
    append_field(out, "ITUZ", std::to_string(at->itu));
    append_field(out, "CONT", at->continent.data());
}

}  // namespace adif
