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

std::string PictureEncoder::encode(const Screen& screen) {
    std::string out;
    if (kind_ == PictureKind::Sixel) encode_sixel(screen, out);
    else encode_kitty(screen, out);
    return out;
}

// Bands of six rows; in each, one pass per colour that appears in it, its
// pixels as bits of the sixel characters, runs compressed.
void PictureEncoder::encode_sixel(const Screen& screen, std::string& out) {
    const int s = scale_;
    const unsigned w = static_cast<unsigned>(kScreenWidth * s), h = static_cast<unsigned>(kScreenHeight * s);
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
    // masks[colour][x]: the band's rows where source column x shows colour.
    work_.assign(16 * kScreenWidth, 0);
    for (unsigned y0 = 0; y0 < h; y0 += 6) {
        std::fill(work_.begin(), work_.end(), std::uint8_t{0});
        std::array<bool, 16> present{};
        for (unsigned k = 0; k < 6 && y0 + k < h; ++k) {
            const std::uint8_t* row = screen.frame.row(static_cast<int>((y0 + k) / static_cast<unsigned>(s)));
            for (int x = 0; x < kScreenWidth; ++x) {
                const unsigned c = row[x] & 15u;
                work_[c * kScreenWidth + static_cast<unsigned>(x)] |= static_cast<std::uint8_t>(1u << k);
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
            const std::uint8_t* m = &work_[c * kScreenWidth];
            // The columns up to the last that has a bit of this colour.
            int last = kScreenWidth - 1;
            while (last >= 0 && m[last] == 0) --last;
            char run_char = 0;
            unsigned run = 0;
            for (int x = 0; x <= last; ++x) {
                const char ch = static_cast<char>(63 + m[x]);
                if (ch == run_char) {
                    run += static_cast<unsigned>(s);
                } else {
                    if (run) append_run(out, run_char, run);
                    run_char = ch;
                    run = static_cast<unsigned>(s);
                }
            }
            if (run) append_run(out, run_char, run);
        }
        if (y0 + 6 < h) out += '-';
    }
    out += seq_->emit(chafa_term_info_emit_end_sixels);
}

// RGB, compressed with zlib (o=z), sent in chunks; C=1 keeps the cursor
// where it is, so the image never scrolls the screen.
void PictureEncoder::encode_kitty(const Screen& screen, std::string& out) {
    const int s = scale_;
    const std::size_t w = static_cast<std::size_t>(kScreenWidth * s), h = static_cast<std::size_t>(kScreenHeight * s);
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (int y = 0; y < kScreenHeight; ++y) {
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y * s) * w * 3;
        const std::uint8_t* src = screen.frame.row(y);
        std::uint8_t* p = row;
        for (int x = 0; x < kScreenWidth; ++x) {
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
            out += "a=T,f=24,o=z,C=1,q=2,s=";
            append_number(out, static_cast<unsigned>(w));
            out += ",v=";
            append_number(out, static_cast<unsigned>(h));
            out += ',';
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, kKittyChunk);
        out += "\x1b\\";
    }
}

}  // namespace pc::term
