/*
 * Turns one SDL event into the key presses the program reads. A text event is decoded character by
 * character into code page bytes, while a key-down event is looked up first as a control code and
 * then as a scan code. The two lookups leave ordinary characters alone, because the text event
 * that follows brings them. Nothing is remembered between events, so the modifier state comes from
 * the event itself.
 */
#include "platform/sdl/sdl_keys.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "core/cp437.h"

namespace pc::sdl {

namespace {

// Keys that have no character, by where they sit on the keyboard.
std::optional<std::uint8_t> scan_code_of(SDL_Scancode code, bool num_lock) {
    // These keys give the same code whether Num Lock is on or off, so they are matched before it
    // is looked at.
    switch (code) {
        case SDL_SCANCODE_F1: return scan::F1;
        case SDL_SCANCODE_F2: return scan::F2;
        case SDL_SCANCODE_F3: return scan::F3;
        case SDL_SCANCODE_F4: return scan::F4;
        case SDL_SCANCODE_F5: return scan::F5;
        case SDL_SCANCODE_F6: return scan::F6;
        case SDL_SCANCODE_F7: return scan::F7;
        case SDL_SCANCODE_F8: return scan::F8;
        case SDL_SCANCODE_F9: return scan::F9;
        case SDL_SCANCODE_F10: return scan::F10;
        case SDL_SCANCODE_F11: return scan::F11;
        case SDL_SCANCODE_F12: return scan::F12;
        case SDL_SCANCODE_HOME: return scan::Home;
        case SDL_SCANCODE_UP: return scan::Up;
        case SDL_SCANCODE_PAGEUP: return scan::PgUp;
        case SDL_SCANCODE_LEFT: return scan::Left;
        case SDL_SCANCODE_RIGHT: return scan::Right;
        case SDL_SCANCODE_END: return scan::End;
        case SDL_SCANCODE_DOWN: return scan::Down;
        case SDL_SCANCODE_PAGEDOWN: return scan::PgDn;
        case SDL_SCANCODE_INSERT: return scan::Ins;
        case SDL_SCANCODE_DELETE: return scan::Del;
        default: break;
    }
    // With Num Lock on, the keypad types digits (as text input).
    if (num_lock) return std::nullopt;
    // Reached only with Num Lock off: keypad 8 is then Up, where with it on the digit arrives as
    // text. Keypad 5 and the operator keys have no entry and give nothing.
    switch (code) {
        case SDL_SCANCODE_KP_7: return scan::Home;
        case SDL_SCANCODE_KP_8: return scan::Up;
        case SDL_SCANCODE_KP_9: return scan::PgUp;
        case SDL_SCANCODE_KP_4: return scan::Left;
        case SDL_SCANCODE_KP_6: return scan::Right;
        case SDL_SCANCODE_KP_1: return scan::End;
        case SDL_SCANCODE_KP_2: return scan::Down;
        case SDL_SCANCODE_KP_3: return scan::PgDn;
        case SDL_SCANCODE_KP_0: return scan::Ins;
        case SDL_SCANCODE_KP_PERIOD: return scan::Del;
        default: return std::nullopt;
    }
}

// Keys that bring a control code of their own and no text input.
std::optional<std::uint8_t> control_code_of(const SDL_Keysym& key) {
    // Matched by key symbol, which follows the keyboard layout, whereas scan_code_of goes by
    // position.
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return key::Enter;
        case SDLK_ESCAPE: return key::Esc;
        case SDLK_BACKSPACE: return key::Backspace;
        case SDLK_TAB: return key::Tab;
        default: break;
    }
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    // Ctrl together with Alt, GUI or AltGr is not taken as a control code, since such combinations
    // can type a character on some layouts. Shift is not tested, so Ctrl+Shift+C counts as Ctrl+C.
    const bool other = (key.mod & (KMOD_ALT | KMOD_GUI | KMOD_MODE)) != 0;
    if (ctrl && !other && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<std::uint8_t>(key.sym - SDLK_a + 1);
    return std::nullopt;
}

}  // namespace

std::vector<KeyPress> key_presses_of(const SDL_Event& event) {
    std::vector<KeyPress> presses;
    if (event.type == SDL_TEXTINPUT) {
        // The length is bounded by the array, so the view stays inside the event even if no
        // terminating zero is found.
        const std::string_view text(event.text.text, strnlen(event.text.text, sizeof event.text.text));
        for (std::size_t at = 0; at < text.size();) {
            std::size_t used = 1;
            const std::optional<char32_t> cp = core::cp437::decode_utf8(text.substr(at), used);
            // Moves on before the result is tested, so a sequence that does not decode is skipped
            // and the rest of the text still counts.
            at += used;
            if (!cp) continue;
            const std::optional<std::uint8_t> byte = core::cp437::from_unicode(*cp);
            // Text never carries control codes; a character the code page
            // shows in a control position must not pose as a control key.
            if (byte && *byte >= 0x20) presses.push_back(KeyPress::character(*byte));
        }
    } else if (event.type == SDL_KEYDOWN) {
        // The repeat flag is not looked at, so a key held down gives another press with each
        // repeat event.
        const SDL_Keysym& key = event.key.keysym;
        if (const auto code = control_code_of(key)) {
            presses.push_back(KeyPress::character(*code));
        } else if (const auto sc = scan_code_of(key.scancode, (key.mod & KMOD_NUM) != 0)) {
            presses.push_back(KeyPress::extended(*sc));
        }
    }
    // Empty for key releases, for a modifier pressed alone and for letters without Ctrl, so
    // callers must accept no press at all.
    return presses;
}

}  // namespace pc::sdl
