// The console holds its scrolls back until the frame is next used. Whatever
// comes between two line ends (drawing, reading pixels, taking the frame),
// the screen must be the one a console that moves the frame at every line
// end would show, and the drawn texts and lines a text front end reads
// must have moved with it. The machine orders the two (platform/
// machine.h): the verbs are called through it, as the screens call them.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/console_font.h"
#include "platform/frame_view.h"
#include "platform/graphics.h"
#include "platform/platform_test_support.h"

namespace {

using pc::DrawingRecorder;
using pc::FrameView;
using pc::Graphics;
using pc::kCellHeight;
using pc::kCellWidth;
using pc::kConsoleColumns;
using pc::kConsoleRows;
using pc::kScreenHeight;
using pc::kScreenWidth;
using pc::Machine;

// The console's rules done the plain way: every pixel stored as it comes,
// the frame moved up at once at every line end past the last row.
class PlainConsole {
public:
    explicit PlainConsole(Graphics& g) : g_(g) {}

    void reset() { grid_.assign(kConsoleRows, std::string(kConsoleColumns, ' ')), col_ = 0, row_ = 0; }
    void clear_grid() { grid_.assign(kConsoleRows, std::string(kConsoleColumns, ' ')); }
    void write(const std::string& bytes) {
        for (const char c : bytes) put(static_cast<std::uint8_t>(c));
    }
    void put(std::uint8_t ch) {
        if (ch == '\n') return line_end();
        if (ch == '\r') {
            col_ = 0;
            return;
        }
        if (ch == '\b') {
            col_ = col_ > 0 ? col_ - 1 : 0;
            return;
        }
        if (ch == '\t') {
            do put(' ');
            while (col_ % 8 != 0 && col_ < kConsoleColumns);
            return;
        }
        if (col_ == kConsoleColumns) line_end();
        paint(row_, col_++, ch);
        if (col_ == kConsoleColumns) line_end();
    }
    void rub_out() {
        if (col_ == 0 && row_ == 0) return;
        if (col_ == 0) {
            --row_;
            col_ = kConsoleColumns;
        }
        paint(row_, --col_, ' ');
    }
    char cell(int row, int col) const { return grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    int row() const { return row_; }
    int column() const { return col_; }

private:
    void paint(int row, int col, std::uint8_t ch) {
        grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = static_cast<char>(ch);
        for (int dy = 0; dy < kCellHeight; ++dy)
            for (int dx = 0; dx < kCellWidth; ++dx)
                g_.frame().at(col * kCellWidth + dx, row * kCellHeight + dy) =
                    (pc::kConsoleFont[ch][dy] >> (7 - dx)) & 1 ? 15 : 0;
    }
    void line_end() {
        col_ = 0;
        if (++row_ < kConsoleRows) return;
        row_ = kConsoleRows - 1;
        pc::Frame& f = g_.frame();
        for (int y = 0; y < kScreenHeight; ++y) {
            if (y + kCellHeight < kScreenHeight)
                std::memcpy(f.row(y), f.row(y + kCellHeight), kScreenWidth);
            else
                std::memset(f.row(y), 0, kScreenWidth);
        }
        grid_.erase(grid_.begin());
        grid_.emplace_back(kConsoleColumns, ' ');
        g_.scrolled_up(kCellHeight);
    }

    Graphics& g_;
    std::vector<std::string> grid_ = std::vector<std::string>(kConsoleRows, std::string(kConsoleColumns, ' '));
    int col_ = 0, row_ = 0;
};

// The machine, with the console's scrolls held back, and its drawing verbs
// as Graphics names them, each called through the machine as pc.h calls it.
struct Held : pc::TestMachine {
    pc::Console& console = m.console();

    void setcolor(int c) { m.pen().setcolor(c); }
    void setfillstyle(int pattern, int c) { m.pen().setfillstyle(pattern, c); }
    void settextstyle(int font, int direction, int size) { m.pen().settextstyle(font, direction, size); }
    void line(int x1, int y1, int x2, int y2) { m.line(x1, y1, x2, y2); }
    void rectangle(int l, int t, int r, int b) { m.rectangle(l, t, r, b); }
    void circle(int x, int y, int radius) { m.painter().circle(x, y, radius); }
    void put_pixel(int x, int y, int c, pc::DrawMode mode) { m.painter().put_pixel(x, y, c, mode); }
    void floodfill(int x, int y, int border) { m.painter().floodfill(x, y, border); }
    void outtextxy(int x, int y, std::string_view text) { m.painter().outtextxy(x, y, text); }
    void getimage(int l, int t, int r, int b, void* buffer) { m.painter().getimage(l, t, r, b, buffer); }
    void putimage(int x, int y, const void* buffer, pc::DrawMode op) { m.painter().putimage(x, y, buffer, op); }
    int getpixel(int x, int y) { return m.painter().getpixel(x, y); }
};

// The same session on both, step by step, with random text, line ends in
// runs, every drawing verb and every way of reading the screen in between.
// Listening, the verbs are recorded (and so make the held scrolls first);
// not listening, as the headless program draws, the outlines among them
// (rectangles, rows and columns, a screen's frame) are kept by the console
// over its held scrolls.
struct Pair {
    Held held_m;
    Graphics plain_g;
    DrawingRecorder plain_drawing;
    pc::Console& held = held_m.console;
    PlainConsole plain{plain_g};
    std::mt19937 rng;
    bool listening;

    explicit Pair(unsigned seed, bool listen = true) : rng(seed), listening(listen) {
        if (!listening) return;
        held_m.m.record_drawing();
        plain_g.listen(&plain_drawing);
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::string text() {
        std::string s;
        for (int n = pick(0, 120); n > 0; --n) {
            const int k = pick(0, 99);
            s.push_back(k < 12   ? '\n'
                        : k < 14 ? '\t'
                        : k < 16 ? '\b'
                        : k < 17 ? '\r'
                                 : static_cast<char>(pick(0x20, 0xFF)));
        }
        return s;
    }

    template <class F>
    void draw(F&& verb) {
        verb(held_m);
        verb(plain_g);
    }

    // One step; reading steps compare what they read.
    void step() {
        const int x = pick(-20, 660), y = pick(-20, 500), x2 = pick(-20, 660), y2 = pick(-20, 500);
        const int c = pick(0, 15);
        switch (pick(0, listening ? 17 : 21)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: {
                const std::string s = text();
                held.write(s);
                plain.write(s);
                break;
            }
            case 6: {  // a run of line ends, nothing looking
                const std::string s(static_cast<std::size_t>(pick(1, 40)), '\n');
                held.write(s);
                plain.write(s);
                break;
            }
            case 7:
                held.rub_out();
                plain.rub_out();
                break;
            case 8:
                draw([&](auto& g) {
                    g.setcolor(c);
                    g.line(x, y, x2, y2);
                });
                break;
            case 9:
                draw([&](auto& g) {
                    g.setcolor(c);
                    g.rectangle(x, y, x2, y2);
                    g.circle(x2, y2, c * 7);
                });
                break;
            case 10:
                draw([&](auto& g) { g.put_pixel(x, y, c, c % 2 ? pc::DrawMode::Xor : pc::DrawMode::Copy); });
                break;
            case 11:
                draw([&](auto& g) {
                    g.setfillstyle(1, c);
                    g.floodfill(x, y, 15);
                });
                break;
            case 12:
                draw([&](auto& g) {
                    g.setcolor(c);
                    g.settextstyle(1, 0, 1 + c % 4);
                    g.outtextxy(x, y, "KAR-VEN");
                });
                break;
            case 13: {
                std::vector<std::uint8_t> img(Graphics::imagesize(0, 0, 63, 47));
                const int l = pick(0, 576), t = pick(0, 432);
                draw([&](auto& g) {
                    g.getimage(l, t, l + 63, t + 47, img.data());
                    g.putimage(x, y, img.data(), pc::DrawMode::Xor);
                });
                break;
            }
            case 14:
                if (pick(0, 3) == 0) {  // rarely: the screen cleared, or a fresh one
                    held_m.m.cleardevice();
                    plain_g.cleardevice();
                    plain.clear_grid();
                    if (pick(0, 1)) {
                        held_m.m.initgraph();
                        plain_g.reset();
                        plain.reset();
                    }
                }
                break;
            case 15:
                ASSERT_EQ(held_m.getpixel(x, y), plain_g.getpixel(x, y)) << "getpixel(" << x << ", " << y << ")";
                break;
            case 16: {
                std::vector<std::uint8_t> a(Graphics::imagesize(0, 0, 99, 59)), b(a.size());
                const int l = pick(0, 540), t = pick(0, 420);
                held_m.getimage(l, t, l + 99, t + 59, a.data());
                plain_g.getimage(l, t, l + 99, t + 59, b.data());
                ASSERT_EQ(a, b) << "getimage at (" << l << ", " << t << ")";
                break;
            }
            case 18:  // the screens' frame, drawn again after a record
                draw([&](auto& g) {
                    g.setcolor(c);
                    g.rectangle(4, 4, 635, 475);
                    g.rectangle(0, 0, 639, 479);
                });
                break;
            case 19:
                draw([&](auto& g) {
                    g.setcolor(c);
                    g.rectangle(x, y, x2, y2);
                });
                break;
            case 20:
                draw([&](auto& g) {
                    g.setcolor(c);
                    c % 2 ? g.line(x, y, x2, y) : g.line(x, y, x, y2);
                });
                break;
            case 21:
                draw([&](auto& g) {
                    g.setcolor(c);
                    g.rectangle(0, 0, 640, 480);
                });
                break;
            default: same_screen(); break;
        }
    }

    // The frames handed over so far, the newest last, by number.
    std::vector<std::pair<std::uint64_t, pc::Frame>> handed;

    // What the view says changed since the frame handed over before is the
    // pixels that differ from it, and holds every pixel that differs from
    // earlier ones (the newest, and one further back); a frame of the same
    // number is the same frame.
    void same_changes(const FrameView& view) {
        const pc::Frame& now = view.screen()->frame;
        if (!handed.empty() && handed.back().first == view.generation()) {
            ASSERT_TRUE(handed.back().second == now) << "frame " << view.generation() << " changed unsaid";
            return;
        }
        if (!handed.empty()) {
            ASSERT_EQ(view.changed_since(handed.back().first), pc::pixels_between(handed.back().second, now))
                << "since frame " << handed.back().first;
        }
        for (std::size_t i = 0; i < handed.size(); ++i) {
            if (i + 3 < handed.size() && i != handed.size() / 2) continue;
            const auto& [generation, frame] = handed[i];
            ASSERT_TRUE(pc::changes_within(frame, now, view.changed_since(generation)))
                << "since frame " << generation << " of " << view.generation();
        }
        handed.emplace_back(view.generation(), now);
    }

    void same_screen() {
        // The frame as a front end is handed it.
        const FrameView held_view = held_m.m.frame_view();
        ASSERT_TRUE(held_view.screen()->frame == plain_g.screen().frame);
        same_changes(held_view);
        ASSERT_EQ(held_view.drawing() != nullptr, listening);
        if (listening) {
            ASSERT_TRUE(*held_view.drawing() == plain_drawing);
        }
        ASSERT_EQ(held.row(), plain.row());
        ASSERT_EQ(held.column(), plain.column());
        for (int r = 0; r < kConsoleRows; ++r)
            for (int col = 0; col < kConsoleColumns; ++col)
                ASSERT_EQ(held.cell(r, col), static_cast<std::uint8_t>(plain.cell(r, col))) << r << "," << col;
    }
};

void run_pairs(bool listening) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Pair p(seed, listening);
        for (int i = 0; i < 300; ++i) {
            p.step();
            if (testing::Test::HasFatalFailure()) return;
        }
        p.same_screen();
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(Console, HeldBackScrollsShowTheSameScreensAsScrollingAtOnce) { run_pairs(true); }

TEST(Console, OutlinesKeptOverHeldScrollsShowTheSameScreensAsDrawingAtOnce) { run_pairs(false); }

// A full block printed on the last row, then 29 line ends: the block is on
// the top row, everything under it blank. Each way to the pixels, reading or
// drawing, and each frame handed over, must find it there; a clear and a
// fresh screen forget the scrolls unmade.
TEST(Console, EachWayToThePixelsSeesTheScrollsBeforeIt) {
    struct Case {
        const char* what;
        int (*use)(Machine&);
        int expected;
    };
    const Case cases[] = {
        {"getpixel", [](Machine& m) { return m.painter().getpixel(0, 3); }, 15},
        {"the frame handed over", [](Machine& m) { return static_cast<int>(m.frame_view().screen()->frame.at(0, 3)); },
         15},
        {"getimage",
         [](Machine& m) {
             std::uint8_t img[4 + 1];
             m.painter().getimage(0, 3, 0, 3, img);
             return static_cast<int>(img[4]);
         },
         15},
        {"XOR pixel",
         [](Machine& m) {
             m.painter().put_pixel(0, 3, 15, pc::DrawMode::Xor);
             return m.painter().getpixel(0, 3);
         },
         0},
        {"line",
         [](Machine& m) {
             m.pen().setcolor(2);
             m.line(0, 100, 639, 100);
             return m.painter().getpixel(0, 100);
         },
         2},
        {"a text of blanks, recorded",
         [](Machine& m) {
             m.record_drawing();
             m.painter().outtextxy(0, 100, " ");  // sets no pixel
             const auto& texts = m.frame_view().drawing()->texts();
             return texts.empty() ? -1 : texts.back().y;
         },
         100},
        {"putimage",
         [](Machine& m) {
             const std::uint8_t img[4 + 1] = {0, 0, 0, 0, 6};
             m.painter().putimage(0, 200, img, pc::DrawMode::Copy);
             return m.painter().getpixel(0, 200);
         },
         6},
        {"floodfill",
         [](Machine& m) {
             m.pen().setfillstyle(1, 4);
             m.painter().floodfill(20, 3, 15);
             return m.painter().getpixel(20, 100);
         },
         4},
        {"cleardevice",
         [](Machine& m) {
             m.cleardevice();
             return m.painter().getpixel(0, 3);
         },
         0},
        {"a fresh screen",
         [](Machine& m) {
             m.initgraph();
             return static_cast<int>(m.frame_view().screen()->frame.at(0, 3));
         },
         0},
    };
    for (const Case& c : cases) {
        Held h;
        h.console.write(std::string(kConsoleRows - 1, '\n'));
        h.console.write("\xDB");
        h.console.write(std::string(kConsoleRows - 1, '\n'));
        EXPECT_EQ(c.use(h.m), c.expected) << c.what;
    }
}

// The frame handed over says which pixels changed since the one before:
// exactly those that differ, so nothing for what was written again over
// itself or drawn and undone between two frames.
TEST(Console, TheFrameHandedOverSaysWhichPixelsChanged) {
    pc::TestMachine t;
    pc::Console& console = t.m.console();
    pc::Frame before = t.m.frame_view().screen()->frame;
    std::uint64_t generation = t.m.frame_view().generation();
    // What changed since the last step, as the view says and as the pixels do.
    struct Said {
        pc::PixelRect told, differ;
    };
    auto step = [&](auto&& draw) {
        draw();
        const FrameView view = t.m.frame_view();
        const Said said{view.changed_since(generation), pc::pixels_between(before, view.screen()->frame)};
        before = view.screen()->frame;
        generation = view.generation();
        return said;
    };
    const Said letter = step([&] { console.write("\n\n   A"); });
    EXPECT_FALSE(letter.told.empty());
    EXPECT_EQ(letter.told, letter.differ);
    EXPECT_TRUE(step([&] { console.write("\r   A"); }).told.empty());  // the same cells again
    EXPECT_TRUE(step([&] { console.write("      "); }).told.empty());  // blanks over blanks
    const Said frame = step([&] {
        t.m.pen().setcolor(14);
        t.m.rectangle(4, 4, 635, 475);
    });
    EXPECT_EQ(frame.told, pc::PixelRect({4, 4, 635, 475}));
    EXPECT_TRUE(step([&] { t.m.rectangle(4, 4, 635, 475); }).told.empty());
    const Said rubbed = step([&] { console.rub_out(); });
    EXPECT_TRUE(rubbed.told.empty());  // a blank
    // A screen cleared and drawn again as it was (a menu after a wrong key),
    // and a text shown and wiped again with XOR between two frames.
    const auto draw_menu = [&] {
        t.m.cleardevice();
        t.m.pen().setcolor(14);
        t.m.rectangle(4, 4, 635, 475);
        t.m.painter().outtextxy(150, 70, "(I)ntrodurre: ");
    };
    EXPECT_FALSE(step(draw_menu).told.empty());
    EXPECT_TRUE(step(draw_menu).told.empty());
    EXPECT_TRUE(step([&] {
                    std::vector<std::uint8_t> img(pc::Graphics::imagesize(100, 60, 300, 100));
                    t.m.painter().getimage(100, 60, 300, 100, img.data());
                    t.m.painter().putimage(20, 200, img.data(), pc::DrawMode::Xor);
                    t.m.painter().putimage(20, 200, img.data(), pc::DrawMode::Xor);
                }).told.empty());
    const Said scrolled = step([&] { console.write(std::string(kConsoleRows, '\n')); });
    EXPECT_FALSE(scrolled.told.empty());
    EXPECT_EQ(scrolled.told, scrolled.differ);
    // Nothing at all: the same frame, under the same number.
    const std::uint64_t last = generation;
    EXPECT_TRUE(step([] {}).told.empty());
    EXPECT_EQ(generation, last);
    // The cursor moved, no pixel: a new frame that changed no pixel.
    EXPECT_TRUE(step([&] { console.write("\r"); }).told.empty());
    EXPECT_GT(generation, last);
}

}  // namespace
