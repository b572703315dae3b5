// Reading ADIF's tagged text: what other programs write, and the faults
// that must spoil a record, with the byte they are found at.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "adif/adif_reader.h"

namespace {

using adif::Reader;

// Records and errors are kept apart, each in the order met; their numbers still tell how they were
// interleaved.
struct Outcome {
    std::vector<adif::Record> records;
    std::vector<adif::RecordError> errors;
};

// Reads to the end with one pair of objects, as a caller would. They are copied out at each step
// because next() resets both when it is called again.
Outcome read_all(Reader& reader) {
    Outcome o;
    adif::Record rec;
    adif::RecordError err;
    for (Reader::Next next; (next = reader.next(rec, err)) != Reader::Next::End;) {
        if (next == Reader::Next::Record)
            o.records.push_back(rec);
        else
            o.errors.push_back(err);
    }
    return o;
}

// Everything a reading gave, as one text to compare.
std::string render(const Outcome& o) {
    // Numbers and offsets are part of the text, so a streamed reading that finds the right fields
    // but counts bytes wrongly from the window's start also differs.
    std::string s;
    for (const adif::Record& r : o.records) {
        s += "record " + std::to_string(r.number) + " at " + std::to_string(r.offset) + ":";
        for (const adif::Field& f : r.fields) s += " " + f.name + "@" + std::to_string(f.offset) + "=" + f.value;
        for (const std::string& name : r.unknown) s += " unknown " + name;
        for (const std::string& note : r.notes) s += " note: " + note;
        s += "\n";
    }
    for (const adif::RecordError& e : o.errors)
        s += "error " + std::to_string(e.number) + " at " + std::to_string(e.offset) + ": " + e.message + "\n";
    return s;
}

// The text as a file read as a stream: a regular file (its size known at
// the start) or a pipe (known at its end), in blocks small enough that
// tags, values and the header straddle them.
Outcome read_streamed(std::string_view text, bool through_pipe, std::size_t block_size) {
    int fds[2] = {-1, -1};
    if (through_pipe) {
        EXPECT_LT(text.size(), 60000u);  // fits the pipe: written before the reading
        EXPECT_EQ(::pipe(fds), 0);
        // The writing end is closed straight after, or the reader would wait for more bytes
        // instead of meeting the end of the pipe.
        EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fds[1]);
    } else {
        // The temporary file goes when its last descriptor is closed. The duplicate taken below
        // keeps it open after `f` is closed at the end of this block.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::tmpfile(), std::fclose);
        EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f.get()), text.size());
        // The bytes must be in the file before the reader asks for its size, which it does once,
        // in its constructor.
        std::fflush(f.get());
        // A duplicate shares the file position, which stands at the end after the writing, so it
        // is set back to the start.
        fds[0] = ::dup(::fileno(f.get()));
        ::lseek(fds[0], 0, SEEK_SET);
    }
    Reader reader(fds[0], block_size);
    Outcome o = read_all(reader);
    // A failed read is taken as the end of the file and could pass for a short but good reading;
    // this tells them apart.
    EXPECT_FALSE(reader.failed());
    ::close(fds[0]);
    return o;
}

// The text read whole, and streamed in every way with the same outcome.
Outcome read_all(std::string_view text) {
    // The whole text gives the reference, and six streamed readings, three block sizes for a file
    // and for a pipe, must render the same.
    Reader reader(text);
    Outcome o = read_all(reader);
    const std::string whole = render(o);
    // In blocks of 1 each byte needs its own read; 7 is less than the 8 bytes of "<CALL:4>", so
    // even a short tag is split. The default size holds these texts in one block.
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, Reader::kBlockSize}) {
        EXPECT_EQ(render(read_streamed(text, false, block)), whole) << "a file in blocks of " << block;
        EXPECT_EQ(render(read_streamed(text, true, block)), whole) << "a pipe in blocks of " << block;
    }
    return o;
}

// "(none)" tells a missing field from one with an empty value.
std::string value(const adif::Record& rec, const char* name) {
    const adif::Field* f = rec.find(name);
    return f ? f->value : "(none)";
}

// The three texts say the same two contacts in different dress, so one set of expectations serves
// them all.
TEST(AdifReader, AnyCaseAnyWhiteSpaceAnyOrderHeaderOrNone) {
    const char* files[] = {
        // a header with text and fields, upper case, one record a line
        "Log of IK2ABC\n<ADIF_VER:5>3.1.4 <EOH>\n<CALL:4>W1AW <QSO_DATE:8>19911221 <EOR>\n"
        "<CALL:5>4X1AB <QSO_DATE:8>19920101 <EOR>\n",
        // no header, lower case, fields in another order, a data type
        "<qso_date:8:d>19911221<call:4>W1AW<eor><Call:5>4X1AB\r\n\r\n<Qso_Date:8>19920101\t<EoR>",
        // a header beginning with a field (common, though not strictly so)
        "<adif_ver:5>3.1.0\n<programid:3>XYZ\n<eoh>\n\n<CALL:4>W1AW\n<QSO_DATE:8>19911221\n<EOR>\n\n"
        "<CALL:5>4X1AB\n<QSO_DATE:8>19920101\n<EOR>\n\n",
    };
    for (const char* file : files) {
        const Outcome o = read_all(file);
        // An assertion rather than an expectation, as the lines below index the records. The
        // message is built only on failure, when errors[0] exists.
        ASSERT_EQ(o.errors.size(), 0u) << file << o.errors[0].message;
        ASSERT_EQ(o.records.size(), 2u) << file;
        EXPECT_EQ(value(o.records[0], "CALL"), "W1AW");
        EXPECT_EQ(value(o.records[0], "QSO_DATE"), "19911221");
        EXPECT_EQ(value(o.records[1], "CALL"), "4X1AB");
        EXPECT_EQ(o.records[1].number, 2u);
    }
}

TEST(AdifReader, LengthsCountBytesSoDataMayHoldTagsAndUtf8) {
    // The first value is 13 bytes long with its <EOR> and </>, so a reader that looked for tags
    // inside it would end the record early. "Nicolò" has 6 characters but 7 bytes, and 7 is what
    // its tag gives.
    const Outcome o = read_all("<COMMENT:13>a <EOR> b </> <NAME:7>Nicolò <EOR>");
    ASSERT_EQ(o.records.size(), 1u);
    EXPECT_EQ(value(o.records[0], "COMMENT"), "a <EOR> b </>");
    EXPECT_EQ(value(o.records[0], "NAME"), "Nicolò");
}

TEST(AdifReader, UserDefinedAndApplicationFieldsAreFields) {
    // The second definition is 19 bytes long, of which only "SweaterSize" before the comma is the
    // name. The record writes it in lower case, so the match must not depend on case.
    const Outcome o = read_all(
        "<USERDEF1:3:N>EPC <USERDEF2:19:E>SweaterSize,{S,M,L}<EOH>"
        "<CALL:4>W1AW <EPC:2>12 <sweatersize:1>M <APP_XYZ_ID:1>7 <EOR>");
    EXPECT_EQ(o.errors.size(), 0u);
    EXPECT_EQ(o.records.size(), 1u);
}

// Each text begins with a good record, so that the fault falls on record 2 and its offset is not 0
// by accident.
TEST(AdifReader, FaultsSpoilTheirRecordAndNameTheByte) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t good_records;
        std::size_t bad_record;
        std::size_t offset;
        const char* says;
    };
    const std::string good = "<CALL:4>W1AW <EOR>\n";  // 19 bytes
    // The bad record starts at byte 19, after the good one. Its "<CALL:5>4X1AB " takes 14 bytes,
    // so a fault in the tag after it is at 33. Where a good record follows, two are expected, to
    // show that reading recovers at the <EOR>; the other cases run into the end of the file.
    const Case cases[] = {
        {"a length past the end", good + "<CALL:5>4X1AB <COMMENT:40>short <EOR>\n", 1, 2, 33, "file ends"},
        {"no <EOR>", good + "<CALL:5>4X1AB <QSO_DATE:8>19920101\n", 1, 2, 19, "<EOR>"},
        {"no length", good + "<CALL>4X1AB <EOR>\n" + good, 2, 2, 19, "no length"},
        {"a length that is no number", good + "<CALL:x>4X1AB <EOR>\n" + good, 2, 2, 19, "not a number"},
        {"a tag never closed", good + "<CALL:5>4X1AB <EOR\n", 1, 2, 33, "no '>'"},
        {"a stray '<'", good + "<CALL:5>4X1AB < <EOR>\n" + good, 2, 2, 33, "opens no field"},
    };
    for (const Case& c : cases) {
        const Outcome o = read_all(c.text);
        EXPECT_EQ(o.records.size(), c.good_records) << c.name;
        // Exactly one error: what follows the first fault in the same record must not be reported
        // as another.
        ASSERT_EQ(o.errors.size(), 1u) << c.name;
        EXPECT_EQ(o.errors[0].number, c.bad_record) << c.name;
        EXPECT_EQ(o.errors[0].offset, c.offset) << c.name;
        EXPECT_NE(o.errors[0].message.find(c.says), std::string::npos) << c.name << ": " << o.errors[0].message;
    }
}

TEST(AdifReader, AnEmptyFileOrEmptyRecordsGiveNothing) {
    // The third text has a header and no record, the last has two <EOR> with no field before them,
    // which are passed over without being numbered.
    for (const char* text : {"", "   \n", "header only <EOH>\n", "<EOR><EOR>\n"}) {
        const Outcome o = read_all(text);
        EXPECT_EQ(o.records.size() + o.errors.size(), 0u) << text;
    }
}

// A value is stepped over by its length, so the five bytes "<EOH>" in a field of length 5 are
// never looked at as a tag.
TEST(AdifReader, AHeaderEndsAtAnEohTagNeverAtOneInsideAValue) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> calls;
    };
    // In the first and third texts an <EOR> comes before any true <EOH>, so there is no header and
    // the first record must not be lost. In the second the header goes on past its value to the
    // real tag.
    const Case cases[] = {
        {"no header, a value holding <EOH>",
         "<CALL:4>W1AW <COMMENT:5><EOH> <EOR>\n<CALL:5>4X1AB <EOR>\n",
         {"W1AW", "4X1AB"}},
        {"a header whose value holds <EOH>", "Log\n<PROGRAMID:5><EOH> <EOH>\n<CALL:4>W1AW <EOR>\n", {"W1AW"}},
        {"text before the first record, no header", "\n<CALL:4>W1AW <COMMENT:5><EOH> <EOR>\n", {"W1AW"}},
    };
    for (const Case& c : cases) {
        const Outcome o = read_all(c.text);
        EXPECT_EQ(o.errors.size(), 0u) << c.name << ": " << (o.errors.empty() ? "" : o.errors[0].message);
        std::vector<std::string> calls;
        for (const adif::Record& r : o.records) calls.push_back(value(r, "CALL"));
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

// Inputs that made the reader go backwards forever or scan the rest of the
// file at every '<': each is read to its end with its scans passing over at
// most twice its bytes.
TEST(AdifReader, NoInputTakesMoreThanLinearTime) {
    // About a million bytes: large enough that a scan of the rest of the file at every '<' would
    // go far over the bound checked below.
    constexpr std::size_t n = 1 << 20;
    // Whole units only, so the text may be longer than n by less than one unit.
    auto repeat = [](const std::string& unit) {
        std::string s;
        while (s.size() < n) s += unit;
        return s;
    };
    // Each text aims at one way to stall: many '<' in a row, a search that never finds its '>',
    // sums that could wrap, a length that overflows while it is parsed, or tags that yield no
    // record.
    const std::pair<const char*, std::string> cases[] = {
        {"runs of '<'", std::string(n, '<')},
        {"a '<' never closed", "<" + std::string(n, 'x')},
        {"tags never closed", repeat("<CALL:4")},
        // 2^64 - 24: the tag's end plus it, less one, is the byte before the tag
        {"a header length near 2^64", "x<A:18446744073709551592>3 <EOH>" + repeat("<CALL:1>A <EOR>")},
        {"a record length near 2^64", repeat("<CALL:1>A <EOR>") + "<CALL:18446744073709551615>x <EOR>"},
        {"lengths that are no number", repeat("<CALL:99999999999999999999999>x ")},
        {"stray '<' before closed tags", repeat("<<<A>")},
        {"a header of stray '<'", "x" + std::string(n, '<')},
        {"empty records", repeat("<EOR>")},
    };
    for (const auto& [name, text] : cases) {
        Reader reader(text);
        adif::Record rec;
        adif::RecordError err;
        // Each call that returns something must use up at least one byte, so more calls than bytes
        // means that the reader has stopped moving; the assertion then ends the loop.
        std::size_t steps = 0;
        while (reader.next(rec, err) != Reader::Next::End) ASSERT_LE(++steps, text.size()) << name;
        // Counts bytes passed over and not time, so the check gives the same answer on a slow
        // machine.
        EXPECT_LE(reader.bytes_scanned(), 2 * text.size()) << name;
        Reader again(text);
        // Streamed from a file only, since these texts are larger than the 60000 bytes allowed for
        // the pipe. That is also why the Reader overload of read_all is called here, as the other
        // would try the pipe.
        EXPECT_EQ(render(read_streamed(text, false, 4096)), render(read_all(again))) << name;
    }
}

// What real files hold besides the standard, read the same whole and
// streamed (file and pipe, in blocks of 1, 7 and 256 KiB): each record as
// its fields, the names of those that are no ADIF field, and its notes.
TEST(AdifReader, WhatRealFilesHoldBesidesTheStandard) {
    // Writes a record as its fields, then "?NAME" for each unknown name, then its notes in
    // brackets, which is the form of the expected strings below.
    auto fields = [](const adif::Record& r) {
        std::string s;
        for (const adif::Field& f : r.fields) s += (s.empty() ? "" : " ") + f.name + "=" + f.value;
        for (const std::string& name : r.unknown) s += " ?" + name;
        for (const std::string& note : r.notes) s += " [" + note + "]";
        return s;
    };
    // One byte over the limit, the shortest value that is left out: 16 * 1024 + 1 = 16385, the
    // number in the expected note.
    const std::string long_value(adif::kMaxValueBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> records;
        std::size_t errors = 0;
        bool file_note = false;
    };
    // The over-long value is followed by a QTH field, which shows that the reader lands just after
    // it. In the character cases "Kraków" is 6 characters in 7 bytes and "Łódź" 4 in 7; the same
    // words with a length of 7 must raise no note, and neither must the Latin-1 bytes, where each
    // letter is one byte.
    const Case cases[] = {
        {"a value longer than any the log keeps",
         "<CALL:4>W1AW <COMMENT:" + std::to_string(long_value.size()) + ">" + long_value + " <QTH:4>Roma <EOR>\n",
         {"CALL=W1AW QTH=Roma [the field COMMENT is 16385 bytes long, more than the log can keep; left out]"}},
        {"a long value past the end",
         "<CALL:4>W1AW <EOR><CALL:4>K1AB <COMMENT:20000>" + long_value.substr(0, 99),
         {"CALL=W1AW"},
         1},
        {"a field given twice",
         "<CALL:4>W1AW <QTH:2>AA <CALL:4>K1AB <QTH:2>BB <CALL:4>N1CD <EOR>",
         {"CALL=W1AW QTH=AA [the field CALL is given more than once; its first value kept] [the field QTH is given "
          "more than once; its first value kept]"}},
        {"fields that are no ADIF field",
         "<CALL:4>W1AW <QSO_PTS:1>2 <USER2:1>u <QSO_PTS:1>3 <APP_X_Y:1>z <EOR>",
         {"CALL=W1AW APP_X_Y=z ?QSO_PTS ?USER2"}},
        {"a header of tags that are no header fields",
         "<ADIF_VERS:5>3.1.0 <Version_Date:4>2020 <EOH><CALL:4>W1AW <EOR>",
         {"CALL=W1AW"}},
        {"a header that holds a QSO",
         "<CALL:4>W1AW <QSO_DATE:8>19911221 <EOH>\n<CALL:4>K1AB <EOR>",
         {"CALL=W1AW QSO_DATE=19911221 [the header holds a QSO's own fields (CALL and QSO_DATE): read as a QSO]",
          "CALL=K1AB"}},
        {"a header with a call but no date", "<CALL:4>W1AW <EOH>\n<CALL:4>K1AB <EOR>", {"CALL=K1AB"}},
        {"end-of-file trailers", "<CALL:4>W1AW <EOR>\n<APP_LoTW_EOF>\n<EOF>\n", {"CALL=W1AW"}},
        {"a lengthless tag that begins a record is still a fault",
         "<CALL:4>W1AW <EOR><EOF><CALL:4>K1AB <EOR>",
         {"CALL=W1AW"},
         1},
        {"lengths counting characters",
         "<QTH:6>Kraków <NAME:4>Łódź <COMMENT:2>ab<EOR>\n",
         {"QTH=Kraków NAME=Łódź COMMENT=ab"},
         0,
         true},
        {"a length ending inside a character", "<QTH:3>Łód<EOR>\n", {"QTH=Łód"}, 0, true},
        {"UTF-8 lengths in bytes", "<QTH:7>Kraków <NAME:7>Łódź <EOR>\n", {"QTH=Kraków NAME=Łódź"}},
        {"Latin-1 lengths in bytes", "<QTH:6>Krak\xF3w <NAME:3>J\xE9r<EOR>\n", {"QTH=Krak\xF3w NAME=J\xE9r"}},
    };
    for (const Case& c : cases) {
        // Read here with a reader of its own, because the overload for a text keeps its readers to
        // itself and the note on the file has to be asked of one.
        Reader reader(c.text);
        const Outcome o = read_all(reader);
        std::vector<std::string> got;
        for (const adif::Record& r : o.records) got.push_back(fields(r));
        EXPECT_EQ(got, c.records) << c.name;
        EXPECT_EQ(o.errors.size(), c.errors) << c.name;
        std::string note;
        // Asked after the reading is done, as the note arises only when the first such length is
        // met.
        EXPECT_EQ(reader.take_file_note(note), c.file_note) << c.name << ": " << note;
        read_all(std::string_view(c.text));  // streamed, to the same outcome
    }
}

}  // namespace
