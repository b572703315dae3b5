/*
 * Turns a word of the log into an upper-cased call sign, and a call into its ADIF country fields;
 * given a country table, both rest on its resolve, so a call without an entity appends no fields.
 */
#include "adif/dxcc_fields.h"

#include "adif/adif_writer.h"
#include "adif/call_sign.h"
#include "adif/qso_fields.h"

namespace adif {

std::optional<std::string> call_sign(std::string_view word, const dxcc::PrefixTable* countries) {
    if (countries) word = dxcc::strip_call(word);
    if (!is_call_sign(word)) return std::nullopt;
    // Upper case comes first, so that a suffix typed as /mm still meets the /MM test below.
    std::string call = upper_ascii(word);
    if (!countries || countries->resolve(call) || call.ends_with("/MM") || call.ends_with("/AM")) return call;
    return std::nullopt;
}

void append_dxcc_fields(const dxcc::PrefixTable& countries, std::string_view call, std::string& out) {
    const std::optional<dxcc::Location> at = countries.resolve(call);
    if (!at) return;
    if (at->award->dxcc != 0) append_field(out, "DXCC", std::to_string(at->award->dxcc));
    append_field(out, "COUNTRY", at->award->name);
    append_field(out, "CQZ", std::to_string(at->cq));
    append_field(out, "ITUZ", std::to_string(at->itu));
    append_field(out, "CONT", at->continent.data());
}

}  // namespace adif
