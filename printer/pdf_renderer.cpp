/*
 * Draws pages of positioned text runs as PDF with cairo and streams the bytes to the caller's
 * write function. The four font faces are found through fontconfig on first use and then shared by
 * every document, while each document owns its surface, context and scaled fonts. A document is
 * constructed, given its pages one by one and then finished, and a drawing or writing error comes
 * to light at that last step. Runs are cut into stretches of box characters and of other text,
 * because the first are stretched to meet the lines above and below.
 */
#include "printer/pdf_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "core/cp437.h"

namespace printer {

namespace {

// One thirtieth of a point: a 10 cpi column of 216 units is 7.2 points wide.
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;
constexpr double kTopMarginPt = 36.0;  // half an inch
constexpr const char* kFamily = "DejaVu Sans Mono";
// The baseline of a line's letters below the top of the line, in units: in
// the 1/6-inch cell where the font's ascent and descent split it.
constexpr double kBaseline = 0.8 * kUnitsPerInch / 6;

bool is_box_character(unsigned char c) { return c >= 0xB0 && c <= 0xDF; }

// The four faces, found once for the whole program, and what the drawing
// needs to know of them.
struct Fonts {
    // The order is that of face_index and of kStyles in load_fonts; the three must change
    // together.
    std::array<cairo_font_face_t*, 4> faces{};  // regular, bold, oblique, bold oblique
    // Entries stay 0 where the font gives no single glyph, and missing_glyphs reports those.
    std::array<std::array<unsigned long, 256>, 4> glyphs{};
    std::array<FcCharSet*, 4> charsets{};
    double advance = 0;     // per em
    double box_top = 0;     // top of "│" above the baseline, per em
    double box_height = 0;  // its height, per em
};

int face_index(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

// Without hinting, glyph measurements grow in proportion to the size, so those taken once at one
// unit per em hold for every size drawn. The caller destroys the result.
cairo_font_options_t* unhinted_options() {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    return o;
}

std::string utf8_of(unsigned char c) {
    std::string s;
    core::cp437::append_utf8(s, core::cp437::to_unicode(c));
    return s;
}

Fonts load_fonts() {
    static const std::array<const char*, 4> kStyles = {"Book", "Bold", "Oblique", "Bold Oblique"};
    Fonts f;
    cairo_font_options_t* options = unhinted_options();
    for (int i = 0; i < 4; ++i) {
        FcPattern* want = FcPatternCreate();
        FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
        FcPatternAddString(want, FC_STYLE, reinterpret_cast<const FcChar8*>(kStyles[i]));
        FcConfigSubstitute(nullptr, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        FcPattern* got = FcFontMatch(nullptr, want, &result);
        FcPatternDestroy(want);
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        FcCharSet* charset = nullptr;
        // Fontconfig answers with the nearest font when the wanted one is absent, so family and
        // style are compared with what was asked for; a substitute would have other widths and
        // glyph numbers.
        if (!got || FcPatternGetString(got, FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(got, FC_STYLE, 0, &style) != FcResultMatch ||
            std::string_view(reinterpret_cast<const char*>(family)) != kFamily ||
            std::string_view(reinterpret_cast<const char*>(style)) != kStyles[i] ||
            FcPatternGetCharSet(got, FC_CHARSET, 0, &charset) != FcResultMatch) {
            if (got) FcPatternDestroy(got);
            cairo_font_options_destroy(options);
            throw FontError(std::string("cannot find the font ") + kFamily + " " + kStyles[i] +
                            " (Debian package fonts-dejavu-core)");
        }
        // The character set belongs to the pattern, which is destroyed below, so a reference of
        // its own is taken.
        f.charsets[i] = FcCharSetCopy(charset);
        f.faces[i] = cairo_ft_font_face_create_for_pattern(got);
        FcPatternDestroy(got);

        // With identity matrices one em is one unit, and the extents read below are fractions of
        // an em.
        cairo_matrix_t unit;
        cairo_matrix_init_identity(&unit);
        cairo_scaled_font_t* sf = cairo_scaled_font_create(f.faces[i], &unit, &unit, options);
        if (cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) {
            cairo_scaled_font_destroy(sf);
            cairo_font_options_destroy(options);
            throw FontError(std::string("cannot open the font ") + kFamily + " " + kStyles[i]);
        }
        for (int c = 0; c < 256; ++c) {
            const std::string text = utf8_of(static_cast<unsigned char>(c));
            cairo_glyph_t* glyphs = nullptr;
            int n = 0;
            if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &n,
                                                 nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
                n == 1)
                f.glyphs[i][c] = glyphs[0].index;
            cairo_glyph_free(glyphs);
        }
        // The regular face is measured for all four; any letter would do for the advance, as the
        // font is monospaced.
        if (i == 0) {
            cairo_text_extents_t e;
            cairo_scaled_font_text_extents(sf, "M", &e);
            f.advance = e.x_advance;
            cairo_glyph_t bar{f.glyphs[0][0xB3], 0, 0};
            cairo_scaled_font_glyph_extents(sf, &bar, 1, &e);
            // Cairo's y runs downwards, so a top above the baseline has a negative bearing.
            f.box_top = -e.y_bearing;
            f.box_height = e.height;
        }
        cairo_scaled_font_destroy(sf);
    }
    cairo_font_options_destroy(options);
    // Both values are divisors when drawing; written this way round, the test also turns away NaN.
    if (!(f.advance > 0) || !(f.box_height > 0)) throw FontError(std::string("the font ") + kFamily + " is unusable");
    return f;
}

const Fonts& fonts() {
    static const Fonts f = load_fonts();  // throws again on the next call when it failed
    return f;
}

// A false from the caller's function becomes an error that cairo keeps on the surface, where
// finish finds it.
cairo_status_t write_to(void* closure, const unsigned char* data, unsigned int length) {
    auto* write = static_cast<PdfDocument::Write*>(closure);
    return (*write)(std::string_view(reinterpret_cast<const char*>(data), length)) ? CAIRO_STATUS_SUCCESS
                                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

double paper_width_pt(Paper paper) { return paper == Paper::A4 ? 210 / 25.4 * 72 : 8.5 * 72; }
double paper_height_pt(Paper paper) { return paper == Paper::A4 ? 297 / 25.4 * 72 : 11 * 72; }

// What is left of the sheet below the top margin, rounded down to whole units. Letter gives (792 -
// 36) * 30 = 22680 units, which is 63 lines at 6 lines per inch.
int default_form_length(Paper paper) {
    return static_cast<int>((paper_height_pt(paper) - kTopMarginPt) / 72 * kUnitsPerInch);
}

struct PdfDocument::Impl {
    // Cairo holds the address of this member, so it must stay in place for as long as the surface
    // lives.
    Write write;
    // May throw FontError; standing before the cairo members, it does so while there is nothing of
    // theirs to release.
    const Fonts& f = fonts();
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_font_options_t* options = unhinted_options();
    double left_pt = 0;
    // Scaled fonts by face and matrix (a document uses a handful).
    std::map<std::tuple<int, double, double>, cairo_scaled_font_t*> scaled;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;

    ~Impl() {
        for (auto& [key, sf] : scaled) cairo_scaled_font_destroy(sf);
        if (cr) cairo_destroy(cr);
        // Destroying an unfinished surface can still write; the write member is alive until this
        // body ends.
        if (surface) cairo_surface_destroy(surface);
        cairo_font_options_destroy(options);
    }

    cairo_scaled_font_t* scaled_font(int face, double xx, double yy) {
        auto [it, fresh] = scaled.try_emplace({face, xx, yy}, nullptr);
        if (fresh) {
            cairo_matrix_t m, ctm;
            cairo_matrix_init_scale(&m, xx, yy);
            cairo_matrix_init_identity(&ctm);
            it->second = cairo_scaled_font_create(f.faces[face], &m, &ctm, options);
        }
        return it->second;
    }

    // Characters from..to of a run, all box characters or none.
    void draw(const Run& run, std::size_t from, std::size_t to, bool box) {
        const int face = face_index(run.style.bold, run.style.italic);
        const double em = 216 * kPointsPerUnit / f.advance;  // 10 cpi
        // Width follows the pitch while height stays that of 10 cpi, so condensed letters (126
        // units, 4.2 points) get narrower but no lower.
        const double xx = run.char_width * kPointsPerUnit / f.advance;
        double yy = em;
        const double top = kTopMarginPt + run.y * kPointsPerUnit;
        double baseline = top + kBaseline * kPointsPerUnit;
        if (box) {
            // Tall enough to meet the lines above and below; far off the
            // usual spacing (ESC 3 0, ESC A 255), the glyph keeps its shape.
            // A quarter point more at each end, so that anti-aliasing
            // leaves no seam where two lines meet.
            constexpr double kOverlap = 0.25;
            const double stretched = (run.line_pitch * kPointsPerUnit + 2 * kOverlap) / f.box_height;
            // A line pitch of 0 leaves only the overlap, 0.5 point, to stretch over, which fails
            // the lower bound and keeps the normal height.
            if (stretched > em * 0.5 && stretched < em * 2) {
                yy = stretched;
                // Puts the top of the vertical bar a quarter point above the line's top, whatever
                // the stretch.
                baseline = top - kOverlap + f.box_top * yy;
            }
        }
        glyphs.clear();
        clusters.clear();
        utf8.clear();
        for (std::size_t i = from; i < to; ++i) {
            const auto c = static_cast<unsigned char>(run.text[i]);
            const std::size_t before = utf8.size();
            core::cp437::append_utf8(utf8, core::cp437::to_unicode(c));
            // Each position is worked out from the start of the run, so rounding does not build up
            // and a stretch that begins in mid-run lands in its column.
            const double x = left_pt + (run.x + static_cast<double>(i) * run.char_width) * kPointsPerUnit;
            glyphs.push_back({f.glyphs[face][c], x, baseline});
            // Ties each glyph to the UTF-8 bytes of its character, so that text in the PDF can be
            // searched and copied.
            clusters.push_back({static_cast<int>(utf8.size() - before), 1});
        }
        cairo_set_scaled_font(cr, scaled_font(face, xx, yy));
        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               cairo_text_cluster_flags_t(0));
    }

    void draw(const Run& run) {
        std::size_t from = 0;
        // Each pass takes the longest stretch of one kind: two letters, three box characters and a
        // letter are drawn as 0 to 2, 2 to 5 and 5 to 6.
        while (from < run.text.size()) {
            const bool box = is_box_character(static_cast<unsigned char>(run.text[from]));
            std::size_t to = from + 1;
            while (to < run.text.size() && is_box_character(static_cast<unsigned char>(run.text[to])) == box) ++to;
            draw(run, from, to, box);
            from = to;
        }
        // One bar under the whole run, spaces and box characters included, measured from the
        // letters' baseline even where box glyphs were given another.
        if (run.style.underline) {
            const double y = kTopMarginPt + (run.y + kBaseline) * kPointsPerUnit + 1.5;
            cairo_rectangle(cr, left_pt + run.x * kPointsPerUnit, y,
                            static_cast<double>(run.text.size()) * run.char_width * kPointsPerUnit, 0.7);
            cairo_fill(cr);
        }
    }
};

PdfDocument::PdfDocument(Paper paper, Write write) : impl_(std::make_unique<Impl>()) {
    // The function must be in its final place before the surface is given its address.
    impl_->write = std::move(write);
    impl_->surface =
        cairo_pdf_surface_create_for_stream(write_to, &impl_->write, paper_width_pt(paper), paper_height_pt(paper));
    cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_CREATOR, "karven print-pdf");
    impl_->cr = cairo_create(impl_->surface);
    cairo_set_source_rgb(impl_->cr, 0, 0, 0);
    // Centres the 8-inch line on the sheet: on Letter (612 - 576) / 2 leaves 18 points at each
    // side.
    impl_->left_pt = (paper_width_pt(paper) - kLineWidth * kPointsPerUnit) / 2;
}

PdfDocument::~PdfDocument() = default;

// A page without runs still comes out as a blank sheet and is counted.
void PdfDocument::add_page(const Page& page) {
    for (const Run& run : page.runs) impl_->draw(run);
    cairo_show_page(impl_->cr);
    ++pages_;
}

bool PdfDocument::finish(std::string& reason) {
    // Writes out the rest of the PDF, so the status is read after it; otherwise a failure in the
    // last bytes would go unseen. No page can be added afterwards.
    cairo_surface_finish(impl_->surface);
    cairo_status_t status = cairo_status(impl_->cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(impl_->surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    reason = cairo_status_to_string(status);
    return false;
}

std::string missing_glyphs(bool bold, bool italic) {
    const Fonts& f = fonts();
    const int face = face_index(bold, italic);
    std::string missing;
    for (int c = 0x20; c < 0x100; ++c) {
        const char32_t cp = core::cp437::to_unicode(static_cast<std::uint8_t>(c));
        // A character must be in the font's character set and also have a glyph number, since it
        // is drawn by that number.
        if (!FcCharSetHasChar(f.charsets[face], cp) || f.glyphs[face][c] == 0)
            missing += utf8_of(static_cast<unsigned char>(c));
    }
    return missing;
}

}  // namespace printer
