#pragma once
// The constant description of one card file, all its screens show, and the
// opening of its data file every card-file screen shares. The record and its
// reading and writing are in records/card_record.h.

#include <array>
#include <cstddef>

#include "kit/screen_kit.h"
#include "core/word_reader.h"
#include "records/card_record.h"
#include "records/data_store.h"

namespace cards {

// What the browse shows of a field: 39 characters of field 1, 29 of the others.
inline constexpr std::size_t kBrowseNomeChars = 39;
inline constexpr std::size_t kBrowseFieldChars = 29;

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
void open_card_file(const card_file& file, records::DataStore& out);
void open_card_file(const card_file& file, core::WordReader& in);

}  // namespace cards
