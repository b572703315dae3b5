// Reading log3 word by word: the block-wise word reader against a plain
// model of the stream, on files whose words and gaps cross every boundary
// the reader has (its 16- and 64-byte windows, its blocks, the end); and the
// frequency word against strtof.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <random>
#include <string>
#include <vector>

#include "records/card_record.h"
#include "records/qso_record.h"
#include "core/word_reader.h"
#include "tests/support/karven_run.h"

namespace {

bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }  // Ctrl-Z too

// The stream as fscanf reads it, one byte at a time.
struct Model {
    std::string data;
    std::size_t pos = 0;
    bool eof = false;

    void skip_space() {
        while (pos < data.size() && space(data[pos])) ++pos;
        if (pos == data.size()) eof = true;
    }
    bool read_word(std::string& word, std::size_t cap) {
        skip_space();
        word.clear();
        if (eof) return false;
        const std::size_t start = pos;
        while (pos < data.size() && !space(data[pos])) ++pos;
        if (pos == data.size()) eof = true;
        word = data.substr(start, std::min(pos - start, cap - 1));
        return true;
    }
};

std::string random_log(std::mt19937& rng, std::size_t bytes) {
    const char gaps[] = {' ', '\t', '\n', '\r', '\v', '\f', '\x1a'};
    std::uniform_int_distribution<int> pick(0, 99);
    std::string s;
    while (s.size() < bytes) {
        // Mostly short words and gaps, now and then long ones of either.
        std::uniform_int_distribution<std::size_t> short_len(1, 24), long_len(25, 200), long_gap(5, 300);
        const std::size_t word_len = pick(rng) < 95 ? short_len(rng) : long_len(rng);
        for (std::size_t i = 0; i < word_len; ++i)
            s += static_cast<char>(33 + (pick(rng) * 7 + i) % 223);  // no white space, high bytes too
        const std::size_t gap_len = pick(rng) < 95 ? 1 + pick(rng) % 4 : long_gap(rng);
        for (std::size_t i = 0; i < gap_len; ++i) s += gaps[pick(rng) % 7];
    }
    if (pick(rng) % 2) s.resize(bytes);  // some files end inside a word
    return s;
}

TEST(LogReading, WordReaderReadsLikeTheByteStreamAcrossWindowsAndBlocks) {
    karven_test::Sandbox sb;
    std::mt19937 rng(1991);
    for (const std::size_t bytes : {0u, 1u, 63u, 64u, 65u, 1000u, 70000u, 300000u}) {
        for (int round = 0; round < 3; ++round) {
            Model model{random_log(rng, bytes)};
            if (round == 2) model.data = "   " + std::string(bytes, ' ');  // white space only
            sb.write_file("words", model.data);
            core::WordReader reader;
            ASSERT_TRUE(reader.open(sb.path("words").c_str()));
            std::uniform_int_distribution<int> op(0, 9), caps(1, 40);
            std::size_t step = 0;
            while (!model.eof) {
                ++step;
                const int o = op(rng);
                if (o == 0) {
                    reader.skip_space();
                    model.skip_space();
                } else if (o < 4) {
                    char buf[64];
                    std::string want;
                    const std::size_t cap = static_cast<std::size_t>(caps(rng));
                    const bool want_read = model.read_word(want, cap);
                    ASSERT_EQ(reader.read_word(buf, cap), want_read) << bytes << " step " << step;
                    ASSERT_EQ(std::string(buf), want) << bytes << " step " << step;
                } else {
                    // Eight slots as a record has them, the caps mixed.
                    char bufs[8][64];
                    std::vector<core::WordReader::WordSlot> slots;
                    for (auto& b : bufs) slots.push_back({b, static_cast<std::size_t>(o == 9 ? 64 : caps(rng))});
                    std::size_t want_count = 0;
                    std::vector<std::string> want(8);
                    while (want_count < 8 && model.read_word(want[want_count], slots[want_count].cap)) ++want_count;
                    ASSERT_EQ(reader.read_words(slots), want_count) << bytes << " step " << step;
                    for (std::size_t i = 0; i < want_count; ++i)
                        ASSERT_EQ(std::string(bufs[i]), want[i]) << bytes << " step " << step << " word " << i;
                }
                ASSERT_EQ(reader.eof(), model.eof) << bytes << " step " << step;
            }
        }
    }
}

// Logs of records whose words run long, cross the reader's windows and
// blocks, hold Ctrl-Z gaps and NUL bytes, and end inside a record.
std::string random_records(std::mt19937& rng, std::size_t records, bool cut_end = true) {
    const char* names[] = {"ZQ1ABC", "zq9", "IK2XYZ", "Mario", "ZQ", "z"};
    const char* dates[] = {"01/02/91", "1/2/91", "31/12/99"};
    const char gaps[] = {' ', '\n', '\t', '\r', '\x1a'};
    std::uniform_int_distribution<int> pick(0, 99);
    auto gap = [&] {
        std::string g(1, gaps[pick(rng) % 5]);
        if (pick(rng) < 3) g += std::string(static_cast<std::size_t>(pick(rng)) * 2, gaps[pick(rng) % 5]);
        return g;
    };
    auto word = [&](const char* base) {
        std::string w = base;
        const int roll = pick(rng);
        if (roll < 4)
            w += std::string(static_cast<std::size_t>(10 + pick(rng) * 2), 'Q');  // past its buffer, past 64 bytes
        else if (roll < 6)
            w.insert(1, 1, '\0');
        else if (roll < 8)
            w += "\xff\x80";
        return w;
    };
    std::string s;
    for (std::size_t r = 0; r < records; ++r) {
        // Now and then a name or a date found nowhere else, so that searches
        // for them pass over long stretches.
        const bool rare = std::uniform_int_distribution<int>(0, 999)(rng) == 0;
        const std::string fields[] = {rare && pick(rng) % 2 ? "Qrare" : word(names[pick(rng) % 6]),
                                      rare ? "9/9/99" : word(dates[pick(rng) % 3]),
                                      "12:34",
                                      pick(rng) < 90 ? "14.2" : "x",
                                      "SSB",
                                      "5",
                                      "59",
                                      "57"};
        for (const std::string& f : fields) s += f + gap();
    }
    if (cut_end && s.size() > 40 && pick(rng) % 2)
        s.resize(s.size() - static_cast<std::size_t>(pick(rng) % 40));  // words missing at the end
    return s;
}

struct Shown {
    std::string nome, a_code, time, modo, num, aa, bb;
    bool has_freq;
    float freq;
    bool operator==(const Shown&) const = default;
};

// The ways a search passes over records, each against reading every record.
struct ScanWay {
    const char* name;
    core::WordReader::ScanPath path;
};
constexpr ScanWay kScanWays[] = {{"fastest windows, helpers", core::WordReader::ScanPath::Fastest},
                                 {"SSE2 windows, helpers", core::WordReader::ScanPath::Sse2},
                                 {"portable windows, helpers", core::WordReader::ScanPath::Portable},
                                 {"fastest windows, one thread", core::WordReader::ScanPath::OneThread}};
constexpr std::size_t kWays = std::size(kScanWays);

// Read in parts of 64 KiB, so that the files here have many of them and
// the longer passes go on with the helper threads.
struct SmallScanParts {
    SmallScanParts() { core::WordReader::force_scan_part_size(64 * 1024); }
    ~SmallScanParts() {
        core::WordReader::force_scan_path(core::WordReader::ScanPath::Fastest);
        core::WordReader::force_scan_part_size(0);
    }
};

// What a search found in the log, way by way: 0 reads every record and
// asks the rule itself (KeyRule::matches) about each, then the ways of
// kScanWays, the searches' loop with the file core passing over records.
// Each way also says how often its pass stopped at a record the rule turns
// down, which it never may.
struct Found {
    std::vector<Shown> records;
    bool eof, failed;
    std::size_t false_stops = 0;
};
std::vector<Found> search_each_way(const std::string& path, const records::KeyRule& rule, std::string_view key) {
    using namespace records;
    std::vector<Found> found(kWays + 1);
    for (std::size_t way = 0; way <= kWays; ++way) {
        if (way > 0) core::WordReader::force_scan_path(kScanWays[way - 1].path);
        core::WordReader log;
        EXPECT_TRUE(log.open(path.c_str()));
        qso_record rec;
        auto show = [&](const qso_record& r) {
            found[way].records.push_back({r.nome, r.a_code, r.ora, r.modo, r.num, r.aa, r.bb, r.has_freq, r.freq});
        };
        char freq_word[kFreqWordSize];
        if (way == 0) {
            for_each_qso(log, rec, [&](const qso_record& r) {
                // The frequency word is gone by now; no rule here looks at it.
                if (rule.matches(key, qso_word(r, "", rule.word))) show(r);
            });
        } else {
            for_each_qso(log, rec, rule, key, show);
            // The pass alone: wherever it stops, the rule takes the record.
            core::WordReader again;
            EXPECT_TRUE(again.open(path.c_str()));
            while (!again.eof()) {
                const bool stopped = again.skip_records(kQsoWords, rule.scan_key(key, qso_word_cap(rule.word)));
                const std::size_t words = read_qso_words(again, rec, freq_word);
                if (stopped && (words == 0 || !rule.matches(key, qso_word(rec, freq_word, rule.word))))
                    ++found[way].false_stops;
            }
        }
        found[way].eof = log.eof();
        found[way].failed = log.failed();
    }
    return found;
}

// Every way against reading every record: the same records, the same end,
// and no stop at a record the rule turns down.
void expect_each_way_alike(const std::vector<Found>& found, const std::string& what) {
    for (std::size_t way = 1; way <= kWays; ++way) {
        ASSERT_EQ(found[way].records.size(), found[0].records.size()) << what << ", " << kScanWays[way - 1].name;
        ASSERT_TRUE(found[way].records == found[0].records) << what << ", " << kScanWays[way - 1].name;
        EXPECT_EQ(found[way].eof, found[0].eof) << what;
        EXPECT_EQ(found[way].failed, found[0].failed) << what;
        EXPECT_EQ(found[way].false_stops, 0u) << what << ", " << kScanWays[way - 1].name;
    }
}

using Match = records::KeyRule::Match;
constexpr records::KeyRule kName{0, Match::Prefix, false}, kNameFolded{0, Match::Prefix, true},
    kNameWhole{0, Match::Whole, true}, kDate{1, Match::Whole, false};

// The rule on a table of key words, each as its field keeps it: what it
// says, and what every pass finds of records that hold the word at every
// place in the 64-byte windows, in a stretch the pass looks at itself and
// far apart in parts the helper threads count.
TEST(LogReading, EveryPassFindsWhatTheKeyRuleMatches) {
    using namespace records;
    karven_test::Sandbox sb;
    SmallScanParts small_parts;
    const std::string name39 = "ZQ1ABC" + std::string(33, 'q');  // as long as the name field keeps
    const std::string date29 = "1/2/91" + std::string(23, 'q');  // as long as the date field keeps
    struct Case {
        const char* what;
        KeyRule rule;
        std::string key, word;  // the word as the file holds it
        bool matches;           // what the rule says of it as its field keeps it
    };
    const Case cases[] = {
        {"a prefix, folded", kNameFolded, "zq", "ZQ1ABC", true},
        {"the whole word as a prefix", kNameFolded, "ZQ", "zq", true},
        {"a word shorter than the key", kNameFolded, "zq1", "zq", false},
        {"not folded", kName, "zq", "ZQ1ABC", false},
        {"'@' is no letter", kNameFolded, "@", "`", false},
        {"'[' is no letter", kNameFolded, "[", "{", false},
        {"high bytes do not fold", kNameFolded, "\xc1", "\xe1", false},
        {"high bytes as themselves", kNameFolded, "\x80\xff", std::string("\x80\xff") + "1", true},
        {"folded past the first eight bytes", kNameFolded, "ik2xyzqwer", "IK2XYZQWERTY", true},
        {"the ninth byte differs", kNameFolded, "ik2xyzqwer", "IK2XYZQWEX", false},
        {"an empty key", kName, "", "r", true},
        {"the key as long as the field", kName, name39, name39 + "QQQQ", true},
        {"a key longer than the field", kName, name39 + "Q", name39 + "QQQQ", false},
        {"a key with a blank", kName, "IK2 X", "IK2", false},
        {"a key with a tab", kName, "IK2\tX", "IK2", false},
        {"a NUL byte ends the field", kName, "AB", std::string("AB\0CD", 5), true},
        {"a NUL byte before the key's end", kName, "ABC", std::string("AB\0CD", 5), false},
        {"a whole date", kDate, "1/2/91", "1/2/91", true},
        {"a longer date", kDate, "1/2/91", "1/2/911", false},
        {"another date", kDate, "1/2/91", "01/2/91", false},
        {"a date as long as the field, cut", kDate, date29, date29 + "qqqqqq", true},
        {"a date one shorter than the field", kDate, date29.substr(0, 28), date29 + "qqqqqq", false},
        {"a whole name, folded", kNameWhole, "abc", "ABC", true},
        {"a whole name, longer", kNameWhole, "abc", "ABCD", false},
        {"a whole word of a NUL byte", kNameWhole, "ab", std::string("AB\0CD", 5), true},
        {"no whole word is empty", kNameWhole, "", "r", false},
    };
    for (const Case& c : cases) {
        // The word as read_words() keeps it in its field.
        char field[64];
        const std::size_t cap = qso_word_cap(c.rule.word);
        const std::size_t kept = std::min(c.word.size(), cap - 1);
        std::memcpy(field, c.word.data(), kept);
        field[kept] = '\0';
        EXPECT_EQ(c.rule.matches(c.key, field), c.matches) << c.what;

        // The word after the key word begins with what follows the blank in
        // a key that has one.
        const std::string record =
            c.rule.word == 0 ? c.word + " X 12:00 14.2 SSB 5 I found\r\n" : "r " + c.word + " X 14.2 SSB 5 I found\r\n";
        const std::string filler = "r 01/01/91 12:00 14.2 SSB 5 I x\r\n";
        std::string log;
        for (std::size_t at = 0; at < 64; ++at) {
            log += filler + filler + std::string(at, ' ') + record;
            log += filler;
        }
        for (std::size_t at = 0; at < 64; at += 21) {
            constexpr std::size_t kApart = 500 * 1024;  // more than six parts
            const std::size_t next = (log.size() / kApart + 1) * kApart;
            while (log.size() + filler.size() < next) log += filler;
            log += std::string(next - log.size() + at, ' ') + record;
        }
        log += filler;
        sb.write_file("log3", log);
        const std::vector<Found> found = search_each_way(sb.path("log3"), c.rule, c.key);
        EXPECT_GE(found[0].records.size(), c.matches ? 68u : 0u) << c.what;
        if (!c.matches) {
            EXPECT_EQ(found[0].records.size(), 0u) << c.what;
        }
        expect_each_way_alike(found, c.what);
    }
}

TEST(LogReading, ASearchPassingOverRecordsFindsWhatReadingEveryRecordFinds) {
    using namespace records;
    karven_test::Sandbox sb;
    SmallScanParts small_parts;
    std::mt19937 rng(2024);
    struct Case {
        const char* name;
        KeyRule rule;
        std::string key;
    };
    const Case cases[] = {
        {"name prefix", kName, "ZQ"},
        {"folded", kNameFolded, "zQ"},
        {"one letter", kNameFolded, "z"},
        {"no key", kName, ""},
        {"one capital", kName, "I"},
        {"no name", kName, "zzzz"},
        {"long name", kName, "zqQQQQQQQQ"},
        {"the longest name", kName, "zq" + std::string(37, 'Q')},
        {"whole name", kNameWhole, "zq"},
        {"date", kDate, "1/2/91"},
        {"no date", kDate, "01/02/91"},
        {"cut date", kDate, "1/2/91" + std::string(23, 'Q')},
        {"rare name", kNameFolded, "qrare"},
        {"rare date", kDate, "9/9/99"},
        // Keys that share their first five letters with many names: the
        // helpers compare the whole key.
        {"common start, none", kNameFolded, "iK2xYq"},
        {"common start, long", kNameFolded, "iK2xYzQ"},
    };
    // The largest files cross the pass's parts.
    for (const std::size_t records : {0u, 1u, 3u, 1200u, 5000u, 45000u}) {
        for (int round = 0; round < (records > 5000 ? 1 : 3); ++round) {
            // The largest ends with a record the rare searches find, after
            // stretches they pass over.
            sb.write_file("log3", records > 5000 ? random_records(rng, records, false) + "Qrare 9/9/99 0 1 2 3 4 5"
                                                 : random_records(rng, records));
            for (const Case& c : cases)
                expect_each_way_alike(
                    search_each_way(sb.path("log3"), c.rule, c.key),
                    std::string(c.name) + ", " + std::to_string(records) + " records, round " + std::to_string(round));
            // The same file read as cards, five words to one.
            const std::string whole_field = "ZQ" + std::string(records::kNomeCap - 3, 'Q');  // matches only uncut
            for (const char* key : {"ZQ", "zzzz", whole_field.c_str()}) {
                std::vector<std::string> found[kWays + 1];
                for (std::size_t way = 0; way <= kWays; ++way) {
                    if (way > 0) core::WordReader::force_scan_path(kScanWays[way - 1].path);
                    core::WordReader in;
                    ASSERT_TRUE(in.open(sb.path("log3").c_str()));
                    records::card_record card;
                    auto take = [&] {
                        found[way].push_back(std::string(card.nome) + "|" + card.a_code + "|" + card.num + "|" +
                                             card.aa + "|" + card.bb);
                    };
                    if (way > 0) {
                        while (records::find_card(in, card, kName, key)) take();
                    } else {
                        while (!in.eof() && records::read_card(in, card))
                            if (kName.matches(key, card.nome)) take();
                    }
                    found[way].push_back(in.eof() ? "eof" : "not eof");
                }
                for (std::size_t way = 1; way <= kWays; ++way)
                    ASSERT_EQ(found[way], found[0]) << "cards, key " << key << ", " << kScanWays[way - 1].name << ", "
                                                    << records << " records, round " << round;
            }
        }
    }
}

// A record found far into a file whose parts the helper threads counted:
// the record begins in one part and its date (the key word) lies in the
// next, at every distance from the boundary; the reader must stand at the
// record's start all the same.
TEST(LogReading, ARecordFoundAcrossTwoPartsIsReadWhole) {
    using namespace records;
    karven_test::Sandbox sb;
    SmallScanParts small_parts;  // 64 KiB: the first two looked at alone, the rest counted by helpers
    const std::size_t boundary = 6 * 64 * 1024;
    const std::string filler = "r 01/01/91 12:00 14.2 SSB 5 I x\r\n";
    for (const std::size_t gap : {0u, 1u, 5u, 63u, 64u, 65u, 300u}) {
        for (const std::size_t name_length : {1u, 5u, 70u}) {
            const std::string name = "Q" + std::string(name_length - 1, 'r');
            std::string log;
            while (log.size() + filler.size() + name.size() + gap + 1 < boundary) log += filler;
            log += std::string(boundary - gap - name.size() - 1 - log.size(), ' ') + name + " ";
            log += std::string(gap, ' ') + "9/9/99 12:00 14.2 SSB 5 I found\r\n";
            ASSERT_EQ(log.find("9/9/99"), boundary);  // the date right at the boundary, the gap before it
            while (log.size() < 12 * 64 * 1024) log += filler;
            sb.write_file("log3", log);
            for (const std::size_t key_word : {0u, 1u}) {
                const std::vector<Found> found =
                    search_each_way(sb.path("log3"), key_word ? kDate : kName, key_word ? "9/9/99" : "Q");
                ASSERT_EQ(found[0].records.size(), 1u);
                expect_each_way_alike(found, "gap " + std::to_string(gap) + ", name of " + std::to_string(name_length) +
                                                 ", key word " + std::to_string(key_word));
            }
        }
    }
}

TEST(LogReading, FrequencyWordIsTheNearestFloatOrNone) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(0.0f, 500000.0f);
    // The words the entry screen writes, all over the range; and others.
    for (int i = 0; i < 200000; ++i) {
        char word[64];
        const float typed = i < 1000 ? static_cast<float>(i) * 0.001f : any(rng) / static_cast<float>(1 + i % 1000);
        std::snprintf(word, sizeof word, "%f", static_cast<double>(typed));
        float got = -1.0f;
        ASSERT_TRUE(records::parse_frequency(word, got)) << word;
        ASSERT_EQ(got, std::strtof(word, nullptr)) << word;
    }
    struct Case {
        const char* word;
        bool number;
        float value;
    };
    for (const Case& c : {Case{"7.05", true, 7.05f}, Case{"-3.5", true, -3.5f}, Case{"+.5", true, 0.5f},
                          Case{"7.", true, 7.0f}, Case{"1e3", true, 1000.0f}, Case{"16777217", true, 16777216.0f},
                          Case{"0.1234567890123456789", true, 0.12345679f}, Case{"7,05", false, 0},
                          Case{"sette", false, 0}, Case{"-", false, 0}, Case{".", false, 0}, Case{"1e", false, 0},
                          Case{"1e39", false, 0}, Case{"inf", false, 0}, Case{"0x10", false, 0}}) {
        float got = -1.0f;
        EXPECT_EQ(records::parse_frequency(c.word, got), c.number) << c.word;
        if (c.number) {
            EXPECT_EQ(got, c.value) << c.word;
        }
    }
}

}  // namespace
