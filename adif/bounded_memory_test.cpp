// An import's memory does not grow with a record nor with what lies between
// records: a value far longer than the log keeps is passed over as it
// streams, a field given again and again keeps its first value, a huge
// field name is echoed cut, and a run of bytes without a '<' (blanks, NUL
// bytes, a tag never closed) is let go of as it is scanned, from a file or
// from a stream of no known size alike.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "adif/adif_test_support.h"

namespace {

using karven_test::Karven;
using karven_test::Memory;
using karven_test::Sandbox;

constexpr const char* kQso = "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <MODE:2>CW ";

// Writes the file piece by piece, so the test itself holds little of it.
void write_large(const std::string& path, const std::string& head, const std::string& unit, std::size_t units,
                 const std::string& tail) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    ASSERT_TRUE(f);
    std::string block;
    while (block.size() < (1u << 20)) block += unit;
    const std::size_t per_block = block.size() / unit.size();
    std::fputs(head.c_str(), f.get());
    for (std::size_t done = 0; done < units; done += per_block)
        std::fwrite(block.data(), unit.size(), std::min(per_block, units - done), f.get());
    std::fputs(tail.c_str(), f.get());
}

long import_peak_kb(const Sandbox& sb, const std::string& file, int status = 0) {
    Karven k(sb.dir(), {"adif-import", file, "--log", file + ".log"}, Memory::Measured);
    const karven_test::Outcome o = k.wait();
    EXPECT_EQ(o.status, status) << file << "\n" << sb.read_file(".stderr");
    return o.peak_rss_kb;
}

// The import of the FIFO `file`, fed by this thread: `head`, `zeros` NUL
// bytes, `tail`.
long fifo_import_peak_kb(const Sandbox& sb, const std::string& file, const std::string& head, std::size_t zeros,
                         const std::string& tail) {
    EXPECT_EQ(::mkfifo(sb.path(file).c_str(), 0644), 0);
    Karven k(sb.dir(), {"adif-import", file, "--log", file + ".log"}, Memory::Measured);
    // Opened without waiting, as the import may end before it opens the FIFO.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2000; ++tries) {
        fd = ::open(sb.path(file).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(fd, 0) << "the import never opened " << file;
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, 0);
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);  // an import that ends early fails the test, not the test program
        const std::string block(1 << 20, '\0');
        bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        for (std::size_t done = 0; ok && done < zeros; done += block.size())
            ok = ::write(fd, block.data(), std::min(block.size(), zeros - done)) > 0;
        ok = ok && ::write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
        EXPECT_TRUE(ok) << file << ": " << std::strerror(errno);
        ::close(fd);
        ::sigaction(SIGPIPE, &old, nullptr);
    }
    const karven_test::Outcome o = k.wait();
    EXPECT_EQ(o.status, 0) << file << "\n" << sb.read_file(".stderr");
    return o.peak_rss_kb;
}

TEST(AdifBoundedMemory, HugeValuesRepeatedFieldsAndNamesCostNoMemory) {
    if (!karven_test::can_measure_memory()) GTEST_SKIP() << "/usr/bin/time is needed to measure memory";
    Sandbox sb;
    sb.write_file("one.adi", std::string("<EOH>\n") + kQso + "<COMMENT:3>abc <EOR>\n");
    const long baseline_kb = import_peak_kb(sb, "one.adi");

    constexpr std::size_t kCommentBytes = 64u << 20;
    write_large(sb.path("comment.adi"),
                std::string("<EOH>\n") + kQso + "<COMMENT:" + std::to_string(kCommentBytes) + ">", "x", kCommentBytes,
                " <EOR>\n");
    write_large(sb.path("repeats.adi"), std::string("<EOH>\n") + kQso, "<COMMENT:1>x ", 2'000'000, "<EOR>\n");
    write_large(sb.path("name.adi"), std::string("<EOH>\n") + kQso + "<", "Q", 20u << 20, ":1>x <EOR>\n");
    struct Case {
        const char* file;
        std::string says;
        const char* log;
        bool flat;  // memory as for a one-record file
    };
    const Case cases[] = {
        {"comment.adi", "the field COMMENT is 67108864 bytes long, more than the log can keep; left out", " - \r\n",
         true},
        {"repeats.adi", "the field COMMENT is given more than once; its first value kept", " x \r\n", true},
        {"name.adi", "1 records had the field " + std::string(64, 'Q') + "…, which the log has no room for", " - \r\n",
         true},
    };
    for (const Case& c : cases) {
        const long peak_kb = import_peak_kb(sb, c.file);
        const std::string err = sb.read_file(".stderr");
        if (c.flat) {
            EXPECT_LT(peak_kb - baseline_kb, 16 * 1024) << c.file << ": the import's memory grows with the record";
        }
        std::printf("[ bounded memory ] %-12s peak %6ld kB (%+ld kB over a one-record file)\n", c.file, peak_kb,
                    peak_kb - baseline_kb);
        EXPECT_TRUE(err.find(c.says) != std::string::npos) << c.file << "\n" << err;
        EXPECT_LT(err.size(), 1024u) << c.file;  // names and values echoed cut
        const std::string log = sb.read_file(std::string(c.file) + ".log");
        EXPECT_TRUE(log.ends_with(c.log)) << c.file << ": " << log;
    }
}

TEST(AdifBoundedMemory, RunsWithoutATagCostNoMemoryInAFileOrAStream) {
    if (!karven_test::can_measure_memory()) GTEST_SKIP() << "/usr/bin/time is needed to measure memory";
    Sandbox sb;
    const std::string first = std::string("<EOH>\n") + kQso + "<EOR>\n";
    const std::string second = "<CALL:5>K1ABC <QSO_DATE:8>19911221 <TIME_ON:4>1041 <FREQ:4>7.05 <MODE:2>CW <EOR>\n";
    sb.write_file("one.adi", first);
    const long baseline_kb = import_peak_kb(sb, "one.adi");

    constexpr std::size_t kRun = 64u << 20;
    write_large(sb.path("blanks.adi"), first, " \r\n", kRun / 3, second);
    write_large(sb.path("unclosed.adi"), first + "<", "x", kRun, "");
    struct Case {
        const char* file;
        bool fifo;
        int status;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {"blanks.adi", false, 0, "karven adif-import: 2 QSOs appended"},
        {"unclosed.adi", false, 1, "a '<' that no '>' closes"},
        {"zeros", true, 0, "karven adif-import: 2 QSOs appended"},
    };
    for (const Case& c : cases) {
        const long peak_kb =
            c.fifo ? fifo_import_peak_kb(sb, c.file, first, kRun, second) : import_peak_kb(sb, c.file, c.status);
        std::printf("[ bounded memory ] %-12s peak %6ld kB (%+ld kB over a one-record file)\n", c.file, peak_kb,
                    peak_kb - baseline_kb);
        EXPECT_LT(peak_kb - baseline_kb, 16 * 1024) << c.file << ": the import's memory grows with a run without '<'";
        const std::string said = sb.read_file(".stdout") + sb.read_file(".stderr");
        EXPECT_TRUE(said.find(c.says) != std::string::npos) << c.file << "\n" << said;
        EXPECT_TRUE(sb.read_file(std::string(c.file) + ".log").starts_with("\r\n W1AW 21/12/91 10:40 7.050000 CW"))
            << c.file;
    }
    EXPECT_TRUE(sb.read_file("zeros.log").ends_with("\r\n K1ABC 21/12/91 10:41 7.050000 CW - - - \r\n"));
    EXPECT_TRUE(sb.read_file("blanks.adi.log").ends_with("\r\n K1ABC 21/12/91 10:41 7.050000 CW - - - \r\n"));
}

}  // namespace
