// The prefix table against Debian's own country files (hamradio-files):
// every expected value below was read by hand from cty.dat.

#include "dxcc/prefix_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The other format, which has no entity numbers. The first test below fails unless this file and
// the csv are both installed.
constexpr const char* kDebianDat = "/usr/share/hamradio-files/cty.dat";

// One call and what resolve has to give for it. With a null `entity` the other fields are not
// looked at; otherwise zones and continent are the values after the alias's overrides, which may
// differ from the entity's own.
struct Case {
    const char* call;
    const char* entity;  // the file's entry; nullptr: no entity
    int cq, itu;
    const char* continent;
    // With cty.dat this is not used for a WAE-only entry, which is compared with its own prefix
    // instead.
    const char* award;  // the DXCC entity's primary prefix
};

// Run against both files. A few rows show the rules at work: W1AW/6/P drops P, takes 6 as the area
// and looks up W6AW, hence zones 3 and 6; DL/IK2ABC/P is left with two parts, of which DL is
// shorter. II0PN/MM and N2NL/MM can resolve only as listed whole calls, since /MM otherwise gives
// no entity, as for IK2ABC/MM. IK2ABC//P fails on its empty part, IK2.ABC on the '.', and _-_ is
// empty once stripped.
constexpr Case kCases[] = {
    // Plain calls: the longest prefix.
    {"IK2ABC", "Italy", 15, 28, "EU", "I"},
    {"W1AW", "United States of America", 5, 8, "NA", "K"},
    {"DL1ABC", "Fed. Rep. of Germany", 14, 28, "EU", "DL"},
    {"JA1XYZ", "Japan", 25, 45, "AS", "JA"},
    {"G4ABC", "England", 14, 27, "EU", "G"},
    {"2E0ABC", "England", 14, 27, "EU", "G"},
    {"GM4ABC", "Scotland", 14, 27, "EU", "GM"},
    {"GD4ABC", "Isle of Man", 14, 27, "EU", "GD"},
    {"F5ABC", "France", 14, 27, "EU", "F"},
    {"HB9ABC", "Switzerland", 14, 28, "EU", "HB"},
    {"HB0ABC", "Liechtenstein", 14, 28, "EU", "HB0"},
    {"OE1ABC", "Austria", 15, 28, "EU", "OE"},
    {"9A1ABC", "Croatia", 15, 28, "EU", "9A"},
    {"S51ABC", "Slovenia", 15, 28, "EU", "S5"},
    {"EA8ABC", "Canary Islands", 33, 36, "AF", "EA8"},
    {"EA6ABC", "Balearic Islands", 14, 37, "EU", "EA6"},
    {"EA9ABC", "Ceuta & Melilla", 33, 37, "AF", "EA9"},
    {"CT3ABC", "Madeira Islands", 33, 36, "AF", "CT3"},
    {"CU2ABC", "Azores", 14, 36, "EU", "CU"},
    {"IS0ABC", "Sardinia", 15, 28, "EU", "IS"},
    {"OH0ABC", "Aland Islands", 15, 18, "EU", "OH0"},
    {"TF3ABC", "Iceland", 40, 17, "EU", "TF"},
    {"OX3ABC", "Greenland", 40, 5, "NA", "OX"},
    {"JW5ABC", "Svalbard", 40, 18, "EU", "JW"},
    {"ZB2ABC", "Gibraltar", 14, 37, "EU", "ZB"},
    {"SV9ABC", "Crete", 20, 28, "EU", "SV9"},
    {"5B4ABC", "Cyprus", 20, 39, "AS", "5B"},
    {"4X1AB", "Israel", 20, 39, "AS", "4X"},
    {"SU1ABC", "Egypt", 34, 38, "AF", "SU"},
    {"7X2ABC", "Algeria", 33, 37, "AF", "7X"},
    {"5Z4ABC", "Kenya", 37, 48, "AF", "5Z"},
    {"ZS6ABC", "South Africa", 38, 57, "AF", "ZS"},
    {"3DA0XX", "Kingdom of Eswatini", 38, 57, "AF", "3DA"},
    {"FR5ABC", "Reunion Island", 39, 53, "AF", "FR"},
    {"ZD8ABC", "Ascension Island", 36, 66, "AF", "ZD8"},
    {"BY1ABC", "China", 24, 44, "AS", "BY"},
    {"VU2ABC", "India", 22, 41, "AS", "VU"},
    {"HL1ABC", "Republic of Korea", 25, 44, "AS", "HL"},
    {"9M2ABC", "West Malaysia", 28, 54, "AS", "9M2"},
    {"9M6ABC", "East Malaysia", 28, 54, "OC", "9M6"},
    {"DU1ABC", "Philippines", 27, 50, "OC", "DU"},
    {"YB1ABC", "Indonesia", 28, 54, "OC", "YB"},
    {"YC9ABC", "Indonesia", 28, 51, "OC", "YB"},
    {"ZL1ABC", "New Zealand", 32, 60, "OC", "ZL"},
    {"KH6ABC", "Hawaii", 31, 61, "OC", "KH6"},
    {"KH2ABC", "Guam", 27, 64, "OC", "KH2"},
    {"KL7ABC", "Alaska", 1, 1, "NA", "KL"},
    {"XE1ABC", "Mexico", 6, 10, "NA", "XE"},
    {"6Y5ABC", "Jamaica", 8, 11, "NA", "6Y"},
    {"ZF1ABC", "Cayman Islands", 8, 11, "NA", "ZF"},
    {"VP9ABC", "Bermuda", 5, 11, "NA", "VP9"},
    {"KP2ABC", "US Virgin Islands", 8, 11, "NA", "KP2"},
    {"VP2VAB", "British Virgin Islands", 8, 11, "NA", "VP2V"},
    {"FG5ABC", "Guadeloupe", 8, 11, "NA", "FG"},
    {"FS4ABC", "St. Martin", 8, 11, "NA", "FS"},
    {"CY0ABC", "Sable Island", 5, 9, "NA", "CY0"},
    {"PY1ABC", "Brazil", 11, 15, "SA", "PY"},
    {"PY0FAB", "Fernando de Noronha", 11, 13, "SA", "PY0F"},
    {"LU1ABC", "Argentina", 13, 14, "SA", "LU"},
    {"CX1ABC", "Uruguay", 13, 14, "SA", "CX"},
    {"OA4ABC", "Peru", 10, 12, "SA", "OA"},
    {"HK3ABC", "Colombia", 9, 12, "SA", "HK"},
    {"YV5ABC", "Venezuela", 9, 12, "SA", "YV"},
    {"VP8ABC", "Falkland Islands", 13, 16, "SA", "VP8"},
    // Call areas whose prefixes override the zones.
    {"W6ABC", "United States of America", 3, 6, "NA", "K"},
    {"K0ABC", "United States of America", 4, 7, "NA", "K"},
    {"VE3ABC", "Canada", 4, 4, "NA", "VE"},
    {"VE8ABC", "Canada", 1, 3, "NA", "VE"},
    {"VO1ABC", "Canada", 5, 9, "NA", "VE"},
    {"VK2ABC", "Australia", 30, 59, "OC", "VK"},
    {"VK6ABC", "Australia", 29, 58, "OC", "VK"},
    {"UA1ABC", "European Russia", 16, 29, "EU", "UA"},
    {"UA9ABC", "Asiatic Russia", 17, 30, "AS", "UA9"},
    {"UA0ABC", "Asiatic Russia", 18, 32, "AS", "UA9"},  // UA0A, longer than UA0
    {"UA0YAB", "Asiatic Russia", 23, 32, "AS", "UA9"},
    {"UA0DAB", "Asiatic Russia", 19, 33, "AS", "UA9"},
    // Entries of the WAE list only: counted for their DXCC entity.
    {"IT9ABC", "Sicily", 15, 28, "EU", "I"},
    {"IG9ABC", "African Italy", 33, 37, "AF", "I"},
    {"TA1ABC", "European Turkey", 20, 39, "EU", "TA"},
    {"TA2ABC", "Asiatic Turkey", 20, 39, "AS", "TA"},
    {"4U1VIC", "Vienna Intl Ctr", 15, 28, "EU", "OE"},
    // Exact calls before prefixes, with their overrides.
    {"4U1ITU", "ITU HQ", 14, 28, "EU", "4U1I"},
    {"3D2CR", "Conway Reef", 32, 56, "OC", "3D2/c"},
    {"3D2RA", "Rotuma Island", 32, 56, "OC", "3D2/r"},
    {"K7A", "United States of America", 3, 6, "NA", "K"},
    {"R25EMW", "European Russia", 17, 19, "EU", "UA"},
    {"TO5A", "Martinique", 8, 11, "NA", "FM"},
    {"KG4AC", "Guantanamo Bay", 8, 11, "NA", "KG4"},
    {"KG4DFX", "United States of America", 5, 8, "NA", "K"},
    {"KG4ZZ", "Guantanamo Bay", 8, 11, "NA", "KG4"},
    {"W1AW/KG4", "Guantanamo Bay", 8, 11, "NA", "KG4"},
    {"N2NL/MM", "United States of America", 7, 8, "NA", "K"},
    {"II0PN/MM", "Italy", 40, 28, "EU", "I"},
    {"IQ0FM/LH", "Italy", 15, 28, "EU", "I"},
    {"VE3RSA/1", "Canada", 5, 9, "NA", "VE"},
    // Portable prefixes and suffixes.
    {"F/IK2ABC", "France", 14, 27, "EU", "F"},
    {"IK2ABC/F", "France", 14, 27, "EU", "F"},
    {"DL/IK2ABC/P", "Fed. Rep. of Germany", 14, 28, "EU", "DL"},
    {"EA8/DL1ABC", "Canary Islands", 33, 36, "AF", "EA8"},
    {"VP2E/W1AW", "Anguilla", 8, 11, "NA", "VP2E"},
    {"KH6/W1AW", "Hawaii", 31, 61, "OC", "KH6"},
    {"W1AW/KH6", "Hawaii", 31, 61, "OC", "KH6"},
    {"IK2ABC/P", "Italy", 15, 28, "EU", "I"},
    {"IK2ABC/M", "Italy", 15, 28, "EU", "I"},
    {"IK2ABC/QRP", "Italy", 15, 28, "EU", "I"},
    {"IK2ABC/A", "Italy", 15, 28, "EU", "I"},
    {"IK2ABC/B", "Italy", 15, 28, "EU", "I"},
    {"IK2ABC/LH", "Italy", 15, 28, "EU", "I"},
    {"W1AW/0", "United States of America", 4, 7, "NA", "K"},
    {"W1AW/6/P", "United States of America", 3, 6, "NA", "K"},
    {"UA1ABC/9", "Asiatic Russia", 17, 30, "AS", "UA9"},
    {"M/IK2ABC", "England", 14, 27, "EU", "G"},
    // As the log may hold it.
    {"ik2abc", "Italy", 15, 28, "EU", "I"},
    {"_IK2ABC-", "Italy", 15, 28, "EU", "I"},
    {"-w1aw/p_", "United States of America", 5, 8, "NA", "K"},
    // No entity.
    {"IK2ABC/MM", nullptr, 0, 0, "", ""},
    {"W1AW/AM", nullptr, 0, 0, "", ""},
    {"Q1ABC", nullptr, 0, 0, "", ""},
    {"ROSSI", "European Russia", 16, 29, "EU", "UA"},  // a name that starts like a prefix: a shape test's job
    {"IK2ABC//P", nullptr, 0, 0, "", ""},
    {"IK2.ABC", nullptr, 0, 0, "", ""},
    {"", nullptr, 0, 0, "", ""},
    {"_-_", nullptr, 0, 0, "", ""},
};

// Checks the rows against one table. `file` is the path the table came from and picks the two
// allowed differences between the formats. An ASSERT that fails returns from this function only,
// so the rows after it are skipped but the caller goes on with its next file.
void check_cases(const dxcc::PrefixTable& table, const char* file) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(file) + ": " + c.call);
        const std::optional<dxcc::Location> at = table.resolve(c.call);
        if (!c.entity) {
            // The streamed name is evaluated only on failure, when `at` does hold a value.
            EXPECT_FALSE(at) << at->entity->name;
            continue;
        }
        // Has to stop here rather than go on like an EXPECT: the lines below dereference `at`.
        ASSERT_TRUE(at);
        // The one name the two files spell differently among these.
        const bool csv = file == std::string(dxcc::kDebianFile);
        const std::string name =
            csv && c.entity == std::string("United States of America") ? "United States" : c.entity;
        EXPECT_EQ(at->entity->name, name);
        EXPECT_EQ(at->cq, c.cq);
        EXPECT_EQ(at->itu, c.itu);
        EXPECT_STREQ(at->continent.data(), c.continent);
        // cty.dat has no entity numbers: a WAE entry counts on its own there.
        const bool own = at->entity->wae_only && file == std::string(kDebianDat);
        EXPECT_EQ(at->award->prefix, own ? at->entity->prefix : std::string(c.award));
    }
}

TEST(PrefixTable, ResolvesRealCallsAsTheDebianFilesSay) {
    for (const char* file : {dxcc::kDebianFile, kDebianDat}) {
        std::vector<std::string> problems;
        std::string error;
        const std::optional<dxcc::PrefixTable> table = dxcc::PrefixTable::load(file, problems, error);
        ASSERT_TRUE(table) << file << ": " << error;
        // No header or alias of either real file may be refused, so a check in the reader that is
        // too strict shows up here.
        EXPECT_EQ(problems, std::vector<std::string>{}) << file;
        // Counts the WAE-only entries too; both formats must yield the same number.
        EXPECT_EQ(table->entities().size(), 346u);
        check_cases(*table, file);
    }
    // The csv's entity numbers, and the WAE entries folded into theirs.
    std::vector<std::string> problems;
    std::string error;
    const auto csv = dxcc::PrefixTable::load(dxcc::kDebianFile, problems, error);
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->resolve("IK2ABC")->award->dxcc, 248);
    // Sicily is an entry of its own in the file but carries Italy's number, so both calls give
    // 248.
    EXPECT_EQ(csv->resolve("IT9ABC")->award->dxcc, 248);
    EXPECT_EQ(csv->resolve("W1AW")->award->dxcc, 291);
    EXPECT_EQ(csv->resolve("4U1VIC")->award->dxcc, 206);
    const dxcc::Location w1aw = *csv->resolve("W1AW");
    // An exact comparison works because the values come from the entity's doubles. An alias's
    // position passes through float, where 37.60 would lose digits and this would fail.
    EXPECT_DOUBLE_EQ(w1aw.lat, 37.60);
    EXPECT_DOUBLE_EQ(w1aw.lon, -91.87);  // the file's west-positive 91.87
}

TEST(PrefixTable, OverridesOfEveryKindAndDamagedLines) {
    const std::string dat =
        "Testland:                 14:  27:  EU:   50.00:    -10.00:    -1.0:  TL:\n"
        "    TL,TL5(3)[6]{AF}<-12.5/20.25>~-3.5~,=TL1X(9),\n"
        "    TL7((1),=TL2Y[99],TL8{europe},\n"
        "    TL9;\n"
        "Broken: 14: 27: EUR: 1: 2: 3: BR:\n"
        "    BR;\n"
        "Otherland:                05:  08:  NA:   37.60:    91.87:     5.0:  *OL:\n"
        "    OL,TL;\n"
        "    OL2;\n";
    std::vector<std::string> problems;
    std::string error;
    const auto table = dxcc::PrefixTable::parse(dat, problems, error);
    ASSERT_TRUE(table) << error;
    // One message for each damaged alias, but one for a whole alias line with no entity. TL7((1)
    // fails because the text up to the first ')' is "(1", not a number; 99 is above 90, the
    // highest ITU zone accepted; "europe" is not two capitals.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "line 3: a damaged alias \"TL7((1)\"",
                            "line 3: a damaged alias \"=TL2Y[99]\"",
                            "line 3: a damaged alias \"TL8{europe}\"",
                            "line 5: not an entity's header line \"Name: CQ: ITU: Cont: Lat: Lon: UTC: Prefix:\"",
                            "line 6: aliases with no entity before them",
                            "line 9: aliases with no entity before them",
                        }));
    // The walk passes TL and ends at TL5, so the five overrides of that alias replace Testland's
    // values.
    const dxcc::Location tl5 = *table->resolve("TL5AB");
    EXPECT_EQ(tl5.cq, 3);
    EXPECT_EQ(tl5.itu, 6);
    EXPECT_STREQ(tl5.continent.data(), "AF");
    // -12.5 and 20.25 are exact in binary, so storing them as float loses nothing and a double
    // comparison holds. The longitude changes sign because the file's value is to the west.
    EXPECT_DOUBLE_EQ(tl5.lat, -12.5);
    EXPECT_DOUBLE_EQ(tl5.lon, -20.25);
    EXPECT_FLOAT_EQ(static_cast<float>(tl5.utc_offset), -3.5f);
    EXPECT_EQ(table->resolve("TL1X")->cq, 9);
    EXPECT_EQ(table->resolve("TL1XY")->cq, 14);  // not the exact call: the prefix TL
    EXPECT_EQ(table->resolve("TL9AA")->entity->name, "Testland");
    EXPECT_EQ(table->resolve("TL3AA")->entity->name, "Testland");  // listed twice: the first holds
    EXPECT_EQ(table->resolve("OL1AA")->entity->name, "Otherland");
    // The damaged header took its alias line with it, and no other prefix here starts with B.
    EXPECT_FALSE(table->resolve("BR1AA"));
    // The '*' was taken off the prefix OL and is kept as this flag.
    EXPECT_TRUE(table->resolve("OL1AA")->entity->wae_only);

    // A file of nothing, and one that is not there.
    EXPECT_FALSE(dxcc::PrefixTable::parse("no country file\n", problems, error));
    // load fails before parse runs, so `error` now holds the system's text in place of the one the
    // line above set.
    EXPECT_FALSE(dxcc::PrefixTable::load("/nonexistent/cty.dat", problems, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_NE(dxcc::missing_file_message("x", error).find("hamradio-files"), std::string::npos);
}

}  // namespace
