#pragma once
// How one terminal is told to place a cell, colour it and show its
// character. The default is what xterm and its kin, tmux, screen and the
// Linux console understand: CSI row;col H, the 16 ANSI colours, UTF-8. A
// terminal described by terminfo overrides the moves and colours
// (platform/terminal/terminfo.h); the characters follow its codeset: in an
// 8-bit set a character the set has is its byte, line drawing goes through
// the terminal's alternate character set (DEC special graphics, as
// terminfo's acsc gives it), and what has no equivalent shows as the
// nearest ASCII ('-', '|', '+', '#') or '?', a quadrant block the set
// lacks as ASCII shading by how much of the cell it fills ('.', ':', '%',
// '#').

#include <array>
#include <string>

#include "platform/terminal/codeset.h"

namespace pc::term {

class CellWriter {
public:
    CellWriter() = default;
    // An 8-bit set; acs_pairs is terminfo's acsc (pairs: DEC character, the
    // terminal's), acs_on and acs_off its smacs and rmacs.
    CellWriter(Codeset codeset, const std::string& acs_pairs, std::string acs_on, std::string acs_off);
    virtual ~CellWriter() = default;

    // Row and column from 0.
    virtual void move_to(std::string& out, int row, int col) const;
    // Palette indices of the screen.
    virtual void colours(std::string& out, int fg, int bg) const;

    // Appends the character; `in_acs` is whether the alternate character
    // set is on, and is kept up to date. end() turns it off.
    void glyph(std::string& out, char32_t ch, bool& in_acs) const;
    void end(std::string& out, bool& in_acs) const;

    const Codeset& codeset() const { return codeset_; }

protected:
    // The screen's palette index as an ANSI colour number (red and blue
    // swap places).
    static int ansi_colour(int index);

private:
    Codeset codeset_;
    std::array<char, 128> acs_{};  // DEC graphics character -> the terminal's; 0: none
    std::string acs_on_, acs_off_;
};

}  // namespace pc::term
