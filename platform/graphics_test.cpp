#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/platform_test_support.h"

namespace pc {
namespace {

int count(const Graphics& g, int colour) {
    int n = 0;
    const Frame& f = g.frame();
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) n += f.at(x, y) == colour;
    return n;
}

TEST(Graphics, RectangleDrawsExactlyItsOutline) {
    Graphics g;
    g.reset();
    g.setcolor(14);
    g.rectangle(2, 3, 6, 5);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool on_edge = (x >= 2 && x <= 6 && (y == 3 || y == 5)) || (y >= 3 && y <= 5 && (x == 2 || x == 6));
            EXPECT_EQ(g.getpixel(x, y), on_edge ? 14 : 0) << x << "," << y;
        }
    EXPECT_EQ(count(g, 14), 5 * 2 + 1 * 2);
}

TEST(Graphics, RectanglePastTheScreenShowsOnlyTopAndLeft) {
    Graphics g;
    g.reset();
    g.setcolor(7);
    g.rectangle(0, 0, 640, 480);
    EXPECT_EQ(count(g, 7), 640 + 479);
    for (int x = 0; x < 640; ++x) EXPECT_EQ(g.getpixel(x, 0), 7);
    for (int y = 0; y < 480; ++y) EXPECT_EQ(g.getpixel(0, y), 7);
    EXPECT_EQ(g.getpixel(639, 1), 0);
    EXPECT_EQ(g.getpixel(1, 479), 0);
}

// rectangle() draws its sides together: the pixels and the records must be
// those of its four lines drawn one after the other, whichever corners it
// is given and however much of it is off the screen.
TEST(Graphics, RectangleIsItsFourLines) {
    const struct {
        int l, t, r, b;
    } cases[] = {
        {4, 4, 635, 475},    {635, 475, 4, 4},   {10, 20, 10, 300},    {10, 20, 300, 20},
        {7, 7, 7, 7},        {-5, -5, 644, 484}, {-50, 100, -10, 200}, {600, 100, 700, 50},
        {100, -30, 200, -1}, {0, 470, 639, 900}, {639, 0, 640, 479},   {-20, 50, 100, 90},
    };
    for (const auto& c : cases) {
        Graphics boxed, lined;
        DrawingRecorder boxed_drawing, lined_drawing;
        boxed.listen(&boxed_drawing);
        lined.listen(&lined_drawing);
        for (Graphics* g : {&boxed, &lined}) {
            g->reset();
            g->setcolor(3);
            g->line(0, 240, 639, 240);  // something to draw over
            g->setcolor(12);
        }
        boxed.rectangle(c.l, c.t, c.r, c.b);
        lined.line(c.l, c.t, c.r, c.t);
        lined.line(c.r, c.t, c.r, c.b);
        lined.line(c.r, c.b, c.l, c.b);
        lined.line(c.l, c.b, c.l, c.t);
        EXPECT_TRUE(boxed.frame() == lined.frame()) << c.l << "," << c.t << "," << c.r << "," << c.b;
        EXPECT_TRUE(boxed_drawing == lined_drawing) << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

TEST(Graphics, LinesAndCirclesAreClipped) {
    Graphics g;
    g.reset();
    g.setcolor(2);
    g.line(-100, -50, 700, 530);
    g.circle(0, 0, 30);
    g.circle(639, 479, 2000);
    EXPECT_GT(count(g, 2), 0);  // drew what is on screen, nothing else crashed
    Graphics h;
    h.reset();
    h.setcolor(4);
    h.circle(300, 300, 2);
    // A radius-2 circle: the 12 pixels of the midpoint rule, centre clear.
    EXPECT_EQ(count(h, 4), 12);
    EXPECT_EQ(h.getpixel(300, 300), 0);
    EXPECT_EQ(h.getpixel(302, 300), 4);
    EXPECT_EQ(h.getpixel(300, 298), 4);
}

TEST(Graphics, FloodFillCoversTheWholeFreshScreenAndStopsAtBorders) {
    Graphics g;
    g.reset();
    g.setcolor(14);
    g.rectangle(4, 4, 635, 475);
    g.rectangle(0, 0, 639, 479);
    g.setfillstyle(1, 5);
    g.floodfill(90, 60, 5);  // no pixel of 5 yet: everything but... everything
    EXPECT_EQ(count(g, 5), 640 * 480);

    Graphics h;
    h.reset();
    h.setcolor(0);
    h.setfillstyle(1, 5);
    h.floodfill(1, 1, 5);
    h.rectangle(80, 20, 320, 330);
    h.setfillstyle(1, 4);
    h.floodfill(100, 109, 0);
    EXPECT_EQ(h.getpixel(100, 109), 4);
    EXPECT_EQ(h.getpixel(81, 21), 4);
    EXPECT_EQ(h.getpixel(80, 20), 0);  // the border stays
    EXPECT_EQ(h.getpixel(79, 19), 5);  // outside untouched
    EXPECT_EQ(count(h, 4), 239 * 309);
}

TEST(Graphics, FloodFillFromABorderPixelDoesNothing) {
    Graphics g;
    g.reset();
    g.setcolor(3);
    g.rectangle(10, 10, 20, 20);
    g.setfillstyle(1, 9);
    g.floodfill(10, 15, 3);
    EXPECT_EQ(count(g, 9), 0);
}

TEST(Graphics, XorImagePutTwiceRestoresTheScreen) {
    Graphics g;
    g.reset();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) g.putpixel(x, y, (x * 7 + y * 3) & 15);
    const Frame before = g.frame();
    std::vector<unsigned char> img(Graphics::imagesize(10, 20, 40, 30));
    EXPECT_EQ(img.size(), 4u + 31u * 11u);
    g.getimage(10, 20, 40, 30, img.data());
    g.putimage(600, 470, img.data(), DrawMode::Xor);  // partly off screen
    g.putimage(600, 470, img.data(), DrawMode::Xor);
    EXPECT_TRUE(g.frame() == before);
    // XOR of a box with itself blanks it.
    g.putimage(10, 20, img.data(), DrawMode::Xor);
    for (int y = 20; y <= 30; ++y)
        for (int x = 10; x <= 40; ++x) EXPECT_EQ(g.getpixel(x, y), 0);
    EXPECT_EQ(g.getpixel(9, 20), before.at(9, 20));
}

TEST(Graphics, BackgroundColourChangesWhatIndexZeroShows) {
    Graphics g;
    g.reset();
    g.putpixel(1, 1, 5);
    EXPECT_EQ(g.screen().shown_at(0, 0).r, 0);
    g.setbkcolor(5);
    const Rgb magenta = kEgaPalette[5];
    EXPECT_EQ(g.screen().shown_at(0, 0).r, magenta.r);
    EXPECT_EQ(g.screen().shown_at(0, 0).b, magenta.b);
    EXPECT_EQ(g.getpixel(0, 0), 0);  // storage unchanged
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// A plain breadth-first fill to compare the scan-line fill with.
Frame reference_fill(Frame f, int x, int y, std::uint8_t border, std::uint8_t fill) {
    std::vector<std::pair<int, int>> todo{{x, y}};
    auto open = [&](int px, int py) {
        return Frame::contains(px, py) && f.at(px, py) != border && f.at(px, py) != fill;
    };
    while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        if (!open(px, py)) continue;
        f.at(px, py) = fill;
        todo.push_back({px + 1, py});
        todo.push_back({px - 1, py});
        todo.push_back({px, py + 1});
        todo.push_back({px, py - 1});
    }
    return f;
}

TEST(Graphics, FloodFillMatchesAPlainFillAroundObstacles) {
    // Combs, spirals of rectangles and circles: runs that split and join,
    // regions reachable only by going back up, and pixels already of the
    // fill colour inside the region.
    Graphics g;
    g.reset();
    g.setcolor(3);
    for (int i = 0; i < 20; ++i) g.rectangle(20 + i * 14, 20 + i * 9, 600 - i * 13, 460 - i * 10);
    for (int x = 30; x < 600; x += 17) g.line(x, 100, x, 300 + (x % 50));
    g.circle(320, 240, 100);
    g.circle(320, 240, 37);
    g.setcolor(9);
    g.line(0, 400, 639, 380);
    g.putpixel(321, 241, 9);
    for (const auto& [sx, sy, border] :
         std::vector<std::tuple<int, int, int>>{{5, 5, 3}, {321, 240, 3}, {330, 150, 9}}) {
        Graphics h = g;
        h.setfillstyle(1, 9);
        h.floodfill(sx, sy, border);
        const Frame want = reference_fill(g.frame(), sx, sy, static_cast<std::uint8_t>(border), 9);
        EXPECT_TRUE(h.frame() == want) << sx << "," << sy;
    }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// The frame's rows are a ring that scroll_up() turns. Beside a plain bitmap
// that moves its pixels, every row must read back the same, across the
// ring's end and whatever the origin, and two frames must be equal exactly
// when they show the same pixels.
TEST(Frame, ScrolledRowsReadBackAsABitmapThatMovesItsPixels) {
    using Row = std::array<std::uint8_t, kScreenWidth>;
    std::vector<Row> plain(kScreenHeight, Row{});
    Frame f;
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto colour = [&] { return static_cast<std::uint8_t>(pick(0, 15)); };
    auto at = [&](int x, int y) -> std::uint8_t& {
        return plain[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    // Turns that leave the origin off any cell row, a whole screen, more.
    const int scrolls[] = {0, 1, 7, 16, 100, 333, 479, 480, 1000, -5};
    for (int step = 0; step < 300; ++step) {
        for (int k = 0; k < 20; ++k) {
            const int x = pick(0, kScreenWidth - 1), y = pick(0, kScreenHeight - 1);
            f.at(x, y) = at(x, y) = colour();
        }
        {  // a run along a row
            const int y = pick(0, kScreenHeight - 1), l = pick(0, kScreenWidth), r = pick(l, kScreenWidth);
            const std::uint8_t c = colour();
            std::memset(f.row(y) + l, c, static_cast<std::size_t>(r - l));
            for (int x = l; x < r; ++x) at(x, y) = c;
        }
        {  // a column, walked down the rows
            const int x = pick(0, kScreenWidth - 1), y0 = pick(0, kScreenHeight), y1 = pick(y0, kScreenHeight);
            const std::uint8_t c = colour();
            f.for_rows(y0, y1, [x, c](std::uint8_t* row) { row[x] = c; });
            for (int y = y0; y < y1; ++y) at(x, y) = c;
        }
        if (pick(0, 30) == 0) {
            const std::uint8_t c = colour();
            f.fill(c);
            for (Row& row : plain) row.fill(c);
        }
        const int n = scrolls[pick(0, 9)];
        f.scroll_up(n);
        if (n > 0) {
            const auto gone = static_cast<std::ptrdiff_t>(std::min(n, kScreenHeight));
            plain.erase(plain.begin(), plain.begin() + gone);
            plain.resize(kScreenHeight, Row{});
        }
        for (int y = 0; y < kScreenHeight; ++y)
            ASSERT_EQ(std::memcmp(f.row(y), plain[static_cast<std::size_t>(y)].data(), kScreenWidth), 0)
                << "step " << step << ", scroll_up(" << n << "), row " << y;
        const int x = pick(0, kScreenWidth - 1), y = pick(0, kScreenHeight - 1);
        ASSERT_EQ(f.at(x, y), at(x, y));
        // The same pixels drawn on a fresh frame (origin 0), and a copy.
        Frame fresh;
        for (int r = 0; r < kScreenHeight; ++r)
            std::memcpy(fresh.row(r), plain[static_cast<std::size_t>(r)].data(), kScreenWidth);
        const Frame copy = f;
        ASSERT_TRUE(f == fresh && copy == f) << "step " << step;
        fresh.at(x, y) ^= 1;
        ASSERT_FALSE(f == fresh) << "step " << step;
    }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// Each verb tells where it wrote: a rectangle that holds every pixel it
// changed, the one it drew in, clipped to the screen (nothing for a drawing
// wholly off it); a clear all of the screen.
TEST(Graphics, EachVerbTellsWhereItWrote) {
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Graphics g;
    g.reset();
    EXPECT_EQ(g.take_changes(), PixelRect::whole());
    EXPECT_EQ(g.take_changes(), PixelRect{});
    std::vector<std::uint8_t> img(Graphics::imagesize(0, 0, 63, 47));
    enum Verb { Pixel, XorPixel, Row, Column, Line, Box, Circle, Fill, Text, Put, XorPut, Take, Clear };
    for (int step = 0; step < 600; ++step) {
        const int x = pick(-20, 660), y = pick(-20, 500), x2 = pick(-20, 660), y2 = pick(-20, 500);
        const int c = pick(0, 15), l = pick(0, 576), t = pick(0, 432);
        const auto verb = static_cast<Verb>(pick(Pixel, Clear));
        g.setcolor(c);
        g.setfillstyle(1, pick(0, 15));
        g.settextstyle(1, 0, pick(1, 4));
        const Frame before = g.frame();
        switch (verb) {
            case Pixel: g.put_pixel(x, y, c); break;
            case XorPixel: g.put_pixel(x, y, c, DrawMode::Xor); break;
            case Row: g.line(x, y, x2, y); break;
            case Column: g.line(x, y, x, y2); break;
            case Line: g.line(x, y, x2, y2); break;
            case Box: g.rectangle(x, y, x2, y2); break;
            case Circle: g.circle(x, y, c * 9); break;
            case Fill: g.floodfill(x, y, pick(0, 15)); break;
            case Text: g.outtextxy(x, y, "KAR-VEN"); break;
            case Put: g.putimage(x, y, img.data(), DrawMode::Copy); break;
            case XorPut: g.putimage(x, y, img.data(), DrawMode::Xor); break;
            case Take: g.getimage(l, t, l + 63, t + 47, img.data()); break;
            case Clear:
                if (c == 0) g.cleardevice();  // rarely
                break;
        }
        const PixelRect told = g.take_changes();
        EXPECT_TRUE(changes_within(before, g.frame(), told)) << "step " << step << ", verb " << verb;
        const bool on_screen = told.x0 >= 0 && told.y0 >= 0 && told.x1 < kScreenWidth && told.y1 < kScreenHeight;
        EXPECT_TRUE(told.empty() || on_screen) << "step " << step << ", verb " << verb;
        if (verb == Take) {
            EXPECT_TRUE(told.empty());
        }
    }
    const struct {
        void (*draw)(Graphics&);
        PixelRect wrote;
    } cases[] = {
        {[](Graphics& h) { h.rectangle(10, 20, 30, 40); }, {10, 20, 30, 40}},
        {[](Graphics& h) { h.rectangle(-5, -5, 644, 484); }, {}},
        {[](Graphics& h) { h.rectangle(-5, 100, 700, 200); }, {0, 100, 639, 200}},
        {[](Graphics& h) { h.line(639, 7, 0, 7); }, {0, 7, 639, 7}},
        {[](Graphics& h) { h.putpixel(640, 3, 2); }, {}},
        {[](Graphics& h) {
             std::vector<std::uint8_t> image(Graphics::imagesize(0, 0, 63, 47));
             h.getimage(0, 0, 63, 47, image.data());
             h.putimage(600, 460, image.data(), DrawMode::Copy);
         },
         {600, 460, 639, 479}},
        {[](Graphics& h) { h.setbkcolor(5); }, {}},  // no pixel: the machine sees the colour
    };
    for (const auto& k : cases) {
        (void)g.take_changes();
        k.draw(g);
        EXPECT_EQ(g.take_changes(), k.wrote) << k.wrote.x0 << "," << k.wrote.y0;
    }
}

}  // namespace
}  // namespace pc
