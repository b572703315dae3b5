#pragma once
// Helpers shared by the station log's end-to-end tests.

#include <string>
#include <vector>

#include "tests/support/karven_run.h"

namespace log_test {

// One record as the entry screen writes it (code-page-437 text in UTF-8).
inline std::string record_line(const std::string& words) {
    return karven_test::cp437("\r\n " + words + " \r\n");
}

// The answers typed at the eight prompts, one line each.
inline std::string typed(const std::vector<std::string>& answers) {
    std::string keys;
    for (const auto& a : answers) keys += a + "\n";
    return keys;
}

inline const std::vector<std::string> kAlfa = {"ALFA", "21/12/91", "10:40", "7.05", "SSB", "59", "Roma", "prova"};
inline const std::string kAlfaLine = record_line("ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova");

// The beeps of the searches and the archive, 200 Hz for 50 ms, then
// silence: one for each record found or page shown. (The tunes' 200 Hz
// notes are followed by other notes.)
inline int beeps(const karven_test::Run& r) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < r.speaker.size(); ++i)
        n += r.speaker[i].freq_hz == 200 && r.speaker[i + 1].freq_hz == 0 &&
             r.speaker[i + 1].at_ms == r.speaker[i].at_ms + 50;
    return n;
}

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

// The console rows of a screen's text.
inline std::vector<std::string> rows(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    if (at < text.size()) out.push_back(text.substr(at));
    return out;
}

}  // namespace log_test
