// draw_icon: the program's icon, as the title screen draws its logo. The
// red panel with K A R - V E N in the stroked font is drawn on the
// emulated PC's own screen by the screen kit (kit::draw_title_logo, over
// the title screen's ground), and made into
//
//   OUT/hicolor/NxN/apps/karven.png   for each size of kSizes: the panel,
//       centred in a square on a transparent ground, the letters' ink
//       widened by a round pen of kPenRadius pixels so that they still read
//       when small, scaled down by area (each icon pixel the mean of the
//       screen pixels it covers);
//   OUT/hicolor/scalable/apps/karven.svg   the same square: the panel as
//       the one-colour rectangles its pixels make, the letters as the
//       font's strokes (pc::stroke_text_strokes) drawn with the same pen.
//
// usage: draw_icon OUT. Exit status 0, or 1 with a message.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/output_file.h"
#include "kit/screen_kit.h"
#include "platform/frame.h"
#include "platform/front_end.h"
#include "platform/headless/png_io.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/stroke_font.h"

namespace {

constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256};
// The pen the letters are drawn with, in screen pixels: a pen of radius 2
// joins the triplex font's three lines of each stroke into one.
constexpr int kPenRadius = 2;

// A front end that only keeps the frame: there is no one to press a key.
class Canvas final : public pc::FrontEnd {
public:
    bool open_display() override { return true; }
    FrameNeeds frame_needs() const override { return {.pixels = true, .drawing_records = true}; }
    void wait_for_key(const pc::FrameView&, pc::KeyQueue&) override { throw pc::ProgramExit{1}; }
    void wait(const pc::FrameView&, std::uint32_t, pc::KeyQueue&) override {}
    void poll(const pc::FrameView&, pc::KeyQueue&, Polling) override {}
    std::uint64_t now_ms() const override { return 0; }
    void set_tone(std::uint32_t) override {}
};

struct Box {
    int left = pc::kScreenWidth, top = pc::kScreenHeight, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// What the logo is made of: its screen, the panel's box (the lines drawn,
// all of them its frames) and the letters drawn.
struct Logo {
    pc::Screen screen;
    Box panel;
    std::vector<pc::DrawnText> letters;
};

// On the title screen's ground, as the title screen draws it: the panel's
// red fill runs up to the black of its frame over the magenta.
Logo draw_logo(pc::Machine& machine, const kit::LogoLetters& letters) {
    kit::open_menu_screen();
    const pc::DrawingRecorder& records = *machine.frame_view().drawing();
    std::uint64_t ground = 0;  // the last record of the screen's own frame
    for (const pc::DrawnLine& l : records.lines()) ground = std::max(ground, l.order);
    kit::draw_title_logo(letters);
    Logo logo;
    for (const pc::DrawnLine& l : records.lines()) {
        if (l.order <= ground) continue;
        logo.panel.left = std::min(logo.panel.left, l.x1);
        logo.panel.top = std::min(logo.panel.top, l.y1);
        logo.panel.right = std::max(logo.panel.right, l.x2);
        logo.panel.bottom = std::max(logo.panel.bottom, l.y2);
    }
    for (const pc::DrawnText& t : records.texts())
        if (t.order > ground) logo.letters.push_back(t);
    logo.screen = *machine.frame_view().screen();
    return logo;
}

// The icon's square, in screen pixels: the panel centred across it.
struct Square {
    int side, left, top;  // where the square's corner lies on the screen
    bool holds(const Box& panel, int x, int y) const {
        return x >= panel.left && x <= panel.right && y >= panel.top && y <= panel.bottom;
    }
};

Square square_around(const Box& panel) {
    const int side = std::max(panel.width(), panel.height());
    return {side, panel.left - (side - panel.width()) / 2, panel.top - (side - panel.height()) / 2};
}

// Premultiplied RGBA, 0..1 each.
struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};
Colour opaque(pc::Rgb c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0}; }

// The square at screen resolution: the bare panel, then the letters' ink
// (where the lettered screen differs from the bare one) with the pen.
std::vector<Colour> full_size(const Logo& lettered, const Logo& bare, const Square& sq) {
    std::vector<Colour> px(static_cast<std::size_t>(sq.side) * static_cast<std::size_t>(sq.side));
    auto at = [&](int x, int y) -> Colour& {
        return px[static_cast<std::size_t>((y - sq.top) * sq.side + x - sq.left)];
    };
    for (int y = sq.top; y < sq.top + sq.side; ++y)
        for (int x = sq.left; x < sq.left + sq.side; ++x)
            if (sq.holds(bare.panel, x, y)) at(x, y) = opaque(bare.screen.shown_at(x, y));
    for (int y = bare.panel.top; y <= bare.panel.bottom; ++y)
        for (int x = bare.panel.left; x <= bare.panel.right; ++x) {
            if (lettered.screen.frame.at(x, y) == bare.screen.frame.at(x, y)) continue;
            const Colour ink = opaque(lettered.screen.shown_at(x, y));
            for (int dy = -kPenRadius; dy <= kPenRadius; ++dy)
                for (int dx = -kPenRadius; dx <= kPenRadius; ++dx)
                    if (dx * dx + dy * dy <= kPenRadius * kPenRadius && sq.holds(bare.panel, x + dx, y + dy))
                        at(x + dx, y + dy) = ink;
        }
    return px;
}

// How much of each source pixel each of `n` target pixels covers, along
// one axis of `side` source pixels: per target, its first source pixel and
// the weights from there (summing to 1).
struct Span {
    int first;
    std::vector<double> weights;
};
std::vector<Span> spans(int side, int n) {
    std::vector<Span> out;
    const double step = static_cast<double>(side) / n;
    for (int i = 0; i < n; ++i) {
        const double from = i * step, to = (i + 1) * step;
        Span s{static_cast<int>(std::floor(from)), {}};
        for (int p = s.first; p < side && p < to; ++p)
            s.weights.push_back((std::min(to, p + 1.0) - std::max(from, static_cast<double>(p))) / step);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::uint8_t> scaled(const std::vector<Colour>& px, int side, int n) {
    const std::vector<Span> axis = spans(side, n);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
    for (const Span& ys : axis)
        for (const Span& xs : axis) {
            Colour sum;
            for (std::size_t j = 0; j < ys.weights.size(); ++j)
                for (std::size_t i = 0; i < xs.weights.size(); ++i) {
                    const Colour& c = px[static_cast<std::size_t>((ys.first + static_cast<int>(j)) * side + xs.first +
                                                                  static_cast<int>(i))];
                    const double w = ys.weights[j] * xs.weights[i];
                    sum.r += c.r * w;
                    sum.g += c.g * w;
                    sum.b += c.b * w;
                    sum.a += c.a * w;
                }
            auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            const double a = sum.a > 0 ? sum.a : 1;
            out.push_back(byte(sum.r / a));
            out.push_back(byte(sum.g / a));
            out.push_back(byte(sum.b / a));
            out.push_back(byte(sum.a));
        }
    return out;
}

std::string hex(pc::Rgb c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

std::string number(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", v);
    std::string t = s;
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t;
}

// The bare panel as rectangles of one colour: each row's runs, a run
// joined to the same run of the rows below it.
std::string panel_rectangles(const Logo& bare, const Square& sq) {
    struct Run {
        int left, right, top;
        std::uint8_t index;
        bool operator==(const Run& o) const { return left == o.left && right == o.right && index == o.index; }
    };
    std::string out;
    auto emit = [&](const Run& r, int bottom) {
        out += "  <rect x=\"" + std::to_string(r.left - sq.left) + "\" y=\"" + std::to_string(r.top - sq.top) +
               "\" width=\"" + std::to_string(r.right - r.left + 1) + "\" height=\"" +
               std::to_string(bottom - r.top + 1) + "\" fill=\"" + hex(bare.screen.rgb_of_index(r.index)) + "\"/>\n";
    };
    std::vector<Run> open;
    for (int y = bare.panel.top; y <= bare.panel.bottom + 1; ++y) {
        std::vector<Run> row;
        for (int x = bare.panel.left; y <= bare.panel.bottom && x <= bare.panel.right;) {
            const std::uint8_t index = bare.screen.frame.at(x, y);
            int end = x;
            while (end < bare.panel.right && bare.screen.frame.at(end + 1, y) == index) ++end;
            row.push_back({x, end, y, index});
            x = end + 1;
        }
        std::vector<Run> next;
        for (Run& r : row) {
            const auto same = std::find(open.begin(), open.end(), r);
            if (same != open.end()) r.top = same->top;
            next.push_back(r);
        }
        for (const Run& r : open)
            if (std::find(next.begin(), next.end(), r) == next.end()) emit(r, y - 1);
        open = std::move(next);
    }
    return out;
}

std::string svg(const Logo& lettered, const Logo& bare, const Square& sq) {
    const std::string side = std::to_string(sq.side);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side +
                      "\" viewBox=\"0 0 " + side + " " + side + "\">\n  <title>KAR-VEN</title>\n";
    out += panel_rectangles(bare, sq);
    for (const pc::DrawnText& text : lettered.letters) {
        std::string d;
        for (const auto& stroke : pc::stroke_text_strokes(text.size, text.cp437_text)) {
            // Pixel n covers n to n + 1: the pen is at its centre.
            for (std::size_t i = 0; i < stroke.size(); ++i)
                d += (i == 0 ? "M" : " L") + number(text.x + stroke[i].x + 0.5 - sq.left) + " " +
                     number(text.y + stroke[i].y + 0.5 - sq.top);
            if (stroke.size() == 1) d += " l0 0";
            d += ' ';
        }
        if (d.empty()) continue;
        d.pop_back();
        out += "  <path fill=\"none\" stroke=\"" + hex(lettered.screen.rgb_of_index(text.colour)) +
               "\" stroke-width=\"" + std::to_string(2 * kPenRadius + 1) +
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"" + d + "\"/>\n";
    }
    return out + "</svg>\n";
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    core::OutputFile out;
    std::string reason;
    return out.open(path.string(), reason) && out.write(text) && out.commit(reason);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: draw_icon OUT\n", stderr);
        return 1;
    }
    Canvas canvas;
    pc::Machine machine(canvas, {});
    machine.make_current();
    const Logo lettered = draw_logo(machine, kit::kKarVen);
    const Logo bare = draw_logo(machine, {" ", " ", " ", " ", " ", " ", " "});
    const Square sq = square_around(bare.panel);
    const std::vector<Colour> px = full_size(lettered, bare, sq);

    const std::filesystem::path out = std::filesystem::path(argv[1]) / "hicolor";
    auto fail = [](const std::filesystem::path& path, const std::string& why) {
        std::fprintf(stderr, "draw_icon: %s: %s\n", path.c_str(), why.c_str());
        return 1;
    };
    for (const int n : kSizes) {
        const std::filesystem::path dir = out / (std::to_string(n) + "x" + std::to_string(n)) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail(dir, ec.message());
        if (!pc::write_rgba_png(dir / "karven.png", n, n, scaled(px, sq.side, n)))
            return fail(dir / "karven.png", "cannot be written");
    }
    const std::filesystem::path dir = out / "scalable" / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(dir, ec.message());
    if (!write_text(dir / "karven.svg", svg(lettered, bare, sq))) return fail(dir / "karven.svg", "cannot be written");
    return 0;
}
