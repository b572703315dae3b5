/*
 * Draws the world map, the larger views and the legend onto a cairo context. A View turns degrees
 * into page points for one map; coasts, graticule and dots all go through it, so they line up.
 * While a map is drawn, the boxes already occupied (ring captions, the station's cross, a view's
 * name, the dots) are gathered first, and the labels are then fitted round them. A label with no
 * room is added to a key shared by the maps and drawn as its number there. The numbers therefore
 * run on from map to map, and the legend has to be drawn last.
 */
#include "printer/wall_map.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "printer/coastlines.h"

namespace printer {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kFont = "DejaVu Sans";
// Radii of the dots and, below, heights of the text, in page points; a PNG's scaling is already
// set on the context by the caller.
constexpr double kWorldDot = 4, kInsetDot = 3.5;
constexpr double kWorldLabel = 5, kInsetLabel = 5.5, kNumberSize = 4.5;

double radians(double degrees) { return degrees * kPi / 180; }

// A position on the page, y growing downwards; places on the earth are GeoPoint, in degrees.
struct Point {
    double x, y;
};
struct Box {
    double x0, y0, x1, y1;
    // Boxes closer than `pad` count as overlapping: with 0.4, a box ending at x = 10 collides with
    // one starting at 10.3 but not with one starting at 10.5. With 0, boxes that just touch do not
    // overlap.
    bool overlaps(const Box& o, double pad = 0.4) const {
        return x0 < o.x1 + pad && o.x0 < x1 + pad && y0 < o.y1 + pad && o.y0 < y1 + pad;
    }
    bool within(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

void colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Measuring depends on the font in force, so this must be called before cairo_text_extents as well
// as before show().
void font(cairo_t* cr, double size, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

void show(cairo_t* cr, double x, double y, const std::string& s) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
    // cairo leaves the current point at the end of the text; without this, an arc drawn next would
    // be joined to it by a line.
    cairo_new_path(cr);
}

// One map: the azimuthal equidistant projection about (lat, lon), so many
// points to the radian of arc, its centre at (cx, cy) on the page; the
// world is the disc of kMapRadius, a larger view its box.
struct View {
    double lat, lon;
    double cx, cy, scale;
    bool world;
    Box box;       // the page's box it is drawn in
    double reach;  // radians from the centre that can be seen in it
    // Takes the arc from the centre and the azimuth clockwise from north as polar coordinates;
    // north is subtracted because y grows downwards. With the centre at 0, 0, the place 0 N 90 E
    // has arc pi/2 and azimuth pi/2, so on the world map it lands 116 points to the right, half
    // the radius.
    Point project(double plat, double plon) const {
        const double p0 = radians(lat), p = radians(plat), dl = radians(plon - lon);
        // Rounding can carry the cosine a hair past 1 for a place at the centre, and acos would
        // then give NaN; hence the clamp.
        const double cos_c =
            std::clamp(std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(dl), -1.0, 1.0);
        const double c = std::acos(cos_c);
        const double azimuth = std::atan2(std::sin(dl) * std::cos(p),
                                          std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(dl));
        return {cx + scale * c * std::sin(azimuth), cy - scale * c * std::cos(azimuth)};
    }
    // The place at a point of the page (the inverse of project).
    GeoPoint unproject(Point q) const {
        const double x = (q.x - cx) / scale, y = (cy - q.y) / scale, c = std::hypot(x, y);
        // At the centre itself the formula below would divide zero by zero.
        if (c < 1e-12) return {lat, lon};
        const double p0 = radians(lat);
        const double p =
            std::asin(std::clamp(std::cos(c) * std::sin(p0) + y * std::sin(c) * std::cos(p0) / c, -1.0, 1.0));
        const double l = std::atan2(x * std::sin(c), c * std::cos(p0) * std::cos(c) - y * std::sin(p0) * std::sin(c));
        // The longitude may come out beyond 180 either way. project() takes it only through sines
        // and cosines, so it needs no wrapping, and it stays continuous along an outline.
        return {p * 180 / kPi, lon + l * 180 / kPi};
    }
    // An arc is at most pi, so places on the world map land on the disc anyway; there the test
    // matters for the middles of label boxes. Edges count as inside.
    bool inside(Point p) const {
        if (world) return std::hypot(p.x - cx, p.y - cy) <= kMapRadius;
        return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1;
    }
};

// The scale puts the antipode, pi radians off, on the rim: 232 / pi is about 73.85 points to the
// radian. The box is somewhat larger than the disc, so labels may stretch past the rim.
View world_view(const WallChart& chart) {
    return {
        chart.centre_lat, chart.centre_lon, kMapCentreX, kMapCentreY, kMapRadius / kPi, true, {18, 62, 490, 556}, kPi};
}

// The reach is the arc to a corner, the farthest visible point, since distances from the centre
// are true in this projection. For Europe: 6371 / 20 = 318.55 points to the radian, and half the
// diagonal of 326 x 170 is 183.8 points, so about 0.577 radians or 33 degrees.
View inset_view(const Inset& in) {
    const double scale = kEarthKm / in.km_per_point;
    const double half_diagonal = std::hypot(in.w, in.h) / 2 / scale;
    return {
        in.lat,       in.lon, in.x + in.w / 2, in.y + in.h / 2, scale, false, {in.x, in.y, in.x + in.w, in.y + in.h},
        half_diagonal};
}

// The great-circle arc between two places, in radians; both are given in degrees.
double arc_between(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = radians(lat1), p2 = radians(lat2);
    return std::acos(std::clamp(
        std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(radians(lon2 - lon1)), -1.0, 1.0));
}

// Narrows the clip already in force, and a clip can't be widened again except by cairo_restore, so
// callers put this between cairo_save and cairo_restore.
void clip_to(cairo_t* cr, const View& v) {
    if (v.world)
        cairo_arc(cr, v.cx, v.cy, kMapRadius, 0, 2 * kPi);
    else
        cairo_rectangle(cr, v.box.x0, v.box.y0, v.box.x1 - v.box.x0, v.box.y1 - v.box.y0);
    cairo_clip(cr);
}

// A line or ring of places as a path: a step that comes out long on the
// page is cut into shorter ones (the projection bends straight lines of
// longitude and latitude); a line is broken where it jumps across the
// world near the antipode. What falls outside the view is left out: a
// ring wholly outside, and the parts of a line beyond a margin of it.
void add_line(cairo_t* cr, const View& v, const GeoLine& line, bool closed) {
    constexpr double kLongStep = 3, kMargin = 12;  // points
    // 58 points. Steps of a line are cut to about 3 points, so a gap this long on the world map
    // means the line has leapt from one side of the rim to the other.
    const double jump = kMapRadius / 4;
    const Box seen{v.box.x0 - kMargin, v.box.y0 - kMargin, v.box.x1 + kMargin, v.box.y1 + kMargin};
    // Kept between calls to reuse its memory, as this runs for every ring and line; it must be
    // cleared first.
    thread_local std::vector<Point> pts;
    pts.clear();
    GeoPoint prev{};
    for (std::size_t i = 0; i < line.size(); ++i) {
        const GeoPoint g = line[i];
        const Point p = v.project(g.lat, g.lon);
        if (i > 0) {
            const double d = std::hypot(p.x - pts.back().x, p.y - pts.back().y);
            // pts.back() is still the previous place of the line here. A step of 10 points is cut
            // into 4 parts, adding 3 places between. They are interpolated in degrees, so
            // longitudes must run on without wrapping: a step from 179 to -179 would be filled in
            // by way of 0.
            if (d > kLongStep && d < 2 * kMapRadius) {
                const int parts = std::min(64, static_cast<int>(std::ceil(d / kLongStep)));
                for (int k = 1; k < parts; ++k) {
                    const double f = static_cast<double>(k) / parts;
                    pts.push_back(v.project(prev.lat + (g.lat - prev.lat) * f, prev.lon + (g.lon - prev.lon) * f));
                }
            }
        }
        pts.push_back(p);
        prev = g;
    }
    if (pts.empty()) return;
    const auto in_sight = [&](Point p) { return p.x >= seen.x0 && p.x <= seen.x1 && p.y >= seen.y0 && p.y <= seen.y1; };
    // A ring that may be seen is added whole, not trimmed, because the fill needs its full
    // outline; the clip cuts off the rest.
    if (closed) {
        Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (const Point p : pts)
            b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
        if (!b.overlaps(seen, 0)) return;
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_close_path(cr);
        return;
    }
    bool drawing = false;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point p = pts[i];
        // Looking one point ahead keeps the point before the line comes into sight, so the
        // entering step is drawn from outside. The leaving step is dropped, which the margin
        // normally keeps out of the visible box.
        const bool near = in_sight(p) || (i + 1 < pts.size() && in_sight(pts[i + 1]));
        if (!near) {
            drawing = false;
            continue;
        }
        // `drawing` is true only after an earlier point was kept, so pts[i - 1] exists here.
        if (drawing && (!v.world || std::hypot(p.x - pts[i - 1].x, p.y - pts[i - 1].y) < jump))
            cairo_line_to(cr, p.x, p.y);
        else
            cairo_move_to(cr, p.x, p.y);
        drawing = true;
    }
}

// Whether the ring (of one bin) holds the place: crossings of a ray to the east.
bool ring_holds(const GeoLine& ring, GeoPoint at) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const GeoPoint a = ring[i], b = ring[j];
        // One end counts as above and the other as not, so an edge along a parallel is skipped,
        // the division is never by zero, and a corner on the ray is not counted twice. Latitude
        // and longitude are compared as plain numbers, so `at` must be in the same turn of
        // longitude as the ring. An empty ring holds nothing.
        if ((a.lat > at.lat) != (b.lat > at.lat) &&
            at.lon < a.lon + (b.lon - a.lon) * (at.lat - a.lat) / (b.lat - a.lat))
            in = !in;
    }
    return in;
}

void draw_coasts(cairo_t* cr, const View& v, const Coastlines& coasts) {
    // The antipode of the world map is its rim: a ring around it is drawn
    // as the rim less the ring.
    GeoPoint antipode{-v.lat, v.lon + 180};
    std::vector<const CoastBin*> seen;
    for (const CoastBin& bin : coasts.bins) {
        // Three quarters of the bin's size is a little more than its half diagonal (0.707): for a
        // 10 degree bin, 7.5 degrees against 7.07. A bin with just a corner in view is therefore
        // still taken.
        const double half = radians(bin.size) * 0.75;
        if (arc_between(v.lat, v.lon, bin.south + bin.size / 2, bin.west + bin.size / 2) <= v.reach + half)
            seen.push_back(&bin);
    }
    // The rings of all the bins seen go into one path and are filled together, which is what lets
    // the even-odd rule cut one ring out of another.
    for (const CoastBin* bin : seen)
        for (const GeoLine& ring : bin->land) {
            if (ring.size() < 3) continue;
            add_line(cr, v, ring, true);
            if (!v.world) continue;
            // Brought into the bin's own turn of longitude for ring_holds(). A map centred on 14 E
            // has its antipode at 194, which a bin starting at -180 needs as -166.
            GeoPoint a = antipode;
            while (a.lon < bin->west) a.lon += 360;
            while (a.lon >= bin->west + 360) a.lon -= 360;
            if (a.lat >= bin->south && a.lat <= bin->south + bin->size && a.lon <= bin->west + bin->size &&
                ring_holds(ring, a)) {
                // With the even-odd rule, this circle and the ring leave the band between them
                // filled. It is a point wider than the disc, so its edge falls outside the clip.
                cairo_new_sub_path(cr);
                cairo_arc(cr, v.cx, v.cy, kMapRadius + 1, 0, 2 * kPi);
            }
        }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    colour(cr, kLand);
    cairo_fill(cr);
    // Back to cairo's default, for the fills that follow.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const CoastBin* bin : seen)
        for (const GeoLine& line : bin->borders) add_line(cr, v, line, false);
    cairo_set_source_rgb(cr, 0.66, 0.58, 0.52);
    cairo_set_line_width(cr, v.world ? 0.25 : 0.35);
    cairo_stroke(cr);
    // The world's coasts are the edge of its land; a larger view draws them too.
    if (v.world) return;
    for (const CoastBin* bin : seen)
        for (const GeoLine& line : bin->shores) add_line(cr, v, line, false);
    cairo_set_source_rgb(cr, 0.45, 0.56, 0.68);
    cairo_set_line_width(cr, v.world ? 0.3 : 0.4);
    cairo_stroke(cr);
}

// The graticule, every `step` degrees, and for the world the distance rings.
void draw_graticule(cairo_t* cr, const View& v, int step, std::vector<Box>& taken) {
    cairo_set_source_rgb(cr, 0.72, 0.78, 0.85);
    cairo_set_line_width(cr, v.world ? 0.5 : 0.35);
    // With a step of 30 this gives -60 to 60. The poles are left out, since a parallel there is a
    // single point.
    for (int lat = -90 + step; lat < 90; lat += step) {
        GeoLine line;
        for (int lon = -180; lon <= 180; ++lon) line.push_back({static_cast<double>(lat), static_cast<double>(lon)});
        add_line(cr, v, line, false);
    }
    // Stops short of 180, which is the same meridian as -180.
    for (int lon = -180; lon < 180; lon += step) {
        GeoLine line;
        for (int lat = -89; lat <= 89; ++lat) line.push_back({static_cast<double>(lat), static_cast<double>(lon)});
        add_line(cr, v, line, false);
    }
    cairo_stroke(cr);
    if (!v.world) return;
    cairo_set_source_rgb(cr, 0.55, 0.62, 0.72);
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, 2, 0);
    font(cr, 6);
    // Rings at 5,000, 10,000 and 15,000 km, the first about 58 points from the centre. The rim is
    // at pi x 6371, about 20,015 km, so a ring at 20,000 would all but coincide with it.
    for (int km = 5000; km < 20000; km += 5000) {
        const double r = v.scale * km / kEarthKm;
        cairo_new_sub_path(cr);
        cairo_arc(cr, v.cx, v.cy, r, 0, 2 * kPi);
        cairo_stroke(cr);
        const std::string text = std::to_string(km) + " km";
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        show(cr, v.cx + 3, v.cy - r - 2, text);
        taken.push_back({v.cx + 3, v.cy - r - 2 + e.y_bearing, v.cx + 3 + e.x_advance, v.cy - r - 2});
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Nine bands take the sixth colour; zero or less takes the grey.
Rgb dot_colour(const WallChart::Dot& d) {
    const int shade = std::min(d.bands, static_cast<int>(kBandColours.size()));
    return shade > 0 ? kBandColours[static_cast<std::size_t>(shade - 1)] : kNoBand;
}

void draw_dot(cairo_t* cr, Point p, double r, const WallChart::Dot& d, bool confirmations) {
    cairo_new_path(cr);
    colour(cr, dot_colour(d));
    // What a ring means depends on the chart: not confirmed when confirmations are shown, else a
    // deleted entity.
    if (confirmations ? !d.confirmed : d.deleted) {
        // Half the line's width is 0.6, so the ring's outer edge is at `r`, the size of a filled
        // dot.
        cairo_arc(cr, p.x, p.y, r - 0.6, 0, 2 * kPi);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        return;
    }
    cairo_arc(cr, p.x, p.y, r, 0, 2 * kPi);
    cairo_fill(cr);
}

std::string label_of(const WallChart::Dot& d) { return d.deleted ? d.label + "\u2020" : d.label; }

// Where the labels of one map go: beside their dots where there is room,
// then farther off with a leader, then as a number for the key.
class Labels {
public:
    // Keeps references to the view and the key, which must outlive it. The occupied boxes are its
    // own copy, so one map's labels do not block another's.
    Labels(cairo_t* cr, const View& v, Box bounds, std::vector<Box> taken, std::vector<std::string>& key)
        : cr_(cr), v_(v), bounds_(bounds), taken_(std::move(taken)), key_(key) {}

    // The text joins the key before its number is made, so the number is its position counted from
    // 1, as draw_legend() prints it: the third label without room becomes "3". If even the number
    // fits nowhere, it is put to the right of the dot over whatever is there, so that no key entry
    // lacks its number on the map.
    void place(Point p, double r, const std::string& text, double size) {
        if (try_place(p, r, text, size)) return;
        key_.push_back(text);
        const std::string number = std::to_string(key_.size());
        if (!try_place(p, r, number, kNumberSize)) put(p, r, number, kNumberSize, near_box(p, r, number), false);
    }

private:
    struct Extent {
        double w, h, bearing;
    };
    Extent extent(const std::string& text, double size) {
        font(cr_, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr_, text.c_str(), &e);
        cairo_font_extents_t f;
        cairo_font_extents(cr_, &f);
        // The box a reader of the page gives the word: its advance, the
        // font's ascent over the baseline and descent under it.
        return {e.x_advance, f.ascent + f.descent, f.ascent};
    }
    Box near_box(Point p, double r, const std::string& text) {
        const Extent e = extent(text, kNumberSize);
        return {p.x + r + 1, p.y - e.h / 2, p.x + r + 1 + e.w, p.y + e.h / 2};
    }
    // On the world map the middle of the label must be on the disc, so up to about half of it may
    // hang over the rim.
    bool free(const Box& b) const {
        if (!b.within(bounds_)) return false;
        if (v_.world && !v_.inside({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2})) return false;
        for (const Box& t : taken_)
            if (b.overlaps(t)) return false;
        return true;
    }
    // Looks at eleven points between the ends, leaving out the ends themselves; on the longest
    // leader, 40 points, they are about 3.3 points apart.
    static bool crosses(Point a, Point b, const Box& box) {
        // The segment against the box, by sampling: leaders are short.
        for (int k = 1; k < 12; ++k) {
            const double f = k / 12.0;
            const double x = a.x + (b.x - a.x) * f, y = a.y + (b.y - a.y) * f;
            if (x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1) return true;
        }
        return false;
    }
    bool try_place(Point p, double r, const std::string& text, double size) {
        const Extent e = extent(text, size);
        // The gap `g` has to stay above the 0.4 pad of Box::overlaps(): the dot's own square is
        // already in taken_, and a label set right beside it would otherwise collide with its own
        // dot.
        const double g = 1.2, d = r * 0.72;
        const Box beside[] = {
            {p.x + r + g, p.y - e.h / 2, p.x + r + g + e.w, p.y + e.h / 2},
            {p.x - r - g - e.w, p.y - e.h / 2, p.x - r - g, p.y + e.h / 2},
            {p.x + d, p.y - d - g - e.h, p.x + d + e.w, p.y - d - g},
            {p.x - d - e.w, p.y - d - g - e.h, p.x - d, p.y - d - g},
            {p.x + d, p.y + d + g, p.x + d + e.w, p.y + d + g + e.h},
            {p.x - d - e.w, p.y + d + g, p.x - d, p.y + d + g + e.h},
            {p.x - e.w / 2, p.y - r - g - e.h, p.x + e.w / 2, p.y - r - g},
            {p.x - e.w / 2, p.y + r + g, p.x + e.w / 2, p.y + r + g + e.h},
        };
        // The first free box wins, so the order of the array is the order of preference.
        for (const Box& b : beside)
            if (free(b)) return put(p, r, text, size, b, false), true;
        // Nearest distance first, and at each one 16 directions 22.5 degrees apart, starting to
        // the right and going clockwise on the page.
        for (const double dist : {11.0, 16.0, 22.0, 30.0, 40.0})
            for (int k = 0; k < 16; ++k) {
                const double a = k * kPi / 8, c = std::cos(a), s = std::sin(a);
                const Point q{p.x + (r + dist) * c, p.y + (r + dist) * s};
                // The box is pushed outwards from `q` by half its size: straight to the right its
                // left edge is at `q`, straight down its top edge is, and in between it slides
                // gradually.
                const Box b{q.x + c * e.w / 2 - e.w / 2, q.y + s * e.h / 2 - e.h / 2, q.x + c * e.w / 2 + e.w / 2,
                            q.y + s * e.h / 2 + e.h / 2};
                if (!free(b)) continue;
                const Point from{p.x + r * c, p.y + r * s};
                bool clear = true;
                for (const Box& t : taken_) clear = clear && !crosses(from, q, t);
                if (clear) return put(p, r, text, size, b, true), true;
            }
        return false;
    }
    void put(Point p, double r, const std::string& text, double size, const Box& b, bool leader) {
        if (leader) {
            // Clamping the dot's centre to the box gives the box's nearest point, where the leader
            // ends; it starts at the dot's edge.
            const double tx = std::clamp(p.x, b.x0, b.x1), ty = std::clamp(p.y, b.y0, b.y1);
            // Not zero: a label with a leader has passed free(), and draw_dots() has put the dot's
            // square in taken_, so the centre lies outside the box.
            const double len = std::hypot(tx - p.x, ty - p.y);
            cairo_move_to(cr_, p.x + (tx - p.x) / len * r, p.y + (ty - p.y) / len * r);
            cairo_line_to(cr_, tx, ty);
            cairo_set_source_rgb(cr_, 0.4, 0.4, 0.4);
            cairo_set_line_width(cr_, 0.3);
            cairo_stroke(cr_);
        }
        // Measured again for the font it selects as much as for the bearing, which takes the box's
        // top down to the baseline.
        const Extent e = extent(text, size);
        colour(cr_, kLabelInk);
        show(cr_, b.x0, b.y0 + e.bearing, text);
        // Later labels must avoid this one, so the order of the place() calls decides who gets the
        // room.
        taken_.push_back(b);
    }

    cairo_t* cr_;
    const View& v_;
    Box bounds_;
    std::vector<Box> taken_;
    std::vector<std::string>& key_;
};

// Whether a place falls inside one of the larger views.
bool in_an_inset(double lat, double lon) {
    for (const Inset& in : kInsets) {
        const View v = inset_view(in);
        const Point p = v.project(lat, lon);
        if (arc_between(v.lat, v.lon, lat, lon) < kPi / 2 && p.x >= v.box.x0 + 2 && p.x <= v.box.x1 - 2 &&
            p.y >= v.box.y0 + 2 && p.y <= v.box.y1 - 2)
            return true;
    }
    return false;
}

// The dots of a map, fewest bands first so the entities worked on most lie
// on top, and their labels, the most crowded placed first.
void draw_dots(cairo_t* cr, const View& v, const WallChart& chart, double r, double label_size, bool labels_here,
               std::vector<Box> taken, std::vector<std::string>& key) {
    struct Shown {
        const WallChart::Dot* dot;
        Point at;
        bool labelled;
    };
    std::vector<Shown> shown;
    for (const WallChart::Dot& d : chart.dots) {
        const Point p = v.project(d.lat, d.lon);
        // A dot outside the view is dropped entirely: it takes no room and adds to no crowding.
        if (!v.inside(p) || (!v.world && arc_between(v.lat, v.lon, d.lat, d.lon) > kPi / 2)) continue;
        shown.push_back({&d, p, labels_here && !(v.world && in_an_inset(d.lat, d.lon))});
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.dot->bands < b.dot->bands; });
    // All the dots go into `taken` before the first label is placed; otherwise a label could cover
    // a dot that comes later.
    for (const Shown& s : shown) {
        draw_dot(cr, s.at, r, *s.dot, chart.confirmations);
        taken.push_back({s.at.x - r, s.at.y - r, s.at.x + r, s.at.y + r});
    }
    // These point into `shown`, which must not grow or be sorted again from here on.
    std::vector<std::pair<int, const Shown*>> order;
    for (const Shown& s : shown) {
        if (!s.labelled) continue;
        int near = 0;
        // Counts the dots within 24 points, itself and unlabelled ones included. Negated below, so
        // an ascending sort puts the crowded first: a dot with three neighbours gets -4, a lone
        // one -1.
        for (const Shown& o : shown) near += std::hypot(o.at.x - s.at.x, o.at.y - s.at.y) < 24;
        order.emplace_back(-near, &s);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A larger view's labels stay a point inside its box, clear of the frame.
    Labels labels(cr, v, v.world ? v.box : Box{v.box.x0 + 1, v.box.y0 + 1, v.box.x1 - 1, v.box.y1 - 1},
                  std::move(taken), key);
    for (const auto& [n, s] : order) labels.place(s->at, r, label_of(*s->dot), label_size);
}

void draw_station(cairo_t* cr, const View& v) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, v.cx - 6, v.cy);
    cairo_line_to(cr, v.cx + 6, v.cy);
    cairo_move_to(cr, v.cx, v.cy - 6);
    cairo_line_to(cr, v.cx, v.cy + 6);
    cairo_stroke(cr);
}

// The outline of a larger view on the world map.
void outline_inset(cairo_t* cr, const View& world, const Inset& in) {
    const View v = inset_view(in);
    GeoLine edge;
    const Point corners[] = {{in.x, in.y}, {in.x + in.w, in.y}, {in.x + in.w, in.y + in.h}, {in.x, in.y + in.h}};
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 16; ++k) {
            const Point a = corners[side], b = corners[(side + 1) % 4];
            edge.push_back(v.unproject({a.x + (b.x - a.x) * k / 16, a.y + (b.y - a.y) * k / 16}));
        }
    add_line(cr, world, edge, true);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 0.5);
    const double dash[] = {2, 1.5};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Empty when the chart names no folder. Whatever read_coastlines() writes to `error` goes no
// further: draw_maps() looks only at whether there is a value.
std::optional<Coastlines> coasts(const WallChart& chart, char resolution) {
    if (chart.coast_folder.empty()) return std::nullopt;
    std::string error;
    return read_coastlines(chart.coast_folder, resolution, true, error);
}

void draw_world(cairo_t* cr, const WallChart& chart, const Coastlines* land, std::vector<std::string>& key) {
    const View v = world_view(chart);
    cairo_new_path(cr);
    cairo_arc(cr, v.cx, v.cy, kMapRadius, 0, 2 * kPi);
    colour(cr, kOcean);
    cairo_fill(cr);
    std::vector<Box> taken;
    cairo_save(cr);
    clip_to(cr, v);
    if (land) draw_coasts(cr, v, *land);
    draw_graticule(cr, v, 30, taken);
    for (const Inset& in : kInsets) outline_inset(cr, v, in);
    // The clip ends here, so that the rim is drawn at its full width and dots and labels may reach
    // over it.
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_arc(cr, v.cx, v.cy, kMapRadius, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    font(cr, 7, true);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "N", &e);
    show(cr, v.cx - e.x_advance / 2, v.cy - kMapRadius - 4, "N");
    // Must be in `taken` before draw_dots(), though the cross itself is drawn after the dots, to
    // lie on top of them.
    taken.push_back({v.cx - 6, v.cy - 6, v.cx + 6, v.cy + 6});  // the station's cross
    draw_dots(cr, v, chart, kWorldDot, kWorldLabel, true, taken, key);
    draw_station(cr, v);
}

void draw_inset(cairo_t* cr, const WallChart& chart, const Inset& in, const Coastlines* land,
                std::vector<std::string>& key) {
    const View v = inset_view(in);
    cairo_save(cr);
    clip_to(cr, v);
    colour(cr, kOcean);
    cairo_paint(cr);
    if (land) draw_coasts(cr, v, *land);
    std::vector<Box> taken;
    draw_graticule(cr, v, 10, taken);
    // The station, when it is in the view.
    const Point home = v.project(chart.centre_lat, chart.centre_lon);
    if (v.inside(home) && arc_between(v.lat, v.lon, chart.centre_lat, chart.centre_lon) < kPi / 2) {
        // draw_station() draws at a view's centre, so it gets a copy of this view with the centre
        // moved to the station.
        const View at_home{v.lat, v.lon, home.x, home.y, v.scale, false, v.box, v.reach};
        draw_station(cr, at_home);
        taken.push_back({home.x - 6, home.y - 6, home.x + 6, home.y + 6});
    }
    // The view's name, in its corner.
    font(cr, 7, true);
    cairo_text_extents_t e;
    cairo_text_extents(cr, in.name, &e);
    cairo_rectangle(cr, in.x, in.y, e.x_advance + 6, 10);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    show(cr, in.x + 3, in.y + 7.5, in.name);
    taken.push_back({in.x, in.y, in.x + e.x_advance + 6, in.y + 10});
    // Still within the clip, unlike on the world map: a dot at the edge is cut off by the box.
    draw_dots(cr, v, chart, kInsetDot, kInsetLabel, true, taken, key);
    cairo_restore(cr);
    // Drawn after the clip is lifted, which would otherwise cut away the outer half of the line.
    cairo_rectangle(cr, in.x, in.y, in.w, in.h);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// The colours by bands worked, then the key of the numbered labels.
void draw_legend(cairo_t* cr, const WallChart& chart, const std::vector<std::string>& key) {
    double x = kMapCentreX - kMapRadius, y = kMapCentreY + kMapRadius + 14;
    cairo_set_source_rgb(cr, 0, 0, 0);
    font(cr, 7);
    show(cr, x, y, "Bands worked:");
    x += 56;
    for (std::size_t i = 0; i < kBandColours.size(); ++i) {
        cairo_arc(cr, x + 4, y - 2.5, 3.5, 0, 2 * kPi);
        colour(cr, kBandColours[i]);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        show(cr, x + 10, y, std::to_string(i + 1) + (i + 1 == kBandColours.size() ? "+" : ""));
        x += 26;
    }
    if (chart.confirmations) {
        // Filled: confirmed; a ring: worked only.
        const auto after = [&](const char* text) {
            show(cr, x + 10, y, text);
            cairo_text_extents_t e;
            cairo_text_extents(cr, text, &e);
            x += 10 + e.x_advance + 8;
        };
        cairo_arc(cr, x + 4, y - 2.5, 3.5, 0, 2 * kPi);
        cairo_fill(cr);
        after("confirmed");
        // 2.9 plus half the line's width is 3.5, the size of the filled sample.
        cairo_arc(cr, x + 4, y - 2.5, 2.9, 0, 2 * kPi);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        after("worked only");
        show(cr, x, y, "\u2020 deleted entity");
    } else {
        cairo_arc(cr, x + 4, y - 2.5, 2.9, 0, 2 * kPi);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        show(cr, x + 10, y, "\u2020 deleted entity");
    }
    if (key.empty()) return;
    // The key, wrapped to the map's width.
    font(cr, 6);
    y += 10;
    x = kMapCentreX - kMapRadius;
    const double right = kMapCentreX + kMapRadius;
    show(cr, x, y, "Key:");
    x += 18;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const std::string entry = std::to_string(i + 1) + " " + key[i];
        cairo_text_extents_t e;
        cairo_text_extents(cr, entry.c_str(), &e);
        // Entries start on the line at y = 576 and may wrap to 584 and 592, the lowest allowed
        // (595 - 3). When a fourth line would be needed, an ellipsis ends the key and the
        // remaining entries are not printed.
        if (x + e.x_advance > right) {
            if (y + 8 > kPageHeight - 3) {
                show(cr, x, y, "\u2026");
                return;
            }
            x = kMapCentreX - kMapRadius + 18;
            y += 8;
        }
        show(cr, x, y, entry);
        x += e.x_advance + 6;
    }
}

}  // namespace

// The world map uses the 'c' data and the larger views the 'l' data, or 'c' again when 'l' gives
// nothing. Without 'c', 'l' is not tried and no map has land. The pointers refer to the two
// locals, so they hold only until this returns.
void draw_maps(cairo_t* cr, const WallChart& chart) {
    const std::optional<Coastlines> crude = coasts(chart, 'c');
    std::optional<Coastlines> low = crude ? coasts(chart, 'l') : std::nullopt;
    const Coastlines* detail = low ? &*low : crude ? &*crude : nullptr;
    std::vector<std::string> key;
    draw_world(cr, chart, crude ? &*crude : nullptr, key);
    for (const Inset& in : kInsets) draw_inset(cr, chart, in, detail, key);
    draw_legend(cr, chart, key);
}

}  // namespace printer
