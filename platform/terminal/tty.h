#pragma once
// The terminal the program runs in: standard input and output. Raw mode
// (no echo, no line editing, no signals from keys: Ctrl-C is a key), the
// alternate screen and a hidden cursor while it runs; the terminal given
// back as it was at every exit: a normal one, an exception, a crash signal,
// SIGTERM, SIGHUP (the connection dropped) or SIGINT sent from outside.
//
// SIGHUP, SIGTERM, SIGINT and SIGQUIT do not end the program where they
// strike: they are noted, and the front end ends the program at its next
// wait (the program only waits between the stores of its data files, so a
// record is either written whole or not at all).

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_keys.h"

namespace pc::term {

// Standard input and output are both terminals.
bool stdio_is_terminal();

// What enter_terminal and leave_terminal write to take the screen and give
// it back (platform/terminal/terminfo.h); xterm's unless set. Call before
// enter_terminal.
void set_terminal_controls(std::string_view enter, std::string_view leave);
// Raw mode, alternate screen, cursor hidden, the handlers that give the
// terminal back installed. False when the terminal cannot be set.
bool enter_terminal();
// The program was stopped (SIGTSTP from outside gives the terminal back
// and stops it) and has been continued since the last call; the terminal
// is then in raw mode on the program's screen again, and all of it is to
// be drawn anew.
bool take_continued();
// Gives the terminal back (cursor, colours, main screen, settings). Safe to
// call again, and from a signal handler.
void leave_terminal();

// The signal that asked the program to end since the start, or 0.
int exit_signal();
// The window changed size since the last call.
bool take_resized();

// Writes all of `bytes` to standard output, from any thread, one call's
// bytes together. Gives up (false) when the terminal is gone or a signal
// asks the program to end.
bool write_terminal(std::string_view bytes);

enum class ReadResult { Data, Timeout, Interrupted, Closed };
// Waits up to timeout_ms (negative: no limit) for bytes from the terminal
// and appends what has arrived to `out`.
ReadResult read_terminal(std::string& out, int timeout_ms);

struct WindowSize {
    int columns = 0, rows = 0;
    PixelSize pixels;  // 0 x 0 when the terminal does not say
};
WindowSize window_size();

}  // namespace pc::term
