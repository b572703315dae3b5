#pragma once
// Helpers shared by the station log's end-to-end tests.

#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/screen_text.h"

namespace log_test {

// One record as the entry screen writes it (code-page-437 text in UTF-8).
inline std::string record_line(const std::string& words) { return karven_test::cp437("\r\n " + words + " \r\n"); }

using karven_test::beeps;
using karven_test::rows;
using karven_test::typed;

inline const std::vector<std::string> kAlfa = {"ALFA", "21/12/91", "10:40", "7.05", "SSB", "59", "Roma", "prova"};
inline const std::string kAlfaLine = record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova");

inline bool played_store_tune(const karven_test::Run& r) {
    for (const auto& t : r.speaker)
        if (t.freq_hz == 500) return true;
    return false;
}

// The QSL of kAlfa printed at 10:40:05 (kPrintAlfaQsl), line by line as a
// PDF reader gives it: frame included, runs of blanks made one.
inline const std::string kQslBar = [] {
    std::string bar;
    for (int i = 0; i < 52; ++i) bar += "═";
    return bar;
}();
inline const std::vector<std::string> kAlfaQslText = {
    "\"QSL\" ........by veko",
    "╔" + kQslBar + "╗",
    "║Sun Dec 01 10:40:05 1991",
    "║░░░░░░░QSO REPORT░░",
    "║",
    "║",
    "║ Nome Stazione: ALFA",
    "║",
    "║ Data Qso: ( 21/12/91 ) Ora: 10:40",
    "║ Frequenza: 7.050000 in metri 42.553192",
    "║ Modo: SSB Rapporto R/S: 59",
    "║ Country/Città: Roma",
    "║ Note: prova",
    "╚" + kQslBar + "╝",
};
// From the main menu: kAlfa typed and stored at 5 s, its QSL printed after
// the 10 s printer pause (run with --clock "1991-12-01 10:40:00").
inline const std::string kPrintAlfaQsl =
    karven_test::kToMenu + "i" + typed(kAlfa) + "s" + "{wait 5000}s" + "{wait 10000}x" + "x";

// A run whose key script ends at the main menu records that menu twice
// (the wait, then the exit): the screen `back` places before it.
inline std::string screen_before_menu(const karven_test::Run& r, int back = 1) {
    return r.screen_text(r.screen_count() - 1 - back);
}

// The names of the records on a console text, in order.
inline std::vector<std::string> names_on(const std::string& text) {
    std::vector<std::string> names;
    const std::string label = "Nome Stazione: ";
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) {
        at += label.size();
        const std::size_t end = text.find('\n', at);
        names.push_back(text.substr(at, end - at));
    }
    return names;
}

}  // namespace log_test
