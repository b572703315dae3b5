// The check's findings do not hang on how the file comes in: fed whole, in
// blocks of any size, or a byte at a time (which never takes 64 bytes at
// once), through each instruction set's windows, or read from the file in
// parts of any size checked ahead on helper threads, the same findings in
// the same order.
#include "cli/data_check.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/word_reader.h"

namespace {

std::vector<std::string> findings(const std::string& text, std::size_t piece) {
    std::vector<std::string> out;
    cli::FileCheck check(cli::log_layout(), [&](const cli::Finding& f, bool note) {
        out.push_back(std::to_string(f.line) + (note ? " note " : " ") + f.message);
    });
    for (std::size_t at = 0; at < text.size(); at += piece) check.feed(std::string_view(text).substr(at, piece));
    check.finish();
    out.push_back(std::to_string(check.records()) + " records, " + std::to_string(check.problems()) + " problems");
    return out;
}

// The same, the text read from a file by check_in_parts in parts of
// `part` bytes.
std::vector<std::string> findings_in_parts(const std::string& text, std::size_t part) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("karven_check_" + std::to_string(::getpid()))).string();
    std::ofstream(path, std::ios::binary) << text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::string> out;
    cli::FileCheck check(cli::log_layout(), [&](const cli::Finding& f, bool note) {
        out.push_back(std::to_string(f.line) + (note ? " note " : " ") + f.message);
    });
    const int err = cli::check_in_parts(fd, 0, check, cli::log_layout(), part);
    ::close(fd);
    std::filesystem::remove(path);
    if (err != 0) out.push_back("read error " + std::to_string(err));
    check.finish();
    out.push_back(std::to_string(check.records()) + " records, " + std::to_string(check.problems()) + " problems");
    return out;
}

// Lines of records as the program writes them and as hands and editors
// damage them: words split and joined, long words, control bytes, UTF-8
// and code page 437 text, lines without an end.
std::string damaged_log(std::mt19937& rng) {
    const char* words[] = {"ALFA",  "21/12/91", "10:40",         "7.050000",  "SSB",    "59",   "Roma",
                           "prova", "7,05",     "Nicol\xC3\xB2", "Nicol\x95", "x\x07y", "\xFF", "z\x01"};
    const char* gaps[] = {" ", "  ", "\t", "\r\n", "\n", " \r\n\r\n ", "\x1A", "\v", " \xE2\x82"};
    std::uniform_int_distribution<int> pick(0, 99);
    std::string s;
    for (int i = 0; i < 3000; ++i) {
        const int roll = pick(rng);
        if (roll < 3)
            s += std::string(static_cast<std::size_t>(pick(rng)) * 3, 'N');  // past the kept bytes
        else
            s += words[pick(rng) % std::size(words)];
        s += roll < 80 ? " " : gaps[pick(rng) % std::size(gaps)];
        if (pick(rng) < 12) s += "\r\n";
        // Now and then records joined on one line, past the words a line
        // keeps where they are read: a whole number of them, or not.
        if (i % 700 == 0) {
            s += "\r\n";
            for (int r = 0; r < 7; ++r) s += "ALFA 21/12/91 10:40 7,05 SSB 59 Roma prova ";
            s += pick(rng) % 2 ? "\r\n" : "extra\r\n";
        }
    }
    return s;
}

// Mostly records as the program writes them, with now and then one of
// what damages them: a record over two lines with an empty one between, one
// cut short, a line longer than a helper reads past its part, UTF-8, a
// control byte, two records on a line, a frequency that is no number; the
// last line with or without its end.
std::string mostly_whole_log(std::mt19937& rng) {
    const std::string record = " 21/12/91 10:40 7.050000 SSB 59 Roma prova";
    const std::string damaged[] = {"\r\n ALFA 21/12/91 10:40\r\n\r\n 7.050000 SSB 59 Roma prova \r\n",
                                   "\r\n ALFA 21/12/91 10:40\r\n",
                                   "\r\n " + std::string(5000, 'N') + record + "\r\n",
                                   "\r\n Nicol\xC3\xB2" + record + "\r\n",
                                   "\r\n x\x07y" + record + "\r\n",
                                   "\r\n ALFA" + record + " BETA" + record + "\r\n",
                                   "\r\n ALFA 21/12/91 10:40 7,05 SSB 59 Roma prova\r\n"};
    std::uniform_int_distribution<int> pick(0, 99);
    std::string s;
    for (int i = 0; i < 2000; ++i) {
        if (pick(rng) < 95)
            s += "\r\n IK" + std::to_string(i) + record + " \r\n";
        else
            s += damaged[pick(rng) % std::size(damaged)];
    }
    if (pick(rng) % 2) s += " ALFA 21/12/91";
    return s;
}

TEST(DataCheck, FindingsAreTheSameHoweverTheBytesComeAndWhicheverWindows) {
    std::mt19937 rng(91);
    using Path = core::WordReader::ScanPath;
    for (int round = 0; round < 6; ++round) {
        const std::string text = round % 2 ? mostly_whole_log(rng) : damaged_log(rng);
        const std::vector<std::string> one_by_one = findings(text, 1);
        ASSERT_GT(one_by_one.size(), 10u);
        for (const Path path : {Path::Fastest, Path::Sse2, Path::Portable}) {
            core::WordReader::force_scan_path(path);
            for (const std::size_t piece :
                 {text.size(), std::size_t{4096}, std::size_t{100}, std::size_t{64}, std::size_t{63}}) {
                const std::vector<std::string> got = findings(text, piece);
                std::size_t i = 0;  // the first that differs
                while (i < got.size() && i < one_by_one.size() && got[i] == one_by_one[i]) ++i;
                EXPECT_EQ(got.size(), one_by_one.size()) << core::WordReader::scan_loop() << ", pieces of " << piece;
                if (i < got.size() && i < one_by_one.size())
                    ADD_FAILURE() << core::WordReader::scan_loop() << ", pieces of " << piece << ", round " << round
                                  << ", finding " << i << ":\n"
                                  << got[i] << "\nbyte by byte:\n"
                                  << one_by_one[i];
            }
            for (const std::size_t part : {std::size_t{64}, std::size_t{100}, std::size_t{777}, std::size_t{4096},
                                           std::size_t{20000}, cli::kCheckPartSize})
                EXPECT_EQ(findings_in_parts(text, part), one_by_one)
                    << core::WordReader::scan_loop() << ", parts of " << part << ", round " << round;
        }
        core::WordReader::force_scan_path(Path::Fastest);
    }
}

}  // namespace
