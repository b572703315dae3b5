#include "platform/terminal/terminfo.h"

#include <unistd.h>

#include <cstring>
#include <string_view>

// Last: it defines macros with everyday names (lines, columns, ...).
#include <term.h>

namespace pc::term {

namespace {

// A string capability; empty when the terminal has none.
std::string cap(const char* name) {
    const char* s = ::tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

class TerminfoWriter final : public CellWriter {
public:
    TerminfoWriter(Codeset codeset, const std::string& acsc, std::string smacs, std::string rmacs)
        : CellWriter(std::move(codeset), acsc, std::move(smacs), std::move(rmacs)),
          cup_(cap("cup")),
          setaf_(cap("setaf")),
          setab_(cap("setab")),
          sgr0_(cap("sgr0")),
          bold_(cap("bold")),
          colours_(::tigetnum("colors")) {}

    void move_to(std::string& out, int row, int col) const override { out += ::tiparm(cup_.c_str(), row, col); }

    void colours(std::string& out, int fg, int bg) const override {
        if (setaf_.empty() || setab_.empty() || colours_ < 8) return;
        const int f = ansi_colour(fg), b = ansi_colour(bg);
        if (colours_ >= 16) {
            out += ::tiparm(setaf_.c_str(), f);
            out += ::tiparm(setab_.c_str(), b);
            return;
        }
        out += sgr0_;
        if (f >= 8) out += bold_;
        out += ::tiparm(setaf_.c_str(), f & 7);
        out += ::tiparm(setab_.c_str(), b & 7);
    }

private:
    std::string cup_, setaf_, setab_, sgr0_, bold_;
    int colours_;
};

}  // namespace

std::optional<TerminalControls> describe_terminal(const char* term, const Codeset& codeset, std::string& why) {
    if (term == nullptr || *term == '\0') {
        why = "TERM is not set: the terminal cannot show the program";
        return std::nullopt;
    }
    int error = 0;
    if (::setupterm(term, STDOUT_FILENO, &error) != 0) {
        why = std::string("the terminal \"") + term + "\" is unknown to terminfo: it cannot show the program";
        return std::nullopt;
    }
    const std::string cup = cap("cup"), clear = cap("clear");
    if (cup.empty() || clear.empty()) {
        why = std::string("the terminal \"") + term + "\" cannot place the cursor: it cannot show the program";
        return std::nullopt;
    }
    TerminalControls c;
    const std::string sgr0 = cap("sgr0");
    c.enter = cap("smcup") + cap("enacs") + cap("civis") + sgr0 + clear;
    // Cleared before the main screen comes back: where there is no
    // alternate screen (GNU screen by default, the Linux console), the
    // shell then starts on a clear screen, not inside the program's.
    c.leave = sgr0 + clear + cap("cnorm") + cap("rmcup");
    c.clear = sgr0 + clear;
    if (const std::string tsl = cap("tsl"); !tsl.empty()) {
        c.titles = true;
        c.title_on = ::tiparm(tsl.c_str(), 0);
        c.title_off = cap("fsl");
    } else if (!std::string_view(term).starts_with("linux") && !std::string_view(term).starts_with("vt")) {
        // xterm's title, which terminals of its kin know and the rest ignore.
        // The title the terminal had is kept and given back at the end.
        c.titles = true;
        c.title_on = "\x1b]2;";
        c.title_off = "\x07";
        c.enter = "\x1b[22;0t" + c.enter;
        c.leave += "\x1b[23;0t";
    }
    c.writer = std::make_shared<TerminfoWriter>(codeset, cap("acsc"), cap("smacs"), cap("rmacs"));
    return c;
}

}  // namespace pc::term
