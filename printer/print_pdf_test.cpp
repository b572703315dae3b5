// `karven print-pdf` end to end: the QSL report the program printed, turned
// into a PDF, read back with Poppler's tools; and its errors.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <regex>
#include <thread>

#include "log/log_test_support.h"
#include "printer/printer_test_support.h"
#include "tests/support/launcher.h"

namespace {

using printer_test::lines_of;
using printer_test::pdfinfo;
using printer_test::quote;
using printer_test::shell;
using printer_test::squeezed;

std::string karven(const karven_test::Sandbox& sb, const std::string& args) {
    return "cd " + quote(sb.dir()) + " && " + quote(KARVEN_BINARY) + " " + args;
}

// The words of `pdftotext -bbox`, with their left and right edges.
struct Word {
    std::string text;
    double x_min, x_max;
};
std::vector<Word> words_of(const std::string& pdf) {
    const std::string xhtml = shell("pdftotext -bbox " + quote(pdf) + " - 2>/dev/null").out;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    return words;
}
const Word* find_word(const std::vector<Word>& words, const std::string& text) {
    for (const Word& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

TEST(PrintPdf, TheQslOfATypedQsoIsOneA4PageOfSearchableText) {
    karven_test::Sandbox sb;
    const auto r = sb.run(log_test::kPrintAlfaQsl, {"--clock", "1991-12-01 10:40:00"});
    ASSERT_EQ(r.status, 3) << r.err;
    ASSERT_FALSE(r.printer.empty());
    ASSERT_EQ(shell(karven(sb, "print-pdf .prn")).status, 0);
    const std::string pdf = sb.path(".prn.pdf");

    EXPECT_EQ(pdfinfo(pdf, "Pages"), "1");
    EXPECT_EQ(pdfinfo(pdf, "Page size"), "595.276 x 841.89 pts (A4)");

    // Every font embedded, all of them DejaVu Sans Mono.
    const auto fonts = lines_of(shell("pdffonts " + quote(pdf)).out);
    ASSERT_GT(fonts.size(), 2u);
    for (std::size_t i = 2; i < fonts.size(); ++i) {
        EXPECT_NE(fonts[i].find("DejaVuSansMono"), std::string::npos) << fonts[i];
        EXPECT_NE(fonts[i].find(" yes yes yes "), std::string::npos) << "embedded, subset, with text: " << fonts[i];
    }

    // The card's lines in order, frame included; the reader makes runs of
    // blanks one.
    const std::vector<std::string> text = printer_test::text_lines(pdf);
    ASSERT_EQ(text, log_test::kAlfaQslText);

    // The date line as on the screen copy, to the second.
    EXPECT_NE(r.all_screen_text().find("  " + text[2] + "\n"), std::string::npos) << text[2];

    // The heading printed double width: its letters twice as wide as the
    // body's; the body at 10 characters an inch; the line centred.
    const auto words = words_of(pdf);
    const Word* heading = find_word(words, "veko");
    const Word* body = find_word(words, "Nome");
    const Word* corner = find_word(words, "╔" + log_test::kQslBar + "╗");
    ASSERT_TRUE(heading && body && corner);
    EXPECT_NEAR((heading->x_max - heading->x_min) / (body->x_max - body->x_min), 2.0, 0.02);
    EXPECT_NEAR(body->x_max - body->x_min, 4 * 7.2, 0.3);
    EXPECT_NEAR(corner->x_min, (595.276 - 576) / 2, 0.3);
    EXPECT_NEAR(corner->x_max - corner->x_min, 54 * 7.2, 0.3);
}

TEST(PrintPdf, PagesPaperAndStandardStreams) {
    karven_test::Sandbox sb;
    // One page per form feed; trailing text makes a last page; Letter paper;
    // standard input to standard output.
    sb.write_file("input", "A\fB\fC");
    ASSERT_EQ(shell(karven(sb, "print-pdf - --paper letter --output - > out.pdf < input")).status, 0);
    EXPECT_EQ(pdfinfo(sb.path("out.pdf"), "Pages"), "3");
    EXPECT_EQ(pdfinfo(sb.path("out.pdf"), "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(squeezed(shell("pdftotext " + quote(sb.path("out.pdf")) + " - | tr -d '\\n\\f'").out), "ABC");

    // Settings alone after the last form feed make no page; --output=FILE.
    sb.write_file("prn", "A\f\x1b@\x1b\x45");
    ASSERT_EQ(shell(karven(sb, "print-pdf --output=card.pdf")).status, 0);
    EXPECT_EQ(pdfinfo(sb.path("card.pdf"), "Pages"), "1");
    EXPECT_FALSE(sb.exists("prn.pdf"));
}

TEST(PrintPdf, ErrorsGiveAMessageAndLeaveNoFile) {
    karven_test::Sandbox sb;
    struct Case {
        const char* what;
        std::string input;  // written to prn unless empty
        std::string args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no prn", "", "print-pdf", 1, "karven: print-pdf: cannot open prn: No such file or directory"},
        {"an empty prn", "-", "print-pdf", 1, "karven: print-pdf: prn has nothing to print"},
        {"settings only", "\x1b@\x1b\x45\x07", "print-pdf", 1, "karven: print-pdf: prn has nothing to print"},
        {"an unwritable output", "A", "print-pdf --output no/such/folder/x.pdf", 1,
         "karven: print-pdf: cannot write no/such/folder/x.pdf: No such file or directory"},
        {"a bad paper", "A", "print-pdf --paper a5", 2, "karven: print-pdf: --paper is a4 or letter, not a5"},
        {"an unknown option", "A", "print-pdf --colour", 2, "karven: print-pdf: unknown argument --colour"},
        {"two inputs", "A", "print-pdf prn prn", 2, "karven: print-pdf: unknown argument prn"},
    };
    for (const Case& c : cases) {
        std::remove(sb.path("prn").c_str());
        if (!c.input.empty()) sb.write_file("prn", c.input == "-" ? "" : c.input);
        const auto r = shell(karven(sb, c.args + " 2>&1"));
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(lines_of(r.out).at(0), c.message) << c.what;
        if (c.status == 2) {
            EXPECT_NE(r.out.find("usage: karven"), std::string::npos) << c.what;
        }
        EXPECT_FALSE(sb.exists("prn.pdf")) << c.what;
        EXPECT_EQ(shell("ls -A " + quote(sb.dir()) + " | grep -c pdf").out, "0\n") << c.what << ": a temporary left";
    }
}

// The output is never a data file or the input, whatever name leads to it;
// a device or a FIFO is written in place, never replaced by a file.
TEST(PrintPdf, TheOutputIsNeverADataFileOrTheInputAndADeviceStaysOne) {
    struct Case {
        const char* output;
        std::string message;
    };
    const Case refused[] = {
        {"log3", "log3 is the data file log3"},
        {"telefon2", "telefon2 is the data file telefon2"},  // not there yet
        {"to-freq2", "to-freq2 is the data file freq2"},     // a link to it, not there yet
        {"hard", "hard is the data file log3"},
        {"prn", "prn is the input itself"},
        {"prn-hard", "prn-hard is the input itself"},
    };
    const std::string log = "\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova \r\n";
    for (const Case& c : refused) {
        karven_test::Sandbox sb;
        sb.write_file("log3", log);
        sb.write_file("prn", "A\f");
        ASSERT_EQ(shell("cd " + quote(sb.dir()) + " && ln -s freq2 to-freq2 && ln log3 hard && ln prn prn-hard").status,
                  0);
        const auto r = shell(karven(sb, std::string("print-pdf prn --output ") + c.output + " 2>&1"));
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.out, "karven: print-pdf: " + c.message + "; it is never written over\n") << c.output;
        EXPECT_EQ(sb.read_file("log3"), log) << c.output;
        EXPECT_EQ(sb.read_file("prn"), "A\f") << c.output;
        EXPECT_FALSE(sb.exists("telefon2") || sb.exists("freq2")) << c.output;
    }

    karven_test::Sandbox sb;
    sb.write_file("prn", "A\f");
    const std::string fifo = sb.path("fifo");
    const auto r =
        shell("cd " + quote(sb.dir()) + " && mkfifo fifo && { cat fifo > from-fifo & } && " + quote(KARVEN_BINARY) +
              " print-pdf --output fifo && wait && test -p fifo && head -c 5 from-fifo");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "%PDF-") << "the FIFO's reader took the PDF";
    // With no reader: a failure at once, not a wait for one.
    const auto no_reader =
        shell("cd " + quote(sb.dir()) + " && timeout 20 " + quote(KARVEN_BINARY) + " print-pdf --output fifo 2>&1");
    EXPECT_EQ(no_reader.status, 1);
    EXPECT_EQ(no_reader.out, "karven: print-pdf: cannot write fifo: nothing is reading it\n");
    if (shell("cd " + quote(sb.dir()) + " && mknod null c 1 3 2>/dev/null").status == 0) {
        EXPECT_EQ(shell(karven(sb, "print-pdf --output null") + " && test -c null").status, 0)
            << "the device is still one";
    }
}

// A run ended by a signal leaves no temporary file behind.
TEST(PrintPdf, ARunEndedByASignalLeavesNoTemporaryFile) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        karven_test::Sandbox sb;
        std::string pages;
        for (int i = 0; i < 200000; ++i) pages += "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n";
        sb.write_file("prn", pages);
        karven_test::Karven run(sb.dir(), {"print-pdf"});
        // Until the temporary file is there and growing.
        bool begun = false;
        for (int tries = 0; tries < 2000 && !begun; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            begun = shell("ls -A " + quote(sb.dir()) + " | grep -q 'prn.pdf.'").status == 0;
        }
        ASSERT_TRUE(begun) << sig;
        ::kill(run.pid(), sig);
        EXPECT_EQ(run.wait().signal, sig) << "ended by the signal, as without a handler";
        EXPECT_EQ(shell("ls -A " + quote(sb.dir()) + " | grep -c pdf").out, "0\n") << sig << ": a temporary left";
    }
}

}  // namespace
