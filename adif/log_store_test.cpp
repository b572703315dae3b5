// The log's store for the import and the live store: under the lock its
// duplicate keys are brought up to date with what others did to the log
// since it last looked (appended, replaced, cut short, left out of step),
// and each QSO is checked again against the log and its batch.
#include "adif/log_store.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/karven_run.h"

namespace {

// A QSO of 21/12/91 at 10:40, by its call.
adif::QsoToStore qso(const std::string& call) {
    const std::string text = "<CALL:" + std::to_string(call.size()) + ">" + call +
                             "<QSO_DATE:8>19911221<TIME_ON:4>1040<FREQ:4>7.05<MODE:3>SSB<EOR>";
    adif::Reader reader(text);
    adif::Record record;
    adif::RecordError error;
    EXPECT_EQ(reader.next(record, error), adif::Reader::Next::Record);
    const auto prepared = adif::prepare_live_qso(record);
    EXPECT_TRUE(std::holds_alternative<adif::QsoToStore>(prepared));
    return std::get<adif::QsoToStore>(prepared);
}

std::string lines(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) text += qso(call).line;
    return text;
}

void append_to(const karven_test::Sandbox& box, const std::string& bytes) {
    std::FILE* f = std::fopen(box.path("log3").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs(bytes.c_str(), f);
    std::fclose(f);
}

TEST(LogStore, TheKeysFollowWhatOthersDidToTheLog) {
    const core::LockWait none = [](const std::optional<core::LockHolder>&) { return false; };
    struct Case {
        const char* what;
        std::function<void(const karven_test::Sandbox&)> meanwhile;  // done to the log after the keys were loaded
        std::vector<std::string> given;                              // then appended through the store
        std::vector<std::size_t> already;
        std::string log;  // afterwards
    };
    const std::vector<Case> cases = {
        {"nothing", [](const karven_test::Sandbox&) {}, {"ALFA", "BRAVO"}, {0}, lines({"ALFA", "BRAVO"})},
        {"BRAVO appended by another writer",
         [](const karven_test::Sandbox& box) { append_to(box, qso("BRAVO").line); },
         {"BRAVO", "CHARLIE"},
         {0},
         lines({"ALFA", "BRAVO", "CHARLIE"})},
        {"a QSO twice in the batch",
         [](const karven_test::Sandbox&) {},
         {"DELTA", "DELTA"},
         {1},
         lines({"ALFA", "DELTA"})},
        {"replaced by another file that holds BRAVO",
         [](const karven_test::Sandbox& box) {
             box.write_file("new", lines({"BRAVO"}));
             ASSERT_EQ(std::rename(box.path("new").c_str(), box.path("log3").c_str()), 0);
         },
         {"ALFA", "BRAVO"},
         {1},
         lines({"BRAVO", "ALFA"})},
        {"cut short and written anew, longer than before",
         [](const karven_test::Sandbox& box) {
             ASSERT_EQ(::truncate(box.path("log3").c_str(), 0), 0);
             append_to(box, lines({"BRAVO", "CHARLIE"}));
         },
         {"ALFA", "CHARLIE"},
         {1},
         lines({"BRAVO", "CHARLIE", "ALFA"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        karven_test::Sandbox box;
        box.write_file("log3", lines({"ALFA"}));
        adif::LogStore store(box.path("log3"));
        ASSERT_EQ(store.open(), adif::LogStore::Opened::Yes);
        ASSERT_EQ(store.load(none), adif::LogStore::Outcome::Stored);
        EXPECT_TRUE(store.knows(qso("ALFA").key));
        c.meanwhile(box);
        std::vector<adif::QsoToStore> given;
        for (const std::string& call : c.given) given.push_back(qso(call));
        const adif::LogStore::Appended a = store.append(given, none);
        EXPECT_EQ(a.outcome, adif::LogStore::Outcome::Stored);
        EXPECT_EQ(a.already, c.already);
        EXPECT_EQ(box.read_file("log3"), c.log);
    }
}

// A writer outside the program left a record cut short: the part after it
// is out of step with the records, so the next look reads the log whole
// again rather than take words of one record for another's.
TEST(LogStore, ALogLeftOutOfStepIsReadAgainWhole) {
    const core::LockWait none = [](const std::optional<core::LockHolder>&) { return false; };
    karven_test::Sandbox box;
    box.write_file("log3", lines({"ALFA"}));
    adif::LogStore store(box.path("log3"));
    ASSERT_EQ(store.open(), adif::LogStore::Opened::Yes);
    ASSERT_EQ(store.load(none), adif::LogStore::Outcome::Stored);
    const std::string echo = qso("ECHO").line;  // "\r\n ECHO 21/12/91 10:40 7.050000 SSB - - - \r\n"
    const std::size_t cut = echo.find(" 10:40");
    append_to(box, echo.substr(0, cut));  // ends inside the record, inside no word
    EXPECT_EQ(store.append(std::vector{qso("FOXTROT")}, none).outcome, adif::LogStore::Outcome::Stored);
    // The rest of ECHO, then GOLF, by the outside writer: ECHO's words are
    // now the record before FOXTROT's, and GOLF follows whole.
    append_to(box, echo.substr(cut) + qso("GOLF").line);
    const adif::LogStore::Appended a = store.append(std::vector{qso("GOLF"), qso("HOTEL")}, none);
    EXPECT_EQ(a.already, std::vector<std::size_t>{0});
}

}  // namespace
