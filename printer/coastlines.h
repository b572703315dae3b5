#pragma once
// The coastlines and national borders under the DXCC map: GSHHG, the
// shorelines and borders the Generic Mapping Tools draw, as Debian's
// gmt-gshhg-low installs them (binned_GSHHS_c.nc, crude, for the world;
// binned_GSHHS_l.nc, low, for the larger views; binned_border_*.nc),
// read through libnetcdf. This set rather than another: it comes in the
// resolutions a page of A4 needs (25 km and 5 km between points: the
// crude world is 14,000 points, read in a millisecond), its borders are
// in the same package and form, and the one other set Debian packs for
// this (gmt-dcw, countries at full resolution) is 22 MB to read for a
// picture that shows a hundredth of it.
//
// The file format. The world is cut into square bins (20 degrees for the
// crude set, 10 for the low one), numbered from the north-west, west to
// east; a bin's points are 16-bit steps of 1/65535 of the bin from its
// south-west corner. A bin holds segments of the shorelines: one that
// crosses it enters at one side and leaves at another (sides 0 south,
// 1 east, 2 north, 3 west), one that lies wholly inside (side 4) is a
// closed island or lake; each has the level of what it bounds (1 land,
// 2 lake, 3 island in a lake, 4 pond in that island; Antarctica's two
// outlines 5 and 6). The bin also gives the level at its four corners.
// Land is where the level is odd: the land of a bin is its segments
// joined along the bin's sides where the level there is odd, so each
// bin's rings filled even-odd are its dry ground, lakes left open.
//
// Failure: a missing folder or file gives nullopt and says which file of
// which package; a file that is not of this form, or whose counts point
// past its own arrays, gives nullopt and the reason (nothing is read past
// the arrays the file declares).

#include <optional>
#include <string>
#include <vector>

namespace printer {

inline constexpr const char* kGshhgFolder = "/usr/share/gmt-gshhg";
inline constexpr const char* kGshhgPackage = "gmt-gshhg-low";
inline constexpr const char* kGshhgVariable = "KARVEN_GSHHG";

struct GeoPoint {
    double lat, lon;  // degrees; longitudes of a bin may run past 180
};
using GeoLine = std::vector<GeoPoint>;

struct CoastBin {
    double west = 0, south = 0, size = 0;  // degrees
    std::vector<GeoLine> land;             // closed rings; filled even-odd, the dry ground
    std::vector<GeoLine> shores;           // the shorelines proper, to stroke
    std::vector<GeoLine> borders;          // national borders
};

struct Coastlines {
    std::vector<CoastBin> bins;  // only bins that hold something
};

// Reads resolution 'c' (crude), 'l' (low) or 'i' (intermediate) from
// `folder`; with `borders`, the national borders of the same resolution
// too (a missing border file leaves them out).
std::optional<Coastlines> read_coastlines(const std::string& folder, char resolution, bool borders, std::string& error);

// "" when the crude coastlines can be read from `folder`; otherwise the
// line that says what to install.
std::string coastline_notice(const std::string& folder);

}  // namespace printer
