#include "wsjtx/js8call.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "adif/text_fold.h"
#include "core/cp437.h"

namespace wsjtx::js8call {

namespace {

using nlohmann::json;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The params' name of each field of the record JS8Call builds (its own
// extra fields, params' EXTRA, are looked up apart).
constexpr std::pair<std::string_view, const char*> kParamOf[] = {
    {"CALL", "CALL"},
    {"GRIDSQUARE", "GRID"},
    {"MODE", "MODE"},
    {"SUBMODE", "SUBMODE"},
    {"RST_SENT", "RPT.SENT"},
    {"RST_RCVD", "RPT.RECV"},
    {"NAME", "NAME"},
    {"COMMENT", "COMMENTS"},
    {"OPERATOR", "STATION.OP"},
    {"STATION_CALLSIGN", "STATION.CALL"},
    {"MY_GRIDSQUARE", "STATION.GRID"},
};

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The text of a field as params gave it, or nullptr.
const std::string* typed_text(const json& params, const std::string& field) {
    auto text_at = [](const json& object, const char* key) -> const std::string* {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    for (const auto& [name, param] : kParamOf)
        if (name == field) return text_at(params, param);
    // The extra fields: by their own names when ADIF has them, else as
    // APP_JS8CALL_NAME.
    const auto extra = params.find("EXTRA");
    if (extra == params.end() || !extra->is_object()) return nullptr;
    for (auto it = extra->begin(); it != extra->end(); ++it) {
        std::string name = upper(it.key());
        if (!adif::is_adif_field(name)) name = "APP_JS8CALL_" + name;
        if (name == field && it->is_string()) return &it->get_ref<const std::string&>();
    }
    return nullptr;
}

// The Latin-1 bytes JS8Call makes of a text (QString::toLatin1): a
// character past U+00FF as '?', one for each UTF-16 unit it takes.
std::string to_latin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0, used = 0; i < utf8.size(); i += used) {
        const std::optional<char32_t> cp = core::cp437::decode_utf8(utf8.substr(i), used);
        if (!cp || *cp > 0xFFFF)
            out += cp ? "??" : "?";
        else if (*cp > 0xFF)
            out += '?';
        else
            out += static_cast<char>(*cp);
    }
    return out;
}

// Bytes read as UTF-8 the way JS8Call reads its record back: a byte that
// begins no character becomes U+FFFD.
std::string read_back(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0, used = 0; i < bytes.size(); i += used) {
        const std::optional<char32_t> cp = core::cp437::decode_utf8(bytes.substr(i), used);
        if (cp)
            out.append(bytes.substr(i, used));
        else
            out += kReplacement;
    }
    return out;
}

// Each field that lost its letters takes them from params, when params
// hold the very text it was made of.
void restore_letters(adif::Record& record, const json& params) {
    for (adif::Field& f : record.fields) {
        if (f.value.find(kReplacement) == std::string::npos) continue;
        const std::string* typed = typed_text(params, f.name);
        if (!typed) continue;
        const std::string latin1 = to_latin1(*typed);
        if (read_back(latin1) != f.value) continue;
        std::string letters;
        for (const char c : latin1) core::cp437::append_utf8(letters, static_cast<unsigned char>(c));
        f.value = std::move(letters);
    }
}

bool ends_with_eor(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text.size() >= 5 && upper(text.substr(text.size() - 5)) == "<EOR>";
}

Message logged_qso(const json& message, const json* params) {
    const auto value = message.find("value");
    if (value == message.end() || !value->is_string())
        return Fault{FaultKind::BadField, "a JS8Call LOG.QSO whose \"value\" is no text"};
    std::string text = value->get<std::string>();
    if (!ends_with_eor(text)) text += " <eor>";
    LoggedQso qso{read_adif(text)};
    if (params)
        for (adif::Record& r : qso.adif.records) restore_letters(r, *params);
    return qso;
}

// A whole number of Hz, as JSON gives it.
std::optional<std::uint64_t> hertz(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n >= 0) return static_cast<std::uint64_t>(n);
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d >= 0 && d <= static_cast<double>(kHighestHz) && d == std::floor(d))
            return static_cast<std::uint64_t>(d);
    }
    return std::nullopt;
}

Message dial(const std::string& type, const json* params) {
    if (!params) return Ignored{type};
    std::optional<std::uint64_t> at[3];
    const char* const names[] = {"FREQ", "DIAL", "OFFSET"};
    for (int i = 0; i < 3; ++i) {
        const auto it = params->find(names[i]);
        if (it == params->end()) continue;
        at[i] = hertz(*it);
        if (!at[i] || *at[i] > kHighestHz)
            return Fault{FaultKind::BadField,
                         "a JS8Call " + type + " whose " + names[i] + " is no frequency in Hz (up to 300 GHz)"};
    }
    const auto& [freq, dial_hz, offset] = at;
    // DIAL 0: the rig's frequency is not known yet.
    if (dial_hz && *dial_hz == 0) return Dial{0};
    if (freq) return Dial{*freq};
    if (dial_hz && offset && *dial_hz + *offset <= kHighestHz) return Dial{*dial_hz + *offset};
    return Ignored{type};
}

}  // namespace

Message parse(std::span<const std::uint8_t> datagram) {
    json message;
    try {
        // Values nested deeper than kMaxDepth are read over, not kept.
        message = json::parse(
            datagram.begin(), datagram.end(), [](int depth, json::parse_event_t, json&) { return depth <= kMaxDepth; },
            true, false);
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 7:
        // syntax error while parsing value - invalid literal; last read:
        // '...'": the reason alone, and the byte.
        std::string why = e.what();
        if (const std::size_t end = why.find("] "); why.starts_with('[') && end != std::string::npos)
            why.erase(0, end + 2);
        if (const std::size_t colon = why.find(": "); why.starts_with("parse error") && colon != std::string::npos)
            why.erase(0, colon + 2);
        if (const std::size_t dash = why.find(" - "); why.starts_with("syntax error") && dash != std::string::npos)
            why.erase(0, dash + 3);
        // What it last read echoes the datagram: left out.
        if (const std::size_t last = why.find("; last read"); last != std::string::npos) why.erase(last);
        const auto* at = dynamic_cast<const json::parse_error*>(&e);
        return Fault{FaultKind::NotJson, "JSON that cannot be read" +
                                             (at ? " at byte " + std::to_string(at->byte) : std::string()) + " (" +
                                             adif::echoed(why) + ")"};
    }
    if (!message.is_object()) return Fault{FaultKind::NotMessage, "JSON that is no object: no JS8Call API message"};
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string())
        return Fault{FaultKind::NotMessage, "JSON without a \"type\" text: no JS8Call API message"};
    const std::string& name = type->get_ref<const std::string&>();
    const bool qso = name == "LOG.QSO", status = name == "STATION.STATUS" || name == "RIG.FREQ";
    if (!qso && !status) return Ignored{name};
    const json* params = nullptr;
    if (const auto p = message.find("params"); p != message.end()) {
        if (!p->is_object()) return Fault{FaultKind::BadField, "a JS8Call " + name + " whose \"params\" are no object"};
        params = &*p;
    }
    return qso ? logged_qso(message, params) : dial(name, params);
}

}  // namespace wsjtx::js8call
