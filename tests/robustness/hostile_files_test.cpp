// Data files no editor should leave, but a disk or a hand may: NUL bytes,
// bytes that are no text, one word of 100 MB, ten million blanks, no line
// end at the end. Every reader (the log's two searches and archive, the
// card search and browse) shows the records around the damage, goes on to
// the end of the file and returns to the menu, with its memory bounded by
// its buffers, not by the size of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

constexpr long kMemoryBoundKb = 4 * 1024;  // above the same reader on a one-record file

struct HostileFile {
    const char* name;
    // The file, given the first and last good records (the last without its
    // final line end when the case asks for it) and a way to make a record
    // whose first word is given.
    std::string (*make)(const std::string& first, const std::string& last,
                        const std::string& (*with_first_word)(const std::string&));
};

const std::vector<HostileFile> kHostileFiles = {
    {"NulBytes",
     [](const std::string& first, const std::string& last, auto with) {
         return first + with(std::string("B\0R\0VO", 6)) + with(std::string("\0\0\0\0", 4)) + last;
     }},
    {"NulBlockAtTheEnd",  // as a crash can leave the end of a file
     [](const std::string& first, const std::string& last, auto) { return first + last + std::string(4096, '\0'); }},
    {"InvalidBytes",
     [](const std::string& first, const std::string& last, auto with) {
         std::string junk;
         for (int b = 0x80; b <= 0xFF; ++b) junk.push_back(static_cast<char>(b));
         for (const char c : {'\x01', '\x07', '\x08', '\x1B', '\x7F', '\x1A'}) junk.push_back(c);
         return first + with(junk) + with("\xC3\x28\xE2\x82\xFF\xFE") + last;
     }},
    {"OneWordOf100MB", [](const std::string& first, const std::string& last,
                          auto with) { return first + with(std::string(100u << 20, 'W')) + last; }},
    {"TenMillionBlanks", [](const std::string& first, const std::string& last,
                            auto) { return first + std::string(10'000'000, ' ') + last; }},
    {"NoFinalLineEnd", [](const std::string& first, const std::string& last,
                          auto) { return first + last.substr(0, last.find_last_not_of(" \r\n") + 1); }},
};

// A reader reached from the main menu: its keys, back at the main menu.
struct Reader {
    const char* name;
    std::string keys;
};

struct Pass {
    Outcome outcome;
    std::string shown;
};

Pass run_reader(const std::string& dir, const Reader& reader, Screens screens) {
    fs::remove_all(dir + "/.screens");
    write_file(dir + "/.keys", karven_test::kToMenu + reader.keys + karven_test::kQuit);
    Karven karven(dir, headless_args(screens), screens == Screens::On ? Memory::NotMeasured : Memory::Measured);
    Pass p{karven.wait(), {}};
    if (screens == Screens::On) p.shown = all_screens(dir);
    return p;
}

// Every reader over every hostile file: the good records on both sides of
// the damage shown, the end reached, the menu back, memory bounded.
void check_readers(const std::string& data_file, const std::vector<Reader>& readers, const std::string& first,
                   const std::string& last, const std::string& (*with_first_word)(const std::string&),
                   const std::string& first_name, const std::string& last_name) {
    karven_test::Sandbox sb;
    write_file(sb.path(data_file), first);
    std::vector<long> baseline_kb;
    for (const Reader& r : readers) baseline_kb.push_back(run_reader(sb.dir(), r, Screens::Off).outcome.peak_rss_kb);

    for (const HostileFile& hostile : kHostileFiles) {
        SCOPED_TRACE(hostile.name);
        write_file(sb.path(data_file), hostile.make(first, last, with_first_word));
        for (std::size_t i = 0; i < readers.size(); ++i) {
            SCOPED_TRACE(readers[i].name);
            const Pass seen = run_reader(sb.dir(), readers[i], Screens::On);
            EXPECT_EQ(seen.outcome.status, 0) << read_file(sb.path(".stderr"));
            EXPECT_EQ(read_file(sb.path(".stderr")), "");
            EXPECT_NE(seen.shown.find(first_name), std::string::npos) << "the record before the damage is not shown";
            EXPECT_NE(seen.shown.find(last_name), std::string::npos) << "the record after the damage is not shown";
            if (!can_measure_memory()) continue;
            const Pass measured = run_reader(sb.dir(), readers[i], Screens::Off);
            EXPECT_EQ(measured.outcome.status, 0);
            const long extra_kb = measured.outcome.peak_rss_kb - baseline_kb[i];
            EXPECT_LT(extra_kb, kMemoryBoundKb) << "the reader's memory grows with the file";
            std::printf("[ hostile files ] %-16s %-12s peak %6ld kB (%+ld kB over a one-record file)\n", hostile.name,
                        readers[i].name, measured.outcome.peak_rss_kb, extra_kb);
        }
    }
}

const std::string& qso_with_first_word(const std::string& word) {
    static std::string bytes;
    bytes = "\r\n " + word + " 01/12/91 10:40 7.050000 SSB 59 Roma x \r\n";
    return bytes;
}

const std::string& card_with_first_word(const std::string& word) {
    static std::string bytes;
    bytes = " " + word + " 06 123456 Roma x \r\n";
    return bytes;
}

const std::string kKeysForShowing(12, 'x');  // more than any reader here waits for

TEST(Robustness, HostileLogFilesAreReadToTheEndInBoundedMemory) {
    const QsoRecord first{'H', 1}, last{'H', 3};
    check_readers("log3",
                  {{"NameSearch", "r\n" + kKeysForShowing},
                   {"DateSearch", "d01/12/91\n" + kKeysForShowing},
                   {"Archive", "a" + kKeysForShowing}},
                  first.file_bytes(), last.file_bytes(), qso_with_first_word, first.name(), last.name());
}

TEST(Robustness, HostileCardFilesAreReadToTheEndInBoundedMemory) {
    const Card first{'H', 1}, last{'H', 3};
    check_readers("telefon2",
                  {{"CardSearch", "txr\n" + kKeysForShowing + "u"}, {"CardBrowse", "txa" + kKeysForShowing + "u"}},
                  first.file_bytes(), last.file_bytes(), card_with_first_word, first.name(), last.name());
}

}  // namespace
