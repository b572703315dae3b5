#pragma once
// How a search's typed key matches a record, as one rule: the record's key
// word (the word-th, from 0), as its field keeps it, begins with the key
// (Match::Prefix) or is the key (Match::Whole); with fold_letters a-z and
// A-Z match either case, as the old tolower() had it, and every other byte
// only itself. A key longer than the field keeps of a word, or holding
// white space, matches no record; an empty key is a prefix of every word.
//
// Both ways a search finds its records come from the rule: matches() is
// the rule itself, on the field of a record read whole; scan_key() is the
// same rule told to the file core (core::RecordKey), whose pass over the
// file (core::WordReader::skip_records) then stops at just the records
// matches() accepts, in whichever windows and on whichever threads it runs.
// records/log_reading_test.cpp holds every pass to matches(), on a table
// of cases and on random logs. The record files give the sizes of their
// fields: records::for_each_qso (qso_record.h), records::find_card
// (card_record.h).

#include <cstddef>
#include <string_view>

#include "core/word_reader.h"

namespace records {

struct KeyRule {
    enum class Match { Prefix, Whole };
    std::size_t word = 0;  // the key word of a record, from 0
    Match match = Match::Prefix;
    bool fold_letters = false;

    // The key matches `stored`, the key word as its field holds it (a C
    // string, already cut to the field).
    bool matches(std::string_view key, const char* stored) const;
    // The same for the pass over the file, whose key words are kept in
    // fields of `cap` bytes.
    core::RecordKey scan_key(std::string_view key, std::size_t cap) const {
        return {word, cap, key, fold_letters, match == Match::Whole};
    }
};

}  // namespace records
