// Reading cards back: the end-of-file indicator the screens rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "records/card_record.h"

namespace records {
namespace {

// A data file with the given bytes, removed afterwards.
class TempFile {
public:
    // mkstemp writes the unique name over the X's of path_ itself, so path() is the real file from
    // here on. The checks are EXPECT because ASSERT returns a value-less statement that a
    // constructor cannot take.
    explicit TempFile(const std::string& bytes) {
        int fd = ::mkstemp(path_);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    ~TempFile() { std::remove(path_); }
    const char* path() const { return path_; }

private:
    char path_[32] = "/tmp/card-file-XXXXXX";
};

// The indicator can be set this early because read_card() skips the white space after a card's
// last word. A read loop may therefore test eof() instead of trying one card too many.
TEST(CardFile, EndOfFileIsSetRightAfterTheLastCardAndAFailedReadLeavesTheCardAlone) {
    struct Case {
        const char* name;
        std::string bytes;
        int cards;
    };
    std::string five;
    for (int i = 0; i < 5; ++i) five += " a b c d e \r\n";
    for (const Case& c : {Case{"empty", "", 0}, Case{"blank lines", " \r\n\r\n\t", 0}, Case{"five", five, 5},
                          Case{"no line end", "a b c d e", 1}, Case{"three words", "a b c", 1}}) {
        SCOPED_TRACE(c.name);
        const TempFile f(c.bytes);
        core::WordReader in;
        ASSERT_TRUE(in.open(f.path()));
        EXPECT_FALSE(in.eof());  // clear before the first read, even when empty
        card_record card;
        for (int k = 0; k < c.cards; ++k) {
            ASSERT_TRUE(read_card(in, card));
            // With "five", eof() must be false after cards 1 to 4 and true after the fifth (k =
            // 4).
            EXPECT_EQ(in.eof(), k == c.cards - 1);
        }
        // A mark in the card, so that a failed read that cleared or filled it would show.
        std::snprintf(card.nome, sizeof card.nome, "kept");
        if (c.cards == 0) {
            EXPECT_FALSE(read_card(in, card));
            EXPECT_TRUE(in.eof());
            EXPECT_STREQ(card.nome, "kept");
        }
    }
}

TEST(CardFile, ShortGroupsAndLongWordsKeepTheFieldsInPlace) {
    const std::string long_word(100, 'w');
    // The first five words make a whole card, its first two cut to 39 and 44 characters; "Solo 2"
    // is left as a group of two.
    const TempFile f(long_word + " " + long_word + " c d e Solo 2");
    core::WordReader in;
    ASSERT_TRUE(in.open(f.path()));
    card_record card;
    ASSERT_TRUE(read_card(in, card));
    EXPECT_EQ(std::string(card.nome), long_word.substr(0, 39));
    EXPECT_EQ(std::string(card.a_code), long_word.substr(0, 44));
    EXPECT_STREQ(card.num, "c");
    EXPECT_STREQ(card.bb, "e");
    ASSERT_TRUE(read_card(in, card));
    EXPECT_STREQ(card.nome, "Solo");
    EXPECT_STREQ(card.a_code, "2");
    EXPECT_STREQ(card.num, "");  // not the previous card's
    EXPECT_STREQ(card.bb, "");
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(read_card(in, card));
}

}  // namespace
}  // namespace records
