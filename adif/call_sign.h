#pragma once
// Whether a station name is a call sign: the export's choice between CALL
// and NAME rests on this one function.
//
// A call sign has the ITU structure: a prefix of one to three letters and
// digits holding at least one letter (I, W, 4X, 3DA, 2E, HB), then digits
// (one, or more for special-event and anniversary calls: S5530G, HF2021HNY),
// then a suffix that begins with a letter (ABC, PEACE, ITALIA, UP9).
// Portable parts may stand before and after it, each one to four letters
// and digits, separated by '/' (DL/IK2ABC, IK2ABC/P, IK2ABC/MM,
// KH6/W1AW/P), at most three parts in all; with a portable part the base
// may lack its suffix (LA40/P). Case is ignored. Anything else (a word
// with no digit, a blank, '_', '-', a character outside A-Z and 0-9) is
// no call sign.
//
// The shape alone decides, so a name that has a call's shape (R2D2) counts
// as one; a table of the prefixes really allocated, when there is one,
// narrows the choice here and nowhere else.

#include <string_view>

namespace adif {

bool is_call_sign(std::string_view word);

}  // namespace adif
