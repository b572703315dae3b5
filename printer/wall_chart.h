#pragma once
// The DXCC award as a one-page picture to pin on the wall: a great-circle
// map (azimuthal equidistant, centred on the station: every straight line
// from the centre is a great circle, and the distance from the centre is
// the distance on the earth) with the land, its coasts and national
// borders (printer/coastlines.h) under a dot for each entity worked,
// coloured by the number of bands it was worked on (filled when it is
// confirmed, a ring when worked only, when the chart shows confirmations),
// and a graticule every
// 30 degrees with rings every 5,000 km; two larger views of the crowded
// parts (Europe, the Caribbean) in the same projection about their own
// centres; bar charts of the QSOs per band, year and mode group, each bar
// with its count; and the totals as text.
//
// Labels: each dot's prefix is placed beside it where it covers no other
// label nor dot, else farther off with a thin leader line, else it gets a
// number and the key under the map says whose it is. A dot inside one of
// the larger views is labelled there only.
//
// Without the coastline data the map is drawn as before, ocean alone, and
// coastline_notice() (printer/coastlines.h) says what to install.
//
// The page is A4 landscape (842 x 595 points); a PDF or SVG keeps it in
// points with the texts as text, a PNG has kPngScale pixels to the point.
// Drawn with cairo, in the PDF module (printer/pdf_module.h).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace printer {

struct WallChart {
    std::string title;                      // the first line, e.g. "DXCC - IK2ABC" or "DXCC - log3"
    std::string subtitle;                   // under it: the last QSO, the country file, the centre
    double centre_lat = 0, centre_lon = 0;  // degrees, north and east positive
    struct Dot {
        double lat, lon;
        int bands;  // 0 (grey: on no band of the award) and up
        std::string label;
        bool deleted = false;    // a deleted entity: its label marked (and a ring, unless confirmations are shown)
        bool confirmed = false;  // with confirmations: a filled dot, else a ring
    };
    std::vector<Dot> dots;
    // Worked and confirmed apart: a confirmed entity's dot filled, one
    // worked only a ring of the same colour. Without: every dot filled, a
    // deleted entity's a ring.
    bool confirmations = false;
    struct Bar {
        std::string label;
        std::size_t value;
    };
    std::vector<Bar> years, bands, modes;
    std::vector<std::string> totals;  // lines of text
    std::string coast_folder;         // GSHHG's files (printer/coastlines.h); empty: none drawn
};

// The page and the map on it, in points from the top left.
inline constexpr double kPageWidth = 842, kPageHeight = 595;
inline constexpr double kMapCentreX = 250, kMapCentreY = 320, kMapRadius = 232;
inline constexpr double kPngScale = 2;

// A larger view: the same projection about its own centre, at a scale of
// its own, clipped to its box.
struct Inset {
    const char* name;
    double lat, lon;  // its centre
    double km_per_point;
    double x, y, w, h;  // its box on the page
};
inline constexpr Inset kEurope{"Europe", 50, 14, 20, 500, 62, 326, 170};
inline constexpr Inset kCaribbean{"Caribbean", 18, -71, 16, 500, 244, 200, 100};
inline constexpr std::array<Inset, 2> kInsets{kEurope, kCaribbean};
inline constexpr double kEarthKm = 6371.0;  // the sphere the maps are drawn on

// The bar charts' boxes: the bars stand on the box's bottom, side by side
// in slots of equal width, a bar of any QSO at least kThinnestBar high.
struct ChartBox {
    double x, y, w, h;
};
inline constexpr ChartBox kModeChart{716, 256, 110, 88};
inline constexpr ChartBox kBandChart{500, 368, 326, 48};
inline constexpr ChartBox kYearChart{500, 448, 326, 48};
inline constexpr double kThinnestBar = 1.2;

// The dot colours: [n - 1] for an entity worked on n bands (the last one
// for n and more).
struct Rgb {
    unsigned char r, g, b;
};
inline constexpr std::array<Rgb, 6> kBandColours{{
    {0x1f, 0x4e, 0xd8},  // 1 band
    {0x00, 0x9e, 0x9e},  // 2
    {0x2e, 0xa0, 0x2e},  // 3
    {0xe0, 0xb0, 0x00},  // 4
    {0xf0, 0x70, 0x00},  // 5
    {0xd0, 0x10, 0x10},  // 6 and more
}};
inline constexpr Rgb kNoBand{0x90, 0x90, 0x90};  // worked on no band of the award
inline constexpr Rgb kOcean{0xe8, 0xf2, 0xfb};
inline constexpr Rgb kLand{0xf1, 0xea, 0xd4};
inline constexpr Rgb kLabelInk{0x26, 0x26, 0x26};

// Writes the chart to `path`, as PDF, PNG or SVG by its ending, through
// the output gate (core/output_file.h). False with the whole reason in
// `error` ("cannot write PATH: ...", or the data file it is; no file is
// left behind then).
bool draw_wall_chart(const WallChart& chart, const std::string& path, std::string& error);

}  // namespace printer
