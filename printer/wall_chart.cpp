#include "printer/wall_chart.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace printer {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthKm = 6371.0;
constexpr const char* kFont = "DejaVu Sans";

double radians(double degrees) { return degrees * kPi / 180; }

struct Point {
    double x, y;
};

// The azimuthal equidistant projection about the station: the azimuth is
// the direction on the page (north up), the great-circle distance the
// distance from the centre (the antipode on the rim).
Point project(const WallChart& chart, double lat, double lon) {
    const double p0 = radians(chart.centre_lat), p = radians(lat), dl = radians(lon - chart.centre_lon);
    const double cos_c = std::clamp(std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(dl), -1.0, 1.0);
    const double c = std::acos(cos_c);
    const double azimuth =
        std::atan2(std::sin(dl) * std::cos(p), std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(dl));
    const double r = kMapRadius * c / kPi;
    return {kMapCentreX + r * std::sin(azimuth), kMapCentreY - r * std::cos(azimuth)};
}

void colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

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

// A line of the graticule: the points of `at(t)` for t over [from, to],
// broken where it jumps across the map (near the antipode).
template <class At>
void graticule_line(cairo_t* cr, const WallChart& chart, double from, double to, At at) {
    bool drawing = false;
    Point last{};
    for (double t = from; t <= to + 1e-9; t += 1) {
        const auto [lat, lon] = at(t);
        const Point p = project(chart, lat, lon);
        if (drawing && std::hypot(p.x - last.x, p.y - last.y) < kMapRadius / 4)
            cairo_line_to(cr, p.x, p.y);
        else
            cairo_move_to(cr, p.x, p.y);
        drawing = true;
        last = p;
    }
    cairo_stroke(cr);
}

void draw_map(cairo_t* cr, const WallChart& chart) {
    cairo_new_path(cr);
    cairo_arc(cr, kMapCentreX, kMapCentreY, kMapRadius, 0, 2 * kPi);
    colour(cr, kOcean);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_arc(cr, kMapCentreX, kMapCentreY, kMapRadius, 0, 2 * kPi);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.72, 0.78, 0.85);
    cairo_set_line_width(cr, 0.5);
    for (int lat = -60; lat <= 60; lat += 30)
        graticule_line(cr, chart, -180, 180, [&](double t) { return std::pair<double, double>(lat, t); });
    for (int lon = -180; lon < 180; lon += 30)
        graticule_line(cr, chart, -89, 89, [&](double t) { return std::pair<double, double>(t, lon); });
    // Distance rings, every 5,000 km, labelled.
    cairo_set_source_rgb(cr, 0.55, 0.62, 0.72);
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, 2, 0);
    for (int km = 5000; km < 20000; km += 5000) {
        const double r = kMapRadius * km / (kPi * kEarthKm);
        cairo_new_sub_path(cr);
        cairo_arc(cr, kMapCentreX, kMapCentreY, r, 0, 2 * kPi);
        cairo_stroke(cr);
        text(cr, kMapCentreX + 3, kMapCentreY - r - 2, 6, std::to_string(km) + " km");
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_restore(cr);

    // The dots, fewest bands first, so the entities worked on most lie on top.
    std::vector<const WallChart::Dot*> dots;
    for (const WallChart::Dot& d : chart.dots) dots.push_back(&d);
    std::stable_sort(dots.begin(), dots.end(), [](auto* a, auto* b) { return a->bands < b->bands; });
    for (const WallChart::Dot* d : dots) {
        const Point p = project(chart, d->lat, d->lon);
        const int shade = std::min(d->bands, static_cast<int>(kBandColours.size()));
        cairo_arc(cr, p.x, p.y, 4, 0, 2 * kPi);
        colour(cr, shade > 0 ? kBandColours[static_cast<std::size_t>(shade - 1)] : kNoBand);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
        text(cr, p.x + 5, p.y - 3, 5, d->label);
    }
    // The station.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, kMapCentreX - 6, kMapCentreY);
    cairo_line_to(cr, kMapCentreX + 6, kMapCentreY);
    cairo_move_to(cr, kMapCentreX, kMapCentreY - 6);
    cairo_line_to(cr, kMapCentreX, kMapCentreY + 6);
    cairo_stroke(cr);
    text(cr, kMapCentreX, kMapCentreY - kMapRadius - 4, 7, "N", true, 0.5);

    // The legend: the colours by bands worked.
    double x = kMapCentreX - kMapRadius, y = kMapCentreY + kMapRadius + 2;
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, x, y, 7, "Bands worked:");
    x += 56;
    for (std::size_t i = 0; i < kBandColours.size(); ++i) {
        cairo_arc(cr, x + 4, y - 2.5, 3.5, 0, 2 * kPi);
        colour(cr, kBandColours[i]);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, x + 10, y, 7, std::to_string(i + 1) + (i + 1 == kBandColours.size() ? "+" : ""));
        x += 26;
    }
}

// A bar chart in the box (x, y, w, h): its title above, a bar per value.
void bar_chart(cairo_t* cr, double x, double y, double w, double h, const char* title,
               const std::vector<WallChart::Bar>& bars) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, x, y - 4, 8, title, true);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x + w, y + h);
    cairo_stroke(cr);
    if (bars.empty()) return;
    std::size_t top = 1;
    for (const WallChart::Bar& b : bars) top = std::max(top, b.value);
    const double slot = w / static_cast<double>(bars.size());
    const double label_every = std::ceil(static_cast<double>(bars.size()) * 20 / w);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double bh = (h - 10) * static_cast<double>(bars[i].value) / static_cast<double>(top);
        cairo_rectangle(cr, x + i * slot + slot * 0.15, y + h - bh, slot * 0.7, bh);
        cairo_set_source_rgb(cr, 0.20, 0.40, 0.70);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        if (static_cast<std::size_t>(i) % static_cast<std::size_t>(label_every) == 0)
            text(cr, x + i * slot + slot / 2, y + h + 8, 5.5, bars[i].label, false, 0.5);
    }
    text(cr, x + w, y - 4, 6, "max " + std::to_string(top), false, 1);
}

void draw_page(cairo_t* cr, const WallChart& chart) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, 30, 34, 18, chart.title, true);
    text(cr, 30, 50, 9, chart.subtitle);
    draw_map(cr, chart);
    const double x = 590, w = 225;
    bar_chart(cr, x, 80, w, 90, "QSOs per year", chart.years);
    bar_chart(cr, x, 210, w, 90, "QSOs per band", chart.bands);
    bar_chart(cr, x, 340, w, 70, "QSOs per mode", chart.modes);
    cairo_set_source_rgb(cr, 0, 0, 0);
    double y = 460;
    for (const std::string& line : chart.totals) {
        text(cr, x, y, 10, line, y == 460);
        y += 14;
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
    const std::string part = path + ".part";
    cairo_surface_t* surface = nullptr;
    const bool png = ends_with(path, ".png");
    if (png)
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kPageWidth * kPngScale),
                                             static_cast<int>(kPageHeight * kPngScale));
    else if (ends_with(path, ".svg"))
        surface = cairo_svg_surface_create(part.c_str(), kPageWidth, kPageHeight);
    else
        surface = cairo_pdf_surface_create(part.c_str(), kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    if (png) cairo_scale(cr, kPngScale, kPngScale);
    draw_page(cr, chart);
    cairo_show_page(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && png) status = cairo_surface_write_to_png(surface, part.c_str());
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        std::remove(part.c_str());
        return false;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace printer
