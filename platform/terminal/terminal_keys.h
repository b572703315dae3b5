#pragma once
// What the program sees of a key typed into a terminal: the bytes the
// terminal sends (UTF-8 text, control codes, escape sequences) turned into
// the same key presses the window gives. The sequences of xterm and its
// kin, the Linux console, tmux, screen and rxvt are known; modifiers are
// ignored. A lone Esc is told from the start of a sequence by time: when no
// byte follows within kEscTimeoutMs, it was the Esc key. Terminal replies
// (device attributes, window size, graphics answers) are taken out of the
// stream and never pose as keys: a reply that has begun (ESC _, ESC P,
// ESC ], ...) is one until its terminator, or until kReplyTimeoutMs pass
// without it; then what it had is dropped whole. Bytes from 0x80 on are
// UTF-8, or the characters of the terminal's 8-bit codeset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal/codeset.h"

namespace pc::term {

inline constexpr std::uint64_t kEscTimeoutMs = 50;
inline constexpr std::uint64_t kReplyTimeoutMs = 500;

struct PixelSize {
    int width = 0, height = 0;
    friend constexpr bool operator==(PixelSize, PixelSize) = default;
};

class KeyDecoder {
public:
    // The terminal's codeset (UTF-8 unless set).
    void set_codeset(Codeset codeset) { codeset_ = std::move(codeset); }
    // Bytes that arrived from the terminal at now_ms.
    void feed(std::string_view bytes, std::uint64_t now_ms);
    // The key presses complete by now_ms. An unfinished sequence is held
    // back until kEscTimeoutMs after its last byte; then its Esc is a key
    // and what followed is read as typed.
    std::vector<KeyPress> take(std::uint64_t now_ms);
    // When the bytes held back become keys; nullopt when none are held.
    std::optional<std::uint64_t> deadline() const;
    // The text area's size in pixels, from a reply to CSI 14 t.
    std::optional<PixelSize> take_window_pixels();
    // A character cell's size in pixels, from a reply to CSI 16 t.
    std::optional<PixelSize> cell_pixels() const { return cell_pixels_; }
    // The largest sixel image the terminal shows, from a reply to
    // XTSMGRAPHICS (CSI ? 2 ; 1 ; 0 S) that succeeded.
    std::optional<PixelSize> graphics_limit() const { return graphics_limit_; }
    // How many device-attributes replies (CSI ? ... c) came since the last call.
    int take_device_attributes() { return std::exchange(device_attributes_, 0); }

private:
    // One token at the start of `in`: its length, or 0 when it is not
    // complete yet.
    std::size_t decode_one(std::string_view in, std::vector<KeyPress>& out);
    std::size_t decode_escape(std::string_view in, std::vector<KeyPress>& out);

    Codeset codeset_;
    std::string pending_;
    std::uint64_t last_byte_ms_ = 0;
    std::optional<PixelSize> window_pixels_;
    std::optional<PixelSize> graphics_limit_;
    std::optional<PixelSize> cell_pixels_;
    int device_attributes_ = 0;
};

}  // namespace pc::term
