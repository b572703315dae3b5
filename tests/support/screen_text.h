#pragma once
// Reading what a run showed and typing what it asks: the console rows of a
// screen, the answers to a run of prompts, the beeps of the speaker.

#include <string>
#include <vector>

#include "tests/support/karven_run.h"

namespace karven_test {

// The console rows of a screen's text (as --screens writes it, or
// Run::screen_text gives it), the last one also when it has no line end.
inline std::vector<std::string> rows(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    if (at < text.size()) out.push_back(text.substr(at));
    return out;
}

// The answers typed at a run of prompts, one line each.
inline std::string typed(const std::vector<std::string>& answers) {
    std::string keys;
    for (const auto& a : answers) keys += a + "\n";
    return keys;
}

// The short beeps, 200 Hz for 50 ms then silence, that the searches give
// for each record found and the archives for each page. (The tunes' 200 Hz
// notes are followed by other notes.)
inline int beeps(const Run& r) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < r.speaker.size(); ++i)
        n += r.speaker[i].freq_hz == 200 && r.speaker[i + 1].freq_hz == 0 &&
             r.speaker[i + 1].at_ms == r.speaker[i].at_ms + 50;
    return n;
}

}  // namespace karven_test
