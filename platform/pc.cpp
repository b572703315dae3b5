/*
 * Passes each free function the screens call to the current Machine and keeps no state of its own.
 * Formatted and plain text becomes code page 437 first; console text then goes through
 * print_cp437() and printer text through prn_write(). Drawing and pen settings have separate ways
 * into the graphics, while rectangles and lines go to the machine itself. A read with an empty
 * answer registers that answer with the machine only while it runs.
 */
#include "platform/pc.h"

#include <cstdarg>

#include "core/cp437.h"
#include "platform/machine.h"

namespace pc {

namespace {

Machine& m() { return Machine::current(); }
// The verbs that touch pixels, and those that only set the pen.
Graphics& g() { return Machine::current().painter(); }
Graphics& pen() { return Machine::current().pen(); }

// Gives the lines typed during one read the answer of its prompt.
class PromptAnswer {
public:
    // Only the address is handed over, so the answer must outlive this object.
    explicit PromptAnswer(const EmptyAnswer& answer) { Machine::current().set_empty_answer(&answer); }
    // Runs on every way out of the read, an exception included. It sets null and does not bring
    // back an earlier answer, so two of these must not be nested.
    ~PromptAnswer() { Machine::current().set_empty_answer(nullptr); }
    // A copy's destructor would withdraw the answer while the first object is still in use.
    PromptAnswer(const PromptAnswer&) = delete;
    PromptAnswer& operator=(const PromptAnswer&) = delete;
};

}  // namespace

void initgraph() { m().initgraph(); }
void closegraph() { m().closegraph(); }
void cleardevice() { m().cleardevice(); }
void setcolor(int c) { pen().setcolor(c); }
void setbkcolor(int c) { pen().setbkcolor(c); }
void setfillstyle(int pattern, int c) { pen().setfillstyle(pattern, c); }
void floodfill(int x, int y, int border) { g().floodfill(x, y, border); }
void rectangle(int l, int t, int r, int b) { m().rectangle(l, t, r, b); }
void line(int x1, int y1, int x2, int y2) { m().line(x1, y1, x2, y2); }
void circle(int x, int y, int radius) { g().circle(x, y, radius); }
void putpixel(int x, int y, int c) { g().putpixel(x, y, c); }
int getpixel(int x, int y) { return g().getpixel(x, y); }
void settextstyle(int font, int direction, int size) { pen().settextstyle(font, direction, size); }
void outtextxy(int x, int y, const char* utf8_text) { g().outtextxy(x, y, core::cp437::from_utf8(utf8_text)); }
std::size_t imagesize(int l, int t, int r, int b) { return Graphics::imagesize(l, t, r, b); }
void getimage(int l, int t, int r, int b, void* buffer) { g().getimage(l, t, r, b, buffer); }
void putimage(int x, int y, const void* buffer, DrawMode op) { g().putimage(x, y, buffer, op); }
ViewPort getviewsettings() { return pen().getviewsettings(); }
int getmaxx() { return Graphics::getmaxx(); }
int getmaxy() { return Graphics::getmaxy(); }
int getmaxcolor() { return Graphics::getmaxcolor(); }

void print_cp437(std::string_view bytes) {
    // Printing nothing ends here, before the display check.
    if (bytes.empty()) return;
    Machine& mc = m();
    mc.check_display();
    mc.console().write(bytes);
}

void printf(const char* utf8_format, ...) {
    std::va_list args;
    va_start(args, utf8_format);
    const std::string text = core::vformat_cp437(utf8_format, args);
    va_end(args);
    print_cp437(text);
}

void print(std::string_view utf8_text) { print_cp437(core::cp437::from_utf8(utf8_text)); }

void puts(const char* utf8_text) {
    print_cp437(core::cp437::from_utf8(utf8_text));
    // Written on its own, so an empty text still gives its line end although print_cp437() drops
    // the text.
    print_cp437("\n");
}

int getch() { return m().getch(); }
int getche() { return m().getche(); }
bool kbhit() { return m().kbhit(); }

void scan_word(char* buf, std::size_t cap) { m().input().read_word(buf, cap); }
bool scan_float(float& value) { return m().input().read_float(value); }
bool scan_int16(std::int16_t& value) { return m().input().read_int16(value); }
std::uint8_t scan_char() { return m().input().read_char(); }
void gets(char* buf, std::size_t cap) { m().input().read_line(buf, cap); }
void gets_fresh(char* buf, std::size_t cap) { m().input().read_fresh_line(buf, cap); }
void discard_input_line() { m().input().discard_line(); }
void scan_word(char* buf, std::size_t cap, const EmptyAnswer& answer) {
    // The object needs its name: an unnamed temporary would end with this statement and withdraw
    // the answer before the read begins.
    const PromptAnswer at(answer);
    m().input().read_word(buf, cap);
}
bool scan_float(float& value, const EmptyAnswer& answer) {
    const PromptAnswer at(answer);
    return m().input().read_float(value);
}

void sound(unsigned freq_hz) { m().sound(freq_hz); }
void nosound() { m().nosound(); }
void delay(unsigned delay_ms) { m().delay(delay_ms); }
void notice(Notice kind, std::string_view text) { m().notice(kind, text); }
void wait_outside(unsigned delay_ms) { m().wait_outside(delay_ms); }

void prn_write(std::string_view cp437_bytes) { m().printer().write(cp437_bytes); }

void prn_printf(const char* utf8_format, ...) {
    std::va_list args;
    va_start(args, utf8_format);
    const std::string text = core::vformat_cp437(utf8_format, args);
    va_end(args);
    prn_write(text);
}

int biosprint(int cmd, int byte, int port) {
    (void)port;
    if (cmd == 0) {
        // Only the low byte is printed: 0x141 goes out as 0x41. Commands other than 0 print
        // nothing and return the same status.
        const char b = static_cast<char>(byte & 0xFF);
        prn_write(std::string_view(&b, 1));
    }
    return 0x90;  // selected, not busy
}

std::string asctime_now() { return m().clock_text(); }

int rand() { return m().rand(); }
// Scales instead of taking a remainder: for n = 6, a rand() of 16384 gives 98304 / 32768 = 3 and
// 32767 gives 5, so a positive n yields 0 to n - 1.
int random(int n) {
    return static_cast<int>((static_cast<std::int32_t>(m().rand()) * static_cast<std::int32_t>(n)) / 32768);
}

void exit_program(int status) { m().exit_program(status); }

}  // namespace pc
