#pragma once
// What the program sees of a key typed into the window: SDL key and text
// events turned into key presses.

#include <SDL.h>

#include <vector>

#include "platform/keyboard.h"

namespace pc::sdl {

// The key presses one SDL event gives. Typed text (SDL_TEXTINPUT, UTF-8)
// gives its characters in code page 437, dropping those the code page lacks;
// SDL_KEYDOWN gives only the keys that bring no text: Enter, Esc, Backspace,
// Tab, Ctrl+letter, and the keys without a character as scan codes. So a key
// is never delivered twice. Other events give nothing.
std::vector<KeyPress> key_presses_of(const SDL_Event& event);

}  // namespace pc::sdl
