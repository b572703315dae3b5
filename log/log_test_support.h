#pragma once
// Helpers shared by the station log's end-to-end tests.

#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/screen_text.h"

namespace log_test {

// One record as the entry screen writes it (code-page-437 text in UTF-8).
inline std::string record_line(const std::string& words) {
    return karven_test::cp437("\r\n " + words + " \r\n");
}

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
