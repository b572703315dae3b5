#include "platform/terminal/picture.h"

#include <chafa.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/console.h"

namespace pc::term {

struct PictureEncoder::Chafa {
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;
    ChafaTermInfo* term = nullptr;
    std::vector<std::uint8_t> rgba;
    ~Chafa() {
        if (canvas) chafa_canvas_unref(canvas);
        if (config) chafa_canvas_config_unref(config);
        if (term) chafa_term_info_unref(term);
    }
};

PictureEncoder::PictureEncoder(PictureKind kind, int scale)
    : kind_(kind), scale_(std::clamp(scale, 1, 16)), chafa_(std::make_unique<Chafa>()) {
    Chafa& c = *chafa_;
    c.config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(c.config, kind == PictureKind::Sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_KITTY);
    chafa_canvas_config_set_canvas_mode(c.config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(c.config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(c.config, FALSE);
    // The console's cells, enlarged: the canvas is the screen's size in
    // pixels exactly.
    chafa_canvas_config_set_cell_geometry(c.config, kCellWidth * scale_, kCellHeight * scale_);
    chafa_canvas_config_set_geometry(c.config, kConsoleColumns, kConsoleRows);
    c.canvas = chafa_canvas_new(c.config);
    // Every sequence chafa knows, whatever the terminal claims to be: the
    // mode was chosen by asking the terminal itself.
    c.term = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    c.rgba.resize(static_cast<std::size_t>(kScreenWidth * scale_) * static_cast<std::size_t>(kScreenHeight * scale_) * 4);
}

PictureEncoder::~PictureEncoder() = default;

std::string PictureEncoder::encode(const Screen& screen) {
    Chafa& c = *chafa_;
    const int s = scale_, w = kScreenWidth * s, h = kScreenHeight * s;
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb rgb = screen.rgb_of_index(i);
        const std::uint8_t px[4] = {rgb.r, rgb.g, rgb.b, 0xFF};
        std::memcpy(&colours[i], px, 4);
    }
    std::uint8_t* out = c.rgba.data();
    for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y * s) * static_cast<std::size_t>(w) * 4);
        const std::uint8_t* src = screen.frame.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint32_t v = colours[src[x] & 15];
            for (int k = 0; k < s; ++k) row[x * s + k] = v;
        }
        for (int k = 1; k < s; ++k)
            std::memcpy(reinterpret_cast<std::uint8_t*>(row) + static_cast<std::size_t>(k) * static_cast<std::size_t>(w) * 4, row,
                        static_cast<std::size_t>(w) * 4);
    }
    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, c.rgba.data(), w, h, w * 4);
    GString* printed = chafa_canvas_print(c.canvas, c.term);
    std::string bytes(printed->str, printed->len);
    g_string_free(printed, TRUE);
    return bytes;
}

}  // namespace pc::term
