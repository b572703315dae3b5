#pragma once
// The DXCC award as a one-page picture to pin on the wall: a great-circle
// map (azimuthal equidistant, centred on the station: every straight line
// from the centre is a great circle, and the distance from the centre is
// the distance on the earth) with a dot for each entity worked, coloured by
// the number of bands it was worked on, and a graticule every 30 degrees
// with rings every 5,000 km; beside it bar charts of the QSOs per year,
// band and mode group, and the totals as text. No coastlines are drawn.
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
    std::string title;                      // the first line, e.g. "DXCC - log3"
    std::string subtitle;                   // under it, e.g. "centred on JN45LL"
    double centre_lat = 0, centre_lon = 0;  // degrees, north and east positive
    struct Dot {
        double lat, lon;
        int bands;  // 0 (grey: on no band of the award) and up
        std::string label;
    };
    std::vector<Dot> dots;
    struct Bar {
        std::string label;
        std::size_t value;
    };
    std::vector<Bar> years, bands, modes;
    std::vector<std::string> totals;  // lines of text
};

// The page and the map on it, in points from the top left.
inline constexpr double kPageWidth = 842, kPageHeight = 595;
inline constexpr double kMapCentreX = 300, kMapCentreY = 320, kMapRadius = 250;
inline constexpr double kPngScale = 2;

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

// Writes the chart to `path`, as PDF, PNG or SVG by its ending. False with
// the reason in `error` (no file is left behind then).
bool draw_wall_chart(const WallChart& chart, const std::string& path, std::string& error);

}  // namespace printer
