// The calculator menu and its four calculators, end to end: the typed
// values and the exact lines the program answers with, the shared input
// stream, and answers that are no number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/png_io.h"
#include "tests/support/karven_run.h"

namespace calc_test {
namespace {

using karven_test::Sandbox;

// The first row, from row `from` on, at which `block` stands as consecutive
// rows of the screen, or -1.
int find_block(const std::vector<std::string>& screen, const std::vector<std::string>& block, std::size_t from = 0) {
    for (std::size_t at = from; at + block.size() <= screen.size(); ++at) {
        bool all = true;
        for (std::size_t i = 0; i < block.size() && all; ++i) all = screen[at + i] == block[i];
        if (all) return static_cast<int>(at);
    }
    return -1;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const std::string kToCalculators = karven_test::kToMenu + "m";
const std::string kMenuPrompt = "  introdurre scelta 1 , 2, 3,7. . . . . e premere invio .";
const std::string kDipolePrompt = " Dipolo ad ¼ d'ONDA___:";
const std::string kKeyPrompt = "  (Premere un tasto per tornare al menu'principale.)";
const std::string kFarewell = "  ARRIVEDERCI ALLA PROSSIMA";

struct ResultCase {
    const char* name;
    std::string choice_and_value;    // typed at the menu and the calculator
    std::vector<std::string> block;  // consecutive console rows expected
};

// Each run stops at the calculator's key wait (the script ends there).
const std::vector<ResultCase> kResults = {
    {"dipole 7",
     "1\n7\n",
     {"  °╙──┬──╜", "      │  <Braccio del 'DIPOLO' ¼(onda) in metri>", "", "",
      " Introdurre la frequenza per la quale si desidera realizzare il", kDipolePrompt + "7",
      "  Benissimo Per  7.000000 MHz ciascun braccio deve essere 10.714286 metri", kFarewell, kKeyPrompt}},
    {"dipole -7",
     "1\n-7\n",
     {kDipolePrompt + "-7", "  Benissimo Per  -7.000000 MHz ciascun braccio deve essere -10.714286 metri"}},
    {"dipole 0 has no arm",
     "1\n0\n",
     {kDipolePrompt + "0", "  Benissimo Per  0.000000 MHz ciascun braccio deve essere inf metri"}},
    {"wavelength 7",
     "2\n7\n",
     {"    Conversione Frequenza in metri", "", "", " Introdurre la frequenza ___:7",
      "  Benissimo   7.000000 MHz sono 42.857143 metri", kFarewell, kKeyPrompt}},
    {"wavelength of 433.92 read in single precision",
     "2\n433.92\n",
     {" Introdurre la frequenza ___:433.92", "  Benissimo   433.920013 MHz sono 0.691372 metri"}},
    {"wavelength beyond the single range",
     "2\n1e-40\n",
     {" Introdurre la frequenza ___:1e-40", "  Benissimo   0.000000 MHz sono inf metri"}},
    {"frequency 40",
     "3\n40\n",
     {" Conversione da metri a MHz", "", "  introdurre i metri:40", "  Benissimo   40.000000 Metri sono  Mhz 7.500000",
      kFarewell, kKeyPrompt}},
    {"frequency 11 rounded to single",
     "3\n11\n",
     {"  introdurre i metri:11", "  Benissimo   11.000000 Metri sono  Mhz 27.272728"}},
    {"frequency -40", "3\n-40\n", {"  introdurre i metri:-40", "  Benissimo   -40.000000 Metri sono  Mhz -7.500000"}},
    {"frequency -0", "3\n-0\n", {"  introdurre i metri:-0", "  Benissimo   -0.000000 Metri sono  Mhz -inf"}},
    {"horizon 1000",
     "7\n1000\n",
     {"   Programma per conoscere la portata del proprio orizzonte ottico conoscendo", "   l'altezza.", "", "",
      "   inserisci l'altezza in metri s.l.m. mt:1000", "",
      "  L'orizzonte ottico sull'altezza di mt.1000.000000  è 111981.484375", kKeyPrompt + "   ossia Km 111.981484"}},
    {"horizon 100",
     "7\n100\n",
     {"  L'orizzonte ottico sull'altezza di mt.100.000000  è 35410.382812", kKeyPrompt + "   ossia Km 35.410383"}},
    {"horizon 10",
     "7\n10\n",
     {"  L'orizzonte ottico sull'altezza di mt.10.000000  è 11197.707031", kKeyPrompt + "   ossia Km 11.197707"}},
    {"horizon 1",
     "7\n1\n",
     {"  L'orizzonte ottico sull'altezza di mt.1.000000  è 3541.024414", kKeyPrompt + "   ossia Km 3.541024"}},
    {"horizon 0 keeps the extended-precision residue",
     "7\n0\n",
     {"  L'orizzonte ottico sull'altezza di mt.0.000000  è 0.041340", kKeyPrompt + "   ossia Km 0.000041"}},
    {"horizon below sea level reports the domain error under the height",
     "7\n-10\n",
     {"   inserisci l'altezza in metri s.l.m. mt:-10", "  Errore di dominio: radice quadrata di un numero negativo.",
      "", "  L'orizzonte ottico sull'altezza di mt.-10.000000  è nan", kKeyPrompt + "   ossia Km nan"}},
    {"horizon below twice the radius has a distance again",
     "7\n-20000000\n",
     {"   inserisci l'altezza in metri s.l.m. mt:-20000000", "",
      "  L'orizzonte ottico sull'altezza di mt.-20000000.000000  è 12215684.000000",
      kKeyPrompt + "   ossia Km 12215.684000"}},
    {"horizon from an infinite height",
     "7\n1e39\n",
     {"  L'orizzonte ottico sull'altezza di mt.inf  è inf", kKeyPrompt + "   ossia Km inf"}},
};

TEST(Calculators, PrintTheExactResultLinesForTypedValues) {
    for (const ResultCase& c : kResults) {
        SCOPED_TRACE(c.name);
        Sandbox sb;
        const auto r = sb.run(kToCalculators + c.choice_and_value);
        EXPECT_EQ(r.status, 3) << r.err;  // waiting for the key after the result
        EXPECT_GE(find_block(r.screen_rows(r.screen_count()), c.block), 0) << "expected rows:\n"
                                                                           << joined(c.block) << "screen:\n"
                                                                           << r.last_screen_text();
    }
}

TEST(Calculators, DrawTheDipoleAndTheHorizonCirclesInsideAYellowFrame) {
    Sandbox sb;
    // Each run removes the screens of the one before: read them in turn.
    const auto dipole = sb.run(kToCalculators + "1\n7\n");
    const auto d = pc::read_png(dipole.screen_png(dipole.screen_count()));
    const auto horizon = sb.run(kToCalculators + "7\n1\n");
    const auto h = pc::read_png(horizon.screen_png(horizon.screen_count()));
    ASSERT_TRUE(d && h);
    auto is = [](pc::Rgb a, int colour) {
        const pc::Rgb b = pc::kEgaPalette[static_cast<std::size_t>(colour)];
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };
    for (const auto* img : {&*d, &*h}) {
        EXPECT_TRUE(is(img->at(0, 0), 14));
        EXPECT_TRUE(is(img->at(4, 470), 14));
        EXPECT_TRUE(is(img->at(639, 479), 14));
        EXPECT_TRUE(is(img->at(500, 420), 5));  // clear, magenta
    }
    EXPECT_TRUE(is(d->at(200, 300), 14));  // an arm
    EXPECT_TRUE(is(d->at(300, 400), 14));  // the feed line
    EXPECT_TRUE(is(d->at(320, 300), 2));   // the centre ring
    EXPECT_TRUE(is(d->at(60, 300), 4));    // an end ring
    EXPECT_TRUE(is(d->at(551, 300), 4));   // an end dot
    EXPECT_TRUE(is(h->at(240, 320), 2));   // the large circle
    EXPECT_TRUE(is(h->at(360, 280), 2));   // the small one, touching it at (400, 320)
    EXPECT_TRUE(is(h->at(400, 320), 2));
}

TEST(CalculatorMenu, ShowsItsListWithZeroUscitaOnItsOwnRow) {
    Sandbox sb;
    const auto r = sb.run(kToCalculators);
    EXPECT_EQ(r.status, 3);
    const std::vector<std::string> expected = {
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "  1 Braccio del 'Dipolo' specificando la frequenza.",
        "  2 conversione da Frequenza in metri.",
        "  3 conversione da Metri in frequenza",
        "  7 orizzonte ottico",
        "  0 uscita",
        "",
        "",
        "",
        kMenuPrompt,
    };
    auto screen = r.screen_rows(r.screen_count());
    ASSERT_GE(screen.size(), expected.size());
    screen.resize(expected.size());
    EXPECT_EQ(screen, expected);
}

TEST(CalculatorMenu, OneAndSevenOnOneLineRunTheDipoleWithSevenAtOnce) {
    Sandbox sb;
    // No line is typed for the calculator: it takes the 7 left on the line,
    // so its result follows its question with no echo between.
    const auto r = sb.run(kToCalculators + "1 7\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_GE(
        find_block(r.screen_rows(r.screen_count()),
                   {kDipolePrompt + "  Benissimo Per  7.000000 MHz ciascun braccio deve essere", " 10.714286 metri"}),
        0)
        << r.last_screen_text();
    // After the key the menu waits for a new line; 0 on it goes back to the
    // main menu, and u ends the program.
    const auto full = sb.run(kToCalculators + "1 7\n" + "x" + "0\n" + karven_test::kQuit);
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(count_of(full.all_screen_text(), "Benissimo"), 1);
}

TEST(CalculatorMenu, AChoiceOfNothingShowsTheMenuAgainLowerAndZeroReturns) {
    Sandbox sb;
    const auto r = sb.run(kToCalculators + "5\n  \n\n   0\n" + karven_test::kQuit);
    EXPECT_EQ(r.status, 0) << r.err;
    // The second pass starts below the first answer: nothing moved the
    // cursor back. It runs past the last row, which moves the screen up.
    const auto second = r.screen_rows(4);
    EXPECT_EQ(count_of(r.screen_text(4), "  0 uscita"), 2) << r.screen_text(4);
    const int first_prompt = find_block(second, {kMenuPrompt, "5"});
    ASSERT_GE(first_prompt, 0) << r.screen_text(4);
    EXPECT_EQ(find_block(second, {"  1 Braccio del 'Dipolo' specificando la frequenza."},
                         static_cast<std::size_t>(first_prompt)),
              first_prompt + 10);
    // The prompt on the next-to-last row, the cursor on the last.
    ASSERT_EQ(second.size(), 30u);
    EXPECT_EQ(second[28], kMenuPrompt);
    EXPECT_EQ(count_of(r.all_screen_text(), "Benissimo"), 0);
}

TEST(CalculatorMenu, TheMenuAfterACalculatorIsPrintedBelowWhereTheCalculatorEnded) {
    Sandbox sb;
    // The wavelength calculator ends on row 9; the menu's eight line ends
    // put its list at row 17.
    const auto r = sb.run(kToCalculators + "2\n8\n" + "x");
    EXPECT_EQ(r.status, 3);
    const auto screen = r.screen_rows(r.screen_count());
    EXPECT_EQ(find_block(screen, {"  1 Braccio del 'Dipolo' specificando la frequenza."}), 17) << r.last_screen_text();
    EXPECT_EQ(find_block(screen, {"  Benissimo"}), -1);  // the calculator cleared its screen
}

TEST(CalculatorMenu, AnAnswerThatIsNoNumberLosesItsLineAndTheQuestionIsAskedAgain) {
    Sandbox sb;
    // At the menu: the 1 after the word goes with it; the menu comes back
    // and waits for a new line (the script ends there).
    const auto menu = sb.run(kToCalculators + "abc 1\n");
    EXPECT_EQ(menu.status, 3);
    EXPECT_NE(menu.err.find("key script ended"), std::string::npos);
    EXPECT_EQ(count_of(menu.last_screen_text(), "  0 uscita"), 2);
    EXPECT_EQ(count_of(menu.all_screen_text(), "Benissimo"), 0);
    // In a calculator: the prompt again, then the number of the next line.
    const auto calc = sb.run(kToCalculators + "2\nzz 5\n-\n8\n");
    EXPECT_EQ(calc.status, 3);
    EXPECT_GE(find_block(calc.screen_rows(calc.screen_count()),
                         {" Introdurre la frequenza ___:zz 5", " Introdurre la frequenza ___:-",
                          " Introdurre la frequenza ___:8", "  Benissimo   8.000000 MHz sono 37.500000 metri"}),
              0)
        << calc.last_screen_text();
}

}  // namespace
}  // namespace calc_test
