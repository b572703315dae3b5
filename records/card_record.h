#pragma once
// The card record and its two data files, the phone book and the SWL log:
// writing a card and reading one back.
//
// The data file: one line per card, " F1 F2 F3 F4 F5 " and CR LF, in code
// page 437, appended only. Reading takes the file as a stream of words,
// five to a card, whatever the line layout.

#include <cstddef>
#include <string_view>

#include <string>

#include "core/word_reader.h"
#include "records/data_store.h"
#include "records/key_rule.h"

namespace records {

inline constexpr const char* kPhoneBookFile = "telefon2";
inline constexpr const char* kSwlLogFile = "freq2";

// Storage of the fields: field 1 holds 39 characters, the others 44.
inline constexpr std::size_t kNomeCap = 40;
inline constexpr std::size_t kFieldCap = 45;

// Five one-word fields, in code-page-437 bytes.
inline constexpr std::size_t kCardWords = 5;
struct card_record {
    char nome[kNomeCap] = {};
    char a_code[kFieldCap] = {};
    char num[kFieldCap] = {};
    char aa[kFieldCap] = {};
    char bb[kFieldCap] = {};
};

// The card's line as the file holds it.
std::string card_line(const card_record& card);
// Appends it through the file's store (records/data_store.h) in one write,
// flushed to the device; Failed when the line could not be written.
DataStore::Outcome write_card(DataStore& out, const card_record& card, const core::LockWait& wait);

// Reads the next five words into the card, then skips the white space after
// them (so end of file is known right after the last card). False, the card
// untouched, when the file ends before a first word or a read error comes
// while its words are read (the last one may be cut). A final group of fewer
// than five words gives a card whose missing fields are empty. Longer words
// are read whole and stored cut to the field.
bool read_card(core::WordReader& in, card_record& card);

// The next card whose key word `rule` matches `key` (records/key_rule.h),
// read as read_card() reads it, the file core passing over the others
// without reading their fields; false when the file ends (or a read fails)
// first.
bool find_card(core::WordReader& in, card_record& card, const KeyRule& rule, std::string_view key);

}  // namespace records
