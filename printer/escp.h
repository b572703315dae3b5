#pragma once
// The virtual dot-matrix printer: an ESC/P text interpreter. Bytes go in (in
// pieces of any size, a command may be split between two pieces); pages come
// out, each handed on the moment it ends (form feed, or the paper running
// past the page length), as a list of positioned runs of code-page-437 text
// with their style. Bit images and the commands it does not draw are skipped
// with exactly their parameter bytes.
//
// Positions are in units of 1/2160 inch, which holds every pitch (10, 12 and
// 15 cpi, condensed 17.14 and 20 cpi) and every line spacing (n/60, n/72,
// n/216, n/360 inch) exactly. x counts from the left end of the 8-inch line,
// y from the top-of-form position (the top line).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace printer {

constexpr int kUnitsPerInch = 2160;
constexpr int kLineWidth = 8 * kUnitsPerInch;  // 80 columns at 10 cpi

struct Style {
    bool bold = false;  // emphasised or double-strike
    bool italic = false;
    bool underline = false;
    bool double_width = false;  // for the line (SO) or until cancelled (ESC W)
    friend bool operator==(const Style&, const Style&) = default;
};

// Characters printed side by side on one line in one style.
struct Run {
    int x = 0;           // left edge of the first character
    int y = 0;           // top of the line
    int char_width = 0;  // advance of each character, double width included
    int line_pitch = 0;  // the line spacing in force when printed
    Style style;
    std::string text;  // code page 437, bytes 0x20-0xFF
    friend bool operator==(const Run&, const Run&) = default;
};

struct Page {
    std::vector<Run> runs;
};

// The most characters a page keeps: more than fit side by side on it at
// the densest pitch (160 columns) and a tight line spacing (1/72 inch over
// 11 inches). What a page gets beyond it can only be printed over what is
// there (text without line feeds, a line spacing of 0) and is dropped, so
// a page that never ends costs bounded memory.
inline constexpr std::size_t kMaxPageCharacters = 160 * 792;

class Interpreter {
public:
    using PageHandler = std::function<void(Page&&)>;
    // `form_length`: the page length after power-on and ESC @, in units.
    Interpreter(int form_length, PageHandler on_page);

    void feed(std::string_view bytes);
    // Ends a page that has something printed on it (bytes left unended by a
    // form feed); a blank one is dropped.
    void finish();

    int pages_out() const { return pages_out_; }
    bool page_started() const { return !page_.runs.empty(); }

private:
    enum class Pitch { Cpi10, Cpi12, Cpi15 };
    enum class State { Text, Command, SkipData, SkipToNul };

    void reset();
    void control(std::uint8_t byte);
    void print(std::uint8_t byte);
    void command(std::uint8_t byte);
    // The command in command_ is complete: carry it out.
    void execute();
    // Moves the paper on; with `carriage_return` also back to the left
    // margin, ending double width for the line (LF, VT, a wrap).
    void line_feed(int distance, bool carriage_return);
    void form_feed();
    int column_width() const;  // one column at the current pitch (margins, tabs)
    int char_width() const;    // the advance of a character, double width included
    Style style() const;

    int form_length_default_;
    PageHandler on_page_;
    Page page_;
    std::size_t page_characters_ = 0;  // kept on page_
    int pages_out_ = 0;

    State state_ = State::Text;
    std::string command_;       // ESC and the bytes after it, up to the data
    std::uint32_t skip_ = 0;    // data bytes still to skip (bit images)
    int skip_to_nul_left_ = 0;  // bytes a NUL-ended list may still have

    // Printer settings.
    Pitch pitch_ = Pitch::Cpi10;
    bool condensed_ = false;
    bool emphasised_ = false;
    bool double_strike_ = false;
    bool italic_ = false;
    bool underline_ = false;
    bool double_width_ = false;       // ESC W
    bool line_double_width_ = false;  // SO, ESC SO
    int line_spacing_ = kUnitsPerInch / 6;
    int form_length_ = 0;
    int left_margin_ = 0;            // units
    int right_margin_ = kLineWidth;  // units

    // Print head.
    int x_ = 0;
    int y_ = 0;
};

}  // namespace printer
