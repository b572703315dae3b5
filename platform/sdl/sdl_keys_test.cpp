/*
 * Checks key_presses_of() on events built by hand, so no window and no keyboard are needed. Two
 * small builders fill in the fields the conversion reads, and tables of cases pair each event with
 * the presses expected. Text, keys going down, and events that must give nothing are tested apart.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pc::sdl {
namespace {

// The event starts zeroed and at most size - 1 bytes are copied, so the text stays terminated; a
// longer one is cut.
SDL_Event text_event(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// The defaults make a plain key going down; passing SDL_KEYUP as the type makes the matching
// release.
SDL_Event key_event(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}

using Presses = std::vector<KeyPress>;
KeyPress ch(std::uint8_t c) { return KeyPress::character(c); }
KeyPress ext(std::uint8_t s) { return KeyPress::extended(s); }

// The wanted values are code page bytes, not Unicode: é is U+00E9 but arrives as 0x82. The mixed
// case x€y checks that a dropped character of three UTF-8 bytes is skipped whole and does not stop
// the ones after it.
TEST(SdlKeys, TypedTextArrivesInCodePage437) {
    const struct {
        const char* utf8;
        Presses want;
    } cases[] = {
        {"a", {ch('a')}},
        {"U", {ch('U')}},
        {"é", {ch(0x82)}},
        {"ñ", {ch(0xA4)}},
        {"°", {ch(0xF8)}},
        {"ab", {ch('a'), ch('b')}},  // an input method may send several at once
        {"€", {}},                   // not in the code page: dropped
        {"x€y", {ch('x'), ch('y')}},
        {"☺", {}},  // shown at 0x01 by the code page, but no Ctrl-A
    };
    // The text is printed on failure, to tell which row went wrong.
    for (const auto& c : cases) EXPECT_EQ(key_presses_of(text_event(c.utf8)), c.want) << c.utf8;
}

// The codes are written as plain numbers instead of the key:: and scan:: names, so a wrong
// constant fails here too. F11 and F12 do not follow on from F10: 68 is followed by 133 and 134.
// An empty list means that the key must give nothing when it goes down.
TEST(SdlKeys, KeysWithoutTextGiveTheirCodes) {
    const struct {
        SDL_Keycode sym;
        SDL_Scancode code;
        Uint16 mod;
        Presses want;
    } cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, {ch(13)}},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, {ch(13)}},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, {ch(27)}},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, {ch(8)}},
        {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, {ch(9)}},
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, {ch(3)}},
        {SDLK_a, SDL_SCANCODE_A, KMOD_RCTRL, {ch(1)}},
        {SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_SHIFT, {ch(26)}},
        {SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, {ext(59)}},
        {SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, {ext(68)}},
        {SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, {ext(133)}},
        {SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, {ext(134)}},
        {SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, {ext(71)}},
        {SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, {ext(72)}},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, {ext(73)}},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, {ext(75)}},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, {ext(77)}},
        {SDLK_END, SDL_SCANCODE_END, KMOD_NONE, {ext(79)}},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, {ext(80)}},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {ext(81)}},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, {ext(82)}},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, {ext(83)}},
        // the keypad without Num Lock moves; with it, it types digits as text
        {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, {ext(72)}},
        {SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, {ext(81)}},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {ext(83)}},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, {}},
        // keys that bring text give nothing here, or they would come twice
        {SDLK_a, SDL_SCANCODE_A, KMOD_NONE, {}},
        {SDLK_u, SDL_SCANCODE_U, KMOD_LSHIFT, {}},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, {}},
        {SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, {}},
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT, {}},
        {SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL | KMOD_MODE, {}},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_presses_of(key_event(c.sym, c.code, c.mod)), c.want) << SDL_GetKeyName(c.sym);
}

// A release that gave a press would deliver the key twice. Text still being composed must not
// count either, because the finished text comes as SDL_TEXTINPUT.
TEST(SdlKeys, ReleasesAndOtherEventsGiveNothing) {
    // Enter and F1 stand for the two lookups, control codes and scan codes.
    EXPECT_TRUE(key_presses_of(key_event(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, SDL_KEYUP)).empty());
    EXPECT_TRUE(key_presses_of(key_event(SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, SDL_KEYUP)).empty());
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    // The text is filled in so that reading an editing event like typed text would give an 'a' and
    // fail the test.
    std::strcpy(editing.edit.text, "a");
    EXPECT_TRUE(key_presses_of(editing).empty());
}

}  // namespace
}  // namespace pc::sdl
