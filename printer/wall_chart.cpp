#include "printer/wall_chart.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/output_file.h"

#include "printer/wall_map.h"

namespace printer {

namespace {

constexpr const char* kFont = "DejaVu Sans";

// Draws in the current colour, with y as the baseline. `align` is the share of the text's width
// put left of x: 0 starts at x, 0.5 centres on it, 1 ends there.
void text(cairo_t* cr, double x, double y, double size, const std::string& s, bool bold = false, double align = 0) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - align * e.x_advance, y);
    cairo_show_text(cr, s.c_str());
    cairo_new_path(cr);  // no line from the text's end to what is drawn next
}

double text_width(cairo_t* cr, double size, const std::string& s) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

// A bar chart in the box (x, y, w, h): its title above, a bar per value,
// each with its count over it (turned upright where the bar is narrow);
// a bar of one QSO still shows. Every label is shown when there is room
// for it, else every so many (the years of a long log).
void bar_chart(cairo_t* cr, ChartBox box, const char* title, const std::vector<WallChart::Bar>& bars) {
    constexpr double kCount = 5, kLabel = 5.5;
    const auto [x, y, w, h] = box;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, x, y - 4, 8, title, true);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x + w, y + h);
    cairo_stroke(cr);
    if (bars.empty()) return;
    std::size_t top = 1;
    double widest_label = 0, widest_count = 0;
    for (const WallChart::Bar& b : bars) {
        top = std::max(top, b.value);
        widest_label = std::max(widest_label, text_width(cr, kLabel, b.label));
        widest_count = std::max(widest_count, text_width(cr, kCount, std::to_string(b.value)));
    }
    const double slot = w / static_cast<double>(bars.size());
    const auto label_every = static_cast<std::size_t>(std::max(1.0, std::ceil((widest_label + 2) / slot)));
    const bool upright = widest_count + 1 > slot;
    // Room over the highest bar for its count.
    const double room = upright ? widest_count + 2 : kCount + 2;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double share = static_cast<double>(bars[i].value) / static_cast<double>(top);
        const double bh = bars[i].value == 0 ? 0 : std::max(kThinnestBar, (h - room) * share);
        const double left = x + static_cast<double>(i) * slot;
        cairo_rectangle(cr, left + slot * 0.15, y + h - bh, slot * 0.7, bh);
        cairo_set_source_rgb(cr, 0.20, 0.40, 0.70);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const std::string count = std::to_string(bars[i].value);
        if (upright) {
            cairo_save(cr);
            cairo_translate(cr, left + slot / 2 + kCount * 0.35, y + h - bh - 1.5);
            cairo_rotate(cr, -3.14159265358979323846 / 2);
            text(cr, 0, 0, kCount, count);
            cairo_restore(cr);
        } else {
            text(cr, left + slot / 2, y + h - bh - 1.5, kCount, count, false, 0.5);
        }
        if (i % label_every == 0) text(cr, left + slot / 2, y + h + 7, kLabel, bars[i].label, false, 0.5);
    }
}

void draw_page(cairo_t* cr, const WallChart& chart) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, 30, 32, 18, chart.title, true);
    text(cr, 30, 47, 8.5, chart.subtitle);
    draw_maps(cr, chart);
    bar_chart(cr, kModeChart, "QSOs per mode", chart.modes);
    bar_chart(cr, kBandChart, "QSOs per band", chart.bands);
    bar_chart(cr, kYearChart, "QSOs per year", chart.years);
    cairo_set_source_rgb(cr, 0, 0, 0);
    constexpr double kTotals = 524;
    double y = kTotals;
    for (const std::string& line : chart.totals) {
        text(cr, kYearChart.x, y, 8.5, line, y == kTotals);
        y += 11;
    }
}

// Whether `s` ends with `tail` (lower case), in either case.
bool ends_with(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[s.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i]) return false;
    }
    return true;
}

}  // namespace

bool draw_wall_chart(const WallChart& chart, const std::string& path, std::string& error) {
    // Through the output gate: never a data file, a device or FIFO in
    // place, a file that takes its name only when complete.
    core::OutputFile out;
    if (!out.open(path, error)) return false;
    const cairo_write_func_t write = [](void* to, const unsigned char* data, unsigned int length) {
        const bool ok =
            static_cast<core::OutputFile*>(to)->write(std::string_view(reinterpret_cast<const char*>(data), length));
        return ok ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    };
    cairo_surface_t* surface = nullptr;
    const bool png = ends_with(path, ".png");
    if (png)
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kPageWidth * kPngScale),
                                             static_cast<int>(kPageHeight * kPngScale));
    else if (ends_with(path, ".svg"))
        surface = cairo_svg_surface_create_for_stream(write, &out, kPageWidth, kPageHeight);
    else
        surface = cairo_pdf_surface_create_for_stream(write, &out, kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    if (png) cairo_scale(cr, kPngScale, kPngScale);
    draw_page(cr, chart);
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && png) status = cairo_surface_write_to_png_stream(surface, write, &out);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // A write that failed is the reason, whatever cairo made of it.
    if (out.flush() == 0 && status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return out.commit(error);
}

}  // namespace printer
