#pragma once
// The two card files: their descriptions and their named operations.

#include "cards/card_file.h"

namespace cards {

extern const card_file kPhoneBook;  // telefon2
extern const card_file kSwlLog;     // freq2

// Phone book.
char men();
void add_nu();
void looku();
void arc2();
void hel();
// SWL log.
char men3();
void add_nu2();
void looku2();
void arc3();
void hel2();

}  // namespace cards
