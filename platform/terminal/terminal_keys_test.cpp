#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

namespace pc::term {
namespace {

using Presses = std::vector<KeyPress>;
KeyPress ch(std::uint8_t c) { return KeyPress::character(c); }
KeyPress ext(std::uint8_t s) { return KeyPress::extended(s); }

// All the bytes at once, read after the Esc timeout has passed.
Presses decode(std::string_view bytes) {
    KeyDecoder d;
    d.feed(bytes, 1000);
    Presses got = d.take(1000);
    const Presses late = d.take(1000 + kEscTimeoutMs);
    got.insert(got.end(), late.begin(), late.end());
    return got;
}

TEST(TerminalKeys, SequencesOfTheCommonTerminals) {
    const struct {
        const char* bytes;
        Presses want;
    } cases[] = {
        // text, in code page 437
        {"a", {ch('a')}},
        {"U9 ", {ch('U'), ch('9'), ch(' ')}},
        {"é", {ch(0x82)}},
        {"àèéìòùÉ", {ch(0x85), ch(0x8A), ch(0x82), ch(0x8D), ch(0x95), ch(0x97), ch(0x90)}},
        {"ÀÈ", {}},  // as in the window: letters the code page lacks are dropped
        {"°ñ", {ch(0xF8), ch(0xA4)}},
        {"€x", {ch('x')}},  // not in the code page: dropped
        {"☺", {}},          // shown at 0x01, but no Ctrl-A
        {"\xff"
         "a",
         {ch('a')}},  // not UTF-8: dropped
        // control keys
        {"\r", {ch(13)}},
        {"\t", {ch(9)}},
        {"\x7f", {ch(8)}},
        {"\b", {ch(8)}},
        {"\x03", {ch(3)}},  // Ctrl-C is a key
        {"\x1a", {ch(26)}},
        {"\x1b", {ch(27)}},
        {"\x1b\x1b", {ch(27), ch(27)}},
        {"\x1bx", {ch(27), ch('x')}},  // Alt+x
        // arrows: normal and application cursor mode, with modifiers
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
        {"\x1b[1;5A", {ext(72)}},
        // the editing keys
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {ext(71), ext(79), ext(71), ext(79)}},  // xterm
        {"\x1b[1~\x1b[4~", {ext(71), ext(79)}},                              // Linux console, tmux, screen
        {"\x1b[7~\x1b[8~", {ext(71), ext(79)}},                              // rxvt
        // function keys
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},                      // xterm, tmux, screen
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {ext(59), ext(60), ext(61), ext(62), ext(63)}},  // Linux console
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {ext(59), ext(60), ext(61), ext(62)}},              // rxvt, old xterm
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {ext(63), ext(64), ext(65), ext(66)}},
        {"\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {ext(67), ext(68), ext(133), ext(134)}},
        {"\x1b[1;2P\x1b[15;5~", {ext(59), ext(63)}},  // with Shift, Ctrl
        // keypad in application mode
        {"\x1bOM\x1bOp\x1bOy", {ch(13), ch('0'), ch('9')}},
        // unknown sequences vanish whole
        {"\x1b[99~a", {ch('a')}},
        {"\x1b[Za", {ch('a')}},
        // replies are not keys
        {"\x1b[?62;4;22c", {}},
        {"\x1b_Gi=31;OK\x1b\\z", {ch('z')}},
        {"\x1bP>|XTerm(390)\x1b\\", {}},
        {"\x1b]11;rgb:0000/0000/0000\a", {}},
        // a sequence left unfinished: its Esc, then what followed as typed
        {"\x1b[1", {ch(27), ch('['), ch('1')}},
        {"\x1bO", {ch(27), ch('O')}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.want) << testing::PrintToString(std::string(c.bytes));
}

TEST(TerminalKeys, EscAloneIsToldFromASequenceByTime) {
    KeyDecoder d;
    d.feed("\x1b", 100);
    EXPECT_TRUE(d.take(100).empty());
    EXPECT_EQ(d.deadline(), 100 + kEscTimeoutMs);
    EXPECT_TRUE(d.take(100 + kEscTimeoutMs - 1).empty());
    // the rest of the sequence in time: one arrow, no Esc
    d.feed("[", 120);
    d.feed("A", 140);
    EXPECT_EQ(d.take(140), Presses{ext(72)});
    EXPECT_FALSE(d.deadline());
    // nothing follows in time: the Esc key
    d.feed("\x1b", 200);
    EXPECT_EQ(d.take(200 + kEscTimeoutMs), Presses{ch(27)});
    EXPECT_FALSE(d.deadline());
}

TEST(TerminalKeys, CharactersAndSequencesSplitAcrossReads) {
    KeyDecoder d;
    d.feed("\xc3", 0);
    EXPECT_TRUE(d.take(0).empty());
    d.feed("\xa9\x1b[2", 1);
    EXPECT_EQ(d.take(1), Presses{ch(0x82)});
    d.feed("4~", 2);
    EXPECT_EQ(d.take(2), Presses{ext(134)});
}

// The text area's size (CSI 4 ; h ; w t) and a cell's (CSI 6 ; h ; w t).
TEST(TerminalKeys, WindowSizeRepliesGivePixels) {
    KeyDecoder d;
    d.feed("\x1b[4;480;640tq\x1b[6;19;10t", 0);
    EXPECT_EQ(d.take(0), Presses{ch('q')});
    EXPECT_EQ(d.take_window_pixels(), (PixelSize{640, 480}));
    EXPECT_FALSE(d.take_window_pixels());
    EXPECT_EQ(d.cell_pixels(), (PixelSize{10, 19}));
}

// A reply is a reply until its terminator or kReplyTimeoutMs: one cut
// short is dropped whole, never read as typed, and keys after it stay keys.
TEST(TerminalKeys, AReplyWithoutTerminatorIsDroppedWhole) {
    KeyDecoder d;
    d.feed("\x1b_Gi=31;OK", 1000);
    EXPECT_TRUE(d.take(1000 + kEscTimeoutMs).empty());
    EXPECT_EQ(d.deadline(), 1000 + kReplyTimeoutMs);
    EXPECT_TRUE(d.take(1000 + kReplyTimeoutMs).empty());
    EXPECT_FALSE(d.deadline());
    d.feed("\x1b_Gi=31;OK\rab", 2000);
    EXPECT_EQ(d.take(2000 + kReplyTimeoutMs), (Presses{ch(13), ch('a'), ch('b')}));
    // cut short by the next reply or key sequence
    EXPECT_EQ(decode("\x1b_Gi=31;OK\x1b[?62;4c\x1b[Aq"), (Presses{ext(scan::Up), ch('q')}));
}

TEST(TerminalKeys, EightBitCodesetsAreReadInTheirCharacters) {
    const struct {
        const char* codeset;
        const char* bytes;
        Presses want;
    } cases[] = {
        {"ISO-8859-1", "Citt\xe0", {ch('C'), ch('i'), ch('t'), ch('t'), ch(0x85)}},
        {"ANSI_X3.4-1968", "\xe8\xe9", {ch(0x8A), ch(0x82)}},  // the C locale: as Latin-1
        {"ISO-8859-15", "\xa4\xe0", {ch(0x85)}},               // the euro sign has no byte in the code page
        {"CP437", "\x85\x82", {ch(0x85), ch(0x82)}},
        {"ISO-8859-1", "\x85", {}},  // a C1 control: nothing
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        d.set_codeset(Codeset::named(c.codeset));
        d.feed(c.bytes, 1000);
        EXPECT_EQ(d.take(1000 + kEscTimeoutMs), c.want) << c.codeset << " " << c.bytes;
    }
}

// XTSMGRAPHICS's reply gives the largest sixel image; a failed one
// (status not 0; mlterm's also names the colour registers' item) gives
// none, and neither is a key.
TEST(TerminalKeys, GraphicsLimitReply) {
    KeyDecoder d;
    d.feed("\x1b[?2;3;0Sa\x1b[?1;3;0S", 1000);
    EXPECT_EQ(d.take(1000), (Presses{ch('a')}));
    EXPECT_FALSE(d.graphics_limit());
    d.feed("\x1b[?2;0;1000;1000Sb", 1000);
    EXPECT_EQ(d.take(1000), (Presses{ch('b')}));
    EXPECT_EQ(d.graphics_limit(), (PixelSize{1000, 1000}));
}

}  // namespace
}  // namespace pc::term
