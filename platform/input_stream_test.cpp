/*
 * Checks the formatted reads against lines typed in advance. The lambda in Typed hands the stream
 * one line at a time and counts it in taken, which shows whether a read used the rest of a line or
 * asked for another. The tests then look at the stored text or value and at what is still pending.
 */
#include "platform/input_stream.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace pc {
namespace {

// An input stream fed from a list of typed lines; counts the lines taken.
struct Typed {
    std::deque<std::string> lines;
    int taken = 0;
    // front() needs a line to be there, so a test must list as many as its reads take. The lambda
    // keeps this, so a Typed must stay where it was built.
    InputStream stream{[this] {
        ++taken;
        std::string l = lines.front();
        lines.pop_front();
        return l;
    }};
    explicit Typed(std::initializer_list<std::string> l) : lines(l) {}
};

TEST(InputStream, WordsLeaveTheRestOfTheLineForTheNextRead) {
    Typed t{"ALFA BRAVO", "CHARLIE"};
    char a[8], b[8], c[8];
    t.stream.read_word(a, sizeof a);
    t.stream.read_word(b, sizeof b);
    EXPECT_EQ(t.taken, 1);
    t.stream.read_word(c, sizeof c);
    EXPECT_STREQ(a, "ALFA");
    EXPECT_STREQ(b, "BRAVO");
    EXPECT_STREQ(c, "CHARLIE");
    EXPECT_EQ(t.taken, 2);
}

TEST(InputStream, EmptyLinesAreSkippedBeforeAWord) {
    Typed t{"", "   ", "  x  "};
    char w[4];
    t.stream.read_word(w, sizeof w);
    EXPECT_STREQ(w, "x");
    // Neither the empty line nor the blank one can end the wait for a word, so all three are
    // taken.
    EXPECT_EQ(t.taken, 3);
}

TEST(InputStream, LongWordIsStoredCutAndConsumedWhole) {
    Typed t{std::string(100, 'A') + " next"};
    // w has room for four letters and the terminator; the other 96 must be consumed, or n would
    // start with them.
    char w[5], n[8];
    t.stream.read_word(w, sizeof w);
    t.stream.read_word(n, sizeof n);
    EXPECT_STREQ(w, "AAAA");
    EXPECT_STREQ(n, "next");
}

TEST(InputStream, NumbersStopAtTheFirstCharacterThatCannotContinueThem) {
    struct Case {
        const char* typed;
        bool ok;
        float value;
        const char* rest;
    };
    const Case cases[] = {
        {"7,05", true, 7.0f, ",05\n"},  {"7.05 SSB", true, 7.05f, " SSB\n"}, {"-7", true, -7.0f, "\n"},
        {"1e3x", true, 1000.0f, "x\n"}, {"2e", true, 2.0f, "e\n"},           {"abc", false, 0.0f, "abc\n"},
        {".5", true, 0.5f, "\n"},       {"433.92", true, 433.92f, "\n"},
    };
    for (const Case& c : cases) {
        Typed t{c.typed};
        float v = 0;
        EXPECT_EQ(t.stream.read_float(v), c.ok) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(t.stream.pending(), c.rest) << c.typed;
    }
}

TEST(InputStream, IntegersAreSixteenBitAndLeaveTheRest) {
    Typed t{"  1 7", "70000", "x"};
    std::int16_t v = 8;
    EXPECT_TRUE(t.stream.read_int16(v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(t.stream.pending(), " 7\n");
    EXPECT_TRUE(t.stream.read_int16(v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(t.stream.read_int16(v));
    // 4464, the low 16 bits of 70000. The read first passes the "\n" left after the 7.
    EXPECT_EQ(v, static_cast<std::int16_t>(70000 - 65536));
    v = 8;
    EXPECT_FALSE(t.stream.read_int16(v));
    EXPECT_EQ(v, 8);
    t.stream.discard_line();
    EXPECT_FALSE(t.stream.has_pending());
}

TEST(InputStream, LinesAndCharacters) {
    Typed t{"last", "a key with blanks ", "fresh"};
    char w[8], line[64];
    t.stream.read_word(w, sizeof w);
    EXPECT_EQ(t.stream.read_char(), '\n');  // the line end after the last answer
    t.stream.read_line(line, sizeof line);
    EXPECT_STREQ(line, "a key with blanks ");
    char small[4];
    Typed u{"leftover words", "typed here"};
    u.stream.read_word(w, sizeof w);
    u.stream.read_fresh_line(small, sizeof small);  // " words" is not the answer
    // Three bytes and the terminator fit; the rest of the line is consumed too, so nothing stays
    // pending.
    EXPECT_STREQ(small, "typ");
    EXPECT_FALSE(u.stream.has_pending());
}

}  // namespace
}  // namespace pc
