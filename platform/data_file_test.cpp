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
#include <unistd.h>
#include <vector>

#include "platform/data_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> words_of(pc::WordReader& in) {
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
        {"a byte order mark glued to the first word", "\xEF\xBB\xBF" "ALFA", {"ALFA"}},
        {"the same bytes later are a word", " ALFA \xEF\xBB\xBF", {"ALFA", "\xEF\xBB\xBF"}},
    };
    for (const Case& c : cases) {
        const TempFile file(c.bytes);
        pc::WordReader in;
        ASSERT_TRUE(in.open(file.path.c_str())) << c.name;
        EXPECT_EQ(words_of(in), c.words) << c.name;
        EXPECT_FALSE(in.failed()) << c.name;
    }
    // The fast path that takes many words at once splits at a Ctrl-Z too.
    const TempFile file(std::string(" A\x1A" "B C D E F G H ") + std::string(100, ' '));
    pc::WordReader in;
    ASSERT_TRUE(in.open(file.path.c_str()));
    char w[8][8];
    const pc::WordReader::WordSlot slots[] = {{w[0], 8}, {w[1], 8}, {w[2], 8}, {w[3], 8},
                                              {w[4], 8}, {w[5], 8}, {w[6], 8}, {w[7], 8}};
    ASSERT_EQ(in.read_words(slots), 8u);
    EXPECT_STREQ(w[0], "A");
    EXPECT_STREQ(w[1], "B");
    EXPECT_STREQ(w[7], "H");
}

TEST(WordReader, AFolderCannotBeOpenedForReading) {
    const fs::path dir = fs::temp_directory_path() / ("karven_dir_" + std::to_string(::getpid()));
    fs::create_directory(dir);
    pc::WordReader in;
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
    void* map = ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
    pc::WordReader in;
    ASSERT_TRUE(in.open_descriptor(fd));
    EXPECT_EQ(words_of(in), (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.error(), EIO);
    ::munmap(bytes, static_cast<std::size_t>(page));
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
    constexpr std::uint64_t kPage = pc::kPageSize;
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
        const std::string laid = pc::lay_out_in_pages(c.start, records, ends);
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
