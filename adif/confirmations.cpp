/*
 * Turns the QSL fields of imported ADIF records into confirmation lines in a store that belongs to
 * the log, and writes such marks back as fields. source_of and marks_of decide what a record
 * confirms, while QsoKeyMaker gives its QSO a tab-separated key of call, date, minute, band and
 * mode. ConfirmationImport::take pairs the marks with that key, or with a near one that QsoIndex
 * finds, and keeps them pending. flush must follow once the batch's QSOs are stored or have failed
 * to be, for only then is it known which marks have a QSO.
 */
#include "adif/confirmations.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "adif/adif_writer.h"
#include "adif/duplicate_keys.h"
#include "adif/mode_groups.h"
#include "adif/qso_fields.h"
#include "core/word_reader.h"

namespace adif {

namespace {

using records::Confirmation;

// Line ends are dropped at the back only. The result is a view into the same text and lives no
// longer than it.
std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
        v.remove_suffix(1);
    return v;
}

// V counts as a yes beside Y; marks_of shuts it out again for QSL_SENT.
bool yes(std::string_view v) { return v == "Y" || v == "y" || v == "V" || v == "v"; }

// A date that confirmation_day refuses becomes 0, which stands for "no day known" from here on.
std::uint32_t day(std::string_view v) { return records::confirmation_day(v).value_or(0); }

bool starts_with_folded(std::string_view text, std::string_view upper_prefix) {
    return text.size() >= upper_prefix.size() && upper_ascii(text.substr(0, upper_prefix.size())) == upper_prefix;
}

// The fields of a record that speak of its QSLs, found in one pass (the
// reader's names are upper case).
enum QslField : std::size_t {
    // The order is that of kQslFieldNames: qsl_fields stores a value at the index where its name
    // was found, so both lists must change together.
    kQslSent,
    kQslSDate,
    kQslRcvd,
    kQslRDate,
    kQslRcvdVia,
    kLotwRcvd,
    kLotwRDate,
    kEqslRcvd,
    kEqslRDate,
    kQslFields
};
constexpr std::array<std::string_view, kQslFields> kQslFieldNames{"QSL_SENT",      "QSLSDATE",      "QSL_RCVD",
                                                                  "QSLRDATE",      "QSL_RCVD_VIA",  "LOTW_QSL_RCVD",
                                                                  "LOTW_QSLRDATE", "EQSL_QSL_RCVD", "EQSL_QSLRDATE"};
// The values are views into the Record, which must outlive them.
struct QslFields {
    std::array<std::string_view, kQslFields> value{};
    bool lotw = false;  // an APP_LoTW_ field
    bool any = false;
};
QslFields qsl_fields(const Record& record) {
    QslFields q;
    for (const Field& f : record.fields) {
        const char first = f.name.empty() ? '\0' : f.name[0];
        // The first letter spares other fields the string comparisons below. A new name that
        // begins with another letter must be let through here too.
        if (first != 'Q' && first != 'L' && first != 'E' && first != 'A') continue;
        if (first == 'A') {
            q.lotw = q.lotw || f.name.starts_with("APP_LOTW_");
            continue;
        }
        for (std::size_t i = 0; i < kQslFields; ++i)
            if (f.name == kQslFieldNames[i]) {
                q.value[i] = trimmed(f.value);
                q.any = true;
            }
    }
    return q;
}

}  // namespace

namespace {

// The part `i` of a key made of one word of the record alone.
std::string part_of(const records::qso_record& rec, std::size_t i) {
    const std::string key = duplicate_key(rec, rec.ora);
    std::size_t at = 0;
    for (std::size_t k = 0; k < i; ++k) at = key.find('\t', at) + 1;
    // For the last part find gives npos, and substr then stops at the end of the key.
    return key.substr(at, key.find('\t', at) - at);
}

// An empty name is not plain, so key leaves it to duplicate_key as well.
bool plain_call(const char* nome) {
    if (!*nome) return false;
    for (const char* c = nome; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '/'))
            return false;
    return true;
}

}  // namespace

// LoTW's name must match whole and eQSL's only at its start, case ignored; any other program
// counts as a logger.
Source source_of(std::string_view program_id) {
    if (upper_ascii(program_id) == "LOTW") return Source::Lotw;
    if (starts_with_folded(program_id, "EQSL")) return Source::Eqsl;
    return Source::Logger;
}

std::vector<Mark> marks_of(const Record& record, Source source) {
    std::vector<Mark> marks;
    const QslFields q = qsl_fields(record);
    // An APP_LOTW_ field makes this a LoTW record whatever the program's name; otherwise its
    // QSL_RCVD would be read as a paper card.
    if (source == Source::Logger && q.lotw) source = Source::Lotw;
    const auto& v = q.value;
    const auto first_day = [&](QslField a, QslField b) { return day(v[a]) != 0 ? day(v[a]) : day(v[b]); };
    switch (source) {
        case Source::Lotw:
            if (yes(v[kQslRcvd]) || yes(v[kLotwRcvd]))
                marks.push_back({Confirmation::Lotw, first_day(kLotwRDate, kQslRDate)});
            break;
        // A record from eQSL is itself the confirmation, so no flag is asked for; QSLSDATE serves
        // when EQSL_QSLRDATE gives no day.
        case Source::Eqsl: marks.push_back({Confirmation::Eqsl, first_day(kEqslRDate, kQslSDate)}); break;
        case Source::Logger: {
            if (!q.any) break;
            if (yes(v[kQslSent]) && v[kQslSent] != "V" && v[kQslSent] != "v")
                marks.push_back({Confirmation::Sent, day(v[kQslSDate])});
            const bool card = yes(v[kQslRcvd]);
            // QSL_RCVD "Y" with QSL_RCVD_VIA "E" gives an eQSL mark dated by QSLRDATE and no paper
            // one. If EQSL_QSL_RCVD says yes too, there is still one eQSL mark, with that field's
            // own date.
            const bool electronic = v[kQslRcvdVia] == "E" || v[kQslRcvdVia] == "e";
            if (card && !electronic) marks.push_back({Confirmation::Paper, day(v[kQslRDate])});
            if (yes(v[kLotwRcvd])) marks.push_back({Confirmation::Lotw, day(v[kLotwRDate])});
            if (yes(v[kEqslRcvd]))
                marks.push_back({Confirmation::Eqsl, day(v[kEqslRDate])});
            else if (card && electronic)
                marks.push_back({Confirmation::Eqsl, day(v[kQslRDate])});
            break;
        }
    }
    return marks;
}

const std::string& QsoKeyMaker::key(const records::qso_record& rec) {
    const std::optional<std::string> date = adif_date(rec.a_code);
    return key(rec, date ? std::string_view(*date) : std::string_view());
}

// Takes the band and mode parts, and the call when it is not plain, from duplicate_key, caching
// band and mode since they recur. The reference returned is to key_, which the next call
// overwrites.
const std::string& QsoKeyMaker::key(const records::qso_record& rec, std::string_view date) {
    key_.clear();
    if (plain_call(rec.nome)) {
        // Letters, digits and '/': the key's call is the word upper-cased.
        for (const char* c = rec.nome; *c; ++c) key_ += (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 32) : *c;
    } else {
        // A blank record holding the name alone lets duplicate_key apply its own rules to an
        // unusual name.
        records::qso_record only{};
        std::memcpy(only.nome, rec.nome, sizeof only.nome);
        key_ += part_of(only, 0);
    }
    key_ += '\t';
    key_ += date;
    key_ += '\t';
    // Only hour and minute are kept, so 104059 becomes 1040; a time that adif_time refuses leaves
    // the part empty but keeps its tab.
    if (const std::optional<std::string> hhmm = adif_time(rec.ora)) key_.append(*hhmm, 0, 4);
    key_ += '\t';
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof rec.freq);
    std::memcpy(&bits, &rec.freq, sizeof bits);
    // The cache is keyed by the frequency's exact bits with has_freq in the lowest one, so equal
    // bits with and without the flag stay apart.
    const auto [band, fresh_band] = bands_.try_emplace(std::uint64_t{bits} << 1 | rec.has_freq);
    if (fresh_band) {
        records::qso_record only{};
        only.freq = rec.freq;
        only.has_freq = rec.has_freq;
        band->second = part_of(only, 3);
    }
    key_ += band->second;
    key_ += '\t';
    auto mode = modes_.find(std::string_view(rec.modo));
    if (mode == modes_.end()) {
        records::qso_record only{};
        std::memcpy(only.modo, rec.modo, sizeof only.modo);
        mode = modes_.emplace(rec.modo, part_of(only, 4)).first;
    }
    key_ += mode->second;
    return key_;
}

// Splits at the first four tabs; missing parts come out empty. The parts are views into `key` and
// must not outlive it.
KeyParts key_parts(std::string_view key) {
    std::string_view parts[5];
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t tab = i < 4 ? key.find('\t') : std::string_view::npos;
        parts[i] = key.substr(0, tab);
        key = tab == std::string_view::npos ? std::string_view() : key.substr(tab + 1);
    }
    return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

// Counts minutes from the start of 1970: 19911221 and 1040 give 8024 * 1440 + 640 = 11555200. The
// characters are taken to be digits; only the lengths and the calendar day are tested.
std::optional<std::int64_t> key_minutes(const KeyParts& p) {
    if (p.date.size() != 8 || p.time.size() != 4) return std::nullopt;
    const auto num = [](std::string_view s) {
        int n = 0;
        for (const char c : s) n = n * 10 + (c - '0');
        return n;
    };
    namespace c = std::chrono;
    const c::year_month_day ymd{c::year{num(p.date.substr(0, 4))},
                                c::month{static_cast<unsigned>(num(p.date.substr(4, 2)))},
                                c::day{static_cast<unsigned>(num(p.date.substr(6, 2)))}};
    if (!ymd.ok()) return std::nullopt;
    return std::int64_t{c::sys_days{ymd}.time_since_epoch().count()} * 1440 + num(p.time.substr(0, 2)) * 60 +
           num(p.time.substr(2, 2));
}

namespace {

// The index's group of a key: call, band, mode group; "" for a key that
// cannot be matched by time (no call, band, group, date or time).
std::string group_name(const KeyParts& p) {
    // Grouping by mode group rather than mode lets two modes of one group match. A name that is
    // not empty also promises that key_minutes has a value, which add and match rely on.
    const int group = mode_group(p.mode);
    if (p.call.empty() || p.band.empty() || group < 0 || !key_minutes(p)) return {};
    std::string name(p.call);
    name += '\t';
    name += p.band;
    name += '\t';
    name += kModeGroups[static_cast<std::size_t>(group)];
    return name;
}

}  // namespace

void QsoIndex::add(std::string_view key) {
    const KeyParts p = key_parts(key);
    const std::string name = group_name(p);
    if (name.empty()) return;
    // A mode's id is its place in modes_, so the size is read before the mode is appended, and
    // entries hold a number instead of a string.
    const auto [id, fresh] = mode_ids_.try_emplace(std::string(p.mode), static_cast<std::uint32_t>(modes_.size()));
    if (fresh) modes_.emplace_back(p.mode);
    groups_[name].push_back({*key_minutes(p), id->second});
}

// Finds the QSO of the same call, band and mode group nearest in time, at most kMatchMinutes away,
// and returns that QSO's key instead of the one asked about.
std::optional<std::string> QsoIndex::match(std::string_view key) const {
    const KeyParts p = key_parts(key);
    const std::string name = group_name(p);
    if (name.empty()) return std::nullopt;
    const auto it = groups_.find(name);
    if (it == groups_.end()) return std::nullopt;
    const std::int64_t at = *key_minutes(p);
    const Entry* best = nullptr;
    for (const Entry& e : it->second) {
        const std::int64_t off = std::abs(e.minutes - at);
        if (off > kMatchMinutes) continue;
        const std::int64_t best_off = best ? std::abs(best->minutes - at) : kMatchMinutes + 1;
        // On a tie the earlier QSO wins: for 1040, with 1038 and 1042 both in reach, 1038 is
        // taken. At equal minutes the first one added stays.
        if (!best || off < best_off || (off == best_off && e.minutes < best->minutes)) best = &e;
    }
    if (!best) return std::nullopt;
    // The QSO's own key: its call and band, its day and minute, its mode.
    namespace c = std::chrono;
    // Rounds down for times before 1970 too: minute -1 gives day -1 and minute 1439, that is
    // 23:59, where plain division would give day 0 and a negative minute.
    const std::int64_t days = best->minutes >= 0 ? best->minutes / 1440 : (best->minutes - 1439) / 1440;
    const c::year_month_day ymd{c::sys_days{c::days{days}}};
    const int minute = static_cast<int>(best->minutes - days * 1440);
    char when[32];
    std::snprintf(when, sizeof when, "%04d%02u%02u\t%02d%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), minute / 60, minute % 60);
    // The group makes call and band equal on both sides, but the mode may differ, so it comes from
    // the entry found.
    return std::string(p.call) + '\t' + when + '\t' + std::string(p.band) + '\t' + modes_[best->mode];
}

ConfirmationImport::ConfirmationImport(const std::string& log_path, bool dry_run)
    : log_path_(log_path), dry_run_(dry_run), store_(records::confirmations_path(log_path), !dry_run) {
    counts_.path = store_.path();
}

ConfirmationImport::~ConfirmationImport() = default;

// The store is loaded at most once, when take meets the first marks that name a QSO; an import
// without any never loads it.
bool ConfirmationImport::ready(const core::LockWait& wait) {
    if (loaded_) return true;
    loaded_ = true;
    if (store_.load(wait) != records::ConfirmationStore::Outcome::Stored) {
        // EIO stands in when errno is 0, so that a failure is never recorded as no error.
        counts_.read_error = errno != 0 ? errno : EIO;
        return false;
    }
    if (store_.last_read().error != 0) counts_.read_error = store_.last_read().error;
    return true;
}

// Built at the first need, since it reads the whole log. A read error is noted in the counts, and
// the QSOs read before it stay in the index.
const QsoIndex& ConfirmationImport::index() {
    if (index_) return *index_;
    index_ = std::make_unique<QsoIndex>();
    core::WordReader log;
    if (log.open(log_path_.c_str())) {
        QsoKeyMaker keys;
        records::qso_record rec;
        records::for_each_qso(log, rec, [&](const records::qso_record& r) { index_->add(keys.key(r)); });
        if (log.failed()) counts_.read_error = log.error();
    }
    // Adds the QSOs taken since the last flush, which the log may not hold yet. Each end is the
    // next key's start: ends 25 and 50 mean bytes 0-24 and 25-49.
    for (std::size_t i = 0, from = 0; i < unstored_ends_.size(); from = unstored_ends_[i++])
        index_->add(std::string_view(unstored_).substr(from, unstored_ends_[i] - from));
    return *index_;
}

bool names_a_qso(const LogEntry& entry) {
    // A confirmation of no station or no day names no QSO.
    return std::none_of(entry.lacking.begin(), entry.lacking.end(),
                        [](const char* f) { return std::strcmp(f, "CALL") == 0 || std::strcmp(f, "QSO_DATE") == 0; });
}

// Returns Held when the record is a QSO already indexed under a slightly different key: its marks
// go to that QSO, and it is not noted as a new one. Otherwise the verdict is Import, even when its
// marks could not be used.
ConfirmationImport::Verdict ConfirmationImport::take(const std::vector<Mark>& marks, bool named, std::string_view key,
                                                     bool known, const core::LockWait& wait) {
    // Numbers start at 1, which leaves 0 free as "no record" in flush.
    const std::size_t number = ++records_;
    Verdict verdict = Verdict::Import;
    if (!marks.empty()) {
        counts_.seen += marks.size();
        if (!named || !ready(wait)) {
            counts_.matched_nothing += marks.size();
        } else {
            std::string ours(key);
            // True while the marks belong to a QSO that this import has yet to store; flush drops
            // them if storing fails.
            bool added = !known;
            if (!known)
                if (std::optional<std::string> matched = index().match(key)) {
                    ours = std::move(*matched);
                    added = false;
                    verdict = Verdict::Held;
                }
            for (const Mark& m : marks) pending_.push_back({{ours, m.kind, m.date}, number, added});
        }
    }
    if (verdict == Verdict::Import && !known) {
        // Noted only after the match above, or the record would find itself in the index.
        unstored_.append(key);
        unstored_ends_.push_back(unstored_.size());
        if (index_) index_->add(key);
    }
    return verdict;
}

// Writes out the pending marks of one batch; `stored` says whether the batch's new QSOs reached
// the log.
void ConfirmationImport::flush(bool stored, const core::LockWait& wait) {
    unstored_.clear();
    unstored_ends_.clear();
    if (pending_.empty()) return;
    if (!stored) {
        // Marks of QSOs that were not stored would confirm nothing in the log, so they are counted
        // and dropped; marks of the others still go on.
        for (const Pending& p : pending_) counts_.matched_nothing += p.added;
        std::erase_if(pending_, [](const Pending& p) { return p.added; });
    }
    std::vector<records::ConfirmationLine> lines;
    lines.reserve(pending_.size());
    for (const Pending& p : pending_) lines.push_back(p.line);
    // After one failed write the store is not tried again; marks of later batches count as
    // matching nothing.
    const records::ConfirmationStore::Appended a =
        counts_.write_error != 0 ? records::ConfirmationStore::Appended{} : store_.append(lines, wait);
    if (counts_.write_error != 0 || a.outcome != records::ConfirmationStore::Outcome::Stored) {
        if (counts_.write_error == 0) counts_.write_error = a.error != 0 ? a.error : EIO;
        counts_.matched_nothing += pending_.size();
        pending_.clear();
        return;
    }
    counts_.lines += a.added;
    counts_.already += a.already;
    std::size_t last_record = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        // Counts records, not lines: two new marks of record 7 add 2 to lines but 1 to confirmed.
        // A record's marks lie side by side in pending_, so comparing with the last one counted is
        // enough.
        if (!a.new_line[i] || pending_[i].record == last_record) continue;
        last_record = pending_[i].record;
        ++(pending_[i].added ? counts_.added_confirmed : counts_.confirmed);
    }
    pending_.clear();
}

// Writes the names that marks_of reads for a logger's record, so exported marks can be imported
// again.
void append_confirmation_fields(const records::QsoMarks& marks, std::string& out) {
    struct Fields {
        Confirmation kind;
        const char* flag;
        const char* date;
    };
    static constexpr Fields kFields[] = {{Confirmation::Sent, "QSL_SENT", "QSLSDATE"},
                                         {Confirmation::Paper, "QSL_RCVD", "QSLRDATE"},
                                         {Confirmation::Lotw, "LOTW_QSL_RCVD", "LOTW_QSLRDATE"},
                                         {Confirmation::Eqsl, "EQSL_QSL_RCVD", "EQSL_QSLRDATE"}};
    for (const Fields& f : kFields) {
        if (!marks.has(f.kind)) continue;
        append_field(out, f.flag, "Y");
        // Day 0 means the day is unknown, so the flag stands without a date field.
        if (const std::uint32_t d = marks.date(f.kind)) append_field(out, f.date, std::to_string(d));
    }
}

}  // namespace adif
