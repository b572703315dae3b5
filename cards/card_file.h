#pragma once
// The card record, the constant description of one card file, and the data
// file operations every card-file screen shares.
//
// The data file: one line per card, " F1 F2 F3 F4 F5 " and CR LF, in code
// page 437, appended only. Reading takes the file as a stream of words,
// five to a card, whatever the line layout.

#include <array>
#include <cstddef>

#include "platform/data_file.h"
#include "kit/screen_kit.h"

namespace cards {

// Storage of the fields: field 1 holds 39 characters, the others 44.
inline constexpr std::size_t kNomeCap = 40;
inline constexpr std::size_t kFieldCap = 45;
// What the browse shows of a field: 39 characters of field 1, 29 of the others.
inline constexpr std::size_t kBrowseNomeChars = 39;
inline constexpr std::size_t kBrowseFieldChars = 29;

// Five one-word fields, in code-page-437 bytes.
struct card_record {
    char nome[kNomeCap] = {};
    char a_code[kFieldCap] = {};
    char num[kFieldCap] = {};
    char aa[kFieldCap] = {};
    char bb[kFieldCap] = {};
};

// One entry-heading label and the run of blanks printed after it.
struct heading_label {
    const char* text;
    int blanks_after;
};

// Everything in which the phone book and the SWL log differ. Every format
// takes the five fields in order as its five %s.
struct card_file {
    const char* data_file;
    kit::LogoLetters title_letters;
    const char* title_credit;
    const char* menu_credit;
    std::array<heading_label, 5> heading_labels;
    std::array<const char*, 5> entry_prompts;
    const char* entry_echo;
    const char* search_prompt;
    const char* search_format;
    const char* print_format;
    const char* browse_title;
    const char* browse_format;
    std::array<const char*, 4> help_texts;
};

// Opens the data file for appending (created when missing) or for reading.
// When it cannot be opened the program ends: message, graphics closed,
// status 1.
void open_card_file(const card_file& file, pc::AppendFile& out);
void open_card_file(const card_file& file, pc::WordReader& in);

// Appends one card line in one write, flushed to the device; false when the
// line could not be written.
bool write_card(pc::AppendFile& out, const card_record& card);

// Reads the next five words into the card, then skips the white space after
// them (so end of file is known right after the last card). False, the card
// untouched, when the file ends before a first word. A final group of fewer
// than five words gives a card whose missing fields are empty. Longer words
// are read whole and stored cut to the field.
bool read_card(pc::WordReader& in, card_record& card);

}  // namespace cards
