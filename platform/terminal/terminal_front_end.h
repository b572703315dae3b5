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

#include "platform/console.h"
#include "platform/front_end.h"
#include "platform/graphics.h"
#include "platform/speaker.h"

namespace pc::term {

enum class TerminalMode { Auto, Sixel, Kitty, Text };
std::optional<TerminalMode> parse_terminal_mode(std::string_view name);

struct TerminalOptions {
    TerminalMode mode = TerminalMode::Auto;
    int scale = 0;               // whole factor for images; 0: the largest that fits
    Speaker* speaker = nullptr;  // nullptr: silent
};

class TerminalFrontEnd : public FrontEnd {
public:
    // The text view reads what the drawing verbs recorded and the console's
    // grid; the program's machine hands them over before it starts.
    virtual void show_drawing_of(const Graphics& graphics, const Console& console) = 0;
};

std::unique_ptr<TerminalFrontEnd> make_terminal_front_end(const TerminalOptions& options);

}  // namespace pc::term
