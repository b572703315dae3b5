#include "log/qso_display.h"

#include "platform/pc.h"

namespace station_log {

void show_qso(const records::qso_record& rec, TimeLabel label) {
    const std::string freq = records::frequency_text(rec);
    const std::string mt = records::wavelength_text(rec);
    if (label == TimeLabel::WithColon)
        pc::printf(
            " Nome Stazione: %s\n Data QSO: ( %s ) Ora: %s \n Frequenza: %s in metri (%s) Modo: %s "
            "Rapporto R/S: %s \n Country/Città: %s Note: %s\n\n",
            rec.nome, rec.a_code, rec.ora, freq.c_str(), mt.c_str(), rec.modo, rec.num, rec.aa, rec.bb);
    else
        pc::printf(
            " Nome Stazione: %s\n Data QSO: ( %s ) Ora %s \n Frequenza: %s in metri (%s) Modo: %s "
            "Rapporto R/S: %s \n Country/Città: %s Note: %s\n\n",
            rec.nome, rec.a_code, rec.ora, freq.c_str(), mt.c_str(), rec.modo, rec.num, rec.aa, rec.bb);
}

}  // namespace station_log
