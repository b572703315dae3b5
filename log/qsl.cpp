/*
 * Offers a stored QSO as a printed card and repeats it on the screen. print_qsl() asks first, then
 * hands the same record, wavelength text and time text to print_card() and show_card(), so the two
 * copies agree. Printer modes are switched by raw control bytes sent between the pieces of text,
 * which makes their order part of the layout.
 */
#include "log/qsl.h"

#include "log/qso_display.h"
#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace station_log {

namespace {

// Printer control bytes (ESC/P), one per call of the BIOS printer service.
void send_control_bytes(std::initializer_list<int> bytes) {
    // Command 0 prints one byte; the last 0 selects the first printer port.
    for (const int b : bytes) pc::biosprint(0, b, 0);
}

constexpr int kEsc = 27;
// Sent after ESC, this widens the current line only.
constexpr int kDoubleWidthLine = 14;  // SO
constexpr int kEmphasizedOn = 69;     // E
constexpr int kItalicOn = 52;         // 4
constexpr int kItalicOff = 53;        // 5
constexpr int kDoubleWidthOff = 20;   // DC4

void print_card(const records::qso_record& rec, const std::string& wavelength, const std::string& time_text) {
    send_control_bytes({kEsc, kDoubleWidthLine, kEsc, kEmphasizedOn, kEsc, kItalicOn});
    pc::prn_printf(" \"QSL\"   ........by veko \n");
    // Italic and double width end before the box: its 54-character border would take 108 columns
    // at double width.
    send_control_bytes({kEsc, kItalicOff, kDoubleWidthOff});
    pc::prn_printf("╔════════════════════════════════════════════════════╗\n");
    // No line end in the format: the asctime text brings its own, and another would leave an empty
    // row under the time.
    pc::prn_printf("║%s", time_text.c_str());
    pc::prn_printf("║░░░░░░░QSO REPORT░░  \n");
    pc::prn_printf(
        "║\n║\n║ Nome Stazione: %s  \n║\n║ Data Qso: ( %s ) Ora: %s \n║ Frequenza: %f  in metri %s \n"
        "║ Modo: %s Rapporto R/S: %s\n║ Country/Città: %s \n║ Note: %s  \n",
        rec.nome, rec.a_code, rec.ora, static_cast<double>(rec.freq), wavelength.c_str(), rec.modo, rec.num, rec.aa,
        rec.bb);
    // The form feed ejects the page, so the next card starts on a new sheet.
    pc::prn_printf("╚════════════════════════════════════════════════════╝\f");
}

// The layout of print_card() moved two columns right, with blanks for the shading. Both take the
// same nine values in the same order, so a field added to one belongs in the other.
void show_card(const records::qso_record& rec, const std::string& wavelength, const std::string& time_text) {
    pc::print("   \"QSL\"   ........by veko \n");
    pc::print("  ╔════════════════════════════════════════════════════╗\n");
    pc::printf("  ║%s", time_text.c_str());
    pc::print("  ║       QSO REPORT   \n");
    pc::printf(
        "  ║\n  ║\n  ║ Nome Stazione: %s  \n  ║\n  ║ Data Qso: ( %s ) Ora: %s \n"
        "  ║ Frequenza: %f  in metri %s \n  ║ Modo: %s Rapporto R/S: %s\n  ║ Country/Città: %s \n"
        "  ║  Note: %s  \n",
        rec.nome, rec.a_code, rec.ora, static_cast<double>(rec.freq), wavelength.c_str(), rec.modo, rec.num, rec.aa,
        rec.bb);
    pc::print("  ╚════════════════════════════════════════════════════╝\n\n\n\n");
    pc::print("  Premi un tasto.........");
    kit::draw_frame();
}

}  // namespace

void print_qsl(const records::qso_record& rec, const std::string& wavelength, AnswerSource& station) {
    pc::cleardevice();
    kit::open_text_screen();
    pc::print("\n\n\n\n\n\n\n\n");
    if (kit::ask_yes_no(" Vuoi stampare il dato sotto forma di QSL ? (s/n):\n") != kit::Answer::Yes) return;
    // Read at the yes, before the pause for the printer: a yes at 10:40:05 followed by a key 10
    // seconds later still prints 10:40:05.
    const std::string time_text = pc::asctime_now();  // once: paper and screen show the same second
    pc::print(" Please turn off your printer. Press any key to continue\n");
    kit::draw_frame();
    pc::getch();
    print_card(rec, wavelength, time_text);
    // Told once the card has gone to the printer and before the last key wait; a No returns
    // earlier and never gets here.
    station.qsl_printed(rec);
    show_card(rec, wavelength, time_text);
    pc::getch();
}

}  // namespace station_log
