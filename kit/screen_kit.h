#pragma once
// The pieces every screen is drawn with: fixed sequences of graphics,
// console and speaker calls, each leaving the drawing state it says.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace kit {

// Seven one-character texts in reading order; the fourth is "-".
using LogoLetters = std::array<const char*, 7>;
inline constexpr LogoLetters kKarVen{"K", "A", "R", "-", "V", "E", "N"};

struct Note {
    unsigned freq_hz;  // 0: silence
    unsigned duration_ms;
};

// initgraph again: a fresh black screen, default state, cursor top-left.
void open_graphics();
// Solid magenta fill from (90, 60): the whole fresh screen turns magenta.
void fill_background();
// The double border in the current colour.
void draw_frame();
// A third rectangle and one past the screen edge, then draw_frame().
void draw_triple_frame();
// The red corner box with K A R - V E N in light grey, triplex 2.
void draw_logo();
// The large logo on its red panel, triplex 8; leaves colour 7.
void draw_title_logo(const LogoLetters& letters);
// Title screen of the program and of the card files.
void draw_title_screen(const LogoLetters& letters, const char* caption, int caption_x);
void play_tune(std::initializer_list<Note> notes);
// Prints the prompt, redraws the frame, reads one key without echo; yes
// only for s or S.
enum class Answer { No, Yes };
Answer ask_yes_no(const char* prompt);

// Menu-style opening: magenta screen with a yellow border, colour 0 black.
void open_menu_screen();
// Text-screen opening: colour 0 shows magenta, current colour yellow.
void open_text_screen();

// A data file cannot be opened: the message on the console (and on standard
// error, so it is seen after the window has gone), graphics closed when
// asked, and the program ends with status 1.
// With the file and its errno, standard error also says why (a data file
// that is a FIFO or a device is refused: core/input_file.h).
enum class CloseGraphics { No, Yes };
[[noreturn]] void fail_to_open_file(CloseGraphics close, const char* file = nullptr, int error = 0);

// tolower() of the old C library: only A-Z fold.
inline int fold_lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// The Italian lines shown when a confirmed record could not be written; the
// screen then waits for a key, as the second line says.
inline constexpr const char* kWriteFailed =
    " ERRORE: impossibile scrivere sul disco, i dati NON sono stati memorizzati.\n"
    "  Premi un tasto.........";

}  // namespace kit
