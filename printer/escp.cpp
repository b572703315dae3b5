#include "printer/escp.h"

#include <algorithm>
#include <utility>

namespace printer {

namespace {

constexpr std::uint8_t kNul = 0, kBs = 8, kHt = 9, kLf = 10, kVt = 11, kFf = 12, kCr = 13, kSo = 14, kSi = 15,
                       kDc2 = 18, kDc4 = 20, kEsc = 27;

// Commands followed by exactly one parameter byte.
bool takes_one_parameter(std::uint8_t c) {
    switch (c) {
        case ' ':
        case '!':
        case '%':
        case '+':
        case '-':
        case '/':
        case '3':
        case 'A':
        case 'I':
        case 'J':
        case 'N':
        case 'Q':
        case 'R':
        case 'S':
        case 'U':
        case 'W':
        case 'a':
        case 'h':
        case 'i':
        case 'j':
        case 'k':
        case 'l':
        case 'm':
        case 'p':
        case 'q':
        case 'r':
        case 's':
        case 't':
        case 'w':
        case 'x':
        case 0x19:  // EM: cut-sheet feeder
            return true;
        default: return false;
    }
}

// The bytes a command has before its data (the command's letter included),
// as far as `c` tells; called again as bytes arrive.
std::size_t header_size(const std::string& c) {
    const auto letter = static_cast<std::uint8_t>(c[0]);
    switch (letter) {
        case '(': return 4;  // ( X nL nH, then nL+256 nH bytes
        case '*':
        case '^': return 4;  // bit image: m nL nH
        case 'K':
        case 'L':
        case 'Y':
        case 'Z': return 3;                                   // bit image: nL nH
        case 'C': return c.size() >= 2 && c[1] == 0 ? 3 : 2;  // C n, or C 0 n
        case '&':
        case ':': return 4;  // & 0 n m (then the characters), : 0 n m
        case 'X': return 4;  // X m nL nH
        case '.': return 7;  // raster: c v h m nL nH
        case 'b': return 2;  // b n, then a NUL-ended list
        case '$':
        case '\\':
        case '?':
        case 'c':
        case 'e':
        case 'f': return 3;
        default: return takes_one_parameter(letter) ? 2 : 1;
    }
}

unsigned byte_at(const std::string& c, std::size_t i) { return static_cast<std::uint8_t>(c[i]); }
unsigned word_at(const std::string& c, std::size_t i) { return byte_at(c, i) | byte_at(c, i + 1) << 8; }
// ESC - n, ESC W n: 1 or '1' is on, 0 or '0' off.
bool is_on(unsigned n) { return n == 1 || n == '1'; }
bool is_off(unsigned n) { return n == 0 || n == '0'; }

}  // namespace

Interpreter::Interpreter(int form_length, PageHandler on_page)
    : form_length_default_(form_length), on_page_(std::move(on_page)) {
    reset();
}

void Interpreter::reset() {
    pitch_ = Pitch::Cpi10;
    condensed_ = emphasised_ = double_strike_ = italic_ = underline_ = false;
    double_width_ = line_double_width_ = false;
    line_spacing_ = kUnitsPerInch / 6;
    form_length_ = form_length_default_;
    left_margin_ = 0;
    right_margin_ = kLineWidth;
    x_ = left_margin_;
}

int Interpreter::column_width() const {
    switch (pitch_) {
        case Pitch::Cpi10: return condensed_ ? 126 : 216;  // 17.14 cpi condensed
        case Pitch::Cpi12: return condensed_ ? 108 : 180;  // 20 cpi condensed
        case Pitch::Cpi15: return 144;                     // condensed has no effect
    }
    return 216;
}

int Interpreter::char_width() const { return column_width() * (double_width_ || line_double_width_ ? 2 : 1); }

Style Interpreter::style() const {
    return Style{emphasised_ || double_strike_, italic_, underline_, double_width_ || line_double_width_};
}

void Interpreter::feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        switch (state_) {
            case State::Text:
                if (b == kEsc) {
                    state_ = State::Command;
                    command_.clear();
                } else if (b < 0x20) {
                    control(b);
                } else {
                    print(b);
                }
                break;
            case State::Command: command(b); break;
            case State::SkipData: {
                // The rest of a bit image: skipped in one step.
                const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(skip_, bytes.size() - i));
                skip_ -= n;
                i += n - 1;
                if (skip_ == 0) state_ = State::Text;
                break;
            }
            case State::SkipToNul:
                if (b == kNul || --skip_to_nul_left_ <= 0) state_ = State::Text;
                break;
        }
    }
}

void Interpreter::command(std::uint8_t byte) {
    command_.push_back(static_cast<char>(byte));
    if (command_.size() >= header_size(command_)) {
        state_ = State::Text;
        execute();
    }
}

void Interpreter::execute() {
    const std::string& c = command_;
    const unsigned letter = byte_at(c, 0);
    auto skip = [this](std::uint32_t n) {
        skip_ = n;
        if (n > 0) state_ = State::SkipData;
    };
    auto skip_list = [this](int max) {
        skip_to_nul_left_ = max + 1;
        state_ = State::SkipToNul;
    };
    switch (letter) {
        case '@': reset(); break;
        case 'E': emphasised_ = true; break;
        case 'F': emphasised_ = false; break;
        case 'G': double_strike_ = true; break;
        case 'H': double_strike_ = false; break;
        case '4': italic_ = true; break;
        case '5': italic_ = false; break;
        case '-':
            if (is_on(byte_at(c, 1)))
                underline_ = true;
            else if (is_off(byte_at(c, 1)))
                underline_ = false;
            break;
        case kSo: line_double_width_ = true; break;
        case 'W':
            if (is_on(byte_at(c, 1)))
                double_width_ = true;
            else if (is_off(byte_at(c, 1)))
                double_width_ = line_double_width_ = false;
            break;
        case 'P': pitch_ = Pitch::Cpi10; break;
        case 'M': pitch_ = Pitch::Cpi12; break;
        case 'g': pitch_ = Pitch::Cpi15; break;
        case kSi: condensed_ = true; break;
        case '!': {  // master select
            const unsigned n = byte_at(c, 1);
            pitch_ = n & 1 ? Pitch::Cpi12 : Pitch::Cpi10;
            condensed_ = n & 4;
            emphasised_ = n & 8;
            double_strike_ = n & 16;
            double_width_ = n & 32;
            italic_ = n & 64;
            underline_ = n & 128;
            break;
        }
        case '0': line_spacing_ = kUnitsPerInch / 8; break;
        case '1': line_spacing_ = kUnitsPerInch * 7 / 72; break;
        case '2': line_spacing_ = kUnitsPerInch / 6; break;
        case '3': line_spacing_ = static_cast<int>(byte_at(c, 1)) * (kUnitsPerInch / 216); break;
        case 'A': line_spacing_ = static_cast<int>(byte_at(c, 1)) * (kUnitsPerInch / 72); break;
        case '+': line_spacing_ = static_cast<int>(byte_at(c, 1)) * (kUnitsPerInch / 360); break;
        case 'J': line_feed(static_cast<int>(byte_at(c, 1)) * (kUnitsPerInch / 216), false); break;
        case 'C': {
            if (c.size() == 2) {  // n lines of the current spacing
                const int n = static_cast<int>(byte_at(c, 1));
                if (n > 0 && line_spacing_ > 0) form_length_ = n * line_spacing_;
            } else {  // 0, then n inches
                const int n = static_cast<int>(byte_at(c, 2));
                if (n >= 1 && n <= 22) form_length_ = n * kUnitsPerInch;
            }
            break;
        }
        case 'l': {
            const int left = static_cast<int>(byte_at(c, 1)) * column_width();
            if (left < right_margin_) {
                left_margin_ = left;
                x_ = std::max(x_, left_margin_);
            }
            break;
        }
        case 'Q': {
            const int right = static_cast<int>(byte_at(c, 1)) * column_width();
            if (right > left_margin_ && right <= kLineWidth) right_margin_ = right;
            break;
        }
        case '$': {  // absolute position, in 1/60 inch from the left margin
            const int x = left_margin_ + static_cast<int>(word_at(c, 1)) * (kUnitsPerInch / 60);
            if (x < right_margin_) x_ = x;
            break;
        }
        // Bit images: their data is skipped.
        case '*': {
            const unsigned m = byte_at(c, 1);
            const std::uint32_t per_column = m >= 64 ? 6 : m >= 32 ? 3 : 1;
            skip(word_at(c, 2) * per_column);
            break;
        }
        case 'K':
        case 'L':
        case 'Y':
        case 'Z': skip(word_at(c, 1)); break;
        case '^': skip(word_at(c, 2) * 2u); break;
        case '(': skip(word_at(c, 2)); break;
        case '.': {  // uncompressed raster: m rows of nL+256nH dots
            const std::uint32_t dots = word_at(c, 5);
            skip(byte_at(c, 4) * ((dots + 7) / 8));
            break;
        }
        case '&': {  // user-defined characters n to m, an attribute and 11 columns each
            const unsigned n = byte_at(c, 2), m = byte_at(c, 3);
            if (m >= n) skip((m - n + 1) * 12u);
            break;
        }
        case 'B': skip_list(16); break;  // vertical tabs
        case 'D': skip_list(32); break;  // horizontal tabs
        case 'b': skip_list(16); break;  // vertical tabs of a channel
        default: break;                  // x (quality) and the rest: nothing to draw
    }
}

void Interpreter::control(std::uint8_t byte) {
    switch (byte) {
        case kCr: x_ = left_margin_; break;
        case kLf:
        case kVt: line_feed(line_spacing_, true); break;
        case kFf: form_feed(); break;
        case kBs:
            if (x_ - char_width() >= left_margin_) x_ -= char_width();
            break;
        case kHt: {
            const int stop = 8 * column_width();
            const int next = left_margin_ + ((x_ - left_margin_) / stop + 1) * stop;
            if (next <= right_margin_) x_ = next;
            break;
        }
        case kSo: line_double_width_ = true; break;
        case kDc4: line_double_width_ = false; break;
        case kSi: condensed_ = true; break;
        case kDc2: condensed_ = false; break;
        default: break;  // NUL, BEL, DC1, DC3, CAN and the rest: nothing visible
    }
}

void Interpreter::print(std::uint8_t byte) {
    if (x_ + char_width() > right_margin_ && x_ > left_margin_) line_feed(line_spacing_, true);  // wrap
    const int w = char_width();
    if (page_characters_ >= kMaxPageCharacters) {
        x_ += w;  // the head moves on; the page holds no more
        return;
    }
    ++page_characters_;
    const Style s = style();
    Run* last = page_.runs.empty() ? nullptr : &page_.runs.back();
    // A character too wide for the space between the margins is printed at
    // the left margin on a line of its own, never joined to a run that ends
    // there (a margin moved to the end of a run puts it there).
    const bool fits = x_ + w <= right_margin_;
    if (fits && last && last->y == y_ && last->char_width == w && last->line_pitch == line_spacing_ &&
        last->style == s && last->x + static_cast<int>(last->text.size()) * w == x_) {
        last->text.push_back(static_cast<char>(byte));
    } else {
        page_.runs.push_back(Run{x_, y_, w, line_spacing_, s, std::string(1, static_cast<char>(byte))});
    }
    x_ += w;
}

void Interpreter::line_feed(int distance, bool carriage_return) {
    if (carriage_return) {
        x_ = left_margin_;
        line_double_width_ = false;
    }
    y_ += distance;
    // The next line would run past the page: the page ends.
    if (y_ + line_spacing_ > form_length_) form_feed();
}

void Interpreter::form_feed() {
    Page done = std::move(page_);
    page_ = Page{};
    page_characters_ = 0;
    x_ = left_margin_;
    y_ = 0;
    line_double_width_ = false;
    ++pages_out_;
    on_page_(std::move(done));
}

void Interpreter::finish() {
    if (state_ == State::Command) state_ = State::Text;  // an unfinished command prints nothing
    if (page_started()) form_feed();
}

}  // namespace printer
