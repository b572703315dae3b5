// Hostile typing at every prompt: lines of 10,000 characters, control
// characters, keys without a character, Enter on a line of nothing else.
// Nothing overruns (the sanitizer build watches), long words are stored cut
// to their fields, and the screens stay in step: what is typed next answers
// the prompt it was meant for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"

namespace {

using karven_test::cp437;
using karven_test::kQuit;
using karven_test::kToMenu;
using karven_test::Sandbox;

constexpr std::size_t kLong = 10'000;

// Keys a line leaves out: control keys and keys without a character.
const std::string kNoise = "{F1}{Up}{PgDn}{Del}{Home}{Ctrl-A}{Ctrl-C}{Ctrl-G}{Ctrl-J}{Ctrl-Z}";
// The same, then Enter on the empty line they leave: a prompt that reads a
// word or a number goes on waiting (a search would take it as its key).
const std::string kIgnored = kNoise + "\n";

// A word typed with control keys and keys without a character between its
// letters: they leave no trace in it.
std::string typed_through_noise(const std::string& word) {
    std::string keys;
    for (const char c : word) keys += std::string(1, c) + "{Ctrl-B}{F2}{Right}";
    return keys + "\n";
}

std::string long_line(char c) { return std::string(kLong, c) + "\n"; }

// At each prompt: the ignored keys, then a line of 10,000 of the letter.
std::string hostile_answers(const std::string& letters) {
    std::string keys;
    for (const char c : letters) keys += kIgnored + long_line(c);
    return keys;
}

std::string noisy_answers(const std::vector<std::string>& words) {
    std::string keys;
    for (const auto& w : words) keys += typed_through_noise(w);
    return keys;
}

bool some_screen_shows(const karven_test::Run& r, const std::string& a, const std::string& b) {
    for (int i = 1; i <= r.screen_count(); ++i) {
        const std::string text = r.screen_text(i);
        if (text.find(a) != std::string::npos && text.find(b) != std::string::npos) return true;
    }
    return false;
}

const std::vector<std::string> kAlfa = {"ALFA", "21/12/91", "10:40", "7.05", "SSB", "59", "Roma", "prova"};
const std::string kAlfaLine = "\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova \r\n";

TEST(Robustness, HostileTypingAtTheLogPromptsStoresCutWordsAndStaysInStep) {
    Sandbox sb;
    // The entry: a 10,000-digit frequency is no float and is stored as 0.
    const std::string keys = kToMenu + "i" + hostile_answers("NDO7MRCT") + "sn" +
                             // the searches, their keys cut to the stored widths, find the record
                             "r" + kNoise + long_line('N') + "x" + "d" + kNoise + long_line('D') + "x" +
                             // then an entry typed through noise goes where it should
                             "i" + noisy_answers(kAlfa) + "sn" + kQuit;
    const auto r = sb.run(keys);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string cut = "\r\n " + std::string(39, 'N') + " " + std::string(29, 'D') + " " + std::string(29, 'O') +
                            " 0.000000 " + std::string(29, 'M') + " " + std::string(29, 'R') + " " +
                            std::string(29, 'C') + " " + std::string(29, 'T') + " \r\n";
    EXPECT_EQ(sb.read_file("log3"), cut + kAlfaLine);
    EXPECT_TRUE(some_screen_shows(r, " Nome?\n", " Nome Stazione: " + std::string(39, 'N') + "\n"));
    EXPECT_TRUE(some_screen_shows(r, " Inserire la Data", " Data QSO: ( " + std::string(29, 'D') + " )"));
}

struct CardInstance {
    const char* name;
    std::string menu_key;
    std::string data_file;
    std::string search_prompt;  // its first words, as its row shows them
    std::string found_label;    // how the search shows field 1
};

void PrintTo(const CardInstance& in, std::ostream* os) { *os << in.name; }

class HostileCardTyping : public ::testing::TestWithParam<CardInstance> {};

TEST_P(HostileCardTyping, StoresCutWordsAndStaysInStep) {
    const CardInstance& in = GetParam();
    Sandbox sb;
    const std::vector<std::string> card = {"Rossi", "06", "123456", "Roma", "nota"};
    const std::string keys = kToMenu + in.menu_key + "x" + "i" + hostile_answers("NPUCT") + "s" + "x" + "r" + kNoise +
                             long_line('N') + "x" + "x" + "i" + noisy_answers(card) + "s" + "x" + "u" + kQuit;
    const auto r = sb.run(keys);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string cut = " " + std::string(39, 'N') + " " + std::string(44, 'P') + " " + std::string(44, 'U') + " " +
                            std::string(44, 'C') + " " + std::string(44, 'T') + " \r\n";
    EXPECT_EQ(sb.read_file(in.data_file), cut + " Rossi 06 123456 Roma nota \r\n");
    EXPECT_TRUE(some_screen_shows(r, in.search_prompt, in.found_label + std::string(39, 'N') + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Robustness, HostileCardTyping,
                         ::testing::Values(CardInstance{"PhoneBook", "t", "telefon2", " Nome?\n", " Nome : "},
                                           CardInstance{"SwlLog", "f", "freq2", " Frequenza ?", " Frequenza : "}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Robustness, HostileTypingAtTheCalculatorsAndTheMorseKeysLeavesTheNextEntryInStep) {
    Sandbox sb;
    std::string keys = kToMenu + "m" + long_line('x');  // no choice: the menu again
    for (const char* choice : {"1\n", "2\n", "3\n", "7\n"})
        keys += kIgnored + choice + long_line('x') + kIgnored + long_line('9') + "x";
    keys += kIgnored + "0\n";
    // The Morse keys: every letter and digit, control keys and keys without
    // a character (but F5, which ends it like "?"), a thousand keys and more.
    std::string morse;
    while (morse.size() < 1000) morse += "abcdefghijklmnopqrstuvwxyz0123456789{Ctrl-A}{Up}{F1}{Esc}{Ctrl-Z}";
    keys += "c" + morse + "?";
    keys += "i" + noisy_answers(kAlfa) + "sn" + kQuit;
    const auto r = sb.run(keys);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sb.read_file("log3"), kAlfaLine);
}

// A key script's keys are taken from its text as the run reads them: four
// million keys after the ones that end the run cost their text, not a
// parsed key apiece, nor a place each in the keyboard's queue.
TEST(HostileTyping, ALongKeyScriptCostsItsText) {
    if (!karven_test::can_measure_memory()) GTEST_SKIP() << "/usr/bin/time is missing";
    long peak_kb[2] = {0, 0};
    for (const std::size_t extra : {std::size_t{0}, std::size_t{4'000'000}}) {
        Sandbox sb;
        sb.write_file(".keys", kToMenu + kQuit + std::string(extra, 'x'));
        karven_test::Karven run(sb.dir(), {"--headless", "--keys", ".keys"}, karven_test::Memory::Measured);
        const karven_test::Outcome o = run.wait();
        EXPECT_EQ(o.status, 0);
        peak_kb[extra > 0] = o.peak_rss_kb;
    }
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kMoreKb = 16 * 1024;  // AddressSanitizer holds freed blocks back a while
#else
    constexpr long kMoreKb = 8 * 1024;
#endif
    EXPECT_LT(peak_kb[1] - peak_kb[0], kMoreKb) << peak_kb[0] << " KB, then " << peak_kb[1] << " KB";
}

}  // namespace
