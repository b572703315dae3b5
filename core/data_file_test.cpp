// The word reader on what files hold besides words: read errors, which are
// not the end of the file, and what DOS tools and modern editors leave; and
// the layout of appended records, which leaves such blanks between them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/append_file.h"
#include "core/word_reader.h"
#include "core/word_scan.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> words_of(core::WordReader& in) {
    std::vector<std::string> words;
    char buf[64];
    while (!in.eof())
        if (in.read_word(buf, sizeof buf)) words.push_back(buf);
    return words;
}

struct TempFile {
    std::string path = (fs::temp_directory_path() / ("karven_words_" + std::to_string(::getpid()))).string();
    explicit TempFile(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    ~TempFile() { fs::remove_all(path); }
};

TEST(WordReader, DosEndOfFileMarksAndByteOrderMarksAreNoWords) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Ctrl-Z after the last line", " ALFA 59 \r\n\x1A", {"ALFA", "59"}},
        {"Ctrl-Z right after the last word", " ALFA 59\x1A\x1A", {"ALFA", "59"}},
        {"a record appended after a Ctrl-Z", " ALFA \r\n\x1A\r\n BETA \r\n", {"ALFA", "BETA"}},
        {"a byte order mark", "\xEF\xBB\xBF\r\n ALFA 59 \r\n", {"ALFA", "59"}},
        {"a byte order mark glued to the first word",
         "\xEF\xBB\xBF"
         "ALFA",
         {"ALFA"}},
        {"the same bytes later are a word", " ALFA \xEF\xBB\xBF", {"ALFA", "\xEF\xBB\xBF"}},
    };
    for (const Case& c : cases) {
        const TempFile file(c.bytes);
        core::WordReader in;
        ASSERT_TRUE(in.open(file.path.c_str())) << c.name;
        EXPECT_EQ(words_of(in), c.words) << c.name;
        EXPECT_FALSE(in.failed()) << c.name;
    }
    // The fast path that takes many words at once splits at a Ctrl-Z too.
    const TempFile file(std::string(" A\x1A"
                                    "B C D E F G H ") +
                        std::string(100, ' '));
    core::WordReader in;
    ASSERT_TRUE(in.open(file.path.c_str()));
    char w[8][8];
    const core::WordReader::WordSlot slots[] = {{w[0], 8}, {w[1], 8}, {w[2], 8}, {w[3], 8},
                                                {w[4], 8}, {w[5], 8}, {w[6], 8}, {w[7], 8}};
    ASSERT_EQ(in.read_words(slots), 8u);
    EXPECT_STREQ(w[0], "A");
    EXPECT_STREQ(w[1], "B");
    EXPECT_STREQ(w[7], "H");
}

TEST(WordReader, AFolderCannotBeOpenedForReading) {
    const fs::path dir = fs::temp_directory_path() / ("karven_dir_" + std::to_string(::getpid()));
    fs::create_directory(dir);
    core::WordReader in;
    errno = 0;
    EXPECT_FALSE(in.open(dir.c_str()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(in.is_open());
    fs::remove(dir);
}

// A device error in the middle of a file, made by the kernel itself: the
// process's own memory read through /proc/self/mem gives the bytes of a
// mapped page and then EIO at the unmapped page after it.
TEST(WordReader, AReadErrorInTheMiddleIsAnErrorNotTheEnd) {
    const long page = ::sysconf(_SC_PAGESIZE);
    void* map =
        ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* bytes = static_cast<char*>(map);
    std::memset(bytes, ' ', static_cast<std::size_t>(page));
    std::memcpy(bytes, " ALFA BETA ", 11);
    ASSERT_EQ(::munmap(bytes + page, static_cast<std::size_t>(page)), 0);
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::lseek(fd, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(bytes)), SEEK_SET) < 0) {
        if (fd >= 0) ::close(fd);
        ::munmap(bytes, static_cast<std::size_t>(page));
        GTEST_SKIP() << "no /proc/self/mem here";
    }
    core::WordReader in;
    ASSERT_TRUE(in.open_descriptor(fd));
    EXPECT_EQ(words_of(in), (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.error(), EIO);
    ::munmap(bytes, static_cast<std::size_t>(page));
}

// A search for the records whose first word begins with "xy", in a file of
// eight-word records: passing over records with skip_records() or reading
// every one; the last word of each record found, then eof() and failed().
// `on_part` runs whenever a pass goes on to the next part of the file.
std::vector<std::string> search_x(
    const char* path, bool skip, void (*on_part)() = [] {}) {
    core::WordReader in;
    EXPECT_TRUE(in.open(path));
    char words[8][32];
    std::vector<core::WordReader::WordSlot> slots;
    for (auto& w : words) slots.push_back({w, sizeof w});
    core::WordReader::watch_scan_parts(on_part);
    std::vector<std::string> found;
    while (!in.eof()) {
        if (skip) in.skip_records(8, {0, sizeof words[0], "xy"});
        const std::size_t n = in.read_words(slots);
        in.skip_space();
        if (n > 0 && std::strncmp(words[0], "xy", 2) == 0) found.push_back(n == 8 ? words[7] : "damaged");
    }
    core::WordReader::watch_scan_parts(nullptr);
    found.push_back(in.eof() ? "eof" : "not eof");
    found.push_back(in.failed() ? "failed" : "not failed");
    return found;
}

std::string x_records(std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
        s += ((i == 7 || (i >= 100000 && i % 1000 == 7)) ? "xy"
              : i % 100 == 3                             ? "xn"
                                                         : "r") +
             std::to_string(i) + " 01/01/91 12:00 14.2 SSB 5 I " + std::to_string(i) + "\n";
    return s;
}

// Another program cuts the file short while the search passes over it
// (here the test does, when the pass goes on to its n-th part): the search
// ends where reading every record of the shorter file ends. The cut falls
// in the part read first or in a later one, mid-record or on a page
// boundary; the later ones while helper threads count the parts ahead.
TEST(WordReader, AFileCutShortDuringAPassIsReadToItsNewEnd) {
    const std::string whole = x_records(120000);  // about 5 MB, "xy" at the 7th record
    ASSERT_GT(whole.size(), 4u << 20);
    struct Cut {
        std::size_t at;
        int part;
    };
    for (const Cut cut : {Cut{1 << 20, 2}, Cut{(1 << 20) + 1234, 2}, Cut{(3 << 20) + 77, 18}, Cut{3 << 20, 18}}) {
        const TempFile shorter(whole.substr(0, cut.at));
        const std::vector<std::string> expected = search_x(shorter.path.c_str(), false);
        static std::string s_path;
        static Cut s_cut;
        static int s_parts;
        const TempFile file(whole);
        s_path = file.path;
        s_cut = cut;
        s_parts = 0;
        const std::vector<std::string> got = search_x(file.path.c_str(), true, [] {
            if (++s_parts == s_cut.part) {
                ASSERT_EQ(::truncate(s_path.c_str(), static_cast<off_t>(s_cut.at)), 0);
            }
        });
        EXPECT_GE(s_parts, cut.part);
        EXPECT_EQ(got, expected) << "cut at " << cut.at;
        EXPECT_EQ(got.front(), "7");
    }
}

// Another program writes the file anew while a search waits at a record it
// found (a person reading it): the passes after that one read the new file,
// not the part of the old one the pass kept (nor the part it read ahead).
TEST(WordReader, AFileWrittenAnewWhileASearchWaitsIsReadAnew) {
    for (const std::size_t records : {50u, 20000u}) {  // in the part kept, and in the one read ahead
        const TempFile file(x_records(records));
        core::WordReader in;
        ASSERT_TRUE(in.open(file.path.c_str()));
        char words[8][32];
        std::vector<core::WordReader::WordSlot> slots;
        for (auto& w : words) slots.push_back({w, sizeof w});
        ASSERT_TRUE(in.skip_records(8, {0, sizeof words[0], "xy"}));
        ASSERT_EQ(in.read_words(slots), 8u);
        EXPECT_STREQ(words[0], "xy7");
        // The same records but the 30th and the last, which begin with
        // "xy" now, and one more line.
        std::string anew = x_records(records);
        for (const std::string& call : {std::string("r30 "), "r" + std::to_string(records - 1) + " "})
            anew.replace(anew.find(call), 2, "xy");
        std::ofstream(file.path, std::ios::binary | std::ios::trunc) << anew << "end\n";
        std::this_thread::sleep_for(2 * core::word_scan::kAskAgain);
        std::vector<std::string> found;
        while (in.skip_records(8, {0, sizeof words[0], "xy"}) && in.read_words(slots) == 8) found.push_back(words[0]);
        EXPECT_EQ(found, (std::vector<std::string>{"xy0", "xy" + std::to_string(records - 1).substr(1)}))
            << records << " records";
    }
}

// When skip_records() keeps a record, the reader stands right before it:
// the next words read are that record's, wherever it falls in the 64-byte
// windows, whichever word is the key, and whether or not the record that
// kept it ended in the same window.
TEST(WordReader, AKeptRecordIsTheNextOneRead) {
    for (const std::size_t key_word : {0u, 1u, 4u}) {
        for (std::size_t pad = 0; pad < 140; pad += 3) {
            std::string log;
            for (int i = 0; log.size() < 200000; ++i) log += "a" + std::to_string(i) + " b c d e f g h\n";
            log += std::string(pad, ' ');
            std::string kept[8] = {"A", "B", "C", "D", "E", "F", "G", "H"};
            kept[key_word] = "Key";
            for (const std::string& w : kept) log += w + (pad % 2 ? "\t" : "  ");
            log += "\n a b c d e f g h\n";
            const TempFile file(log);
            core::WordReader in;
            ASSERT_TRUE(in.open(file.path.c_str()));
            char words[8][32];
            std::vector<core::WordReader::WordSlot> slots;
            for (auto& w : words) slots.push_back({w, sizeof w});
            bool found = false;
            while (!found && !in.eof()) {
                found = in.skip_records(8, {key_word, sizeof words[key_word], "Key", false, true});
                if (!found) {
                    in.read_words(slots);
                    in.skip_space();
                }
            }
            ASSERT_TRUE(found) << "key word " << key_word << ", " << pad << " blanks";
            ASSERT_EQ(in.read_words(slots), 8u);
            for (std::size_t w = 0; w < 8; ++w)
                EXPECT_EQ(words[w], kept[w]) << "key word " << key_word << ", " << pad << " blanks, word " << w;
        }
    }
}

// A batch of records laid out for appending at a file offset: blanks before
// each record that would otherwise cross a page boundary, and nowhere else.
struct PageCase {
    const char* what;
    std::uint64_t start;
    std::vector<std::size_t> sizes;   // the records, each made of so many bytes
    std::vector<std::size_t> blanks;  // the blanks expected before each
};

std::string record_of(std::size_t size, char fill) {
    // Laid out as the log's records are: a line end, the words, a line end.
    if (size < 4) return std::string(size, fill);
    return "\r\n" + std::string(size - 4, fill) + "\r\n";
}

TEST(AppendLayout, NoRecordCrossesAPageBoundaryAndBlanksComeOnlyBeforeOneThatWould) {
    constexpr std::uint64_t kPage = core::kPageSize;
    const PageCase cases[] = {
        {"far from a boundary", 0, {70, 70}, {0, 0}},
        {"a record ending exactly at a boundary", kPage - 70, {70, 70}, {0, 0}},
        {"one byte too many for the page", kPage - 69, {70, 70}, {69, 0}},
        {"a boundary right after the leading CR LF", kPage - 2, {70}, {2}},
        {"a boundary right before the closing CR LF", kPage - 68, {70}, {68}},
        {"starting on a boundary", 2 * kPage, {70}, {0}},
        {"the second record of the batch crosses", kPage - 100, {90, 70, 70}, {0, 10, 0}},
        {"a record as long as a page", 100, {kPage, 10}, {kPage - 100, 0}},
        {"a record longer than a page, on a boundary", kPage, {kPage + 5, 70}, {0, 0}},
        {"a record longer than a page, off a boundary", 10, {kPage + 5, 70}, {kPage - 10, 0}},
        {"beyond 4 GiB", (std::uint64_t{1} << 32) - 3, {70}, {3}},
        {"no records", 5, {}, {}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string records, expected;
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string r = record_of(c.sizes[i], static_cast<char>('a' + i));
            records += r;
            ends.push_back(records.size());
            expected += std::string(c.blanks[i], ' ') + r;
        }
        const std::string laid = core::lay_out_in_pages(c.start, records, ends);
        EXPECT_EQ(laid, expected);
        // Whatever the case: each record no longer than a page lies within one.
        std::uint64_t at = c.start;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            at += c.blanks[i];
            if (c.sizes[i] <= kPage) {
                EXPECT_EQ(at / kPage, (at + c.sizes[i] - 1) / kPage) << "record " << i;
            }
            at += c.sizes[i];
        }
    }
}

}  // namespace
