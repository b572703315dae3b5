// The coastlines as Debian's gmt-gshhg-low gives them, against places
// whose ground anyone can name: each bin's rings, filled even-odd, must
// hold the land and leave the seas and the great lakes open.

#include "printer/coastlines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Whether the rings of the bin holding the place hold it an odd number of times.
bool dry(const printer::Coastlines& c, double lat, double lon) {
    // The first bin whose square holds the place decides alone, so the loop returns there instead
    // of adding up crossings over several bins.
    for (const printer::CoastBin& bin : c.bins) {
        // Bins may lie past 180 degrees, so the longitude goes up by whole turns until it is not
        // west of the bin: -98 against a bin that starts at 260 becomes 262.
        double l = lon;
        while (l < bin.west) l += 360;
        // The south and west edges belong to the bin, the north and east ones to its neighbour:
        // latitude 40 is outside a 20-degree bin that starts at 20.
        if (lat < bin.south || lat >= bin.south + bin.size || l >= bin.west + bin.size) continue;
        bool in = false;
        // j starts at the last point, so the edge that closes the ring counts too; an empty ring
        // ends the loop before j is used.
        for (const printer::GeoLine& ring : bin.land)
            for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const printer::GeoPoint a = ring[i], b = ring[j];
                // Counts the edges that cross the place's latitude to its east. The first test
                // also rules out level edges, which would divide by zero. From 0 N 10 E to 10 N 20
                // E, latitude 5 is crossed at 15 E, so a place at 12 E flips the answer.
                if ((a.lat > lat) != (b.lat > lat) && l < a.lon + (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat))
                    in = !in;
            }
        return in;
    }
    return false;  // a bin with nothing in it is open sea
}

TEST(Coastlines, TheLandIsWhereTheContinentsAreAndTheSeasAndLakesAreOpen) {
    struct Place {
        const char* name;
        double lat, lon;
        bool land;
    };
    constexpr Place kPlaces[] = {
        {"the Po valley", 45.0, 10.0, true},
        {"the Congo basin", 0.0, 20.0, true},
        {"central Australia", -25.0, 134.0, true},
        {"Greenland's ice", 75.0, -40.0, true},
        {"Antarctica", -80.0, 0.0, true},
        {"Siberia", 62.0, 100.0, true},
        {"the Amazon", -5.0, -60.0, true},
        {"Kansas", 38.5, -98.0, true},
        {"Iceland", 64.8, -18.5, true},
        {"Madagascar", -20.0, 46.8, true},
        {"the North Atlantic", 40.0, -40.0, false},
        {"the Pacific", 0.0, -140.0, false},
        {"the Indian Ocean", -40.0, 80.0, false},
        {"the Mediterranean", 35.0, 18.0, false},
        {"the Baltic", 56.0, 19.0, false},
        {"the Bay of Biscay", 45.5, -3.5, false},
        {"the Caspian Sea", 42.0, 50.5, false},
        {"Lake Michigan", 43.5, -87.0, false},
        {"Lake Victoria", -1.0, 33.0, false},
        {"the Caribbean", 15.0, -75.0, false},
    };
    for (const char resolution : {'c', 'l'}) {
        std::string error;
        const std::optional<printer::Coastlines> c =
            printer::read_coastlines(printer::kGshhgFolder, resolution, true, error);
        // Stops the test here on failure, since everything below dereferences c.
        ASSERT_TRUE(c) << error << " (the Debian package " << printer::kGshhgPackage << ")";
        bool any_border = false;
        for (const printer::CoastBin& bin : c->bins) any_border = any_border || !bin.borders.empty();
        EXPECT_TRUE(any_border) << resolution;
        for (const Place& p : kPlaces) EXPECT_EQ(dry(*c, p.lat, p.lon), p.land) << resolution << ": " << p.name;
    }
    EXPECT_EQ(printer::coastline_notice(printer::kGshhgFolder), "");
}

TEST(Coastlines, AMissingOrDamagedFileSaysWhatToInstall) {
    char folder[] = "/tmp/karven-gshhg-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string dir = folder;
    std::string error;
    EXPECT_FALSE(printer::read_coastlines(dir, 'c', true, error));
    EXPECT_EQ(printer::coastline_notice(dir), "the map has no coastlines: install the Debian package gmt-gshhg-low (" +
                                                  dir + "/binned_GSHHS_c.nc: No such file or directory)");
    // Not netCDF at all.
    const std::string file = dir + "/binned_GSHHS_c.nc";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("no netCDF here\n", f);
    std::fclose(f);
    EXPECT_FALSE(printer::read_coastlines(dir, 'c', true, error));
    // Just the path in front of the reason is checked, which leaves the wording after it free.
    EXPECT_NE(error.find(file + ": "), std::string::npos) << error;
    EXPECT_EQ(
        printer::coastline_notice(dir).find("the map has no coastlines: install the Debian package gmt-gshhg-low"), 0u);
    // The file goes first, because rmdir removes an empty folder only.
    std::remove(file.c_str());
    ::rmdir(folder);
}

}  // namespace
