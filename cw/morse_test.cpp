// The Morse converter end to end: the printed texts, the speaker timeline
// in virtual milliseconds, type-ahead, the keys that end it and the keys it
// ignores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cw/morse.h"
#include "platform/headless/headless_front_end.h"
#include "platform/machine.h"
#include "tests/support/karven_run.h"

namespace cw_test {
namespace {

using karven_test::Sandbox;
using karven_test::Tone;

// The start tune takes the first eight changes of every run.
constexpr std::size_t kStartTuneChanges = 8;
// The converter opens at 1000 ms and takes its first keys at 2000 ms.
const std::string kToConverter = karven_test::kToMenu + "{wait 1000}c{wait 1000}";
constexpr std::uint64_t kKeysAtMs = 2000;
const std::string kPsLine = "  P.S.  Se vuoi uscire e ritornare al menù digita '?'.";
constexpr std::size_t kPsRow = 14;

std::vector<Tone> morse_tones(const karven_test::Run& r) {
    if (r.speaker.size() < kStartTuneChanges) return {};
    return {r.speaker.begin() + kStartTuneChanges, r.speaker.end()};
}

// The console rows of the last screen the converter showed.
std::vector<std::string> last_converter_rows(const karven_test::Run& r) {
    for (int n = r.screen_count(); n >= 1; --n) {
        auto screen = r.screen_rows(n);
        if (screen.size() > kPsRow && screen[kPsRow].find("P.S.") != std::string::npos) return screen;
    }
    return {};
}

std::vector<std::string> rows_from(const std::vector<std::string>& screen, std::size_t from, std::size_t n) {
    return {screen.begin() + static_cast<long>(from), screen.begin() + static_cast<long>(from + n)};
}

// UTF-8 text cut into console rows of 80 columns, trailing blanks cut.
std::vector<std::string> wrapped(const std::string& utf8) {
    std::vector<std::string> out(1);
    int column = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const bool starts_char = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        if (starts_char && column == 80) {
            out.emplace_back();
            column = 0;
        }
        out.back() += utf8[i];
        if (starts_char) ++column;
    }
    for (auto& row : out) row.erase(row.find_last_not_of(' ') + 1);
    return out;
}

// The tones of one character typed at `at_ms` when the converter is idle:
// 125 ms of silence, dots of 125 ms and dashes of 225 ms, 25 ms between.
std::vector<Tone> tones_of(const std::string& text, std::uint64_t& at_ms) {
    std::vector<Tone> out;
    at_ms += 125;
    bool first = true;
    for (const char e : text) {
        if (e != '.' && e != '-') continue;
        if (!first) at_ms += 25;
        first = false;
        out.push_back({at_ms, 1000});
        at_ms += e == '.' ? 125 : 225;
        out.push_back({at_ms, 0});
    }
    return out;
}

TEST(Morse, EAAndZeroSoundWithTheirExactTimeline) {
    struct Case {
        std::string key;
        std::vector<Tone> tones;  // from the key's arrival
    };
    const std::vector<Case> cases = {
        {"e", {{125, 1000}, {250, 0}}},
        {"a", {{125, 1000}, {250, 0}, {275, 1000}, {500, 0}}},
        {"0",
         {{125, 1000},
          {350, 0},
          {375, 1000},
          {600, 0},
          {625, 1000},
          {850, 0},
          {875, 1000},
          {1100, 0},
          {1125, 1000},
          {1350, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Sandbox sb;
        const auto r = sb.run(kToConverter + c.key + "{wait 5000}?");
        EXPECT_EQ(r.status, 3);  // back at the main menu, waiting
        std::vector<Tone> expected = c.tones;
        for (Tone& t : expected) t.at_ms += kKeysAtMs;
        EXPECT_EQ(morse_tones(r), expected);
    }
}

TEST(Morse, KeysTypedDuringACharacterAreSoundedAfterItInOrder) {
    Sandbox sb;
    // t and e arrive 100 ms into the 0, which lasts 1350 ms.
    const auto r = sb.run(kToConverter + "0{wait 100}te?");
    EXPECT_EQ(r.status, 3);
    const std::vector<Tone> expected = {
        {2125, 1000}, {2350, 0},    {2375, 1000}, {2600, 0},    {2625, 1000},
        {2850, 0},    {2875, 1000}, {3100, 0},    {3125, 1000}, {3350, 0},  // 0 ends at 3350
        {3475, 1000}, {3700, 0},                                            // T
        {3825, 1000}, {3950, 0},                                            // E
    };
    EXPECT_EQ(morse_tones(r), expected);
    EXPECT_NE(r.all_screen_text().find("'?'. 0  -----   T -   E ."), std::string::npos) << r.all_screen_text();
}

TEST(Morse, AllThirtySixTextsFollowThePsLineWrapAtColumnEightyAndSoundTheirCode) {
    const std::vector<std::string> texts = {
        " A .-  ",    " B -...  ",  " C -.-.  ",  " D -..  ",    " E .  ",     " F ..-.  ",  " G --.  ",   " H ....  ",
        " I ..  ",    " J .---  ",  " K -.-  ",   " L .-..  ",   " M --  ",    " N -.  ",    " O ---  ",   " P .--.  ",
        " Q --.-  ",  " R .-.  ",   "  S ...  ",  " T -  ",      "  U ..-  ",  "  V ...-  ", "  W .--  ",  " X -..-  ",
        " Y -.--  ",  " Z --..  ",  " 1 .----  ", " 2 ..---  ",  " 3 ...--  ", " 4 ....-  ", " 5 .....  ", " 6 -....  ",
        " 7 --...  ", " 8 ---..  ", " 9 ----.  ", " 0  -----  ",
    };
    Sandbox sb;
    const auto r = sb.run(kToConverter + "abcdefghijklmnopqrstuvwxyz1234567890?");
    EXPECT_EQ(r.status, 3);
    const auto screen = last_converter_rows(r);
    std::string printed = kPsLine;
    std::vector<Tone> expected;
    std::uint64_t at_ms = kKeysAtMs;
    for (const auto& t : texts) {
        printed += t;
        for (const Tone& tone : tones_of(t, at_ms)) expected.push_back(tone);
    }
    const auto want = wrapped(printed);
    ASSERT_GE(screen.size(), kPsRow + want.size());
    EXPECT_EQ(rows_from(screen, kPsRow, want.size()), want);
    EXPECT_EQ(screen[11], "  Introduci , una lettera alla volta la parola che");
    EXPECT_EQ(screen[12], "  vuoi  convertire in CW...:");
    EXPECT_EQ(morse_tones(r), expected);
}

TEST(Morse, UpperAndLowerCaseAndTheUpArrowShowTheCapitalAndSoundAlike) {
    Sandbox sb;
    // Up arrives as 0 (ignored) then 72, the code of "H".
    const auto r = sb.run(kToConverter + "Aa{Up}hH?");
    EXPECT_EQ(r.status, 3);
    const auto screen = last_converter_rows(r);
    const auto want = wrapped(kPsLine + " A .-   A .-   H ....   H ....   H ....  ");
    ASSERT_GE(screen.size(), kPsRow + want.size());
    EXPECT_EQ(rows_from(screen, kPsRow, want.size()), want);
    std::vector<Tone> expected;
    std::uint64_t at_ms = kKeysAtMs;
    for (const char* code : {".-", ".-", "....", "....", "...."})
        for (const Tone& t : tones_of(code, at_ms)) expected.push_back(t);
    EXPECT_EQ(morse_tones(r), expected);
}

TEST(Morse, QuestionMarkAndF5ReturnAtOnceAndOtherKeysDoNothing) {
    for (const std::string ending : {"?", "{F5}"}) {
        SCOPED_TRACE(ending);
        Sandbox sb;
        // Every key waits from the start. Blank, Enter, Ctrl-C, punctuation,
        // an accented letter, Esc, Tab and F1 (0, then 59 ";") are ignored;
        // the ending takes no time: the closing tune starts right after the
        // start tune, at 640 ms.
        const auto r = sb.run(karven_test::kToMenu + "c" + " \n{Ctrl-C}.,à{Esc}{Tab}{F1}" + ending + "u" + "x");
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_GT(r.speaker.size(), kStartTuneChanges);
        EXPECT_EQ(r.speaker[kStartTuneChanges], (Tone{640, 300}));
        EXPECT_EQ(r.speaker.size(), kStartTuneChanges + 7);  // the closing tune, nothing else
        bool ps_alone = false;
        for (int n = 1; n <= r.screen_count(); ++n) {
            const auto screen = r.screen_rows(n);
            if (screen.size() <= kPsRow || screen[kPsRow].find("P.S.") == std::string::npos) continue;
            ps_alone = screen[kPsRow] == kPsLine;
            for (std::size_t row = kPsRow + 1; row < screen.size(); ++row) ps_alone = ps_alone && screen[row].empty();
        }
        EXPECT_TRUE(ps_alone);
    }
}

// Forwards to the headless front end and notes the console text each time
// the speaker changes: what the user has read when a tone starts.
class ToneWatcher final : public pc::FrontEnd {
public:
    explicit ToneWatcher(const char* keys) : inner_(pc::parse_key_script(keys), {}) {}
    bool open_display() override { return inner_.open_display(); }
    void wait_for_key(const pc::FrameView& s, pc::KeyQueue& k) override { inner_.wait_for_key(s, k); }
    void wait(const pc::FrameView& s, std::uint32_t ms, pc::KeyQueue& k) override { inner_.wait(s, ms, k); }
    void poll(const pc::FrameView& s, pc::KeyQueue& k, Polling p) override { inner_.poll(s, k, p); }
    std::uint64_t now_ms() const override { return inner_.now_ms(); }
    void set_tone(std::uint32_t freq_hz) override {
        if (freq_hz != 0) text_at_tone_start.push_back(pc::Machine::current().console().text_utf8());
        inner_.set_tone(freq_hz);
    }
    std::vector<std::string> text_at_tone_start;

private:
    pc::HeadlessFrontEnd inner_;
};

TEST(Morse, TheTextIsOnTheScreenBeforeItsFirstTone) {
    ToneWatcher fe("qm");
    pc::Machine m(fe, pc::MachineOptions{});
    m.make_current();
    m.initgraph();
    EXPECT_THROW(cw::doss(), pc::ProgramExit);  // the script ends at the next key
    ASSERT_EQ(fe.text_at_tone_start.size(), 4u + 2u);
    EXPECT_NE(fe.text_at_tone_start[0].find("'?'. Q --.-"), std::string::npos);
    EXPECT_EQ(fe.text_at_tone_start[3].find(" M --"), std::string::npos);
    EXPECT_NE(fe.text_at_tone_start[4].find("'?'. Q --.-   M --"), std::string::npos);
}

}  // namespace
}  // namespace cw_test
