// Call signs told from names: real calls of every shape against names and
// words an operator puts in the name field.

#include <gtest/gtest.h>

#include "adif/call_sign.h"

namespace {

TEST(AdifCallSign, RealCallsOfEveryShapeAgainstNamesAndWords) {
    const char* const calls[] = {
        // the usual shapes, prefixes of one to three characters
        "IK2ABC",
        "ik2abc",
        "W1AW",
        "K1A",
        "I0ABC",
        "M0ABC",
        "G4ABC",
        "VK2ABC",
        "JA1XYZ",
        "UA9ABC",
        "R1FJL",
        "4X1AB",
        "3DA0XX",
        "2E0ABC",
        "2M0ABC",
        "9A1A",
        "E51ABC",
        "3D2AG",
        "5B4AHJ",
        "9K2HN",
        "A61AJ",
        "HZ1HZ",
        "T32AZ",
        "7Z1SJ",
        "3Z0X",
        "4U1ITU",
        "4U1UN",
        "8J1RL",
        "YB0ECT",
        "IU2ABC",
        "IQ2AB",
        // special-event and anniversary calls
        "S5530G",
        "OL90ITALIA",
        "VE2PEACE",
        "HF2021HNY",
        "OP20FENIKS",
        "AM70UP9",
        "GB100ABC",
        "TM1TDF",
        "II0GDF",
        "TO2021TDF",
        // portable, mobile, maritime and abroad
        "LA40/P",
        "IK2ABC/P",
        "IK2ABC/MM",
        "IK2ABC/AM",
        "IK2ABC/QRP",
        "IK2ABC/8",
        "DL/IK2ABC",
        "DL/IK2ABC/QRP",
        "VP2E/K1ABC",
        "KH6/W1AW/P",
        "HB9/IK2ABC/P",
        "F/IK2ABC/M",
        "EA8/DL1ABC",
        "OL90ITALIA/P",
    };
    const char* const not_calls[] = {
        "Mario",        "Rossi",     "QRP",         "CQ",      "Test",   "SWL",       "ALFA",
        "Roma",         "Nicol\x95", "Mario_Rossi", "-",       "",       "123",       "12ABC",
        "59",           "599",       "14.074",      "FT8",     "PSK31",  "2m",        "40m",
        "IK2",          "W1",        "3DA0",        "TEST123", "Radio1", "Club73",    "IK2ABC/",
        "/P",           "IK2-ABC",   "IK2 ABC",     "A/B/C/D", "DL/P",   "IK2ABC//P", "IK2ABC/PORTABLE",
        "QSL_via_buro",
    };
    for (const char* call : calls) EXPECT_TRUE(adif::is_call_sign(call)) << call;
    for (const char* word : not_calls) EXPECT_FALSE(adif::is_call_sign(word)) << word;
}

}  // namespace
