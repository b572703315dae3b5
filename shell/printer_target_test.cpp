// The PDF printer targets through the real program: a printed QSL and a
// printed card each become one A4 PDF file, named from the program's clock,
// in a folder made for them; a page that cannot be made or delivered is
// told with its reason and its raw bytes are kept in prn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/log_test_support.h"
#include "printer/printer_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using printer_test::pdfinfo;
using printer_test::text_lines;

const std::vector<std::string> kClock = {"--clock", "1991-12-01 10:40:00"};

// The phone book's one card found and printed.
const robustness::Card kCard{'P', 1};
const std::string kPrintCard = karven_test::kToMenu + "txr\n" + "xsxx" + "xn" + "u" + karven_test::kQuit;

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PdfPrinterTarget, EachPrintoutIsOneA4PageNamedFromTheClock) {
    const std::string& bar = log_test::kQslBar;
    struct Case {
        const char* what;
        std::string keys;
        std::string file;  // named when the page ends: the QSL after its 10 s printer pause
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a QSL", log_test::kPrintAlfaQsl, "19911201-104015-1.pdf", log_test::kAlfaQslText},
        {"a found card",
         kPrintCard,
         "19911201-104000-1.pdf",
         {"╔" + bar + "╗", "║ Nome : P00001", "║ Prefisso: ( 06 ) Telefono: 123456", "║ Città: Roma", "║ Note: n1",
          "╚" + bar + "╝"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox sb;
        sb.write_file("telefon2", kCard.file_bytes());
        std::vector<std::string> args = kClock;
        args.insert(args.end(), {"--printer", "pdf:out/pdf"});
        const auto r = sb.run(c.keys, args);
        EXPECT_EQ(r.err.find("printing"), std::string::npos) << r.err;
        ASSERT_EQ(files_in(sb.path("out/pdf")), std::vector<std::string>{c.file}) << "the folder made, one page";
        const std::string pdf = sb.path("out/pdf/" + c.file);
        EXPECT_EQ(pdfinfo(pdf, "Pages"), "1");
        EXPECT_EQ(pdfinfo(pdf, "Page size"), "595.276 x 841.89 pts (A4)");
        EXPECT_EQ(text_lines(pdf), c.lines);
        EXPECT_FALSE(sb.exists("prn"));
    }
}

TEST(PdfPrinterTarget, APageThatFailsIsToldAndItsBytesKeptInPrn) {
    struct Case {
        const char* what;
        std::string target;
        std::string reason;  // part of the message
    };
    const std::vector<Case> cases = {
        {"a folder under a regular file", "pdf:file/pdf", "cannot create the folder file/pdf: Not a directory"},
        {"a command that fails", "pdf|false", "the command exited with status 1"},
    };
    // The card's bytes as printing to a path gives them.
    karven_test::Sandbox raw;
    raw.write_file("telefon2", kCard.file_bytes());
    const std::string card_bytes = raw.run(kPrintCard, kClock).printer;
    ASSERT_FALSE(card_bytes.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox sb;
        sb.write_file("telefon2", kCard.file_bytes());
        sb.write_file("file", "");
        std::vector<std::string> args = kClock;
        args.insert(args.end(), {"--printer", c.target});
        const auto r = sb.run(kPrintCard, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("printing to " + c.target + " failed: " + c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("was appended to prn"), std::string::npos) << r.err;
        EXPECT_EQ(sb.read_file("prn"), card_bytes);
    }
}

}  // namespace
