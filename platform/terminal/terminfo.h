#pragma once
// What differs between terminals, read from terminfo (ncurses' tinfo) for
// the terminal TERM names, and only what the front end uses: the alternate
// screen (smcup, rmcup), the cursor (cup, civis, cnorm), the screen's
// clearing, colours (colors, setaf, setab, sgr0, bold) and line drawing
// (acsc, smacs, rmacs, enacs). A terminal without a cursor that can be
// placed and a screen that can be cleared (TERM=dumb, a TERM terminfo does
// not know) cannot show the program: describe_terminal says why.
//
// Colours: a terminal of 16 colours or more gets the screen's 16; one of 8
// gets the bright ones as bold (which such terminals show bright); one
// without colours shows the characters alone.

#include <memory>
#include <optional>
#include <string>

#include "platform/terminal/cell_writer.h"
#include "platform/terminal/codeset.h"

namespace pc::term {

struct TerminalControls {
    std::string enter;                // alternate screen, cursor hidden, colours reset, screen cleared
    std::string leave;                // colours reset, screen cleared, cursor shown, main screen back
    std::string clear;                // colours reset and the screen cleared
    bool titles = false;              // the terminal's title can be set
    std::string title_on, title_off;  // around the title's text
    std::shared_ptr<const CellWriter> writer;
};

// The terminal `term` names (nullptr or "": unset), with the characters of
// `codeset`; nullopt and `why` when it cannot show the program.
std::optional<TerminalControls> describe_terminal(const char* term, const Codeset& codeset, std::string& why);

}  // namespace pc::term
