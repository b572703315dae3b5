#pragma once
// The PC as the screens see it: the graphics library, the console, the
// keyboard and its line-buffered input stream, the speaker, the printer and
// the clock, as free functions over the current Machine. This is the one
// header a screen includes from the platform.
//
// Model:
//  - Screen: 640x480 pixels of colour indices 0-15 (EGA palette); index 0
//    shows the background colour set by setbkcolor(), at once.
//  - Console: 80x30 cells of 8x16 over the drawing; text is code page 437.
//    A printed character repaints its cell (white glyph on index 0).
//  - Text arguments: format strings and outtextxy texts are the program's
//    own UTF-8 literals and are turned into code page 437 here; the values
//    given to %s are code-page-437 bytes already (typed or read from a file)
//    and pass unchanged.
//  - Time passes only in key waits, delay() and kbhit() polls, through the
//    front end; headless runs use virtual time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/answer_filler.h"
#include "core/cp437.h"
#include "platform/graphics.h"
#include "platform/notices.h"

namespace pc {

// ---- graphics (driver 0, path "": the 640x480 16-colour mode) ----
void initgraph();  // fresh screen, default state, console cursor top-left
void closegraph();
void cleardevice();
void setcolor(int c);
void setbkcolor(int c);
void setfillstyle(int pattern, int c);
void floodfill(int x, int y, int border);
void rectangle(int l, int t, int r, int b);
void line(int x1, int y1, int x2, int y2);
void circle(int x, int y, int radius);
void putpixel(int x, int y, int c);
int getpixel(int x, int y);
void settextstyle(int font, int direction, int size);
void outtextxy(int x, int y, const char* utf8_text);
std::size_t imagesize(int l, int t, int r, int b);
void getimage(int l, int t, int r, int b, void* buffer);
void putimage(int x, int y, const void* buffer, DrawMode op);
ViewPort getviewsettings();
int getmaxx();
int getmaxy();
int getmaxcolor();

// ---- console ----
// printf: the format (UTF-8) is turned into code page 437, then formatted
// with C semantics; %s values pass as code-page-437 bytes.
void printf(const char* utf8_format, ...) __attribute__((format(printf, 1, 2)));
void print(std::string_view utf8_text);    // the text as it stands, no format
void puts(const char* utf8_text);          // the text, then "\n"
void print_cp437(std::string_view bytes);  // raw code-page-437 bytes
// format_cp437, the same into a string (files, printer), is the core's
// (core/cp437.h), included here.

// ---- keyboard ----
int getch();   // no echo; 0 then the scan code for a key without a character
int getche();  // with echo at the console cursor
bool kbhit();

// ---- the line-buffered input stream "stdin" ----
void scan_word(char* buf, std::size_t cap);   // "%s"
bool scan_float(float& value);                // "%f"; false: not a number
bool scan_int16(std::int16_t& value);         // "%d"
std::uint8_t scan_char();                     // "%c" / "%*c"
void gets(char* buf, std::size_t cap);        // gets(), bounded
void gets_fresh(char* buf, std::size_t cap);  // a line typed at this prompt
void discard_input_line();                    // drops the rest of the line
// The same reads at a prompt whose empty answer may be given for the user
// (platform/answer_filler.h); a typed answer, or what is left of a typed
// line, always comes first.
void scan_word(char* buf, std::size_t cap, const EmptyAnswer& answer);
bool scan_float(float& value, const EmptyAnswer& answer);

// ---- speaker and time ----
void sound(unsigned freq_hz);  // 18 Hz or less leaves the speaker as it is
void nosound();
void delay(unsigned delay_ms);

// ---- beside the screen, and waits on something outside the program ----
// A notice beside the screen (platform/notices.h; empty: withdrawn), and
// one slice of a wait for another program (up to delay_ms of real time,
// keys kept; the program may be ended meanwhile).
void notice(Notice kind, std::string_view text);
void wait_outside(unsigned delay_ms);

// ---- printer (stdprn and biosprint reach one stream, in call order) ----
void prn_write(std::string_view cp437_bytes);
void prn_printf(const char* utf8_format, ...) __attribute__((format(printf, 1, 2)));
int biosprint(int cmd, int byte, int port);

// ---- clock: asctime(localtime(time(NULL))) ----
std::string asctime_now();

// ---- random numbers ----
int rand();         // 0..32767, the C standard's example generator
int random(int n);  // (rand() * n) / 32768

// ---- ending the program ----
[[noreturn]] void exit_program(int status);

}  // namespace pc
