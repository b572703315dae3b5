// The machine over the headless front end: key codes, echo, line editing,
// the speaker timeline and virtual time.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_front_end.h"
#include "platform/pc.h"

namespace pc {
namespace {

struct Rig {
    HeadlessFrontEnd fe;
    Machine m;
    explicit Rig(const char* keys)
        : fe(parse_key_script(keys), HeadlessOptions{"", "", true}), m(fe, MachineOptions{}) {
        m.make_current();
        m.initgraph();
    }
};

// pc.h with no machine running (a tool, or one that is gone) stops at
// once with an internal error instead of going through a null machine.
TEST(MachineDeathTest, ThePcWithNoMachineRunningStops) {
    EXPECT_DEATH(getch(), "the PC was used with no machine running");
    { Rig r(""); }
    EXPECT_DEATH(kbhit(), "the PC was used with no machine running");
}

TEST(Machine, KeysWithoutACharacterGiveZeroThenTheScanCode) {
    Rig r("a{Up}{F5}\x1b");
    const int expected[] = {'a', 0, 72, 0, 63, 27};
    for (const int e : expected) EXPECT_EQ(getch(), e);
    EXPECT_THROW(getch(), ProgramExit);
}

TEST(Machine, TheScriptEndingWhileWaitingEndsTheRunWithStatusThree) {
    Rig r("");
    try {
        getch();
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
    }
}

TEST(Machine, TypedLinesAreEchoedAndEditable) {
    Rig r("AB{Backspace}C{Up}D\n");
    char w[16];
    scan_word(w, sizeof w);
    EXPECT_STREQ(w, "ACD");
    const Console& c = r.m.console();
    EXPECT_EQ(c.cell(0, 0), 'A');
    EXPECT_EQ(c.cell(0, 1), 'C');
    EXPECT_EQ(c.cell(0, 2), 'D');
    EXPECT_EQ(c.row(), 1);
    EXPECT_EQ(c.column(), 0);
}

// Three prompts with answers of their own, and the prompts asked.
struct FixedAnswers {
    std::vector<std::string> asked;
    EmptyAnswer answer(std::string prompt, std::optional<std::string> text) {
        return [this, prompt, text] {
            asked.push_back(prompt);
            return text;
        };
    }
};

TEST(Machine, EmptyAnswersAtMarkedPromptsAreFilledAsIfTyped) {
    // Enter alone at an unmarked prompt; "7.05 CW" typed at the frequency
    // answers the mode too; then Enter alone at the frequency and the mode;
    // Enter alone twice at the date, which has no answer to give.
    Rig r("\nALFA\n7.05 CW\n\n\n\n\n21/12/91\n");
    FixedAnswers answers;
    const EmptyAnswer frequency = answers.answer("frequency", "14.074000");
    const EmptyAnswer mode = answers.answer("mode", std::string("PKT USB\x01\n"));
    const EmptyAnswer date = answers.answer("date", std::nullopt);
    char w[30];
    float f = 0;
    scan_word(w, sizeof w);
    EXPECT_STREQ(w, "ALFA");
    ASSERT_TRUE(scan_float(f, frequency));
    EXPECT_EQ(f, 7.05f);
    scan_word(w, sizeof w, mode);
    EXPECT_STREQ(w, "CW");
    ASSERT_TRUE(scan_float(f, frequency));
    EXPECT_EQ(f, 14.074f);
    scan_word(w, sizeof w, mode);
    EXPECT_STREQ(w, "PKTUSB");  // one word of printable bytes
    scan_word(w, sizeof w, date);
    EXPECT_STREQ(w, "21/12/91");
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"frequency", "mode", "date", "date"}));
    // Echoed on the line the Enter ended, like typed text.
    const Console& c = r.m.console();
    std::string rows;
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 10; ++col) rows += static_cast<char>(c.cell(row, col));
        rows += '|';
    }
    EXPECT_EQ(rows, "          |ALFA      |7.05 CW   |14.074000 |PKTUSB    |          |          |21/12/91  |");
}

TEST(Machine, OverlongTypedLinesAreCutAtTheLineLimit) {
    std::string keys(10000, 'x');
    keys += "\n";
    Rig r(keys.c_str());
    char line[400];
    gets(line, sizeof line);
    EXPECT_EQ(std::string(line).size(), InputStream::kMaxLine);
}

TEST(Machine, SpeakerTimelineFollowsVirtualTime) {
    Rig r("");
    sound(300);
    delay(50);
    sound(300);  // same pitch: no change
    delay(10);
    sound(18);  // too low: the speaker stays as it is
    delay(5);
    sound(400);
    delay(20);
    nosound();
    nosound();
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = {{0, 300}, {65, 400}, {85, 0}};
    ASSERT_EQ(r.fe.timeline().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.fe.timeline()[i].at_ms, expected[i].first);
        EXPECT_EQ(r.fe.timeline()[i].freq_hz, expected[i].second);
    }
    // Kept only when asked: a run without it keeps nothing however long.
    HeadlessFrontEnd plain(parse_key_script(""), {});
    for (std::uint32_t hz : {300u, 0u, 400u}) plain.set_tone(hz);
    EXPECT_TRUE(plain.timeline().empty());
}

TEST(Machine, KeysAfterAWaitArriveOnlyWhenTheirTimeHasCome) {
    Rig r("{wait 100}k");
    EXPECT_FALSE(kbhit());
    delay(99);
    EXPECT_FALSE(kbhit());
    delay(1);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'k');
}

TEST(Machine, RandomNumbersComeFromTheStandardsExampleGenerator) {
    Rig r("");
    // next = next * 1103515245 + 12345; (next / 65536) % 32768, from next = 1.
    EXPECT_EQ(rand(), 16838);
    EXPECT_EQ(rand(), 5758);
    EXPECT_EQ(rand(), 10113);
    EXPECT_EQ(random(15), (17515 * 15) / 32768);
}

TEST(Machine, ConsoleWrapsAtColumnEightyAndScrollsPastTheLastRow) {
    Rig r("");
    print(std::string(81, 'a'));
    EXPECT_EQ(r.m.console().row(), 1);
    EXPECT_EQ(r.m.console().column(), 1);
    setcolor(14);
    rectangle(0, 470, 639, 479);  // drawing near the bottom moves up with the text
    for (int i = 0; i < 29; ++i) print("\n");
    EXPECT_EQ(r.m.console().row(), 29);
    EXPECT_EQ(r.m.console().cell(0, 0), 'a');  // row 1's 'a' is now on row 0
    EXPECT_EQ(getpixel(0, 470 - 16), 14);
    EXPECT_EQ(getpixel(0, 479), 0);
}

// A front end that reads no pixels is handed frames without them, so the
// console's scrolls stay held back at its waits; one that reads them is
// handed the settled frame at every wait. The frames seen at the key reads
// are the same either way.
struct LookingFrontEnd final : FrontEnd {
    HeadlessFrontEnd inner;
    bool looks;
    std::vector<Frame> seen;  // at every wait, when it looks
    LookingFrontEnd(const char* keys, bool looks_) : inner(parse_key_script(keys), {}), looks(looks_) {}
    bool open_display() override { return true; }
    FrameNeeds frame_needs() const override { return {.pixels = looks, .drawing_records = false}; }
    void wait_for_key(const FrameView& s, KeyQueue& k) override {
        see(s);
        inner.wait_for_key(s, k);
    }
    void wait(const FrameView& s, std::uint32_t ms, KeyQueue& k) override {
        see(s);
        inner.wait(s, ms, k);
    }
    void poll(const FrameView& s, KeyQueue& k, Polling p) override {
        see(s);
        inner.poll(s, k, p);
    }
    std::uint64_t now_ms() const override { return inner.now_ms(); }
    void set_tone(std::uint32_t hz) override { inner.set_tone(hz); }
    void see(const FrameView& s) {
        EXPECT_EQ(s.screen() != nullptr, looks);
        if (looks) seen.push_back(s.screen()->frame);
    }
};

struct FrameLog final : KeyReadObserver {
    std::vector<Frame> frames;
    void about_to_take_key(const FrameView& s) override { frames.push_back(s.screen()->frame); }
};

TEST(Machine, FramesAtKeyReadsAreTheSameWhetherTheFrontEndLooksWhileWaitingOrNot) {
    std::vector<Frame> at_keys[2];
    for (const bool looks : {false, true}) {
        LookingFrontEnd fe("ab", looks);
        Machine m(fe, MachineOptions{});
        m.make_current();
        m.initgraph();
        FrameLog log;
        m.set_observer(&log);
        for (int i = 0; i < 40; ++i) print("line " + std::to_string(i) + "\n");
        delay(10);
        kbhit();
        rectangle(0, 0, 639, 479);
        print("after the frame\n\n");
        delay(10);
        getch();
        print("more\n\n\n");
        delay(10);
        getch();
        m.set_observer(nullptr);
        if (looks) {
            ASSERT_EQ(fe.seen.size(), 3u);             // the three delays; the keys were there by the reads
            EXPECT_TRUE(fe.seen[2] == log.frames[1]);  // the last wait showed what the key read saw
        }
        at_keys[looks] = log.frames;
    }
    ASSERT_EQ(at_keys[0].size(), 2u);
    ASSERT_EQ(at_keys[1].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(at_keys[0][i] == at_keys[1][i]) << "key read " << i;
}

TEST(Machine, ConsoleTabsGoToTheNextMultipleOfEightAndNearTheEndToTheNextRow) {
    Rig r("");
    print("abc\t");
    EXPECT_EQ(r.m.console().column(), 8);
    print(std::string(67, 'a') + "\tb");  // a tab from column 75
    EXPECT_EQ(r.m.console().row(), 1);
    EXPECT_EQ(r.m.console().column(), 1);
    EXPECT_EQ(r.m.console().cell(1, 0), 'b');
}

TEST(Machine, ClockRunsOnFromItsStartWithTheProgramsTime) {
    HeadlessFrontEnd fe(parse_key_script(""), {});
    MachineOptions o;
    o.clock_start = core::parse_clock("1991-12-01 10:40:00");
    Machine m(fe, o);
    m.make_current();
    EXPECT_EQ(asctime_now(), "Sun Dec 01 10:40:00 1991\n");
    delay(61500);
    EXPECT_EQ(asctime_now(), "Sun Dec 01 10:41:01 1991\n");
}

TEST(Clock, TextAndParsing) {
    EXPECT_EQ(core::asctime_text({2024, 2, 29, 0, 0, 5}), "Thu Feb 29 00:00:05 2024\n");
    EXPECT_EQ(core::asctime_text({1999, 12, 31, 23, 59, 59}), "Fri Dec 31 23:59:59 1999\n");
    EXPECT_FALSE(core::parse_clock("2023-02-29 00:00:00"));
    EXPECT_FALSE(core::parse_clock("2023-13-01 00:00:00"));
    EXPECT_FALSE(core::parse_clock("2023-01-01 24:00:00"));
    EXPECT_FALSE(core::parse_clock("yesterday"));
    EXPECT_TRUE(core::parse_clock("2023-01-01 23:59:59"));
}

}  // namespace
}  // namespace pc
