// The files the program rewrites, the confirmations and the station file:
// their lines read and written back, what another writer did meanwhile
// taken in under the lock, and a rewrite that takes the file's place by
// rename while another store has it open.
#include "records/confirmations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/data_store.h"
#include "records/station_file.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

using records::Confirmation;
// Asked whether to go on waiting for a lock, it says no, so a store that finds the lock taken
// comes back at once with Stopped instead of hanging the test.
const core::LockWait kNoWait = [](const std::optional<core::LockHolder>&) { return false; };

// Each row goes through read_confirmation and, when it gives a line, back through
// confirmation_text. The text written has one form whatever was typed: "20240315 1432" comes back
// as "2024-03-15 14:32", and a lone CR at the end as CR LF.
TEST(Confirmations, LinesReadAndWrittenBack) {
    struct Case {
        const char* text;
        const char* key;  // "" when the line is passed over
        Confirmation kind;
        std::uint32_t date;
        const char* written;  // the line as the program writes it
        const char* why;      // a line passed over: the start of why ("" for blank or comment)
    };
    // The rows stand in pairs on either side of a limit: 29 February is taken in 2024, a leap
    // year, and refused in 2023; 00:00 is taken and 24:00 refused. In a row with an empty key the
    // kind and date are only fillers, since the loop leaves it before comparing them.
    const Case cases[] = {
        {"W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-01", "W1AW\t20240315\t1432\t20m\tSSB", Confirmation::Lotw,
         20240401, "W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n", ""},
        // The other forms a hand may write: compact date and time, either case, tabs, CR LF.
        {"  w1aw\t20240315 1432 20M ssb PAPER -\r", "W1AW\t20240315\t1432\t20m\tSSB", Confirmation::Paper, 0,
         "W1AW 2024-03-15 14:32 20m SSB paper -\r\n", ""},
        {"DL1ABC - - - - sent 1991-12-21", "DL1ABC\t\t\t\t", Confirmation::Sent, 19911221,
         "DL1ABC - - - - sent 1991-12-21\r\n", ""},
        {"K1ABC 2024-02-29 00:00 0.000000 FT8 eqsl 2024-03-01", "K1ABC\t20240229\t0000\t0.000000\tFT8",
         Confirmation::Eqsl, 20240301, "K1ABC 2024-02-29 00:00 0.000000 FT8 eqsl 2024-03-01\r\n", ""},
        {"", "", Confirmation::Sent, 0, "", ""},
        {"   # a note of mine", "", Confirmation::Sent, 0, "", ""},
        {"W1AW 2024-03-15 14:32 20m SSB lotw", "", Confirmation::Sent, 0, "", "6 words"},
        {"W1AW 2023-02-29 14:32 20m SSB lotw -", "", Confirmation::Sent, 0, "", "\"2023-02-29\" is no date"},
        {"W1AW 2024-03-15 24:00 20m SSB lotw -", "", Confirmation::Sent, 0, "", "\"24:00\" is no time"},
        {"W1AW 2024-03-15 14:32 20m SSB card -", "", Confirmation::Sent, 0, "", "\"card\" is none of"},
        {"W1AW 2024-03-15 14:32 20m SSB lotw 1/4/24", "", Confirmation::Sent, 0, "", "\"1/4/24\" is no date"},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::optional<records::ConfirmationLine> line = records::read_confirmation(c.text, why);
        ASSERT_EQ(line.has_value(), *c.key != '\0') << c.text << ": " << why;
        // Only as many characters as the row gives are compared, so "6 words" fixes the count told
        // and leaves the rest of the message free.
        EXPECT_EQ(why.substr(0, std::string_view(c.why).size()), c.why) << c.text;
        if (!line) continue;
        EXPECT_EQ(line->key, c.key) << c.text;
        EXPECT_EQ(line->kind, c.kind) << c.text;
        EXPECT_EQ(line->date, c.date) << c.text;
        EXPECT_EQ(records::confirmation_text(*line), c.written) << c.text;
    }
}

TEST(Confirmations, EachQsoHasALineOfEachKindOnce) {
    records::Confirmations set;
    // The three calls share one key: the second is refused because the kind is there already, the
    // third accepted because another kind of the same QSO is a new line but no new QSO.
    EXPECT_TRUE(set.add("A\t1\t2\t20m\tCW", Confirmation::Paper, 20240101));
    EXPECT_FALSE(set.add("A\t1\t2\t20m\tCW", Confirmation::Paper, 20240202));
    EXPECT_TRUE(set.add("A\t1\t2\t20m\tCW", Confirmation::Lotw, 0));
    // Enough QSOs for the table to grow many times over.
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(set.add("Q" + std::to_string(i), Confirmation::Sent, 0));
    // Looked up only after the loop, so both kinds and the day must have survived every move to a
    // larger table.
    const std::optional<records::QsoMarks> m = set.find("A\t1\t2\t20m\tCW");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->has(Confirmation::Paper));
    EXPECT_TRUE(m->has(Confirmation::Lotw));
    EXPECT_FALSE(m->has(Confirmation::Eqsl));
    EXPECT_EQ(m->date(Confirmation::Paper), 20240101u);  // the first line's
    EXPECT_TRUE(set.contains("Q99999", Confirmation::Sent));
    // The loop stops at Q99999, so this is the first key never added.
    EXPECT_FALSE(set.find("Q100000"));
    // 100000 QSOs from the loop and the one before it. That one has two lines, paper and lotw,
    // which makes 100002 lines; the refused paper line counts in neither number.
    EXPECT_EQ(set.qsos(), 100001u);
    EXPECT_EQ(set.lines(), 100002u);
}

TEST(Confirmations, TheFileIsNamedByItsLog) {
    // A log named log3 has its name replaced and its folder kept; any other name is kept whole,
    // extension included, with .qsl1 put after it.
    EXPECT_EQ(records::confirmations_path("log3"), "qsl1");
    EXPECT_EQ(records::confirmations_path("old/log3"), "old/qsl1");
    EXPECT_EQ(records::confirmations_path("/radio/1991.log"), "/radio/1991.log.qsl1");
}

TEST(Confirmations, AFileReadWithItsFaultsToldByLine) {
    karven_test::Sandbox box;
    // 522 characters, ten over the limit.
    const std::string long_line(records::kMaxLine + 10, 'X');
    box.write_file("qsl1",
                   "W1AW 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
                   "# kept by hand\n"
                   "W1AW 2024-03-15 14:32 20m SSB lotw 2025-01-01\n" +  // again: the first counts
                       long_line +
                       "\n"
                       "W1AW 2024-03-15 14:32 20m SSB\n"
                       "K1ABC - - 40m CW paper -");  // a last line without its end
    records::Confirmations set;
    const records::ConfirmationsRead read = records::read_confirmations(box.path("qsl1"), set);
    EXPECT_FALSE(read.absent);
    EXPECT_EQ(read.error, 0);
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_EQ(read.problems[0], "line 4: longer than 512 characters; passed over");
    EXPECT_EQ(read.problems[1], "line 5: 5 words where a line has 7; passed over");
    EXPECT_EQ(set.lines(), 2u);
    EXPECT_EQ(set.find("W1AW\t20240315\t1432\t20m\tSSB")->date(Confirmation::Lotw), 20240401u);
    // The two words "-" stand as empty parts of the key, so the tabs around them remain: three in
    // a row between call and band.
    EXPECT_TRUE(set.contains("K1ABC\t\t\t40m\tCW", Confirmation::Paper));

    records::Confirmations none;
    EXPECT_TRUE(records::read_confirmations(box.path("absent"), none).absent);
    std::filesystem::create_directory(box.path("folder"));
    // A folder in the file's place is there but cannot be read as a file; it must show as a failed
    // read, so that a caller does not take it for a file with no confirmations.
    EXPECT_NE(records::read_confirmations(box.path("folder"), none).error, 0);
}

// Date, time, band, mode and day are fixed, so two lines made here are the same confirmation
// exactly when call and kind agree.
records::ConfirmationLine line(const char* call, Confirmation kind) {
    return {std::string(call) + "\t20240315\t1432\t20m\tSSB", kind, 20240401};
}

TEST(Confirmations, TheStoreAppendsWhatNoWriterAppendedBefore) {
    karven_test::Sandbox box;
    // Two stores on one path act as two programs: each has its own idea of what the file holds,
    // and only the file and its lock are shared.
    records::ConfirmationStore first(box.path("qsl1")), second(box.path("qsl1"));
    ASSERT_EQ(first.load(kNoWait), records::ConfirmationStore::Outcome::Stored);
    EXPECT_FALSE(std::filesystem::exists(box.path("qsl1"))) << "a look made the file";
    // A1A lotw comes twice in one batch; the second must be found among the lines just taken from
    // the batch, as the file does not hold it yet.
    const std::vector<records::ConfirmationLine> a = {line("A1A", Confirmation::Lotw), line("B1B", Confirmation::Lotw),
                                                      line("A1A", Confirmation::Lotw)};
    const auto one = first.append(a, kNoWait);
    EXPECT_EQ(one.outcome, records::ConfirmationStore::Outcome::Stored);
    EXPECT_EQ(one.added, 2u);
    EXPECT_EQ(one.already, 1u);
    EXPECT_EQ(one.new_line, (std::vector<bool>{true, true, false}));
    // The other store has not read the file: under the lock it finds both,
    // and a hand's last line without its line end is ended first.
    {
        // Written past both stores and without the lock; closing the file here puts the bytes on
        // disk before the next append looks.
        std::FILE* f = std::fopen(box.path("qsl1").c_str(), "ab");
        std::fputs("C1C 2024-03-15 14:32 20m SSB paper -", f);
        std::fclose(f);
    }
    // C1C paper has the day 20240401 here and "-" in the file. It still counts as already there,
    // because key and kind decide and the day does not.
    const std::vector<records::ConfirmationLine> b = {line("B1B", Confirmation::Lotw), line("C1C", Confirmation::Paper),
                                                      line("D1D", Confirmation::Sent)};
    const auto two = second.append(b, kNoWait);
    EXPECT_EQ(two.added, 1u);
    EXPECT_EQ(two.already, 2u);
    EXPECT_EQ(box.read_file("qsl1"),
              "A1A 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
              "B1B 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
              "C1C 2024-03-15 14:32 20m SSB paper -\r\n"
              "D1D 2024-03-15 14:32 20m SSB sent 2024-04-01\r\n");
    // And the first, in turn, only what is new to the file.
    EXPECT_EQ(first.append(b, kNoWait).added, 0u);

    // Another program holding the lock: nothing written when told to give up.
    robustness::LockHolder other(box.path("qsl1"));
    ASSERT_TRUE(other.holding());
    const std::vector<records::ConfirmationLine> c = {line("E1E", Confirmation::Eqsl)};
    EXPECT_EQ(first.append(c, kNoWait).outcome, records::ConfirmationStore::Outcome::Stopped);
    other.stop();
    // The same line as in the stopped attempt is now added, so a store must not count a line as
    // known until it has really been written.
    EXPECT_EQ(first.append(c, kNoWait).added, 1u);
}

TEST(Confirmations, ALineTakenAwayRewritesTheFileTheRestAsItWas) {
    karven_test::Sandbox box;
    // Line ends are mixed, one line is unreadable and one has its date and time in the compact
    // form, so writing the lines out afresh instead of copying them would change the text.
    const std::string before =
        "# mine\r\n"
        "A1A 2024-03-15 14:32 20m SSB lotw 2024-04-01\r\n"
        "not a line of the file\n"
        "B1B 20240315 1432 20m SSB paper -\n"
        "A1A 2024-03-15 14:32 20m SSB paper -\r\n";
    box.write_file("qsl1", before);
    ::chmod(box.path("qsl1").c_str(), 0640);
    // A store that had the file open appends to the new one afterwards.
    records::ConfirmationStore appender(box.path("qsl1"));
    // Loading now makes this store know the A1A paper line, which the other store is about to take
    // away.
    ASSERT_EQ(appender.load(kNoWait), records::ConfirmationStore::Outcome::Stored);

    records::ConfirmationStore store(box.path("qsl1"));
    // This store was never loaded, so drop has to read the file itself. The tab after A1A keeps a
    // longer call such as A1AB from matching, and the kind spares the A1A lotw line.
    const auto r = store.drop(
        [](const records::ConfirmationLine& l) { return l.key.starts_with("A1A\t") && l.kind == Confirmation::Paper; },
        kNoWait);
    EXPECT_EQ(r.outcome, records::ConfirmationStore::Outcome::Stored);
    EXPECT_EQ(r.dropped, 1u);
    // The dropped line is the last one, so the text expected is everything before the last A1A.
    const std::string after = before.substr(0, before.rfind("A1A"));
    EXPECT_EQ(box.read_file("qsl1"), after);
    struct stat st {};
    ASSERT_EQ(::stat(box.path("qsl1").c_str(), &st), 0);
    // A rename puts a new file in place, so the mode set above must be carried over to it.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing left of the new file's making beside it.
    std::size_t files = 0;
    // Names that begin with .std are left out of the count, which leaves the confirmations file
    // alone to be counted.
    for (const auto& e : std::filesystem::directory_iterator(box.dir()))
        files += !e.path().filename().string().starts_with(".std");
    EXPECT_EQ(files, 1u);

    const std::vector<records::ConfirmationLine> c = {line("A1A", Confirmation::Paper)};
    // The line was in the file this store loaded. Only by noticing that another file now has the
    // name, and reading that one, can it find the line gone and add it.
    EXPECT_EQ(appender.append(c, kNoWait).added, 1u);
    EXPECT_EQ(box.read_file("qsl1"), after + "A1A 2024-03-15 14:32 20m SSB paper 2024-04-01\r\n");
}

TEST(StationFile, SettingsReadChangedAndWrittenBack) {
    std::vector<std::string> problems;
    records::StationFile file = records::StationFile::parse(
        "# my station\r\ncall IK2XYZ\r\nname   Mario  Rossi  \r\nbeam 3el\ncall IK2OLD\n", &problems);
    EXPECT_EQ(problems, (std::vector<std::string>{"line 4: \"beam\" is no setting of the station; passed over"}));
    EXPECT_EQ(file.get("call"), "IK2XYZ");
    // Blanks around the value go, the two inside it stay.
    EXPECT_EQ(file.get("name"), "Mario  Rossi");
    EXPECT_EQ(file.get("locator"), std::nullopt);
    file.set("locator", "JN45LL");
    file.set("call", "IK2ABC");  // the first line changed, the one that counted for nothing gone
    file.set("name", "");        // taken away
    // The beam line is kept although it is no known setting, and ends in CR LF like the rest; a
    // setting the file did not have goes to the end.
    EXPECT_EQ(file.text(), "# my station\r\ncall IK2ABC\r\nbeam 3el\r\nlocator JN45LL\r\n");
    EXPECT_EQ(file.settings(),
              (std::vector<std::pair<std::string, std::string>>{{"call", "IK2ABC"}, {"locator", "JN45LL"}}));

    karven_test::Sandbox box;
    EXPECT_TRUE(records::read_station(box.path("stazion1")).absent);
    records::StationFile now;
    ASSERT_EQ(records::write_station(box.path("stazion1"), {{"call", "IK2XYZ"}, {"qth", "Monte Rosa"}}, kNoWait, now),
              records::DataStore::Outcome::Stored);
    // Only the locator is given; call and qth must come from what the file already holds, so a
    // write changes the settings named and keeps the others.
    ASSERT_EQ(records::write_station(box.path("stazion1"), {{"locator", "JN45"}}, kNoWait, now),
              records::DataStore::Outcome::Stored);
    EXPECT_EQ(box.read_file("stazion1"), "call IK2XYZ\r\nqth Monte Rosa\r\nlocator JN45\r\n");
    EXPECT_EQ(records::read_station(box.path("stazion1")).file.get("qth"), "Monte Rosa");
    robustness::LockHolder other(box.path("stazion1"));
    ASSERT_TRUE(other.holding());
    EXPECT_EQ(records::write_station(box.path("stazion1"), {{"call", "X"}}, kNoWait, now),
              records::DataStore::Outcome::Stopped);
    // The stopped write has left the old call in place.
    EXPECT_EQ(box.read_file("stazion1"), "call IK2XYZ\r\nqth Monte Rosa\r\nlocator JN45\r\n");
}

}  // namespace
