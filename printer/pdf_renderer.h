#pragma once
// Pages of the virtual printer drawn as a PDF document with cairo, in the
// monospaced DejaVu Sans Mono (its bold, oblique and bold-oblique faces for
// the styles), found through fontconfig. Text stays text: the PDF can be
// searched and copied, and the fonts are embedded. Each page is written out
// as soon as it is added, so a long stream never sits in memory.
//
// The 8-inch line is centred on the paper, the top line half an inch below
// its top edge. Box-drawing and block characters (0xB0-0xDF) are scaled
// vertically to the line spacing they were printed with, so a frame joins
// into continuous lines as on paper; all other glyphs keep their shape.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "printer/escp.h"

namespace printer {

enum class Paper { A4, Letter };

// "a4" or "letter".
inline bool parse_paper(std::string_view name, Paper& paper) {
    if (name == "a4")
        paper = Paper::A4;
    else if (name == "letter")
        paper = Paper::Letter;
    else
        return false;
    return true;
}
double paper_width_pt(Paper paper);
double paper_height_pt(Paper paper);
// The form length the printer starts with: from the top line to the
// bottom edge of the paper, in printer units.
int default_form_length(Paper paper);

// The fonts cannot be found or opened (the message says which).
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PdfDocument {
public:
    // Receives the PDF's bytes in order; false stops the document with an
    // error.
    using Write = std::function<bool(std::string_view bytes)>;
    // Throws FontError when the fonts are missing.
    PdfDocument(Paper paper, Write write);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void add_page(const Page& page);
    int pages() const { return pages_; }
    // Ends the document; false, with the reason, when drawing or writing
    // failed at any point.
    bool finish(std::string& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int pages_ = 0;
};

// The code-page-437 characters DejaVu Sans Mono in `style` lacks (checked
// through fontconfig), empty when it has them all. Throws FontError.
std::string missing_glyphs(bool bold, bool italic);

}  // namespace printer
