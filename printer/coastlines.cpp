/*
 * Turns binned shoreline and border data from netCDF files into Coastlines: for a bin, closed
 * rings of dry ground, its shore lines and its national borders. read_binned loads and checks the
 * arrays common to the two kinds of file. read_shores then unpacks a bin's segments, places their
 * crossings on the bin's sides with around, and has land_of join them into rings. read_borders
 * must run after it, because it looks for its bins among those already in the result. Failures
 * travel as an empty optional or false plus an error text, and only the shores are required.
 */
#include "printer/coastlines.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace printer {

namespace {

// An offset is a 16-bit unsigned number, so 0 is one end of the side and 65535 exactly the other.
constexpr double kSteps = 65535;     // a bin's side in the file's steps
constexpr double kEdgeStep = 2.0;    // degrees between the points put on a bin's side
constexpr int kAntarcticGround = 6;  // Antarctica's grounding line, left for its ice front

// An open netCDF file, closed at the end of the scope.
class NcFile {
public:
    // Opening cannot throw on a bad file; the result is kept in status_, which read_binned and
    // coastline_notice look at before they read.
    explicit NcFile(const std::string& path) : status_(nc_open(path.c_str(), NC_NOWRITE, &id_)) {}
    ~NcFile() {
        if (status_ == NC_NOERR) nc_close(id_);
    }
    // A copy would close the same netCDF id a second time in its destructor.
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;
    int status() const { return status_; }

    // A variable of `count` values (nullopt: missing, or of another length).
    template <class T>
    std::optional<std::vector<T>> values(const char* name, std::size_t count, std::string& error) const {
        int var = 0, dims = 0;
        // Only one-dimensional variables are accepted, so one of another shape gets the same
        // message as a missing one.
        if (nc_inq_varid(id_, name, &var) != NC_NOERR || nc_inq_varndims(id_, var, &dims) != NC_NOERR || dims != 1) {
            error = std::string("it has no variable ") + name;
            return std::nullopt;
        }
        int dim = 0;
        std::size_t length = 0;
        // The length is compared before the vector is made, so a wrong count in the file ends here
        // instead of in a huge allocation.
        if (nc_inq_vardimid(id_, var, &dim) != NC_NOERR || nc_inq_dimlen(id_, dim, &length) != NC_NOERR ||
            length != count) {
            error = std::string(name) + " is not of the length the file gives it";
            return std::nullopt;
        }
        std::vector<T> out(count);
        int status = NC_NOERR;
        if (count > 0) {
            // The getter is picked by the size of T alone: 1 byte, 2 bytes, and anything else is
            // read as int. T must therefore be a signed integer of at most 4 bytes, as in the
            // calls below.
            if constexpr (sizeof(T) == 1)
                status = nc_get_var_schar(id_, var, reinterpret_cast<signed char*>(out.data()));
            else if constexpr (sizeof(T) == 2)
                status = nc_get_var_short(id_, var, reinterpret_cast<short*>(out.data()));
            else
                status = nc_get_var_int(id_, var, reinterpret_cast<int*>(out.data()));
        }
        if (status != NC_NOERR) {
            error = std::string(name) + ": " + nc_strerror(status);
            return std::nullopt;
        }
        return out;
    }
    std::optional<int> scalar(const char* name, std::string& error) const {
        // The value must be stored as an array of length 1; values has checked that, so front()
        // has an element.
        const std::optional<std::vector<int>> v = values<int>(name, 1, error);
        if (!v) return std::nullopt;
        return v->front();
    }

private:
    // Must stay declared before status_: members are initialised in this order, and the -1 would
    // otherwise overwrite the id that nc_open stores while status_ is set.
    int id_ = -1;
    int status_;
};

// The bins of a file: their count along a parallel and the size.
struct Grid {
    int bins = 0, across = 0;
    double size = 0;  // degrees
    GeoPoint corner(int bin) const {
        // Bins run eastward from longitude 0, row by row from the north pole down. With 20-degree
        // bins, 18 across, bin 19 is in the second row: latitude 90 - 2 * 20 = 50, longitude 1 *
        // 20 = 20.
        return {90 - (bin / across + 1) * size, (bin % across) * size};  // south-west
    }
};

std::optional<Grid> grid_of(const NcFile& f, std::string& error) {
    // Each step is tried only if the one before it succeeded, so error keeps the text of the first
    // failure.
    const std::optional<int> minutes = f.scalar("Bin_size_in_minutes", error);
    const std::optional<int> across = minutes ? f.scalar("N_bins_in_360_longitude_range", error) : std::nullopt;
    const std::optional<int> bins = across ? f.scalar("N_bins_in_file", error) : std::nullopt;
    if (!bins) return std::nullopt;
    // The bins must fill 360 degrees along a parallel and, being square, half as many rows: 1200
    // minutes and 18 across give 21600, and 18 * 9 = 162 bins. The positive check also keeps
    // corner from dividing by zero.
    if (*minutes <= 0 || *across <= 0 || *minutes * *across != 360 * 60 || *bins != *across * (*across / 2)) {
        error = "its bins do not cover the world";
        return std::nullopt;
    }
    return Grid{*bins, *across, *minutes / 60.0};
}

// Whether segments [first, first + n) and their points lie inside the arrays.
bool inside(int first, int n, std::size_t size) {
    // Negative values are refused before the casts, and the sum is made in size_t, where two ints
    // cannot overflow it.
    return first >= 0 && n >= 0 && static_cast<std::size_t>(first) + static_cast<std::size_t>(n) <= size;
}

GeoPoint at(const Grid& g, GeoPoint sw, std::int16_t dx, std::int16_t dy) {
    const double step = g.size / kSteps;
    // The offsets were read as signed shorts but mean 0 to 65535, hence the casts: a stored -1 is
    // 65535, the far side of the bin, and not a point just outside it.
    return {sw.lat + static_cast<std::uint16_t>(dy) * step, sw.lon + static_cast<std::uint16_t>(dx) * step};
}

// The position of a point on the bin's side, counter-clockwise from the
// south-west corner: side 0 in [0, 1), side 1 in [1, 2), and so on.
double around(int side, std::uint16_t x, std::uint16_t y) {
    // Sides 0 to 3 are south, east, north and west, and only the coordinate along the side counts.
    // The far end of a side gives the whole number that begins the next, so y = 0 on side 3 gives
    // 4, the same corner as 0 but sorted last.
    switch (side) {
        case 0: return x / kSteps;
        case 1: return 1 + y / kSteps;
        case 2: return 2 + (kSteps - x) / kSteps;
        default: return 3 + (kSteps - y) / kSteps;
    }
}

// The point at `t` on the bin's boundary.
GeoPoint on_boundary(GeoPoint sw, double size, double t) {
    // The inverse of around: with size 20, t = 2.25 is a quarter along the north side from the
    // east, so latitude south + 20 and longitude west + 15. The remainder sends t = 4 back to side
    // 0.
    const int side = static_cast<int>(t) % 4;
    const double f = t - static_cast<int>(t);
    switch (side) {
        case 0: return {sw.lat, sw.lon + f * size};
        case 1: return {sw.lat + f * size, sw.lon + size};
        case 2: return {sw.lat + size, sw.lon + (1 - f) * size};
        default: return {sw.lat + (1 - f) * size, sw.lon};
    }
}

// Appends the boundary from `from` to `to` (both left out), going
// counter-clockwise (forward) or clockwise: the corners passed, and points
// every kEdgeStep, since a side is a curve on the map.
void boundary_arc(GeoLine& ring, GeoPoint sw, double size, double from, double to, bool forward) {
    // Unrolls the target so that it lies ahead in the direction of travel. Forward from 3.7 to 0.4
    // becomes 3.7 to 4.4, past the south-west corner; equal ends mean one whole turn.
    if (forward && to <= from) to += 4;
    if (!forward && to >= from) to -= 4;
    // In the units of t, where a side is 1: a 20-degree bin gets a point every 0.1.
    const double step = kEdgeStep / size;
    for (double t = from;;) {
        // The nearest corner strictly beyond t, so a step never jumps over one. Forward from 0.95
        // to 1.25 with step 0.1 puts points at 1, 1.1 and 1.2, then stops because 1.3 is past the
        // end.
        const double corner = forward ? std::floor(t) + 1 : std::ceil(t) - 1;
        const double next = forward ? std::min(corner, t + step) : std::max(corner, t - step);
        if (forward ? next >= to : next <= to) break;
        // Going clockwise next can be negative; the double fmod brings it into [0, 4), so -0.1
        // becomes 3.9.
        ring.push_back(on_boundary(sw, size, std::fmod(std::fmod(next, 4) + 4, 4)));
        t = next;
    }
}

// An entry or exit of 0 to 3 is the side crossed, numbered as in around; 4 means the segment
// crosses none there and is taken as closed.
struct Segment {
    int level = 0, entry = 4, exit = 4;
    GeoLine points;
    double t_in = 0, t_out = 0;  // where it enters and leaves, crossing ones only
};

// The dry ground of one bin as closed rings (see the header).
std::vector<GeoLine> land_of(const std::vector<Segment>& segments, const int corner_level[4], GeoPoint sw,
                             double size) {
    std::vector<GeoLine> rings;
    // The crossing points around the boundary, each an end of a segment.
    struct End {
        double t;
        std::size_t segment;
        bool entry;
    };
    std::vector<End> ends;
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].entry < 4 && segments[i].exit < 4 && segments[i].points.size() >= 2) {
            ends.push_back({segments[i].t_in, i, true});
            ends.push_back({segments[i].t_out, i, false});
        }
    // Closed segments become rings whatever their level, so a lake within an island is a ring
    // within a ring.
    for (const Segment& s : segments)
        if ((s.entry == 4 || s.exit == 4) && s.points.size() >= 3) rings.push_back(s.points);
    if (ends.empty()) {
        // Nothing crosses the sides, so the boundary is wholly dry or wholly wet and one corner
        // decides. An odd level is dry. boundary_arc leaves out both ends, so the south-west
        // corner is put in front by hand.
        if (corner_level[0] % 2 == 1) {
            GeoLine whole;
            boundary_arc(whole, sw, size, 0, 4, true);
            whole.insert(whole.begin(), sw);
            rings.push_back(std::move(whole));
        }
        return rings;
    }
    // The order around the boundary is what makes neighbours in ends neighbours on the ground;
    // dry_after and slot_of below hold positions in this sorted order.
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.t < b.t; });
    // Whether the boundary just after each end (up to the next) is dry:
    // the level at the corner before it, changed at every crossing since.
    const std::size_t n = ends.size();
    std::vector<char> dry_after(n);
    bool dry = corner_level[0] % 2 == 1;
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Each corner passed since the last crossing resets the state from the file's own level.
        // With corner levels 1, 0, 0, 0 and crossings at 0.4 and 3.7, the first turns dry to wet,
        // corners 1 to 3 confirm wet, and the second turns it dry again, up to 0.4 round the
        // corner. A crossing at 4 has no corner of its own to read.
        for (int corner = static_cast<int>(std::floor(t)) + 1; corner <= static_cast<int>(std::floor(ends[i].t));
             ++corner)
            if (corner < 4) dry = corner_level[corner] % 2 == 1;
        dry = !dry;
        dry_after[i] = dry;
        t = ends[i].t;
    }
    // Each end has one segment and one dry stretch of boundary (after it,
    // or before it): walking both in turn closes the rings.
    std::vector<char> used(segments.size());
    std::vector<std::size_t> slot_of(2 * segments.size(), SIZE_MAX);
    // Finds the sorted position of a segment's end: slot 2 * segment for its entry, the next one
    // for its exit.
    for (std::size_t i = 0; i < n; ++i) slot_of[2 * ends[i].segment + (ends[i].entry ? 0 : 1)] = i;
    for (const End& start : ends) {
        // Starting from entries alone is enough, since a crossing segment has exactly one; those
        // already walked in an earlier ring are passed over.
        if (!start.entry || used[start.segment]) continue;
        GeoLine ring;
        std::size_t seg = start.segment;
        bool forward_along = true;  // through the segment from its entry
        // The limit bounds the walk; a proper ring closes well before it, because it uses up a
        // segment per step.
        for (std::size_t steps = 0; steps <= n; ++steps) {
            used[seg] = 1;
            const GeoLine& pts = segments[seg].points;
            if (forward_along)
                ring.insert(ring.end(), pts.begin(), pts.end());
            else
                ring.insert(ring.end(), pts.rbegin(), pts.rend());
            const std::size_t here = slot_of[2 * seg + (forward_along ? 1 : 0)];
            if (here == SIZE_MAX) break;
            // The dry stretch at this end, and the end it leads to.
            const bool ahead = dry_after[here];
            // A crossing parts dry from wet, so if the stretch after this end is wet the one
            // before it is dry, and the walk goes clockwise to the previous end. The remainders
            // wrap past the first and last end.
            const std::size_t there = ahead ? (here + 1) % n : (here + n - 1) % n;
            boundary_arc(ring, sw, size, ends[here].t, ends[there].t, ahead);
            seg = ends[there].segment;
            // Arriving at an exit means the next segment is walked backwards, so the rings do not
            // depend on the direction in which segments are stored.
            forward_along = ends[there].entry;
            // Back at the entry it began with: the ring is complete without repeating its first
            // point.
            if (seg == start.segment && forward_along) {
                rings.push_back(std::move(ring));
                break;
            }
            if (used[seg]) break;  // data that does not close: left out
        }
    }
    return rings;
}

// What both kinds of file hold: the bins, their segments and the points.
struct Binned {
    Grid grid;
    std::size_t segs = 0, points = 0;
    // first_seg and seg_count are indexed by bin, first_pt by segment, dx and dy by point.
    std::vector<std::int32_t> first_seg, first_pt;
    std::vector<std::int16_t> seg_count, dx, dy;
};

std::optional<Binned> read_binned(const NcFile& f, std::string& error) {
    if (f.status() != NC_NOERR) {
        error = nc_strerror(f.status());
        return std::nullopt;
    }
    Binned b;
    const std::optional<Grid> g = grid_of(f, error);
    const std::optional<int> nseg = g ? f.scalar("N_segments_in_file", error) : std::nullopt;
    const std::optional<int> npts = nseg ? f.scalar("N_points_in_file", error) : std::nullopt;
    if (!npts) return std::nullopt;
    if (*nseg < 0 || *npts < 0) {
        error = "it counts fewer than no segments or points";
        return std::nullopt;
    }
    b.grid = *g;
    b.segs = static_cast<std::size_t>(*nseg);
    b.points = static_cast<std::size_t>(*npts);
    const auto bins = static_cast<std::size_t>(g->bins);
    auto first_seg = f.values<std::int32_t>("Id_of_first_segment_in_a_bin", bins, error);
    // From here on every array is read only if the previous one was, so testing the last covers
    // them all and the first error survives.
    auto seg_count = first_seg ? f.values<std::int16_t>("N_segments_in_a_bin", bins, error) : std::nullopt;
    auto first_pt = seg_count ? f.values<std::int32_t>("Id_of_first_point_in_a_segment", b.segs, error) : std::nullopt;
    auto dx =
        first_pt ? f.values<std::int16_t>("Relative_longitude_from_SW_corner_of_bin", b.points, error) : std::nullopt;
    auto dy = dx ? f.values<std::int16_t>("Relative_latitude_from_SW_corner_of_bin", b.points, error) : std::nullopt;
    if (!dy) return std::nullopt;
    b.first_seg = std::move(*first_seg);
    b.seg_count = std::move(*seg_count);
    b.first_pt = std::move(*first_pt);
    b.dx = std::move(*dx);
    b.dy = std::move(*dy);
    // Makes the segment loops of both readers stay within their arrays. The point ranges are left
    // to the readers, because the two kinds of file store a segment's point count differently.
    for (std::size_t bin = 0; bin < bins; ++bin)
        if (!inside(b.first_seg[bin], b.seg_count[bin], b.segs)) {
            error = "bin " + std::to_string(bin) + " points past its segments";
            return std::nullopt;
        }
    return b;
}

bool read_shores(const std::string& path, Coastlines& out, std::string& error) {
    const NcFile f(path);
    const std::optional<Binned> file = read_binned(f, error);
    if (!file) return false;
    const Grid* g = &file->grid;
    const std::size_t bins = static_cast<std::size_t>(g->bins), segs = file->segs, points = file->points;
    const auto corners = f.values<std::int16_t>("Embedded_node_levels_in_a_bin", bins, error);
    const auto info =
        corners ? f.values<std::int32_t>("Embedded_npts_levels_exit_entry_for_a_segment", segs, error) : std::nullopt;
    if (!info) return false;
    std::string no_flags;
    // Its error goes to a separate string, so that a file without the flags is still read and
    // leaves error untouched.
    const auto antarctic = f.values<std::int8_t>("Embedded_ANT_flag", segs, no_flags);  // older files lack it
    const auto& [grid, segs_, points_, first_seg, first_pt, seg_count, dx, dy] = *file;
    for (int b = 0; b < g->bins; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        const GeoPoint sw = g->corner(b);
        int corner_level[4];
        const auto levels = static_cast<std::uint16_t>((*corners)[bi]);
        // Four levels of three bits, the south-west corner in the highest: 512 gives 1, 0, 0, 0
        // and 585 gives 1 for all four.
        for (int k = 0; k < 4; ++k) corner_level[k] = levels >> (9 - 3 * k) & 7;
        std::vector<Segment> segments;
        for (int s = first_seg[bi]; s < first_seg[bi] + seg_count[bi]; ++s) {
            const auto si = static_cast<std::size_t>(s);
            const std::int32_t word = (*info)[si];
            // One word packs count, level, entry and exit, the last three in three bits each: 5209
            // is 10 * 512 + 1 * 64 + 3 * 8 + 1, thus 10 points of level 1 entering on side 3 and
            // leaving on side 1.
            const int count = word >> 9;
            Segment seg;
            seg.level = word >> 6 & 7;
            seg.entry = word >> 3 & 7;
            seg.exit = word & 7;
            if (antarctic && (*antarctic)[si] != 0 && seg.level != kAntarcticGround) seg.level = 1;
            // Left out before the range check, so a skipped segment is not examined and adds no
            // crossing for land_of to count.
            if (seg.level == kAntarcticGround || seg.level > 6) continue;
            if (seg.level == 5) seg.level = 1;
            // A negative count fails in inside, and the three-bit sides can hold 5 to 7, which
            // mean nothing to around.
            if (!inside(first_pt[si], count, points) || count < 2 || seg.entry > 4 || seg.exit > 4) {
                error = "segment " + std::to_string(s) + " points past the points";
                return false;
            }
            const auto p0 = static_cast<std::size_t>(first_pt[si]);
            seg.points.reserve(static_cast<std::size_t>(count));
            for (std::size_t p = p0; p < p0 + static_cast<std::size_t>(count); ++p)
                seg.points.push_back(at(*g, sw, dx[p], dy[p]));
            // The first and last points are taken to lie on the sides named, so their place along
            // those sides is enough to order the crossings.
            if (seg.entry < 4 && seg.exit < 4) {
                const std::size_t last = p0 + static_cast<std::size_t>(count) - 1;
                seg.t_in = around(seg.entry, static_cast<std::uint16_t>(dx[p0]), static_cast<std::uint16_t>(dy[p0]));
                seg.t_out =
                    around(seg.exit, static_cast<std::uint16_t>(dx[last]), static_cast<std::uint16_t>(dy[last]));
            }
            segments.push_back(std::move(seg));
        }
        CoastBin bin;
        bin.west = sw.lon;
        bin.south = sw.lat;
        bin.size = g->size;
        bin.land = land_of(segments, corner_level, sw, g->size);
        // Only after land_of, which copies these points into its rings; moving them out earlier
        // would leave it empty segments.
        for (Segment& s : segments) bin.shores.push_back(std::move(s.points));
        // Open sea is not stored, so a position in out.bins is not a bin number. A bin of unbroken
        // land stays, since its ring is its whole boundary.
        if (!bin.land.empty() || !bin.shores.empty()) out.bins.push_back(std::move(bin));
    }
    return true;
}

// The national borders (level 1 of the border file) into the bins.
bool read_borders(const std::string& path, Coastlines& out, std::string& error) {
    const NcFile f(path);
    const std::optional<Binned> file = read_binned(f, error);
    if (!file) return false;
    const auto& [g, segs, points, first_seg, first_pt, seg_count, dx, dy] = *file;
    const auto seg_points = f.values<std::int16_t>("N_points_for_a_segment", segs, error);
    const auto level =
        seg_points ? f.values<std::int16_t>("Hierarchial_level_of_a_segment", segs, error) : std::nullopt;
    if (!level) return false;
    for (int b = 0; b < g.bins; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        const GeoPoint sw = g.corner(b);
        // Looked up at the first border segment and kept for the rest of the bin. At most one bin
        // is appended per turn of the outer loop, before the pointer is taken, so growth of the
        // vector cannot leave it dangling.
        CoastBin* bin = nullptr;
        for (int s = first_seg[bi]; s < first_seg[bi] + seg_count[bi]; ++s) {
            const auto si = static_cast<std::size_t>(s);
            if ((*level)[si] != 1) continue;
            if (!inside(first_pt[si], (*seg_points)[si], points)) {
                error = "border segment " + std::to_string(s) + " points past the points";
                return false;
            }
            if (!bin) {
                // (clang before 16 takes no structured binding into a lambda)
                const auto found =
                    std::find_if(out.bins.begin(), out.bins.end(), [&sw, size = g.size](const CoastBin& c) {
                        // Exact comparison of doubles works because both corners come from the
                        // same formula in Grid. Borders with another bin size match nothing and
                        // get bins of their own.
                        return c.west == sw.lon && c.south == sw.lat && c.size == size;
                    });
                if (found == out.bins.end()) {
                    out.bins.push_back(CoastBin{sw.lon, sw.lat, g.size, {}, {}, {}});
                    bin = &out.bins.back();
                } else {
                    bin = &*found;
                }
            }
            GeoLine line;
            const auto p0 = static_cast<std::size_t>(first_pt[si]);
            for (std::size_t p = p0; p < p0 + static_cast<std::size_t>((*seg_points)[si]); ++p)
                line.push_back(at(g, sw, dx[p], dy[p]));
            bin->borders.push_back(std::move(line));
        }
    }
    return true;
}

std::string file_name(const std::string& folder, const char* kind, char resolution) {
    return folder + "/binned_" + kind + "_" + resolution + ".nc";
}

}  // namespace

std::optional<Coastlines> read_coastlines(const std::string& folder, char resolution, bool borders,
                                          std::string& error) {
    Coastlines out;
    const std::string shores = file_name(folder, "GSHHS", resolution);
    if (!read_shores(shores, out, error)) {
        error = shores + ": " + error;
        return std::nullopt;
    }
    std::string ignored;
    // The result is ignored on purpose of the signature: a missing border file still gives a map
    // with shores, and borders added before a failure stay in it.
    if (borders) read_borders(file_name(folder, "border", resolution), out, ignored);
    return out;
}

// Empty when the coarse shore file opens and its grid is sound; the segment and point arrays and
// the other resolutions are not looked at.
std::string coastline_notice(const std::string& folder) {
    const std::string path = file_name(folder, "GSHHS", 'c');
    const NcFile f(path);
    if (f.status() == NC_NOERR) {
        std::string error;
        if (grid_of(f, error)) return {};
        return "the map has no coastlines: " + path + " is damaged (" + error + "); reinstall the Debian package " +
               kGshhgPackage;
    }
    return "the map has no coastlines: install the Debian package " + std::string(kGshhgPackage) + " (" + path + ": " +
           nc_strerror(f.status()) + ")";
}

}  // namespace printer
