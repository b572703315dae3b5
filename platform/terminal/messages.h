#pragma once
// The program's messages while it has the terminal. Standard error (the
// program's own, the modules' and their libraries', and what the commands
// it starts inherit) goes to a file in memory instead of over the screen;
// the front end takes each new line to show it in the terminal's title;
// once the terminal is given back, everything is written again to the
// standard error the program was started with. The many lines ALSA writes
// when there is no sound device become one.
//
// At most kMaxMessageBytes of them are read back. A crash gives standard error back first, so a crash report still
// reaches it (give_back_messages_now).

#include <cstddef>
#include <string>
#include <vector>

namespace pc::term {

inline constexpr std::size_t kMaxMessageBytes = 1 << 20;

// Standard error into the file; false when it cannot be made (the
// messages then go where they went).
bool capture_messages();
// The lines completed since the last call, controls shown as blanks.
std::vector<std::string> new_messages();
// Standard error back, and the messages written to it. Safe to call again.
void give_back_messages();
// Standard error back, and the messages as they are, with only
// async-signal-safe calls: for a crash.
void give_back_messages_now();

// The messages as they are written after exit: ALSA's lines ("ALSA lib
// ...") as one, the last of them with the count of the others.
std::string messages_for_exit(const std::string& captured);

}  // namespace pc::term
