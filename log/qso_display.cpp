#include "log/qso_display.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/cp437.h"
#include "platform/pc.h"

namespace station_log {

namespace {

// The format (code page 437) with each "%s" in turn replaced by a field:
// what printf makes of it, put together without it, as a search shows one
// record for every one it finds.
std::string filled(std::string_view format, std::initializer_list<std::string_view> fields) {
    std::string text;
    text.reserve(format.size() + 8 * 40);
    const std::string_view* field = fields.begin();
    for (std::size_t at; (at = format.find("%s")) != std::string_view::npos && field != fields.end(); ++field) {
        text.append(format.substr(0, at)).append(*field);
        format.remove_prefix(at + 2);
    }
    return text.append(format);
}

}  // namespace

void show_qso(const records::qso_record& rec, TimeLabel label) {
    static const std::string with_colon = core::cp437::from_utf8(
        " Nome Stazione: %s\n Data QSO: ( %s ) Ora: %s \n Frequenza: %s in metri (%s) Modo: %s "
        "Rapporto R/S: %s \n Country/Città: %s Note: %s\n\n");
    static const std::string without_colon = core::cp437::from_utf8(
        " Nome Stazione: %s\n Data QSO: ( %s ) Ora %s \n Frequenza: %s in metri (%s) Modo: %s "
        "Rapporto R/S: %s \n Country/Città: %s Note: %s\n\n");
    const std::string freq = records::frequency_text(rec);
    const std::string mt = records::wavelength_text(rec);
    pc::print_cp437(filled(label == TimeLabel::WithColon ? with_colon : without_colon,
                           {rec.nome, rec.a_code, rec.ora, freq, mt, rec.modo, rec.num, rec.aa, rec.bb}));
}

}  // namespace station_log
