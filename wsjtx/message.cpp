/*
 * Takes a digital-mode datagram apart into one Message, and turns a message 5 into an ADIF record.
 * parse reads the header through a Stream and hands that Stream on, standing at the first field
 * after the id. Fields are read in wire order without a check after each: the first fault stays in
 * the Stream, later reads give zero or empty, and a look at ok() afterwards replaces the result
 * with that Fault. to_record starts from a parsed message and reports no fault.
 */
#include "wsjtx/message.h"

#include <cstdio>
#include <optional>

namespace wsjtx {

namespace {

// The Julian days of 1 January 1900 and 31 December 9999: the dates taken.
constexpr std::int64_t kFirstDay = 2415021;
constexpr std::int64_t kLastDay = 5373484;
constexpr std::uint32_t kNullString = 0xffffffff;
constexpr std::int64_t kDaySeconds = 86400;

// A QDataStream's fields read from the front; the first fault stops it and
// every later read gives nothing.
class Stream {
public:
    explicit Stream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool ok() const { return !fault_; }
    // Call it only when ok() is false: without a fault the optional is empty.
    const Fault& fault() const { return *fault_; }
    bool at_end() const { return at_ == bytes_.size(); }

    template <typename T>
    T number() {
        static_assert(sizeof(T) <= 8);
        if (!take(sizeof(T), FaultKind::Truncated)) return T{};
        std::uint64_t v = 0;
        // Big-endian, highest byte first: ad bc cb da becomes 0xadbccbda.
        for (std::size_t i = 0; i < sizeof(T); ++i) v = v << 8 | bytes_[at_ + i];
        at_ += sizeof(T);
        return static_cast<T>(v);
    }
    std::string utf8() {
        const std::size_t start = at_;
        const std::uint32_t n = number<std::uint32_t>();
        // The null mark must be caught before take, which would see a length of 4294967295 and
        // report BadLength.
        if (!ok() || n == kNullString) return {};
        if (!take(n, FaultKind::BadLength)) {
            // take has just set this fault at the text; it is moved back to the count, the field
            // that is wrong.
            fault_->offset = start;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    DateTime date_time() {
        const std::size_t start = at_;
        const std::int64_t day = number<std::int64_t>();
        const std::uint32_t ms = number<std::uint32_t>();
        const std::uint8_t standard = number<std::uint8_t>();
        std::int32_t offset = 0;
        // The offset is present only for standard 2; reading it for the others would shift every
        // field that follows.
        if (ok() && standard == 2) offset = number<std::int32_t>();
        if (!ok()) return {};
        if (day < kFirstDay || day > kLastDay || ms >= kDaySeconds * 1000 || standard > 2) {
            fail(FaultKind::BadDateTime, start);
            return {};
        }
        // Local time (0) is the sender's: taken as it stands.
        const std::int64_t seconds = day * kDaySeconds + ms / 1000 - offset;
        return civil(seconds / kDaySeconds, seconds % kDaySeconds);
    }

private:
    bool take(std::size_t n, FaultKind kind) {
        if (fault_) return false;
        // at_ never passes the end, so the subtraction cannot wrap, as at_ + n could. take only
        // checks; the caller moves at_.
        if (bytes_.size() - at_ < n) {
            fail(kind, at_);
            return false;
        }
        return true;
    }
    void fail(FaultKind kind, std::size_t at) {
        if (!fault_) fault_ = Fault{kind, at};
    }
    // The Gregorian date of a Julian day number, and the time of day.
    static DateTime civil(std::int64_t jd, std::int64_t secs) {
        // Years are counted from March, which puts the leap day last; m is 0 for March, and 10 and
        // 11 are January and February of the next year. Day 2451545: b = 67, d = 99, e = 306, m =
        // 10, giving 1 January 2000.
        const std::int64_t a = jd + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
        const std::int64_t d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
        DateTime t;
        t.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
        t.month = static_cast<int>(m + 3 - 12 * (m / 10));
        t.year = static_cast<int>(100 * b + d - 4800 + m / 10);
        t.hour = static_cast<int>(secs / 3600);
        t.minute = static_cast<int>(secs / 60 % 60);
        t.second = static_cast<int>(secs % 60);
        return t;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::optional<Fault> fault_;
};

Message status(Stream& in, std::string id) {
    Status s;
    s.id = std::move(id);
    s.dial_hz = in.number<std::uint64_t>();
    s.mode = in.utf8();
    s.dx_call = in.utf8();
    if (!in.ok()) return in.fault();
    // Report, Tx mode, Tx enabled, transmitting, decoding, Rx DF, then the
    // Tx DF: an older sender may stop before it.
    Stream rest = in;
    rest.utf8();
    rest.utf8();
    rest.number<std::uint8_t>();
    rest.number<std::uint8_t>();
    rest.number<std::uint8_t>();
    rest.number<std::uint32_t>();
    const std::uint32_t tx_df = rest.number<std::uint32_t>();
    if (rest.ok()) s.tx_df = tx_df;
    return s;
}

Message qso_logged(Stream& in, std::string id) {
    QsoLogged q;
    q.id = std::move(id);
    q.off = in.date_time();
    q.dx_call = in.utf8();
    q.dx_grid = in.utf8();
    q.tx_hz = in.number<std::uint64_t>();
    q.mode = in.utf8();
    q.report_sent = in.utf8();
    q.report_received = in.utf8();
    q.tx_power = in.utf8();
    q.comments = in.utf8();
    q.name = in.utf8();
    q.on = in.date_time();
    // The fields after the time on came later: each is read when the
    // datagram has it.
    for (std::string* later :
         {&q.operator_call, &q.my_call, &q.my_grid, &q.exchange_sent, &q.exchange_received, &q.prop_mode}) {
        // Ending between two fields is fine; ending inside one is a fault, and the whole message
        // is refused.
        if (!in.ok() || in.at_end()) break;
        *later = in.utf8();
    }
    if (!in.ok()) return in.fault();
    return q;
}

// Three numbers as ADIF's digits: YYYYMMDD, HHMMSS.
std::string digits(int wide, int a, int b, int c) {
    char s[16];
    // The remainders keep each number to its width: 2025, 12, 26 gives "20251226", and 20, 31, 0
    // at width 2 gives "203100".
    std::snprintf(s, sizeof s, "%0*d%02d%02d", wide, a % 10000, b % 100, c % 100);
    return s;
}
std::string date_text(const DateTime& t) { return digits(4, t.year, t.month, t.day); }
std::string time_text(const DateTime& t) { return digits(2, t.hour, t.minute, t.second); }

}  // namespace

const char* fault_text(FaultKind kind) {
    switch (kind) {
        case FaultKind::Truncated: return "cut short";
        case FaultKind::WrongMagic: return "with a wrong magic number: not of the digital-mode protocol";
        case FaultKind::UnknownSchema: return "of a schema other than 2 and 3";
        case FaultKind::BadLength: return "with a text longer than the datagram";
        case FaultKind::BadDateTime: return "with no valid UTC date and time";
    }
    return "broken";
}

Message parse(std::span<const std::uint8_t> datagram) {
    Stream in(datagram);
    const std::uint32_t magic = in.number<std::uint32_t>();
    // Without ok(), the 0 read from a datagram under four bytes would pass for a wrong magic
    // number instead of a truncated one.
    if (in.ok() && magic != kMagic) return Fault{FaultKind::WrongMagic, 0};
    const std::uint32_t schema = in.number<std::uint32_t>();
    if (in.ok() && (schema < kOldestSchema || schema > kNewestSchema)) return Fault{FaultKind::UnknownSchema, 4};
    const std::uint32_t type = in.number<std::uint32_t>();
    // Read for every type, so even a message that would be Ignored is a Fault when its id is cut.
    std::string id = in.utf8();
    if (!in.ok()) return in.fault();
    switch (static_cast<Type>(type)) {
        case Type::Status: return status(in, std::move(id));
        case Type::QsoLogged: return qso_logged(in, std::move(id));
        case Type::LoggedAdif: {
            LoggedAdif a;
            a.id = std::move(id);
            a.adif = in.utf8();
            if (!in.ok()) return in.fault();
            return a;
        }
        default: return Ignored{type};
    }
}

adif::Record to_record(const QsoLogged& qso) {
    adif::Record r;
    r.number = 1;
    auto add = [&r](const char* name, std::string value) {
        if (!value.empty()) r.fields.push_back(adif::Field{name, std::move(value), 0});
    };
    char freq[32];
    // Whole-number arithmetic, so no digit is rounded: 14075500 Hz is 14 and 075500, "14.075500".
    std::snprintf(freq, sizeof freq, "%llu.%06llu", static_cast<unsigned long long>(qso.tx_hz / 1000000),
                  static_cast<unsigned long long>(qso.tx_hz % 1000000));
    add("CALL", qso.dx_call);
    add("GRIDSQUARE", qso.dx_grid);
    // Zero would print as "0.000000", which add would not drop as empty.
    if (qso.tx_hz != 0) add("FREQ", freq);
    add("MODE", qso.mode);
    add("RST_SENT", qso.report_sent);
    add("RST_RCVD", qso.report_received);
    add("TX_PWR", qso.tx_power);
    add("COMMENT", qso.comments);
    add("NAME", qso.name);
    add("QSO_DATE", date_text(qso.on));
    add("TIME_ON", time_text(qso.on));
    add("QSO_DATE_OFF", date_text(qso.off));
    add("TIME_OFF", time_text(qso.off));
    add("OPERATOR", qso.operator_call);
    add("STATION_CALLSIGN", qso.my_call);
    add("MY_GRIDSQUARE", qso.my_grid);
    add("STX_STRING", qso.exchange_sent);
    add("SRX_STRING", qso.exchange_received);
    add("PROP_MODE", qso.prop_mode);
    return r;
}

}  // namespace wsjtx
