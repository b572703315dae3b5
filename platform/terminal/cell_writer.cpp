/*
 * Turns characters, colours and cursor moves into terminal bytes, appended to the caller's string.
 * Outside UTF-8, a character the codeset lacks is drawn through the terminal's alternate character
 * set, or else as plain ASCII. Whether that set is switched on is kept in the caller's in_acs, so
 * the same flag must go with the same output from call to call, and end() must follow the last
 * glyph.
 */
#include "platform/terminal/cell_writer.h"

#include "core/cp437.h"

namespace pc::term {

namespace {

// A dec of 0 means there is no such character, which leaves only the ASCII one.
struct Drawn {
    char32_t ch;
    char dec;    // its DEC special graphics character
    char ascii;  // without one
};
// The code page's line drawing and shading, doubled lines as single ones.
constexpr Drawn kDrawn[] = {
    {U'─', 'q', '-'},
    {U'│', 'x', '|'},
    {U'┌', 'l', '+'},
    {U'┐', 'k', '+'},
    {U'└', 'm', '+'},
    {U'┘', 'j', '+'},
    {U'├', 't', '+'},
    {U'┤', 'u', '+'},
    {U'┬', 'w', '+'},
    {U'┴', 'v', '+'},
    {U'┼', 'n', '+'},
    {U'═', 'q', '='},
    {U'║', 'x', '|'},
    {U'╔', 'l', '+'},
    {U'╗', 'k', '+'},
    {U'╚', 'm', '+'},
    {U'╝', 'j', '+'},
    {U'╠', 't', '+'},
    {U'╣', 'u', '+'},
    {U'╦', 'w', '+'},
    {U'╩', 'v', '+'},
    {U'╬', 'n', '+'},
    {U'░', 'a', '#'},
    {U'▒', 'a', '#'},
    {U'▓', 'a', '#'},
    {U'█', '0', '#'},
    {U'°', 'f', 'o'},
    {U'±', 'g', '?'},
    {U'≤', 'y', '<'},
    {U'≥', 'z', '>'},
    {U'π', '{', '?'},
    {U'£', '}', '?'},
    {U'·', '~', '.'},
    {U'∙', '~', '.'},
    {U'♦', '`', '*'},
    // Quadrant blocks (drawing without text) as shading by how much they fill.
    {U'▘', 0, '.'},
    {U'▝', 0, '.'},
    {U'▖', 0, '.'},
    {U'▗', 0, '.'},
    {U'▀', 0, ':'},
    {U'▄', 0, ':'},
    {U'▌', 0, ':'},
    {U'▐', 0, ':'},
    {U'▞', 0, ':'},
    {U'▚', 0, ':'},
    {U'▛', 0, '%'},
    {U'▜', 0, '%'},
    {U'▙', 0, '%'},
    {U'▟', 0, '%'},
};

}  // namespace

CellWriter::CellWriter(Codeset codeset, const std::string& acs_pairs, std::string acs_on, std::string acs_off)
    : codeset_(std::move(codeset)), acs_on_(std::move(acs_on)), acs_off_(std::move(acs_off)) {
    // Pairs of a DEC character and the terminal's own for it: "qAxB" sets acs_['q'] to A and
    // acs_['x'] to B. An odd character at the end is ignored.
    for (std::size_t i = 0; i + 1 < acs_pairs.size(); i += 2) {
        const auto dec = static_cast<unsigned char>(acs_pairs[i]);
        if (dec < 128) acs_[dec] = acs_pairs[i + 1];
    }
}

// Swaps the red and blue bits and keeps the bright one: 1 becomes 4, 14 becomes 11. Only the low
// four bits of the index count.
int CellWriter::ansi_colour(int index) {
    static constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return kAnsi[index & 15];
}

void CellWriter::move_to(std::string& out, int row, int col) const {
    // Rows and columns count from 0 here but from 1 in the terminal.
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
}

void CellWriter::colours(std::string& out, int fg, int bg) const {
    const int f = ansi_colour(fg), b = ansi_colour(bg);
    out += "\x1b[";
    // Bright colours have their own range: fg 14 is 11 here, giving 93.
    out += std::to_string(f < 8 ? 30 + f : 90 + f - 8);
    out += ';';
    out += std::to_string(b < 8 ? 40 + b : 100 + b - 8);
    out += 'm';
}

void CellWriter::end(std::string& out, bool& in_acs) const {
    if (!in_acs) return;
    out += acs_off_;
    in_acs = false;
}

void CellWriter::glyph(std::string& out, char32_t ch, bool& in_acs) const {
    if (codeset_.is_utf8()) {
        core::cp437::append_utf8(out, ch);
        return;
    }
    if (ch >= 0x20 && ch < 0x7F) {
        // While the alternate set is on, a plain q would show as a line.
        end(out, in_acs);
        out += static_cast<char>(ch);
        return;
    }
    // Printable ASCII is already handled, so a byte below 0x80 would be a control or some other
    // character.
    if (const auto byte = codeset_.byte_of(ch); byte && *byte >= 0x80) {
        end(out, in_acs);
        out += static_cast<char>(*byte);
        return;
    }
    for (const Drawn& d : kDrawn) {
        if (d.ch != ch) continue;
        const char mapped = d.dec != 0 ? acs_[static_cast<unsigned char>(d.dec)] : 0;
        if (mapped != 0 && !acs_on_.empty()) {
            // Switched on once for a run of drawn characters, not for each.
            if (!in_acs) out += acs_on_;
            in_acs = true;
            out += mapped;
            return;
        }
        end(out, in_acs);
        out += d.ascii;
        return;
    }
    end(out, in_acs);
    // Control characters end here too, and still fill their one cell.
    out += '?';
}

}  // namespace pc::term
