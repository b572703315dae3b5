#include "platform/terminal/picture_encoder.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace pc::term {

namespace {

constexpr std::size_t kKittyChunk = 4096;  // base64 bytes per escape, as the protocol asks

void append_number(std::string& out, unsigned n) {
    char buf[16];
    const int len = std::snprintf(buf, sizeof buf, "%u", n);
    out.append(buf, static_cast<std::size_t>(len));
}

void append_base64(std::string& out, const std::uint8_t* p, std::size_t n) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < n) {
        const unsigned v = (p[i] << 16) | (i + 1 < n ? p[i + 1] << 8 : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// One sixel character repeated n times.
void append_run(std::string& out, char c, unsigned n) {
    if (n > 3) {
        out += '!';
        append_number(out, n);
        out += c;
    } else {
        out.append(n, c);
    }
}

}  // namespace

struct PictureEncoder::Sequences {
    ChafaTermInfo* term = nullptr;
    ~Sequences() {
        if (term) chafa_term_info_unref(term);
    }
    std::string emit(gchar* (*fn)(const ChafaTermInfo*, gchar*)) const {
        gchar buf[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
        gchar* end = fn(term, buf);
        return std::string(buf, static_cast<std::size_t>(end - buf));
    }
    std::string begin_sixels() const {
        gchar buf[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
        // P2 1: pixels the image leaves out keep what is there.
        gchar* end = chafa_term_info_emit_begin_sixels(term, buf, 0, 1, 0);
        return std::string(buf, static_cast<std::size_t>(end - buf));
    }
};

PictureEncoder::PictureEncoder(PictureKind kind, int scale)
    : kind_(kind), scale_(std::clamp(scale, 1, 16)), seq_(std::make_unique<Sequences>()) {
    // Every sequence chafa knows, whatever the terminal claims to be: the
    // kind of image was chosen by asking the terminal itself.
    seq_->term = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
}

PictureEncoder::~PictureEncoder() = default;

std::string PictureEncoder::encode(const Screen& screen, const PixelRect* changed, CellSize cell) {
    std::string out;
    PixelRect r = PixelRect::whole();
    if (changed) {
        if (changed->empty()) return out;
        r = *changed;
    }
    if (kind_ == PictureKind::Kitty) {
        encode_kitty(screen, r, changed == nullptr, out);
        return out;
    }
    const int s = scale_;
    PixelRect image{0, 0, kScreenWidth * s - 1, kScreenHeight * s - 1};
    if (changed && cell.width > 0 && cell.height > 0) {
        // The cells the change touches, at most to the image's edge.
        const int column = r.x0 * s / cell.width, row = r.y0 * s / cell.height;
        image.x0 = column * cell.width;
        image.y0 = row * cell.height;
        image.x1 = std::min(image.x1, ((r.x1 + 1) * s + cell.width - 1) / cell.width * cell.width - 1);
        image.y1 = std::min(image.y1, ((r.y1 + 1) * s + cell.height - 1) / cell.height * cell.height - 1);
        out += "\x1b[";
        append_number(out, static_cast<unsigned>(row + 1));
        out += ';';
        append_number(out, static_cast<unsigned>(column + 1));
        out += 'H';
    }
    encode_sixel(screen, image, out);
    return out;
}

// The image's pixels `part` (every one of them set): bands of six rows; in
// each, one pass per colour that appears in it, its pixels as bits of the
// sixel characters, runs compressed.
void PictureEncoder::encode_sixel(const Screen& screen, const PixelRect& part, std::string& out) {
    const int s = scale_;
    const unsigned w = static_cast<unsigned>(part.x1 - part.x0 + 1), h = static_cast<unsigned>(part.y1 - part.y0 + 1);
    out += seq_->begin_sixels();
    out += "\"1;1;";
    append_number(out, w);
    out += ';';
    append_number(out, h);
    for (int i = 0; i < 16; ++i) {
        const Rgb c = screen.rgb_of_index(i);
        out += '#';
        append_number(out, static_cast<unsigned>(i));
        out += ";2;";
        const std::uint8_t parts[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            if (k) out += ';';
            append_number(out, (parts[k] * 100u + 127u) / 255u);  // sixel colours are in percent
        }
    }
    // masks[colour][x]: the band's rows where the image's column x shows colour.
    work_.assign(16 * static_cast<std::size_t>(w), 0);
    for (unsigned y0 = 0; y0 < h; y0 += 6) {
        std::fill(work_.begin(), work_.end(), std::uint8_t{0});
        std::array<bool, 16> present{};
        for (unsigned k = 0; k < 6 && y0 + k < h; ++k) {
            const std::uint8_t* row = screen.frame.row((part.y0 + static_cast<int>(y0 + k)) / s);
            for (unsigned x = 0; x < w; ++x) {
                const unsigned c = row[(part.x0 + static_cast<int>(x)) / s] & 15u;
                work_[c * w + x] |= static_cast<std::uint8_t>(1u << k);
                present[c] = true;
            }
        }
        bool first = true;
        for (unsigned c = 0; c < 16; ++c) {
            if (!present[c]) continue;
            if (!first) out += '$';
            first = false;
            out += '#';
            append_number(out, c);
            const std::uint8_t* m = &work_[c * w];
            // The columns up to the last that has a bit of this colour.
            unsigned end = w;
            while (end > 0 && m[end - 1] == 0) --end;
            char run_char = 0;
            unsigned run = 0;
            for (unsigned x = 0; x < end; ++x) {
                const char ch = static_cast<char>(63 + m[x]);
                if (ch == run_char) {
                    ++run;
                } else {
                    if (run) append_run(out, run_char, run);
                    run_char = ch;
                    run = 1;
                }
            }
            if (run) append_run(out, run_char, run);
        }
        if (y0 + 6 < h) out += '-';
    }
    out += seq_->emit(chafa_term_info_emit_end_sixels);
}

// RGB, compressed with zlib (o=z), sent in chunks; C=1 keeps the cursor
// where it is, so the image never scrolls the screen. The whole image is
// image 1; a part is written into it where it goes (a=f on its first
// frame, r=1, replacing what is there, X=1, said again in every chunk),
// and the frame shown again.
void PictureEncoder::encode_kitty(const Screen& screen, const PixelRect& r, bool whole, std::string& out) {
    const int s = scale_;
    const std::size_t w = static_cast<std::size_t>((r.x1 - r.x0 + 1) * s);
    const std::size_t h = static_cast<std::size_t>((r.y1 - r.y0 + 1) * s);
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (int y = r.y0; y <= r.y1; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>((y - r.y0) * s) * w * 3;
        const std::uint8_t* src = screen.frame.row(y);
        std::uint8_t* p = row;
        for (int x = r.x0; x <= r.x1; ++x) {
            const Rgb c = screen.rgb_of_index(src[x]);
            for (int k = 0; k < s; ++k) {
                *p++ = c.r;
                *p++ = c.g;
                *p++ = c.b;
            }
        }
        for (int k = 1; k < s; ++k) std::memcpy(row + static_cast<std::size_t>(k) * w * 3, row, w * 3);
    }
    uLongf packed_len = compressBound(static_cast<uLong>(rgb.size()));
    work_.resize(packed_len);
    if (compress2(work_.data(), &packed_len, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK) return;
    std::string data;
    append_base64(data, work_.data(), packed_len);
    for (std::size_t at = 0; at < data.size(); at += kKittyChunk) {
        const bool more = at + kKittyChunk < data.size();
        out += "\x1b_G";
        if (at == 0) {
            if (whole) {
                out += "a=T,i=1,f=24,o=z,C=1,q=2,s=";
            } else {
                out += "a=f,i=1,r=1,X=1,f=24,o=z,q=2,x=";
                append_number(out, static_cast<unsigned>(r.x0 * s));
                out += ",y=";
                append_number(out, static_cast<unsigned>(r.y0 * s));
                out += ",s=";
            }
            append_number(out, static_cast<unsigned>(w));
            out += ",v=";
            append_number(out, static_cast<unsigned>(h));
            out += ',';
        } else if (!whole) {
            // kitty (0.26) reads a chunk without a=f as one of a new image,
            // and the frame stays as it was: each chunk of a part says so.
            out += "a=f,i=1,r=1,q=2,";
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, kKittyChunk);
        out += "\x1b\\";
    }
    if (!whole) out += "\x1b_Ga=a,i=1,c=1,q=2\x1b\\";
}

}  // namespace pc::term
