/*
 * Sorts one datagram by its first bytes, hands it to the reader of its kind and turns the result
 * into a Decoded. decode() is the entry; wsjtx_datagram() and js8call_datagram() map their
 * parsers' faults to BrokenKind, records_of() settles for all ADIF whether there is a QSO to
 * bring, and dial() holds the limit on frequencies. No state is kept between datagrams.
 */
#include "wsjtx/datagram.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "adif/text_fold.h"
#include "core/cp437.h"
#include "wsjtx/adif_text.h"
#include "wsjtx/js8call.h"
#include "wsjtx/message.h"

namespace wsjtx {

namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

// The number is read big-endian. The size is tested first, so a short datagram is not read past
// its end; the bytes are widened before their shift because 0x80 or more moved 24 places does not
// fit a signed int.
bool has_magic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && (std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                 std::uint32_t{bytes[2]} << 8 | bytes[3]) == kMagic;
}

// Text: UTF-8 (or Latin-1) letters and blanks, no control characters.
bool is_text(std::string_view s) {
    // The loop needs decode_utf8() to set used to at least 1 even where nothing decodes, or it
    // would not advance.
    for (std::size_t i = 0, used = 0; i < s.size(); i += used) {
        const std::optional<char32_t> cp = core::cp437::decode_utf8(s.substr(i), used);
        // A byte that does not decode stands for its Latin-1 character: 0xF9 passes as a letter,
        // 0x85 is refused as a control.
        const char32_t c = cp ? *cp : static_cast<unsigned char>(s[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f || (c >= 0x80 && c < 0xa0)) return false;
    }
    return true;
}

// What a datagram of none of the kinds looks like.
std::string looks_like(std::span<const std::uint8_t> bytes) {
    const std::string_view text = trimmed(as_text(bytes));
    if (bytes.empty()) return "it is empty";
    // Tested before plain text, since XML would pass as that too.
    if (text.starts_with('<') && is_text(text)) return "it looks like XML (as N1MM Logger+ broadcasts), not ADIF";
    if (is_text(text)) return "it looks like text: \"" + adif::echoed(text) + "\"";
    std::string hex;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
        // A blank, two hex digits and the closing NUL fill b exactly.
        char b[4];
        std::snprintf(b, sizeof b, " %02x", bytes[i]);
        hex += b;
    }
    return "its bytes are of another protocol (they begin" + hex + ")";
}

// The ADIF text's records, or what is wrong with it.
Decoded records_of(AdifRecords adif, Source source, const char* text_of) {
    // One readable record is enough: the faults then travel along in Qsos. With no record, just
    // the first fault is told.
    if (adif.records.empty())
        return Broken{BrokenKind::NotAdif, adif.faults.empty()
                                               ? std::string(text_of) + " with no QSO record"
                                               : std::string(text_of) + " that cannot be read: " + adif.faults.front()};
    return Qsos{source, std::move(adif.records), std::move(adif.faults)};
}

// The dial frequency `dial_hz` plus an offset, `hz` in all.
Decoded dial(std::uint64_t dial_hz, std::uint64_t hz, std::string mode, const char* what) {
    // dial_hz is tested as well as hz, since a dial near 2^64 plus its offset wraps round to a
    // small sum.
    if (dial_hz > kHighestDialHz || hz > kHighestDialHz)
        return Broken{BrokenKind::BadDial,
                      std::string(what) + " whose dial frequency (" + std::to_string(dial_hz) + " Hz) is past 300 GHz"};
    return Dial{hz, std::move(mode)};
}

Decoded wsjtx_datagram(std::span<const std::uint8_t> bytes) {
    Message m = parse(bytes);
    if (const Fault* f = std::get_if<Fault>(&m)) {
        // WrongMagic does not come here: the datagram has the magic number.
        const BrokenKind kinds[] = {BrokenKind::Truncated, BrokenKind::NoKind, BrokenKind::UnknownSchema,
                                    BrokenKind::BadLength, BrokenKind::BadDateTime};
        static_assert(std::size(kinds) == kFaultKinds);
        // f->kind indexes the array, so its order has to follow that enum's; the assertion above
        // checks the count alone.
        return Broken{
            kinds[static_cast<std::size_t>(f->kind)],
            std::string("a WSJT-X datagram ") + fault_text(f->kind) + " (byte " + std::to_string(f->offset) + ")"};
    }
    if (const QsoLogged* q = std::get_if<QsoLogged>(&m)) return Qsos{Source::QsoLogged, {to_record(*q)}, {}};
    if (const LoggedAdif* a = std::get_if<LoggedAdif>(&m))
        return records_of(read_adif(a->adif), Source::LoggedAdif, "the ADIF text of a WSJT-X Logged ADIF message");
    if (const Status* s = std::get_if<Status>(&m)) {
        // Dial 0: the rig's frequency is not known (yet).
        if (s->dial_hz == 0) return Dial{0, s->mode};
        // 14074000 with an offset of 1500 gives 14075500. Without the return above, an unknown
        // dial would be told as 1500 Hz.
        return dial(s->dial_hz, s->dial_hz + s->tx_df, s->mode, "a Status");
    }
    return Passed{};
}

Decoded js8call_datagram(std::span<const std::uint8_t> bytes) {
    js8call::Message m = js8call::parse(bytes);
    if (js8call::Fault* f = std::get_if<js8call::Fault>(&m)) {
        const BrokenKind kinds[] = {BrokenKind::NotJson, BrokenKind::NotApiMessage, BrokenKind::BadApiField};
        return Broken{kinds[static_cast<std::size_t>(f->kind)], std::move(f->what)};
    }
    // js8call::parse() has already read the text and put lost letters back, so the records are
    // moved, not read again.
    if (js8call::LoggedQso* q = std::get_if<js8call::LoggedQso>(&m))
        return records_of(std::move(q->adif), Source::LogQso, "the ADIF text of a JS8Call LOG.QSO");
    if (const js8call::Dial* d = std::get_if<js8call::Dial>(&m))
        return dial(d->hz, d->hz, js8call::kMode, "a JS8Call status");
    return Passed{};
}

}  // namespace

// The order matters: a LOG.QSO holds ADIF tags inside its JSON, so is_adif() could take it for
// ADIF if it were asked before the bracket test. is_adif() gets the untrimmed text, as it looks
// for the first '<' by itself.
Decoded decode(std::span<const std::uint8_t> datagram) {
    if (has_magic(datagram)) return wsjtx_datagram(datagram);
    const std::string_view text = as_text(datagram);
    const std::string_view start = trimmed(text);
    if (start.starts_with('{') || start.starts_with('[')) return js8call_datagram(datagram);
    if (is_adif(text)) return records_of(read_adif(text), Source::AdifRecord, "ADIF text");
    return Broken{BrokenKind::NoKind,
                  "a datagram of none of the kinds taken (WSJT-X's UDP messages, JS8Call's UDP Server API, ADIF "
                  "records): " +
                      looks_like(datagram)};
}

}  // namespace wsjtx
