// An import's memory does not grow with a record: a value far longer than
// the log keeps is passed over as it streams, a field given again and again
// keeps its first value. A huge field name is echoed cut (the tag itself is
// held while it is read, so memory grows with the longest tag alone).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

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

long import_peak_kb(const Sandbox& sb, const std::string& file) {
    Karven k(sb.dir(), {"adif-import", file, "--log", file + ".log"}, Memory::Measured);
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
         false},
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

}  // namespace
