#pragma once
// The terminal front end: the whole program in the terminal it was started
// from, locally or over SSH. The screen is shown as an image (sixel or the
// kitty graphics protocol) where the terminal can show one, otherwise as
// 80x30 cells of text; keys come from the terminal in raw mode; the
// speaker sounds through a Speaker the caller supplies, or stays silent
// with the same timing.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/front_end.h"
#include "platform/speaker.h"

namespace pc::term {

enum class TerminalMode { Auto, Sixel, Kitty, Text };
std::optional<TerminalMode> parse_terminal_mode(std::string_view name);

struct TerminalOptions {
    TerminalMode mode = TerminalMode::Auto;
    int scale = 0;               // whole factor for images; 0: the largest that fits
    Speaker* speaker = nullptr;  // nullptr: silent
};

// It asks for the drawing records (FrontEnd::FrameNeeds) in
// every mode, as images may give way to text on any screen, and shown as
// text builds its cells from the frame view.
std::unique_ptr<FrontEnd> make_terminal_front_end(const TerminalOptions& options);

}  // namespace pc::term
