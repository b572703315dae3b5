/*
 * Turns ADIF text, held in memory or streamed from a descriptor, into one record or one error per
 * call of next(). That loop looks for a '<', has read_tag() take the tag apart, uses the tag's
 * length to find the end of the value, and moves pos_ past it. Positions are file offsets;
 * subtracting base_ gives the place in the window text_. For a descriptor the window lies in buf_
 * and moves forward only, so a view from bytes() must not be used after a call that may read more.
 */
#include "adif/adif_reader.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "adif/qso_fields.h"
#include "adif/text_fold.h"

namespace adif {

namespace {

// Strips spaces and tabs but not line ends, and returns a copy that outlives the text it came
// from.
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes of the UTF-8 character that begins with `lead`, or 0.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    // What is left are the continuation bytes 0x80 to 0xBF, and 0xC0, 0xC1 and 0xF5 upwards, which
    // begin no valid character. The bytes after the lead are for the caller to check.
    return 0;
}

// a + b, or npos when that does not fit.
std::size_t saturated_sum(std::size_t a, std::size_t b) {
    // Compares before adding, so the sum cannot wrap to a small offset that would seem to lie
    // inside the file.
    return b > std::string_view::npos - a ? std::string_view::npos : a + b;
}

}  // namespace

bool Reader::read_more() {
    // A reader over text in memory has no descriptor and holds everything from the start, so it
    // ends here.
    if (fd_ < 0 || window_end() >= size_) return false;
    std::size_t want = block_size_;
    // Near the known end a smaller block is asked for, so bytes appended to a regular file since
    // it was opened are not read.
    if (size_ != std::string_view::npos && size_ - window_end() < want) want = size_ - window_end();
    const std::size_t had = buf_.size();
    buf_.resize(had + want);
    ssize_t n;
    do {
        // pread() leaves the descriptor's own position alone, which lets several readers share it.
        n = at_offsets_ ? ::pread(fd_, buf_.data() + had, want, static_cast<off_t>(window_end()))
                        : ::read(fd_, buf_.data() + had, want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    buf_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    // The resizing may have moved the buffer, so the view is taken anew even when nothing was
    // read.
    text_ = buf_;
    // Fixing the size here makes later calls end at once, and gives a stream, whose size was npos
    // until now, its real size.
    if (n <= 0) size_ = window_end();  // the end, or a read that failed
    return n > 0;
}

bool Reader::have(std::size_t from, std::size_t len) {
    // With a size of 100, asking for 20 bytes from 90 fails at once, because only 10 are left.
    constexpr std::size_t npos = std::string_view::npos;
    // Past the end: nothing to read for (and no sum that can overflow).
    if (size_ != npos && (from > size_ || len > size_ - from)) return false;
    // The first test keeps the subtraction in the second from wrapping when `from` lies beyond the
    // window.
    while (window_end() < from || window_end() - from < len)
        if (!read_more()) return false;
    return true;
}

// `at` must not lie before base_, or the unsigned difference would wrap. Text in memory is left
// whole.
void Reader::drop_before(std::size_t at) {
    if (fd_ < 0) return;
    if (at > window_end()) at = window_end();
    // Dropped a block at a time, so that the bytes kept are moved seldom.
    if (at - base_ < block_size_) return;
    buf_.erase(0, at - base_);
    base_ = at;
    text_ = buf_;
}

// "NAME:length:type" as it is scanned, a piece at a time: the name's first
// bytes, and the length read as its digits pass (a decimal number that
// fits, nothing else), so that a tag of any size costs the same.
struct Reader::TagText {
    // No field name is near this long; a longer one is no field either way.
    static constexpr std::size_t kMaxNameBytes = 1024;
    std::string name;
    enum class Part { Name, Length, Type } part = Part::Name;
    std::size_t length = 0;
    // Once set, bad_length stays set. `digits` tells "<CALL:>", which has a colon but no number,
    // from a real length of 0.
    bool digits = false, bad_length = false;

    // Pieces may be cut anywhere, since the state carries over: "BA" and then "ND:3" give the name
    // BAND and the length 3. Once the part is Type, whatever follows is ignored.
    void add(std::string_view piece) {
        if (part == Part::Name) {
            const std::size_t colon = piece.find(':');
            const std::string_view own = piece.substr(0, colon);
            if (name.size() < kMaxNameBytes) name += own.substr(0, kMaxNameBytes - name.size());
            if (colon == std::string_view::npos) return;
            part = Part::Length;
            piece.remove_prefix(colon + 1);
        }
        // The limit (npos - digit) / 10 is the largest length that can still take the digit, so
        // the multiplication below cannot overflow. A sign or a blank spoils the length as a
        // letter does.
        for (std::size_t i = 0; i < piece.size() && part == Part::Length; ++i) {
            const char c = piece[i];
            if (c == ':') {
                part = Part::Type;
            } else if (c < '0' || c > '9' || length > (std::string_view::npos - (c - '0')) / 10) {
                bad_length = true;
            } else if (!bad_length) {
                length = length * 10 + static_cast<std::size_t>(c - '0');
                digits = true;
            }
        }
    }
};

// `from` must not lie before base_. When a descriptor's window holds no match it is emptied before
// the next read, so after a call only offsets and what `passed` gathered can be relied on, not the
// bytes before the hit.
std::size_t Reader::find(std::string_view chars, std::size_t from, TagText* passed) {
    if (from >= size_ || !have(from, 1)) return std::string_view::npos;
    for (std::size_t at = from;;) {
        const std::size_t hit = text_.find_first_of(chars, at - base_);
        if (hit != std::string_view::npos) {
            if (passed) passed->add(text_.substr(at - base_, hit - (at - base_)));
            scanned_ += base_ + hit - from;
            return base_ + hit;
        }
        if (passed) passed->add(text_.substr(at - base_));
        at = window_end();
        if (fd_ >= 0) {  // nothing of the window is needed any more
            buf_.clear();
            base_ = at;
            text_ = buf_;
        }
        if (!read_more()) {
            scanned_ += at - from;
            return std::string_view::npos;
        }
    }
}

Reader::TagShape Reader::read_tag(std::size_t lt, Tag& tag, std::size_t& stray_at) {
    // The first '<' or '>' after this '<': a scan that stops at the next '<'
    // whatever follows, so that a run of '<' is read in one pass.
    TagText inside;
    // The scan may let go of the tag's own bytes, so the name and length below come from `inside`
    // and not from the window.
    const std::size_t end = find("<>", lt + 1, &inside);
    if (end == std::string_view::npos) return TagShape::Unclosed;
    if (byte(end) == '<') {
        stray_at = end;
        return TagShape::StrayOpen;
    }
    tag = Tag{};
    tag.name = upper_ascii(inside.name);
    tag.data_at = end + 1;
    // A colon was met, so the tag claims a length: "<call:5:S>" gives CALL with length 5,
    // "<CALL:x>" has a length that is not ok, and "<EOR>" has none.
    if (inside.part != TagText::Part::Name) {
        tag.has_length = true;
        tag.length_ok = inside.digits && !inside.bad_length;
        tag.length = inside.length;
    }
    return TagShape::Ok;
}

// Compares exactly, so the caller passes upper case. The pointer goes into `fields` and is void
// once the record is cleared or gains a field.
const Field* Record::find(std::string_view upper_name) const {
    for (const Field& f : fields)
        if (f.name == upper_name) return &f;
    return nullptr;
}

// Keeps a view, so the caller's text must outlive the reader.
Reader::Reader(std::string_view text) : text_(text), size_(text.size()) {}

// A block size of 0 becomes 1, as a read of no bytes would look like the end of the file. Pipes
// and the like keep the size npos until a read finds their end. Offsets count from 0, so the
// descriptor should stand at the file's start.
Reader::Reader(int fd, std::size_t block_size) : fd_(fd), block_size_(block_size > 0 ? block_size : 1) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::size_t>(st.st_size);
}

// base_ and pos_ both begin at `from` with an empty window, so the first read lands there. The
// once-per-file note is tracked in each reader, so several readers of one file may each give it.
Reader::Reader(int fd, std::size_t from, const Reader& header, std::size_t block_size)
    : fd_(fd),
      at_offsets_(true),
      block_size_(block_size > 0 ? block_size : 1),
      base_(from),
      size_(header.size_),
      pos_(from),
      in_header_(false),
      user_fields_(header.user_fields_),
      program_id_(header.program_id_) {}

// A moved-from string has no promised content; clearing it makes the next call return false.
bool Reader::take_file_note(std::string& note) {
    if (file_note_.empty()) return false;
    note = std::move(file_note_);
    file_note_.clear();
    return true;
}

void Reader::take_header(const Record& header) {
    for (const Field& f : header.fields) {
        if (f.name == "PROGRAMID") program_id_ = trim(std::string_view(f.value));
        if (!f.name.starts_with("USERDEF")) continue;
        const std::string_view value = f.value;
        // The value may list limits after the name: "SweaterSize,{S,M,L}" gives SWEATERSIZE, in
        // upper case to match the tag names. Without a comma the whole value is the name.
        user_fields_.insert(upper_ascii(trim(value.substr(0, value.find(',')))));
    }
}

bool Reader::skip_to(std::size_t at) {
    if (size_ != std::string_view::npos && at > size_) {
        // Known to lie past the end: nothing to read for.
        if (fd_ >= 0) {
            buf_.clear();
            base_ = size_;
            text_ = buf_;
        }
        return false;
    }
    // Each round drops a window that lies wholly before `at`, so one block at most is held however
    // long the value. If `at` is already in the window, nothing is dropped.
    while (window_end() < at) {
        const std::size_t end = window_end();
        buf_.clear();
        base_ = end;
        text_ = buf_;
        if (!read_more()) return false;
    }
    return true;
}

// The end of the file counts as a tag. The limit of 64 bytes bounds the look-ahead made for a
// field: 63 blanks and then a '<' pass, 64 blanks do not.
bool Reader::before_tag(std::size_t at) {
    // A writer puts a blank or a line end between fields, seldom more.
    for (std::size_t i = 0; i < 64; ++i, ++at) {
        if (!have(at, 1)) return true;
        if (byte(at) == '<') return true;
        if (!is_blank(byte(at))) return false;
    }
    return false;
}

// The caller must already have the `len` bytes in the window. The byte count stands unless it ends
// badly and the character count ends well. With length 6 before "Jürgen<", six bytes end before
// the 'n', which is no tag; six characters take 7 bytes and end at the '<', so 7 is returned.
std::optional<std::size_t> Reader::character_length(std::size_t at, std::size_t len) {
    const std::string_view value = bytes(at, len);
    if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;  // as many characters as bytes
    // A byte of the form 10xxxxxx continues a character, so the byte count has cut one in two.
    // From here on `value` may be stale, as have() can move the buffer.
    const bool inside_character = have(at + len, 1) && (static_cast<unsigned char>(byte(at + len)) & 0xC0) == 0x80;
    if (!inside_character && before_tag(at + len)) return std::nullopt;
    std::size_t end = at;
    for (std::size_t i = 0; i < len; ++i) {
        if (!have(end, 1)) return std::nullopt;
        const std::size_t n = utf8_length(static_cast<unsigned char>(byte(end)));
        // Bytes that are not UTF-8 cannot be counted as characters, so the byte count stands.
        if (n == 0 || !have(end, n)) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(byte(end + k)) & 0xC0) != 0x80) return std::nullopt;
        end += n;
        if (end - at > kMaxValueBytes) return std::nullopt;
    }
    if (!before_tag(end)) return std::nullopt;
    return end - at;
}

namespace {

// An empty record that keeps the room its vectors had, for the next.
void clear(Record& rec) {
    rec.number = 0;
    rec.offset = 0;
    rec.fields.clear();
    rec.unknown.clear();
    rec.notes.clear();
}

}  // namespace

// A record number of 0 means that no record has begun. After a fault the loop mostly reads on to
// the <EOR>, so that the next call starts at a fresh record. For "<BAND:3>20m<EOR>" the value
// starts at 8, pos_ moves to 11, and the <EOR> returns the record with pos_ at 16.
Reader::Next Reader::next(Record& rec, RecordError& err) {
    clear(rec);
    err = RecordError{};
    bool spoilt = false;
    // The first fault is kept; later ones often only follow from it.
    auto fault = [&](std::size_t at, std::string message) {
        if (spoilt) return;
        spoilt = true;
        err.offset = at;
        err.message = std::move(message);
    };
    auto start_record = [&](std::size_t at) {
        if (rec.number == 0) {
            rec.number = ++records_;
            rec.offset = at;
        }
    };
    auto give_error = [&]() {
        err.number = rec.number;
        return Next::Error;
    };
    auto note = [&](std::string text) {
        if (rec.notes.size() < kMaxNotes) rec.notes.push_back(std::move(text));
    };
    // A tag without a length before any field: a trailer when nothing but
    // such tags follows, else the fault of the record it begins.
    std::size_t lengthless_at = std::string_view::npos;
    std::string lengthless_name;
    // Must run before start_record() for the current tag, or the record would begin there and not
    // at the earlier tag. Once a record has begun it does nothing.
    auto begin_with_lengthless = [&]() {
        if (lengthless_at == std::string_view::npos || rec.number != 0) return;
        start_record(lengthless_at);
        fault(lengthless_at, "the tag <" + echoed(lengthless_name) + "> has no length");
    };

    for (;;) {
        drop_before(pos_);  // the fields kept are copies: the bytes read are no longer needed
        const std::size_t lt = find("<", pos_);
        if (lt == std::string_view::npos) {
            pos_ = size_;
            // A length-less tag remembered before this point is dropped with the end, which is how
            // a trailer such as <EOF> passes without an error.
            if (rec.number == 0) return Next::End;
            fault(rec.offset, "the file ends before the record's <EOR>");
            return give_error();
        }
        Tag tag;
        std::size_t stray = 0;
        const TagShape shape = read_tag(lt, tag, stray);
        if (shape == TagShape::Unclosed) {
            begin_with_lengthless();
            start_record(lt);
            fault(lt, "a '<' that no '>' closes");
            pos_ = size_;
            return give_error();
        }
        if (shape == TagShape::StrayOpen) {
            begin_with_lengthless();
            start_record(lt);
            fault(lt, "a '<' that opens no field");
            // The second '<' may open a sound tag, so the scan resumes on it: in "<<BAND:3>" the
            // first is the fault and BAND is still read.
            pos_ = stray;
            continue;
        }
        pos_ = tag.data_at;
        if (!tag.has_length && tag.name == "EOH" && in_header_) {
            in_header_ = false;
            if (!rec.find("CALL") || !rec.find("QSO_DATE")) {
                // The header, whatever its tags: nothing of it is a QSO.
                take_header(rec);
                // Comes after take_header(), which needs the fields. A fault met inside the header
                // is forgotten too, and numbering restarts so that the next record is 1.
                clear(rec);
                err = RecordError{};
                spoilt = false;
                records_ = 0;
                lengthless_at = std::string_view::npos;
                continue;
            }
            note("the header holds a QSO's own fields (CALL and QSO_DATE): read as a QSO");
            return spoilt ? give_error() : Next::Record;
        }
        if (!tag.has_length && tag.name == "EOR") {
            in_header_ = false;
            // A length-less tag before the <EOR> makes a faulty record; a bare <EOR> makes none.
            begin_with_lengthless();
            if (rec.number == 0) continue;  // an empty record: nothing to take
            return spoilt ? give_error() : Next::Record;
        }
        if (!tag.has_length) {
            if (rec.number == 0 && tag.name != "EOH") {
                if (lengthless_at == std::string_view::npos) {
                    lengthless_at = lt;
                    lengthless_name = tag.name;
                }
                continue;
            }
            start_record(lt);
            fault(lt, tag.name == "EOH" ? std::string("an <EOH> after the header")
                                        : "the tag <" + echoed(tag.name) + "> has no length");
            continue;
        }
        begin_with_lengthless();
        start_record(lt);
        if (!tag.length_ok) {
            fault(lt, "the tag <" + echoed(tag.name) + "> has a length that is not a number");
            // Without a usable length the value's end is unknown, so the search goes on right
            // after the '>'.
            continue;
        }
        const bool too_long = tag.length > kMaxValueBytes;
        // A value of keepable size is brought whole into the window; a longer one is streamed
        // past. The saturated sum turns an absurd length into npos, which no file reaches.
        if (too_long ? !skip_to(saturated_sum(tag.data_at, tag.length)) : !have(tag.data_at, tag.length)) {
            const std::size_t left = size_ - tag.data_at;  // the size is known now
            fault(lt, "the field " + echoed(tag.name) + " is " + std::to_string(tag.length) +
                          " bytes long but the file ends " + std::to_string(left) + " bytes after its tag");
            pos_ = size_;
            return give_error();
        }
        if (tag.name.empty()) {
            fault(lt, "a field tag without a name");
            // The length is still good, so the value is stepped over and a '<' inside it is not
            // taken for a tag.
            pos_ = tag.data_at + tag.length;
            continue;
        }
        if (!is_adif_field(tag.name) && !user_fields_.contains(tag.name)) {
            const std::string name = echoed(tag.name);
            if (rec.unknown.size() < kMaxUnknownNames &&
                std::find(rec.unknown.begin(), rec.unknown.end(), name) == rec.unknown.end())
                rec.unknown.push_back(name);
            if (!too_long) {  // its length may count characters, as the others' may
                const std::optional<std::size_t> chars = character_length(tag.data_at, tag.length);
                pos_ = tag.data_at + chars.value_or(tag.length);
            } else {
                pos_ = tag.data_at + tag.length;
            }
            continue;
        }
        // Leaving the value out does not spoil the record. The name is not stored, so a shorter
        // value given later for the same field is kept.
        if (too_long) {
            note("the field " + echoed(tag.name) + " is " + std::to_string(tag.length) +
                 " bytes long, more than the log can keep; left out");
            pos_ = tag.data_at + tag.length;
            continue;
        }
        std::size_t length = tag.length;
        if (const std::optional<std::size_t> chars = character_length(tag.data_at, tag.length)) {
            length = *chars;
            if (!file_note_given_) {
                // A separate flag, because take_file_note() empties the text and a later field
                // would otherwise raise the note again.
                file_note_given_ = true;
                file_note_ = "the length of the field " + echoed(tag.name) + " (byte " + std::to_string(lt) +
                             ") counts characters, not bytes; such lengths in this file are read as characters";
            }
        }
        // Set before the check for a repeated field, so that a repeated value is passed over as
        // well.
        pos_ = tag.data_at + length;
        const auto first =
            std::find_if(rec.fields.begin(), rec.fields.end(), [&](const Field& f) { return f.name == tag.name; });
        if (first != rec.fields.end()) {
            if (!first->repeated) {
                first->repeated = true;
                note("the field " + echoed(tag.name) + " is given more than once; its first value kept");
            }
            continue;
        }
        // The value is copied because drop_before() may discard its bytes in the next round.
        // bytes() is called only now, since character_length() may have moved the buffer.
        rec.fields.push_back(Field{tag.name, std::string(bytes(tag.data_at, length)), lt});
    }
}

}  // namespace adif
