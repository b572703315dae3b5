// The ESC/P interpreter: what each control code and command does to the
// runs on the page, and that everything else is skipped whole.
#include "printer/escp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printer {
namespace {

// One line is 2160 / 6 = 360 units, so the form is 24120 units long and its last line starts at 66
// * 360 = 23760.
constexpr int kFormLength = 67 * 360;  // 67 lines at 1/6 inch

// Pages as text: each run "x,y,width,pitch,flags:text", flags from b
// (bold), i (italic), u (underline), d (double width).
std::vector<std::vector<std::string>> describe(const std::vector<Page>& pages) {
    std::vector<std::vector<std::string>> out;
    for (const Page& p : pages) {
        std::vector<std::string> runs;
        for (const Run& r : p.runs) {
            // The flags are added in a fixed order, so a style has a single spelling: bold, italic
            // and double width together read "bid", and plain text has nothing before the colon.
            std::string flags;
            if (r.style.bold) flags += 'b';
            if (r.style.italic) flags += 'i';
            if (r.style.underline) flags += 'u';
            if (r.style.double_width) flags += 'd';
            runs.push_back(std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.char_width) + "," +
                           std::to_string(r.line_pitch) + "," + flags + ":" + r.text);
        }
        out.push_back(runs);
    }
    return out;
}

// The pages of a stream, fed whole or a byte at a time.
std::vector<Page> interpret(const std::string& bytes, bool byte_by_byte = false, int form_length = kFormLength) {
    std::vector<Page> pages;
    // The handler moves each page into the local list, which is declared before the interpreter
    // and so outlives it.
    Interpreter in(form_length, [&](Page&& p) { pages.push_back(std::move(p)); });
    if (byte_by_byte) {
        // The view covers only the loop variable, so it is good for just this one call. Whatever a
        // command needs from earlier bytes has to be kept inside the interpreter.
        for (const char c : bytes) in.feed(std::string_view(&c, 1));
    } else {
        in.feed(bytes);
    }
    // Most streams in the tests end without a form feed. Their last page comes out only through
    // this call.
    in.finish();
    return pages;
}

// Joining the escape byte at run time keeps it apart from the text after it: in a literal, "\x1bE"
// would read the E as one more hex digit.
std::string esc(const std::string& rest) { return "\x1b" + rest; }
// Takes numbers so that NUL and values above 127 can stand in a stream. A string built from a
// plain literal would stop at the first NUL.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (const int b : list) s.push_back(static_cast<char>(b));
    return s;
}

struct Case {
    const char* what;
    std::string stream;
    std::vector<std::string> runs;  // of the one page
};

// The expected widths are 2160 units divided by the pitch: 216 at 10 cpi, 180 at 12, 144 at 15,
// 126 for condensed and 108 for condensed at 12 cpi; double width doubles them. In the case with
// the moved margin, 39 characters of 432 from x 216 end at 17064, which is also column 79. Only
// 216 units are left there, too few for a double-width A, yet it is printed, and B goes to the
// next line.
TEST(EscpInterpreter, EachControlCodeAndCommandGivesItsRuns) {
    // With the A before them these fill seven columns, so the head stands at 1728 + 7 * 216 = 3240
    // and the second tab has one column to go, to 3456.
    const std::string six(6, 'x');
    // The A after each skipped command shows that the count of skipped bytes is exact: one too few
    // would print a stray byte, one too many would swallow the A. The counts differ by command:
    // ESC * mode 39 takes 3 bytes a column (2 columns, 6 bytes), ESC ^ takes 2, ESC L with 1, 1
    // takes 1 + 256 = 257 bytes, and ESC & for characters 65 to 66 takes 12 bytes each.
    const std::vector<Case> cases = {
        {"plain text", "AB", {"0,0,216,360,:AB"}},
        {"CR goes back to the margin", "AB\rC", {"0,0,216,360,:AB", "0,0,216,360,:C"}},
        {"LF is a new line", "A\nB", {"0,0,216,360,:A", "0,360,216,360,:B"}},
        {"VT without tabs is a line feed", "A\vB", {"0,0,216,360,:A", "0,360,216,360,:B"}},
        {"BS steps back one character", "AB\bC", {"0,0,216,360,:AB", "216,0,216,360,:C"}},
        {"BS at the margin does nothing", "\bA", {"0,0,216,360,:A"}},
        {"HT every 8 columns", "\tA" + six + "\tB", {"1728,0,216,360,:A" + six, "3456,0,216,360,:B"}},
        {"code page 437 high bytes print", "\xc9\xcd\xb0", {"0,0,216,360,:\xc9\xcd\xb0"}},
        {"NUL BEL DC1 DC3 CAN show nothing", bytes({0, 7, 17, 19, 24}) + "A", {"0,0,216,360,:A"}},
        {"ESC E / ESC F emphasised", esc("E") + "A" + esc("F") + "B", {"0,0,216,360,b:A", "216,0,216,360,:B"}},
        {"ESC G / ESC H double-strike as bold",
         esc("G") + "A" + esc("H") + "B",
         {"0,0,216,360,b:A", "216,0,216,360,:B"}},
        {"ESC 4 / ESC 5 italic", esc("4") + "A" + esc("5") + "B", {"0,0,216,360,i:A", "216,0,216,360,:B"}},
        {"ESC - 1 / ESC - 0 underline",
         esc("-") + bytes({1}) + "A" + esc("-0") + "B",
         {"0,0,216,360,u:A", "216,0,216,360,:B"}},
        {"ESC SO double width to the line end", esc("\x0e") + "AB\nC", {"0,0,432,360,d:AB", "0,360,216,360,:C"}},
        {"SO ended by DC4",
         "\x0e"
         "A\x14"
         "B",
         {"0,0,432,360,d:A", "432,0,216,360,:B"}},
        {"ESC W 1 lasts past the line, ESC W 0 ends it",
         esc("W1") + "A\nB" + esc("W") + bytes({0}) + "C",
         {"0,0,432,360,d:A", "0,360,432,360,d:B", "432,360,216,360,:C"}},
        {"ESC M 12 cpi, ESC g 15 cpi, ESC P 10 cpi",
         esc("M") + "A" + esc("g") + "B" + esc("P") + "C",
         {"0,0,180,360,:A", "180,0,144,360,:B", "324,0,216,360,:C"}},
        {"SI condensed, DC2 back",
         "\x0f"
         "A\x12"
         "B",
         {"0,0,126,360,:A", "126,0,216,360,:B"}},
        {"ESC SI condensed at 12 cpi", esc("M") + esc("\x0f") + "A", {"0,0,108,360,:A"}},
        {"ESC 0: 1/8 inch", esc("0") + "A\nB", {"0,0,216,270,:A", "0,270,216,270,:B"}},
        {"ESC 2: 1/6 inch", esc("0") + esc("2") + "A\nB", {"0,0,216,360,:A", "0,360,216,360,:B"}},
        {"ESC 3 n: n/216 inch", esc("3") + bytes({12}) + "A\nB", {"0,0,216,120,:A", "0,120,216,120,:B"}},
        {"ESC A n: n/72 inch", esc("A") + bytes({24}) + "A\nB", {"0,0,216,720,:A", "0,720,216,720,:B"}},
        {"ESC l n left margin", esc("l") + bytes({5}) + "A\nB", {"1080,0,216,360,:A", "1080,360,216,360,:B"}},
        {"ESC Q n right margin wraps", esc("Q") + bytes({3}) + "ABCD", {"0,0,216,360,:ABC", "0,360,216,360,:D"}},
        {"a margin moved to the end of a run: a too-wide character stands alone",
         esc("W1") + esc("$") + bytes({6, 0}) + std::string(39, 'x') + esc("l") + bytes({79}) + "AB",
         {"216,0,432,360,d:" + std::string(39, 'x'), "17064,0,432,360,d:A", "17064,360,432,360,d:B"}},
        {"ESC x n: quality ignored", esc("x") + bytes({1}) + "A", {"0,0,216,360,:A"}},
        {"ESC @ resets", esc("E") + esc("W1") + esc("0") + esc("@") + "A", {"0,0,216,360,:A"}},
        {"ESC ! master select", esc("!") + bytes({8 | 32 | 64}) + "A", {"0,0,432,360,bid:A"}},
        {"ESC $ absolute position", esc("$") + bytes({60, 0}) + "A", {"2160,0,216,360,:A"}},
        // Skipped with their parameters, data included (which may hold
        // bytes that would be commands or text).
        {"ESC * 8-dot image", esc("*") + bytes({0, 3, 0}) + "\x0c\x1b@" + "A", {"0,0,216,360,:A"}},
        {"ESC * 24-dot image", esc("*") + bytes({39, 2, 0}) + "abcdef" + "A", {"0,0,216,360,:A"}},
        {"ESC K image", esc("K") + bytes({2, 0}) + "\n\n" + "A", {"0,0,216,360,:A"}},
        {"ESC L image", esc("L") + bytes({1, 1}) + std::string(257, 'z') + "A", {"0,0,216,360,:A"}},
        {"ESC Y image", esc("Y") + bytes({1, 0}) + "z" + "A", {"0,0,216,360,:A"}},
        {"ESC Z image", esc("Z") + bytes({1, 0}) + "z" + "A", {"0,0,216,360,:A"}},
        {"ESC ^ 9-dot image", esc("^") + bytes({0, 2, 0}) + "zzzz" + "A", {"0,0,216,360,:A"}},
        {"ESC ( extended command", esc("(c") + bytes({4, 0}) + "zzzz" + "A", {"0,0,216,360,:A"}},
        {"ESC & user characters", esc("&") + bytes({0, 65, 66}) + std::string(24, 'z') + "A", {"0,0,216,360,:A"}},
        {"ESC D tab list to NUL", esc("D") + bytes({8, 16, 0}) + "A", {"0,0,216,360,:A"}},
        {"ESC B tab list to NUL", esc("B") + bytes({5, 0}) + "A", {"0,0,216,360,:A"}},
        {"one-parameter commands",
         esc("R") + "3" + esc("t") + "1" + esc(" ") + "5" + esc("k") + "0" + "A",
         {"0,0,216,360,:A"}},
        {"two- and three-parameter commands",
         esc("e") + "04" + esc("f") + "04" + esc(":") + "000" + "A",
         {"0,0,216,360,:A"}},
        {"a command without parameters", esc("<") + esc("U") + "0" + "A", {"0,0,216,360,:A"}},
        {"a line of 81 wraps after 80",
         std::string(81, 'x'),
         {"0,0,216,360,:" + std::string(80, 'x'), "0,360,216,360,:x"}},
        {"double width wraps after 40",
         esc("W1") + std::string(41, 'x'),
         {"0,0,432,360,d:" + std::string(40, 'x'), "0,360,432,360,d:x"}},
        {"SO ends at a wrap",
         "\x0e" + std::string(41, 'x'),
         {"0,0,432,360,d:" + std::string(40, 'x'), "0,360,216,360,:x"}},
    };
    for (const Case& c : cases) {
        // The second pass splits the stream at every byte, inside commands, their parameters and
        // image data too, and must give the same runs.
        for (const bool byte_by_byte : {false, true}) {
            const auto pages = describe(interpret(c.stream, byte_by_byte));
            // An assertion rather than an expectation, because the next line indexes the first
            // page.
            ASSERT_EQ(pages.size(), 1u) << c.what;
            EXPECT_EQ(pages[0], c.runs) << c.what << (byte_by_byte ? " (a byte at a time)" : "");
        }
    }
}

TEST(EscpInterpreter, PagesEndAtFormFeedsAndThePageLength) {
    // Each page is handed on at its form feed, before the stream ends.
    std::vector<Page> pages;
    Interpreter in(kFormLength, [&](Page&& p) { pages.push_back(std::move(p)); });
    in.feed("A\fB\f");
    EXPECT_EQ(pages.size(), 2u);
    in.feed("C");
    // C is on an open page, which nothing has ended yet, so the count must stay at two.
    EXPECT_EQ(pages.size(), 2u);
    in.finish();
    ASSERT_EQ(describe(pages),
              (std::vector<std::vector<std::string>>{{"0,0,216,360,:A"}, {"0,0,216,360,:B"}, {"0,0,216,360,:C"}}));

    EXPECT_EQ(interpret("").size(), 0u);
    // The line feed moves the paper but leaves no run behind, and a page counts as started only
    // when it has one.
    EXPECT_EQ(interpret(esc("E") + "\n").size(), 0u) << "nothing printed, no page";
    EXPECT_EQ(interpret("\f").size(), 1u) << "a form feed ejects a sheet";
    EXPECT_EQ(interpret(esc("*")).size(), 0u) << "an unfinished command at the end";

    // The default length: 67 lines, the 68th starts a page.
    std::string lines;
    // The 68th L would stand at y 67 * 360 = 24120, which is the form length itself, so it belongs
    // at the top of the second page. The line feed after it must not bring out a third.
    for (int i = 0; i < 68; ++i) lines += "L\n";
    auto split = interpret(lines);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].runs.size(), 67u);
    EXPECT_EQ(split[0].runs.back().y, 66 * 360);
    EXPECT_EQ(describe({split[1]})[0], std::vector<std::string>{"0,0,216,360,:L"});

    // ESC C n: n lines; ESC C 0 n: n inches.
    EXPECT_EQ(describe(interpret(esc("C") + bytes({2}) + "A\nB\nC")),
              (std::vector<std::vector<std::string>>{{"0,0,216,360,:A", "0,360,216,360,:B"}, {"0,0,216,360,:C"}}));
    // One inch is 2160 units, six lines of 360. The seventh line opens a second page, while in the
    // next check six lines fill the form exactly and stay on one.
    EXPECT_EQ(interpret(esc("C") + bytes({0, 1}) + "1\n2\n3\n4\n5\n6\n7").size(), 2u);
    EXPECT_EQ(interpret(esc("C") + bytes({0, 1}) + "1\n2\n3\n4\n5\n6").size(), 1u);
    // ESC @ brings the default length back.
    EXPECT_EQ(interpret(esc("C") + bytes({1}) + esc("@") + "1\n2\n3").size(), 1u);
}

// Sums over the runs, since text printed over itself is spread across many of them.
std::size_t characters_on(const Page& page) {
    std::size_t n = 0;
    for (const printer::Run& r : page.runs) n += r.text.size();
    return n;
}

// A page that never ends, its text printed over itself (carriage returns
// alone, a line spacing of 0), keeps at most a page's worth of characters,
// so it costs bounded memory; what is on it before the cap is all there,
// and so is a full page of the densest text.
TEST(EscpInterpreter, APageThatNeverEndsKeepsAtMostAPageOfCharacters) {
    // One character short of the 80 columns, so no line wraps and the ending under test alone
    // decides where the next one starts.
    const std::string line(79, 'X');
    // The start strings are built with an explicit length of 3 because their last byte, the
    // spacing of 0, is a NUL that would otherwise end them early.
    const struct {
        const char* what;
        std::string start, end_of_line;
    } never_ending[] = {
        {"carriage returns alone", "", "\r"},
        {"line spacing 0 (ESC 3 0)", std::string("\x1b\x33\x00", 3), "\n"},
        {"line spacing 0 (ESC A 0)", std::string("\x1b\x41\x00", 3), "\n"},
    };
    for (const auto& c : never_ending) {
        std::string bytes = c.start;
        // This sends 4000 * 79 = 316000 characters against a cap of 160 * 792 = 126720. The cap
        // falls inside a line: 1604 whole lines make 126716, and 4 characters of the next are
        // kept.
        for (int i = 0; i < 4000; ++i) bytes += line + c.end_of_line;
        const auto pages = interpret(bytes + "\f");
        ASSERT_EQ(pages.size(), 1u) << c.what;
        EXPECT_EQ(characters_on(pages[0]), kMaxPageCharacters) << c.what;
        // The first run is whole, so the cap drops what comes late and not what was there first.
        EXPECT_EQ(pages[0].runs.front().text, line) << c.what;
    }
    // 20 cpi (elite condensed), 1/72 inch: 700 lines of 160 on an 11-inch page.
    std::string dense = "\x1bM\x0f\x1b\x33\x03";
    // 160 characters of 108 units fill the 17280-unit line exactly, and the carriage return comes
    // before another could wrap. The spacing of 3/216 inch is 30 units, so 700 lines take 21000 of
    // the form's 23760 units, and their 112000 characters stay below the cap.
    for (int i = 0; i < 700; ++i) dense += std::string(160, 'Y') + "\r\n";
    const auto pages = interpret(dense + "\f", false, 11 * kUnitsPerInch);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(characters_on(pages[0]), 700u * 160u);
}

}  // namespace
}  // namespace printer
