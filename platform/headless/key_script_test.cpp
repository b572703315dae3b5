/*
 * Checks the script parser through parse_key_script() and keys(): the order, times and codes of
 * the keys in good scripts, and the byte offset reported for bad ones.
 */
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(KeyScript, CharactersNamesBracesAndWaits) {
    // The third brace opens {wait 250}, as the first two make a literal one. Keys after the wait
    // carry 250, and the closing "\r\n" gives one Enter, so nine keys come out.
    const KeyScript s = parse_key_script("aà\n{Up}{{{wait 250}{F5}{Ctrl-C}{Esc}\r\n");
    ASSERT_TRUE(s.error.empty()) << s.error;
    const std::vector<ScriptedKey> expected = {
        {0, KeyPress::character('a')}, {0, KeyPress::character(0x85)}, {0, KeyPress::character(13)},
        {0, KeyPress::extended(72)},   {0, KeyPress::character('{')},  {250, KeyPress::extended(63)},
        {250, KeyPress::character(3)}, {250, KeyPress::character(27)}, {250, KeyPress::character(13)},
    };
    ASSERT_EQ(s.keys().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.keys()[i].at_ms, expected[i].at_ms) << i;
        EXPECT_EQ(s.keys()[i].key, expected[i].key) << i;
    }
}

TEST(KeyScript, AllNamedKeysHaveTheirPcCodes) {
    const KeyScript s = parse_key_script(
        "{F1}{F10}{F11}{F12}{Home}{PgUp}{Left}{Right}{End}{Down}{PgDn}{Ins}{Del}"
        "{Enter}{Backspace}{Tab}");
    ASSERT_TRUE(s.error.empty());
    // In the order of the script above; extended codes are scan codes, character codes are ASCII.
    const KeyPress expected[] = {
        KeyPress::extended(59), KeyPress::extended(68),  KeyPress::extended(133), KeyPress::extended(134),
        KeyPress::extended(71), KeyPress::extended(73),  KeyPress::extended(75),  KeyPress::extended(77),
        KeyPress::extended(79), KeyPress::extended(80),  KeyPress::extended(81),  KeyPress::extended(82),
        KeyPress::extended(83), KeyPress::character(13), KeyPress::character(8),  KeyPress::character(9)};
    ASSERT_EQ(s.keys().size(), std::size(expected));
    for (std::size_t i = 0; i < s.keys().size(); ++i) EXPECT_EQ(s.keys()[i].key, expected[i]) << i;
}

TEST(KeyScript, BadScriptsAreRejectedWithTheirOffset) {
    struct Case {
        const char* text;
        std::size_t offset;
    };
    // The offset is that of the item refused, not of the bad byte inside it: "x{wait 1x}" gives 1,
    // where the brace stands. The last case, the euro sign, is valid UTF-8 that code page 437
    // lacks.
    const Case cases[] = {{"ab{Nope}", 2}, {"{wait}", 0}, {"x{wait 1x}", 1},
                          {"{Up", 0},      {"ok\xff", 2}, {"\xe2\x82\xac", 0}};
    for (const Case& c : cases) {
        const KeyScript s = parse_key_script(c.text);
        EXPECT_FALSE(s.error.empty()) << c.text;
        EXPECT_EQ(s.error_offset, c.offset) << c.text;
    }
}

}  // namespace
}  // namespace pc
