#include "adif/adif_reader.h"

#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

#include "adif/qso_fields.h"

namespace adif {

namespace {

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// The fields a header holds before its <EOH>.
bool is_header_field(std::string_view upper_name) {
    return upper_name == "ADIF_VER" || upper_name == "CREATED_TIMESTAMP" || upper_name == "PROGRAMID" ||
           upper_name == "PROGRAMVERSION" || upper_name.starts_with("USERDEF") || upper_name.starts_with("APP_");
}

}  // namespace

bool Reader::read_more() {
    if (fd_ < 0 || window_end() >= size_) return false;
    std::size_t want = block_size_;
    if (size_ != std::string_view::npos && size_ - window_end() < want) want = size_ - window_end();
    const std::size_t had = buf_.size();
    buf_.resize(had + want);
    ssize_t n;
    do {
        n = ::read(fd_, buf_.data() + had, want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    buf_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    text_ = buf_;
    if (n <= 0) size_ = window_end();  // the end, or a read that failed
    return n > 0;
}

bool Reader::have(std::size_t from, std::size_t len) {
    constexpr std::size_t npos = std::string_view::npos;
    // Past the end: nothing to read for (and no sum that can overflow).
    if (size_ != npos && (from > size_ || len > size_ - from)) return false;
    while (window_end() < from || window_end() - from < len)
        if (!read_more()) return false;
    return true;
}

void Reader::drop_before(std::size_t at) {
    if (fd_ < 0) return;
    if (at > window_end()) at = window_end();
    // Dropped a block at a time, so that the bytes kept are moved seldom.
    if (at - base_ < block_size_) return;
    buf_.erase(0, at - base_);
    base_ = at;
    text_ = buf_;
}

std::size_t Reader::find(std::string_view chars, std::size_t from) {
    if (from >= size_ || !have(from, 1)) return std::string_view::npos;
    for (std::size_t at = from;;) {
        const std::size_t hit = text_.find_first_of(chars, at - base_);
        if (hit != std::string_view::npos) {
            scanned_ += base_ + hit - from;
            return base_ + hit;
        }
        at = window_end();
        if (!read_more()) {
            scanned_ += at - from;
            return std::string_view::npos;
        }
    }
}

Reader::TagShape Reader::read_tag(std::size_t lt, Tag& tag, std::size_t& stray_at) {
    // The first '<' or '>' after this '<': a scan that stops at the next '<'
    // whatever follows, so that a run of '<' is read in one pass.
    const std::size_t end = find("<>", lt + 1);
    if (end == std::string_view::npos) return TagShape::Unclosed;
    if (byte(end) == '<') {
        stray_at = end;
        return TagShape::StrayOpen;
    }
    const std::string_view inside = bytes(lt + 1, end - lt - 1);
    const std::size_t colon = inside.find(':');
    tag = Tag{};
    tag.name = upper_ascii(inside.substr(0, colon));
    tag.data_at = end + 1;
    if (colon != std::string_view::npos) {
        tag.has_length = true;
        std::string_view len = inside.substr(colon + 1);
        len = len.substr(0, len.find(':'));
        std::size_t n = 0;
        const auto [stop, ec] = std::from_chars(len.data(), len.data() + len.size(), n);
        tag.length_ok = !len.empty() && ec == std::errc() && stop == len.data() + len.size();
        tag.length = n;
    }
    return TagShape::Ok;
}

const Field* Record::find(std::string_view upper_name) const {
    for (const Field& f : fields)
        if (f.name == upper_name) return &f;
    return nullptr;
}

Reader::Reader(std::string_view text) : text_(text), size_(text.size()) { read_header(); }

Reader::Reader(int fd, std::size_t block_size) : fd_(fd), block_size_(block_size > 0 ? block_size : 1) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::size_t>(st.st_size);
    read_header();
}

void Reader::read_header() {
    // The header: the tags before the first <EOH>, each value passed over
    // by its length (so a value that holds "<EOH>" is no end of header),
    // when no <EOR> comes first. A file that begins with '<' has none by
    // the standard; one made only of header fields is still taken as one,
    // as some programs write them.
    const bool header_allowed = have(0, 1) && byte(0) != '<';
    std::set<std::string, std::less<>> user_fields;
    for (std::size_t at = 0;;) {
        const std::size_t lt = find("<", at);
        if (lt == std::string_view::npos) return;
        Tag tag;
        std::size_t stray = 0;
        const TagShape shape = read_tag(lt, tag, stray);
        if (shape == TagShape::Unclosed) return;
        if (shape == TagShape::StrayOpen) {
            at = stray;
            continue;
        }
        at = tag.data_at;
        if (!tag.has_length) {
            if (tag.name == "EOH") {
                pos_ = tag.data_at;
                user_fields_ = std::move(user_fields);
                return;
            }
            if (tag.name == "EOR") return;
            continue;
        }
        if (!header_allowed && !is_header_field(tag.name)) return;
        if (!tag.length_ok || !have(tag.data_at, tag.length)) return;
        if (tag.name == "PROGRAMID") program_id_ = trim(bytes(tag.data_at, tag.length));
        if (tag.name.starts_with("USERDEF")) {
            const std::string_view value = bytes(tag.data_at, tag.length);
            user_fields.insert(upper_ascii(trim(value.substr(0, value.find(',')))));
        }
        at = tag.data_at + tag.length;
    }
}

Reader::Next Reader::next(Record& rec, RecordError& err) {
    drop_before(pos_);
    rec = Record{};
    err = RecordError{};
    bool spoilt = false;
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

    for (;;) {
        const std::size_t lt = find("<", pos_);
        if (lt == std::string_view::npos) {
            pos_ = size_;
            if (rec.number == 0) return Next::End;
            fault(rec.offset, "the file ends before the record's <EOR>");
            return give_error();
        }
        Tag tag;
        std::size_t stray = 0;
        const TagShape shape = read_tag(lt, tag, stray);
        if (shape == TagShape::Unclosed) {
            start_record(lt);
            fault(lt, "a '<' that no '>' closes");
            pos_ = size_;
            return give_error();
        }
        if (shape == TagShape::StrayOpen) {
            start_record(lt);
            fault(lt, "a '<' that opens no field");
            pos_ = stray;
            continue;
        }
        pos_ = tag.data_at;
        if (!tag.has_length && tag.name == "EOR") {
            if (rec.number == 0) continue;  // an empty record: nothing to take
            return spoilt ? give_error() : Next::Record;
        }
        start_record(lt);
        if (!tag.has_length) {
            fault(lt, tag.name == "EOH" ? std::string("an <EOH> after the header")
                                        : "the tag <" + tag.name + "> has no length");
            continue;
        }
        if (!tag.length_ok) {
            fault(lt, "the tag <" + tag.name + "> has a length that is not a number");
            continue;
        }
        if (!have(tag.data_at, tag.length)) {  // the size is known now
            const std::size_t left = size_ - tag.data_at;
            fault(lt, "the field " + tag.name + " is " + std::to_string(tag.length) +
                          " bytes long but the file ends " + std::to_string(left) + " bytes after its tag");
            pos_ = size_;
            return give_error();
        }
        Field field{tag.name, std::string(bytes(tag.data_at, tag.length)), lt};
        pos_ = tag.data_at + tag.length;
        if (tag.name.empty())
            fault(lt, "a field tag without a name");
        else if (!is_adif_field(tag.name) && !user_fields_.contains(tag.name))
            fault(lt, "the field " + tag.name + " is not an ADIF field");
        rec.fields.push_back(std::move(field));
    }
}

}  // namespace adif
