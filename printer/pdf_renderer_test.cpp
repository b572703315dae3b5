// The renderer's font: every code-page-437 character in each of the four
// faces, and each one comes back as the same character from the PDF.
#include "printer/pdf_renderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/cp437.h"
#include "printer/printer_test_support.h"

namespace printer {
namespace {

TEST(PdfRenderer, DejaVuSansMonoHasEveryCodePage437CharacterInEachFace) {
    for (const bool bold : {false, true})
        for (const bool italic : {false, true})
            EXPECT_EQ(missing_glyphs(bold, italic), "") << "bold " << bold << ", italic " << italic;
}

TEST(PdfRenderer, EveryCharacterReadsBackAsItselfInEveryStyle) {
    // 0x21-0xFE in lines of 28 (0xFF, the no-break space, reads as a blank);
    // a style per line: plain, bold, italic, bold italic in turn.
    std::vector<std::string> lines;
    for (int c = 0x21; c < 0xFF; ++c) {
        if ((c - 0x21) % 28 == 0) lines.emplace_back();
        lines.back().push_back(static_cast<char>(c));
    }
    Page page;
    for (std::size_t i = 0; i < lines.size(); ++i)
        page.runs.push_back(printer::Run{0, static_cast<int>(i) * 360, 216, 360,
                                         Style{i % 2 == 1, i % 4 >= 2, false, false}, lines[i]});
    const std::string path =
        (std::filesystem::temp_directory_path() / ("karven-glyphs-" + std::to_string(::getpid()) + ".pdf")).string();
    std::string pdf;
    PdfDocument doc(Paper::A4, [&](std::string_view bytes) {
        pdf.append(bytes);
        return true;
    });
    doc.add_page(page);
    std::string reason;
    ASSERT_TRUE(doc.finish(reason)) << reason;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(pdf.data(), 1, pdf.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> read;
    const std::string text = printer_test::shell("pdftotext -layout " + printer_test::quote(path) + " -").out;
    for (const std::string& line : printer_test::lines_of(text))
        if (const std::string s = printer_test::squeezed(line); !s.empty() && s != "\f") read.push_back(s);
    std::remove(path.c_str());
    ASSERT_EQ(read.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(read[i], core::cp437::to_utf8(lines[i])) << "line " << i;
}

}  // namespace
}  // namespace printer
