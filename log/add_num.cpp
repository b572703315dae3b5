// Entering a QSO (i): eight answers, the store question, the record
// appended to log3, the echo with the wavelength, then the QSL offer.
#include <cmath>
#include <string>

#include "log/qsl.h"
#include "log/qso_display.h"
#include "log/qso_prompts.h"
#include "records/qso_record.h"
#include "log/station_log.h"
#include "records/data_store.h"
#include "platform/pc.h"
#include "kit/held_file.h"
#include "kit/screen_kit.h"

namespace station_log {

namespace {

void print_heading() {
    pc::print(std::string(81, ' '));  // the first line and one column of the second
    pc::print("Introdurre  il nome della stazione;\n ");
    pc::print(" Data del QSO; Ora del QSO ;\n Frequenza; Modo; Rapporto R/S;\n Country/Città; Note; ");
    pc::print(
        "\n P.S. si abbia l'accortezza di premere invio alla fine di ogni dato e di non     lasciare"
        "  'spazi' nei dati immessi.");
    pc::print(std::string(43, ' '));
    pc::print("\n  Introdurre i dati: ");
    kit::draw_frame();
}

// The label, a line end and one blank: the answer is typed on the line below.
void ask(const char* label) {
    pc::puts(label);
    pc::print(" ");
    kit::draw_frame();
}

void read_answers(records::qso_record& rec, AnswerSource& station) {
    // The prompts the station may answer for an empty line.
    auto answer = [&station](QsoPrompt prompt) -> pc::EmptyAnswer {
        return [&station, prompt] { return station.answer(prompt); };
    };
    ask("\n Nome Stazione: ");
    pc::scan_word(rec.nome, sizeof rec.nome);
    ask(" Data QSO: ");
    pc::scan_word(rec.a_code, sizeof rec.a_code, answer(QsoPrompt::Date));
    ask(" Ora  QSO: ");
    pc::scan_word(rec.ora, sizeof rec.ora, answer(QsoPrompt::Time));
    ask(" Frequenza: ");
    // Not a number: 0 is stored and the word answers the mode. A number out
    // of the float's range is stored as 0 too, so the file always reads back.
    if (!pc::scan_float(rec.freq, answer(QsoPrompt::Frequency)) || !std::isfinite(rec.freq)) rec.freq = 0.0f;
    ask(" Modo: ");
    pc::scan_word(rec.modo, sizeof rec.modo, answer(QsoPrompt::Mode));
    ask(" Rapporto R/S: ");
    pc::scan_word(rec.num, sizeof rec.num);
    ask(" Country/Città: ");
    pc::scan_word(rec.aa, sizeof rec.aa);
    ask(" Note: ");
    pc::scan_word(rec.bb, sizeof rec.bb);
    pc::scan_char();  // the line end after the notes
    kit::draw_frame();
}

void show_stored(const records::qso_record& rec, const std::string& wavelength) {
    pc::print(" I dati immessi sono i seguenti: ");
    pc::print("\n");
    kit::draw_frame();
    pc::printf(
        " Nome Stazione: %s   Data Qso: ( %s ) Ora: %s \n Frequenza: %f  in metri %s Modo: %s "
        "Rapporto R/S: %s\n Country/Città: %s - Note: %s ",
        rec.nome, rec.a_code, rec.ora, static_cast<double>(rec.freq), wavelength.c_str(), rec.modo, rec.num, rec.aa,
        rec.bb);
    kit::draw_frame();
}

// The record into log3, waiting for another program's lock on it as long
// as it takes (kit/held_file.h); false when the write failed.
bool store(records::DataStore& log, const records::qso_record& rec) {
    kit::HeldFileWait held(records::kLogFile);
    const records::DataStore::Outcome stored = records::write_qso(log, rec, held.waiting());
    if (stored == records::DataStore::Outcome::Stopped) held.end_unstored(records::qso_line(rec));
    return stored == records::DataStore::Outcome::Stored;
}

}  // namespace

void add_num(AnswerSource& station) {
    records::DataStore log(records::kLogFile);
    if (!log.open()) kit::fail_to_open_file(kit::CloseGraphics::No);
    kit::open_text_screen();
    kit::draw_triple_frame();
    print_heading();

    records::qso_record rec;
    read_answers(rec, station);
    if (kit::ask_yes_no(" Vuoi memorizzare i dati sopra digitati ? (s/n):\n") != kit::Answer::Yes) {
        log.close();
        return;
    }
    if (!store(log, rec)) {
        log.close();
        pc::print(kit::kWriteFailed);
        kit::draw_frame();
        pc::getch();
        return;
    }
    kit::play_tune({{500, 50},
                    {600, 50},
                    {300, 50},
                    {200, 50},
                    {600, 50},
                    {600, 40},
                    {100, 40},
                    {300, 20},
                    {200, 50},
                    {500, 10},
                    {600, 70},
                    {300, 20},
                    {200, 20}});
    const std::string wavelength = records::wavelength_text(rec);
    show_stored(rec, wavelength);
    log.close();
    print_qsl(rec, wavelength, station);
}

}  // namespace station_log
