// fontgen: turns the two fonts into C++ data at build time, so that the
// program reads no font file when it runs.
//
//   fontgen <console.psf.gz> <stroke.jhf> <out_console.cpp> <out_stroke.cpp>
//
// The console font is a PSF1 file (gzip-compressed or not) with 8x16 glyphs
// in code-page-437 order. The stroked font is a Hershey JHF file whose 96
// glyphs are ASCII 32..127 in order (127 is left out); the accented letters of code page 437
// are composed here from their base letters and accents drawn in the same
// units. Any missing or malformed input ends the program with a message and
// exit status 1.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- console font

constexpr int kGlyphRows = 16;
using ConsoleGlyphs = std::array<std::array<std::uint8_t, kGlyphRows>, 256>;

std::vector<std::uint8_t> read_gz_file(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) throw Failure(path + ": cannot open");
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const int n = gzread(f, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) {
            gzclose(f);
            throw Failure(path + ": cannot decompress");
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    gzclose(f);
    return bytes;
}

// When the file carries a Unicode table, a few glyphs must map where code
// page 437 puts them, or the glyphs are in some other order.
void check_cp437_order(const std::vector<std::uint8_t>& psf, std::size_t table_at, int glyph_count,
                       const std::string& path) {
    std::vector<std::vector<char32_t>> map(static_cast<std::size_t>(glyph_count));
    std::size_t at = table_at;
    for (int g = 0; g < glyph_count; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > psf.size()) throw Failure(path + ": Unicode table cut short");
            const char32_t u = static_cast<char32_t>(psf[at] | (psf[at + 1] << 8));
            at += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) in_sequence = true;
            if (!in_sequence) map[static_cast<std::size_t>(g)].push_back(u);
        }
    }
    const std::pair<int, char32_t> probes[] = {
        {0x41, U'A'}, {0x82, U'\u00E9'}, {0x85, U'\u00E0'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}};
    for (const auto& [glyph, cp] : probes) {
        const auto& m = map[static_cast<std::size_t>(glyph)];
        if (std::find(m.begin(), m.end(), cp) == m.end())
            throw Failure(path + ": glyphs are not in code-page-437 order (glyph " + std::to_string(glyph) + ")");
    }
}

ConsoleGlyphs read_psf1(const std::string& path) {
    const std::vector<std::uint8_t> psf = read_gz_file(path);
    if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04) throw Failure(path + ": not a PSF1 font");
    const std::uint8_t mode = psf[2];
    const int height = psf[3];
    if (height != kGlyphRows) throw Failure(path + ": glyphs are " + std::to_string(height) + " rows high, not 16");
    const int glyph_count = (mode & 0x01) ? 512 : 256;
    const std::size_t glyph_bytes = static_cast<std::size_t>(glyph_count) * kGlyphRows;
    if (psf.size() < 4 + glyph_bytes) throw Failure(path + ": glyph data cut short");
    if (mode & 0x02) check_cp437_order(psf, 4 + glyph_bytes, glyph_count, path);
    ConsoleGlyphs glyphs{};
    for (std::size_t g = 0; g < 256; ++g)
        for (std::size_t r = 0; r < kGlyphRows; ++r) glyphs[g][r] = psf[4 + g * kGlyphRows + r];
    return glyphs;
}

std::string console_font_source(const ConsoleGlyphs& glyphs, const std::string& from) {
    std::ostringstream out;
    out << "// Made by fontgen from " << from << "; do not edit.\n"
        << "#include \"platform/console_font.h\"\n\n"
        << "namespace pc {\n"
        << "const std::uint8_t kConsoleFont[256][16] = {\n";
    char cell[8];
    for (std::size_t g = 0; g < 256; ++g) {
        out << "    {";
        for (std::size_t r = 0; r < kGlyphRows; ++r) {
            std::snprintf(cell, sizeof cell, "0x%02X", glyphs[g][r]);
            out << cell << (r + 1 < kGlyphRows ? "," : "");
        }
        std::snprintf(cell, sizeof cell, "%02X", static_cast<unsigned>(g));
        out << "},  // " << cell << "\n";
    }
    out << "};\n}  // namespace pc\n";
    return out.str();
}

// ---------------------------------------------------------------- stroked font

// Hershey units: x about the glyph's centre, y about the middle of the
// body, downwards; capitals stand from y -12 to the baseline at 9.
struct Point {
    int x, y;
};
using Stroke = std::vector<Point>;

struct StrokeGlyph {
    int left = 0, right = 0;
    std::vector<Stroke> strokes;
};

constexpr int kBoxTop = -16;  // the top of the parentheses: the text box's top edge
constexpr int kBoxBottom = 16;

// One glyph record: "NNNNNCCC" then CCC coordinate pairs, the first pair
// being the left and right extents and " R" lifting the pen.
StrokeGlyph parse_jhf_record(const std::string& pairs, const std::string& where) {
    StrokeGlyph g;
    g.left = pairs[0] - 'R';
    g.right = pairs[1] - 'R';
    g.strokes.emplace_back();
    for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            g.strokes.emplace_back();
            continue;
        }
        const Point p{pairs[i] - 'R', pairs[i + 1] - 'R'};
        if (p.y < kBoxTop || p.y > kBoxBottom || p.x < -60 || p.x > 60)
            throw Failure(where + ": coordinate out of range");
        g.strokes.back().push_back(p);
    }
    std::erase_if(g.strokes, [](const Stroke& s) { return s.empty(); });
    // Some files give a glyph no width; give it its ink and the usual side
    // bearings.
    if (g.right <= g.left && !g.strokes.empty()) {
        int lo = 1000, hi = -1000;
        for (const Stroke& s : g.strokes)
            for (const Point& p : s) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        g.left = std::min(g.left, lo - 2);
        g.right = std::max(g.right, hi + 2);
    }
    if (g.right <= g.left) throw Failure(where + ": glyph has no width");
    return g;
}

std::vector<StrokeGlyph> read_jhf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(path + ": cannot open");
    std::vector<StrokeGlyph> glyphs;
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        const std::string where = path + ":" + std::to_string(line_no);
        if (line.size() < 10) throw Failure(where + ": record too short");
        int count = 0;
        for (char c : line.substr(5, 3)) {
            if (c == ' ') continue;
            if (c < '0' || c > '9') throw Failure(where + ": bad vertex count");
            count = count * 10 + (c - '0');
        }
        if (count < 1) throw Failure(where + ": bad vertex count");
        std::string pairs = line.substr(8);
        const std::size_t wanted = static_cast<std::size_t>(count) * 2;
        // Long records wrap onto continuation lines.
        while (pairs.size() < wanted && std::getline(in, line)) {
            ++line_no;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pairs += line;
        }
        if (pairs.size() != wanted) throw Failure(where + ": record length does not match its vertex count");
        for (char c : pairs)
            if (c < ' ' || c > '~') throw Failure(where + ": bad character in record");
        glyphs.push_back(parse_jhf_record(pairs, where));
    }
    if (glyphs.size() != 96)
        throw Failure(path + ": " + std::to_string(glyphs.size()) + " glyphs, not the 96 of ASCII 32..127");
    return glyphs;
}

// Accents, drawn in Hershey units about the base letter's centre: one shape
// over the small letters (between y -12 and -7), one over the capitals
// (between y -16 and -13), and the cedilla under the baseline.
enum class Accent { Grave, Acute, Circumflex, Diaeresis, Ring, Tilde, Cedilla };

std::vector<Stroke> dot_at(int cx, int cy) {
    return {{{cx - 1, cy - 1}, {cx - 1, cy + 1}, {cx + 1, cy + 1}, {cx + 1, cy - 1}, {cx - 1, cy - 1}},
            {{cx, cy - 1}, {cx, cy + 1}},
            {{cx - 1, cy}, {cx + 1, cy}}};
}

std::vector<Stroke> accent_shape(Accent a, bool over_capital) {
    const int t = over_capital ? -16 : -12;  // top of the accent
    const int b = over_capital ? -13 : -7;   // bottom of the accent
    switch (a) {
        case Accent::Grave: return {{{-3, t}, {1, b}}, {{-2, t}, {1, b}}, {{-1, t}, {1, b}}, {{-3, t}, {-1, t}}};
        case Accent::Acute: return {{{3, t}, {-1, b}}, {{2, t}, {-1, b}}, {{1, t}, {-1, b}}, {{1, t}, {3, t}}};
        case Accent::Circumflex: return {{{-4, b}, {0, t}, {4, b}}, {{-3, b}, {0, t + 1}, {3, b}}};
        case Accent::Diaeresis: {
            std::vector<Stroke> s = dot_at(-3, t + 1);
            for (Stroke& d : dot_at(3, t + 1)) s.push_back(std::move(d));
            return s;
        }
        case Accent::Ring:
            if (over_capital)
                return {
                    {{-1, -16}, {1, -16}, {2, -15}, {2, -14}, {1, -13}, {-1, -13}, {-2, -14}, {-2, -15}, {-1, -16}}};
            return {{{-1, -12}, {1, -12}, {2, -11}, {2, -9}, {1, -8}, {-1, -8}, {-2, -9}, {-2, -11}, {-1, -12}}};
        case Accent::Tilde:
            if (over_capital)
                return {{{-4, -14}, {-3, -16}, {-1, -16}, {1, -14}, {3, -14}, {4, -16}},
                        {{-4, -13}, {-3, -15}, {-1, -15}, {1, -13}, {3, -13}, {4, -15}}};
            return {{{-4, -9}, {-3, -11}, {-1, -11}, {1, -9}, {3, -9}, {4, -11}},
                    {{-4, -8}, {-3, -10}, {-1, -10}, {1, -8}, {3, -8}, {4, -10}}};
        case Accent::Cedilla: return {{{0, 9}, {0, 11}, {2, 11}, {2, 13}, {0, 14}, {-2, 14}}, {{1, 9}, {1, 11}}};
    }
    return {};
}

struct Composed {
    int code;
    char base;
    Accent accent;
};

constexpr Composed kComposed[] = {
    {0x80, 'C', Accent::Cedilla},    {0x81, 'u', Accent::Diaeresis}, {0x82, 'e', Accent::Acute},
    {0x83, 'a', Accent::Circumflex}, {0x84, 'a', Accent::Diaeresis}, {0x85, 'a', Accent::Grave},
    {0x86, 'a', Accent::Ring},       {0x87, 'c', Accent::Cedilla},   {0x88, 'e', Accent::Circumflex},
    {0x89, 'e', Accent::Diaeresis},  {0x8A, 'e', Accent::Grave},     {0x8B, 'i', Accent::Diaeresis},
    {0x8C, 'i', Accent::Circumflex}, {0x8D, 'i', Accent::Grave},     {0x8E, 'A', Accent::Diaeresis},
    {0x8F, 'A', Accent::Ring},       {0x90, 'E', Accent::Acute},     {0x93, 'o', Accent::Circumflex},
    {0x94, 'o', Accent::Diaeresis},  {0x95, 'o', Accent::Grave},     {0x96, 'u', Accent::Circumflex},
    {0x97, 'u', Accent::Grave},      {0x98, 'y', Accent::Diaeresis}, {0x99, 'O', Accent::Diaeresis},
    {0x9A, 'U', Accent::Diaeresis},  {0xA0, 'a', Accent::Acute},     {0xA1, 'i', Accent::Acute},
    {0xA2, 'o', Accent::Acute},      {0xA3, 'u', Accent::Acute},     {0xA4, 'n', Accent::Tilde},
    {0xA5, 'N', Accent::Tilde},
};

StrokeGlyph compose(const StrokeGlyph& base, char base_char, Accent accent) {
    StrokeGlyph g = base;
    if (base_char == 'i')  // the accent takes the place of the dot
        std::erase_if(g.strokes, [](const Stroke& s) {
            return std::all_of(s.begin(), s.end(), [](const Point& p) { return p.y < -5; });
        });
    int lo = 1000, hi = -1000;
    for (const Stroke& s : g.strokes)
        for (const Point& p : s) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    const int sum = lo + hi;
    const int cx = sum >= 0 ? sum / 2 : -((-sum + 1) / 2);  // floor of the ink's centre
    const bool capital = base_char >= 'A' && base_char <= 'Z';
    for (Stroke s : accent_shape(accent, capital)) {
        for (Point& p : s) p.x += cx;
        g.strokes.push_back(std::move(s));
    }
    return g;
}

std::string stroke_font_source(const std::vector<StrokeGlyph>& ascii, const std::string& from) {
    std::array<std::optional<StrokeGlyph>, 256> table;
    for (int c = 32; c <= 126; ++c) table[static_cast<std::size_t>(c)] = ascii[static_cast<std::size_t>(c - 32)];
    for (const Composed& k : kComposed) {
        const auto& base = table[static_cast<unsigned char>(k.base)];
        table[static_cast<std::size_t>(k.code)] = compose(*base, k.base, k.accent);
    }
    const int blank_advance = table[' ']->right - table[' ']->left;

    std::ostringstream verts, glyphs;
    std::size_t vertex_count = 0;
    for (std::size_t code = 0; code < 256; ++code) {
        const auto& g = table[code];
        const std::size_t first = vertex_count;
        int advance = blank_advance;
        if (g) {
            advance = g->right - g->left;
            for (std::size_t s = 0; s < g->strokes.size(); ++s) {
                if (s > 0) {
                    verts << "{kPenUp,0},";
                    ++vertex_count;
                }
                for (const Point& p : g->strokes[s]) {
                    verts << '{' << (p.x - g->left) << ',' << (p.y - kBoxTop) << "},";
                    ++vertex_count;
                }
            }
            verts << "  // " << code << "\n";
        }
        if (advance < 1 || advance > 255) throw Failure(from + ": glyph advance out of range");
        glyphs << "    {" << advance << ", " << (g ? first : 0) << ", " << (vertex_count - first) << "},  // " << code
               << "\n";
    }
    if (vertex_count > 65535) throw Failure(from + ": too many vertices");

    std::ostringstream out;
    out << "// Made by fontgen from " << from << "; do not edit.\n"
        << "#include \"platform/stroke_font_data.h\"\n\n"
        << "namespace pc::stroke_data {\n"
        << "const Vertex kVertices[] = {\n"
        << verts.str() << "};\n"
        << "const std::size_t kVertexCount = sizeof kVertices / sizeof kVertices[0];\n\n"
        << "const Glyph kGlyphs[256] = {\n"
        << glyphs.str() << "};\n"
        << "}  // namespace pc::stroke_data\n";
    return out.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw Failure(path + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: fontgen <console.psf.gz> <stroke.jhf> <out_console.cpp> <out_stroke.cpp>\n";
        return 2;
    }
    try {
        const ConsoleGlyphs console = read_psf1(argv[1]);
        const std::vector<StrokeGlyph> stroke = read_jhf(argv[2]);
        write_file(argv[3], console_font_source(console, argv[1]));
        write_file(argv[4], stroke_font_source(stroke, argv[2]));
    } catch (const Failure& f) {
        std::cerr << "fontgen: " << f.what() << "\n";
        return 1;
    }
    return 0;
}
