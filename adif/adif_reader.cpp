#include "adif/adif_reader.h"

#include <charconv>

#include "adif/qso_fields.h"

namespace adif {

namespace {

// The first "<EOH>" (any case), or npos.
std::size_t find_tag(std::string_view text, std::string_view upper_tag, std::size_t from) {
    for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < upper_tag.size()) break;
        if (upper_ascii(text.substr(at, upper_tag.size())) == upper_tag) return at;
    }
    return std::string_view::npos;
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// One tag, "<NAME:length:type>" or "<NAME>", taken apart.
struct Tag {
    std::string name;       // upper case
    bool has_length = false;
    bool length_ok = false;
    std::size_t length = 0;
    std::size_t data_at = 0;  // just after the '>'
};

enum class TagShape { Ok, Unclosed, StrayOpen };

TagShape read_tag(std::string_view text, std::size_t lt, Tag& tag, std::size_t& stray_at) {
    const std::size_t gt = text.find('>', lt + 1);
    const std::size_t inner_lt = text.find('<', lt + 1);
    if (inner_lt != std::string_view::npos && (gt == std::string_view::npos || inner_lt < gt)) {
        stray_at = inner_lt;
        return TagShape::StrayOpen;
    }
    if (gt == std::string_view::npos) return TagShape::Unclosed;
    const std::string_view inside = text.substr(lt + 1, gt - lt - 1);
    const std::size_t colon = inside.find(':');
    tag.name = upper_ascii(inside.substr(0, colon));
    tag.data_at = gt + 1;
    if (colon != std::string_view::npos) {
        tag.has_length = true;
        std::string_view len = inside.substr(colon + 1);
        len = len.substr(0, len.find(':'));
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(len.data(), len.data() + len.size(), n);
        tag.length_ok = !len.empty() && ec == std::errc() && end == len.data() + len.size();
        tag.length = n;
    }
    return TagShape::Ok;
}

}  // namespace

const Field* Record::find(std::string_view upper_name) const {
    for (const Field& f : fields)
        if (f.name == upper_name) return &f;
    return nullptr;
}

Reader::Reader(std::string_view text) : text_(text) {
    const std::size_t eoh = find_tag(text, "<EOH>", 0);
    if (eoh == std::string_view::npos) return;
    // The header's own fields: only USERDEFn matters here, for the names
    // of the user-defined fields the records may hold.
    std::string_view header = text.substr(0, eoh);
    for (std::size_t lt = header.find('<'); lt != std::string_view::npos; lt = header.find('<', lt + 1)) {
        Tag tag;
        std::size_t stray = 0;
        if (read_tag(header, lt, tag, stray) != TagShape::Ok || !tag.length_ok) continue;
        if (tag.data_at + tag.length > header.size()) break;
        if (tag.name.rfind("USERDEF", 0) == 0) {
            const std::string_view value = header.substr(tag.data_at, tag.length);
            user_fields_.insert(upper_ascii(trim(value.substr(0, value.find(',')))));
        }
        lt = tag.data_at + tag.length - 1;
    }
    pos_ = eoh + 5;
}

Reader::Next Reader::next(Record& rec, RecordError& err) {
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
        const std::size_t lt = text_.find('<', pos_);
        if (lt == std::string_view::npos) {
            pos_ = text_.size();
            if (rec.number == 0) return Next::End;
            fault(rec.offset, "the file ends before the record's <EOR>");
            return give_error();
        }
        Tag tag;
        std::size_t stray = 0;
        const TagShape shape = read_tag(text_, lt, tag, stray);
        if (shape == TagShape::Unclosed) {
            start_record(lt);
            fault(lt, "a '<' that no '>' closes");
            pos_ = text_.size();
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
        const std::size_t left = text_.size() - tag.data_at;
        if (tag.length > left) {
            fault(lt, "the field " + tag.name + " is " + std::to_string(tag.length) +
                          " bytes long but the file ends " + std::to_string(left) + " bytes after its tag");
            pos_ = text_.size();
            return give_error();
        }
        Field field{tag.name, std::string(text_.substr(tag.data_at, tag.length)), lt};
        pos_ = tag.data_at + tag.length;
        if (tag.name.empty())
            fault(lt, "a field tag without a name");
        else if (!is_adif_field(tag.name) && !user_fields_.contains(tag.name))
            fault(lt, "the field " + tag.name + " is not an ADIF field");
        rec.fields.push_back(std::move(field));
    }
}

}  // namespace adif
