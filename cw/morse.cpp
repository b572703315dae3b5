// CW: the Morse converter. Each letter or digit typed is printed with its
// code and sounded on the speaker at 1000 Hz; "?" goes back to the menu.
#include "cw/morse.h"

#include <array>
#include <string_view>

#include "platform/pc.h"
#include "kit/screen_kit.h"

namespace cw {

namespace {

struct CodeEntry {
    char key;          // a-z, 0-9
    const char* text;  // printed as it stands; its dots and dashes are sounded
};

constexpr std::array<CodeEntry, 36> kCodes{{
    {'a', " A .-  "},     {'b', " B -...  "},  {'c', " C -.-.  "},  {'d', " D -..  "},   {'e', " E .  "},
    {'f', " F ..-.  "},   {'g', " G --.  "},   {'h', " H ....  "},  {'i', " I ..  "},    {'j', " J .---  "},
    {'k', " K -.-  "},    {'l', " L .-..  "},  {'m', " M --  "},    {'n', " N -.  "},    {'o', " O ---  "},
    {'p', " P .--.  "},   {'q', " Q --.-  "},  {'r', " R .-.  "},   {'s', "  S ...  "},  {'t', " T -  "},
    {'u', "  U ..-  "},   {'v', "  V ...-  "}, {'w', "  W .--  "},  {'x', " X -..-  "},  {'y', " Y -.--  "},
    {'z', " Z --..  "},   {'1', " 1 .----  "}, {'2', " 2 ..---  "}, {'3', " 3 ...--  "}, {'4', " 4 ....-  "},
    {'5', " 5 .....  "},  {'6', " 6 -....  "}, {'7', " 7 --...  "}, {'8', " 8 ---..  "}, {'9', " 9 ----.  "},
    {'0', " 0  -----  "},
}};

// Every text shows its own key (capital for a letter) after its leading
// blanks, then blanks, then one to five elements, then exactly two blanks.
constexpr bool well_formed(const CodeEntry& e) {
    const std::string_view t = e.text;
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i == 0 || i >= t.size()) return false;
    const char shown = (e.key >= 'a' && e.key <= 'z') ? static_cast<char>(e.key - 'a' + 'A') : e.key;
    if (t[i++] != shown) return false;
    const std::size_t blanks_from = i;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i == blanks_from) return false;
    const std::size_t code_from = i;
    while (i < t.size() && (t[i] == '.' || t[i] == '-')) ++i;
    const std::size_t elements = i - code_from;
    return elements >= 1 && elements <= 5 && t.substr(i) == "  ";
}

constexpr bool table_well_formed() {
    for (std::size_t a = 0; a < kCodes.size(); ++a) {
        if (!well_formed(kCodes[a])) return false;
        for (std::size_t b = a + 1; b < kCodes.size(); ++b)
            if (kCodes[a].key == kCodes[b].key) return false;
    }
    return true;
}
static_assert(table_well_formed(), "every key once, each text: key, blanks, code, two blanks");

constexpr unsigned kToneHz = 1000;
constexpr unsigned kDotMs = 125;
constexpr unsigned kDashMs = 225;
constexpr unsigned kElementGapMs = 25;
constexpr unsigned kLeadSilenceMs = 125;

const CodeEntry* find_code(int ch) {
    for (const CodeEntry& e : kCodes)
        if (e.key == ch) return &e;
    return nullptr;
}

// Silence, then the elements with a short silence between them; the
// speaker is off at the end and the next key is read at once.
void sound_code(std::string_view text) {
    pc::nosound();
    pc::delay(kLeadSilenceMs);
    bool first = true;
    for (const char element : text) {
        if (element != '.' && element != '-') continue;
        if (!first) pc::delay(kElementGapMs);
        first = false;
        pc::sound(kToneHz);
        pc::delay(element == '.' ? kDotMs : kDashMs);
        pc::nosound();
    }
}

void draw_screen() {
    pc::cleardevice();
    kit::open_graphics();
    pc::setcolor(14);
    pc::setbkcolor(5);
    kit::draw_frame();
    kit::draw_logo();  // leaves light grey: the frames below are grey
    kit::draw_frame();
    kit::draw_triple_frame();
    pc::print(
        "\n\n\n\n\n\n\n\n\n\n\n  Introduci , una lettera alla volta la parola che  \n  vuoi  convertire in CW...:");
    pc::print("\n\n  P.S.  Se vuoi uscire e ritornare al menù digita '?'.");
    kit::draw_triple_frame();
}

}  // namespace

void doss() {
    draw_screen();
    for (;;) {
        // A key without a character comes as 0 and then its scan code, and
        // both are taken like typed characters: F5 (63) is "?", Up (72) "H".
        const int ch = kit::fold_lower(pc::getch());
        if (const CodeEntry* e = find_code(ch)) {
            pc::print(e->text);
            sound_code(e->text);
        }
        if (ch == '?') return;
    }
}

}  // namespace cw
