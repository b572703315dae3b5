/*
 * Turns ADIF text into records by running adif::Reader to its end, and tells ADIF from other text
 * by the first tag alone. The two functions share no state and do not call each other: read_adif()
 * takes whatever text it is given, so a caller that is unsure asks is_adif() first.
 */
#include "wsjtx/adif_text.h"

#include <cctype>

namespace wsjtx {

namespace {

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool equals_upper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
    return true;
}

}  // namespace

AdifRecords read_adif(std::string_view text) {
    AdifRecords out;
    adif::Reader reader(text);
    adif::Record record;
    adif::RecordError error;
    // An Error does not end the loop: its message is kept and reading goes on, so records read
    // after a faulty one are kept too.
    for (adif::Reader::Next next; (next = reader.next(record, error)) != adif::Reader::Next::End;) {
        if (next == adif::Reader::Next::Error)
            out.faults.push_back(error.message);
        else
            out.records.push_back(std::move(record));
    }
    return out;
}

bool is_adif(std::string_view text) {
    const std::size_t lt = text.find('<');
    if (lt == std::string_view::npos) return false;
    const std::size_t gt = text.find('>', lt);
    if (gt == std::string_view::npos) return false;
    const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
    if (equals_upper(tag, "EOH") || equals_upper(tag, "EOR")) return true;
    std::size_t i = 0;
    while (i < tag.size() && is_name_char(tag[i])) ++i;
    if (i == 0 || i == tag.size() || tag[i] != ':') return false;
    // For <call:5> the tag is "call:5": the name ends at 4, digits is 5 and i stops at 6, the
    // tag's size. <call:> leaves i at digits and is refused.
    const std::size_t digits = ++i;
    while (i < tag.size() && std::isdigit(static_cast<unsigned char>(tag[i]))) ++i;
    if (i == digits) return false;
    if (i == tag.size()) return true;
    if (tag[i] != ':') return false;
    // A data type indicator: one letter.
    return tag.size() - i == 2 && std::isalpha(static_cast<unsigned char>(tag[i + 1]));
}

}  // namespace wsjtx
