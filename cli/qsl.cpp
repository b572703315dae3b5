/*
 * Marks QSOs of a log as having a paper QSL received or sent, takes such marks away again, and
 * lists the QSOs not yet confirmed or whose card was not answered. run_qsl passes the options to
 * mark, which writes, or to lists, which only reads. Both go through the log with each_qso and
 * filter by what narrowing made of the band and mode. The key made from a record ties it to its
 * marks, which are kept in a confirmations file and not in the log. Status 2 answers an argument
 * that cannot be used, 1 a file that failed or nothing marked.
 */
#include "cli/qsl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

#include "adif/adif_writer.h"
#include "adif/confirmations.h"
#include "adif/dxcc_fields.h"
#include "adif/mode_groups.h"
#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "core/input_file.h"
#include "core/cp437.h"
#include "core/word_reader.h"

namespace cli {

namespace {

using Action = QslOptions::Action;
constexpr const char* kName = "karven qsl";

// A QSO of the log as the command shows it.
struct Found {
    // Counted from 1 in the order the log is read, and not the number typed to pick from a list.
    std::size_t record;
    // Marks are stored and looked up by this key, so two QSOs with equal keys share them.
    std::string key;
    std::string entity;  // "K United States", or "" when not known
};

// A date as typed (the log's forms, or YYYY-MM-DD) as YYYYMMDD.
std::optional<std::string> date_of(const std::string& typed) {
    // The log's own forms are tried first. The callers cut the result at positions 4 and 6, so
    // both branches have to give eight digits.
    if (const std::optional<std::string> d = adif::adif_date(typed)) return d;
    if (const std::optional<std::uint32_t> d = records::confirmation_day(typed)) return std::to_string(*d);
    return std::nullopt;
}

// Today in UTC as one number, read from adif::creation_time. tm counts years from 1900 and months
// from 0, so 15 March 2024 is 124, 2 and 15, giving 2024 * 10000 + 3 * 100 + 15 = 20240315.
std::uint32_t today() {
    const std::time_t now = adif::creation_time();
    std::tm utc{};
    gmtime_r(&now, &utc);
    return static_cast<std::uint32_t>((utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday);
}

// Lays out a key for people: 20240315 becomes 2024-03-15 and 1432 becomes 14:32, while a date or
// time of another length is shown as it stands. An empty part becomes "-", so the columns keep
// their places. With columns false the parts are set one space apart, for use inside a sentence.
std::string shown_key(std::string_view key, bool columns = true) {
    const adif::KeyParts p = adif::key_parts(key);
    const auto word = [](std::string_view s) { return s.empty() ? std::string("-") : std::string(s); };
    std::string date = word(p.date), time = word(p.time);
    if (date.size() == 8) date = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6);
    if (time.size() == 4) time = time.substr(0, 2) + ":" + time.substr(2);
    char text[160];
    std::snprintf(text, sizeof text, columns ? "%-12s %-10s %-5s %-6s %-8s" : "%s %s %s %s %s", word(p.call).c_str(),
                  date.c_str(), time.c_str(), word(p.band).c_str(), word(p.mode).c_str());
    // Parts of the key come from the log, so the text passes through terminal_safe before it is
    // printed; snprintf has already cut it to the buffer.
    return adif::terminal_safe(text);
}

// The five spaces in the heading match the width of "%3zu) ", three digits, a bracket and a space.
// The numbers start at 1, as picks expects them back.
void list(std::FILE* to, const std::vector<Found>& found, bool numbered) {
    std::fprintf(to, "%s%-7s %-12s %-10s %-5s %-6s %-8s %s\n", numbered ? "     " : "", "Record", "Call", "Date",
                 "Time", "Band", "Mode", "Entity");
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (numbered) std::fprintf(to, "%3zu) ", i + 1);
        std::fprintf(to, "%7zu %s %s\n", found[i].record, shown_key(found[i].key).c_str(),
                     adif::terminal_safe(found[i].entity).c_str());
    }
}

// "1,3", "all": the picks among `count`, from 0; nullopt for anything else.
std::optional<std::vector<std::size_t>> picks(std::string text, std::size_t count) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Holds indexes from 0 in the order typed, without repeats: "3,1,3" among three gives 2 and 0.
    std::vector<std::size_t> out;
    if (adif::upper_ascii(text) == "ALL") {
        for (std::size_t i = 0; i < count; ++i) out.push_back(i);
        return out;
    }
    std::size_t at = 0;
    // The end of the text is included on purpose: after "1," the position equals the size, the
    // piece there is empty, and the whole answer is refused. An empty text is refused the same
    // way.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string n = text.substr(at, comma - at);
        // At most six digits, all checked, so stoul below can neither throw nor overflow.
        if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        const std::size_t i = std::stoul(n);
        if (i < 1 || i > count) return std::nullopt;
        if (std::find(out.begin(), out.end(), i - 1) == out.end()) out.push_back(i - 1);
        at = comma + 1;
    }
    return out;
}

// The confirmations file's wait: said once, then as long as it takes.
core::LockWait waiting_for(const std::string& file) {
    // The flag is kept inside the mutable lambda, so the message comes at the first call and later
    // calls only sleep 20 ms. It returns true each time and so sets no limit to the wait.
    return [file, told = false](const std::optional<core::LockHolder>& holder) mutable {
        if (!told)
            std::fprintf(stderr, "%s: %s is held by %s; waiting for it\n", kName, file.c_str(),
                         core::holder_text(holder).c_str());
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    };
}

// The log read through, each QSO handed over with its number and key.
template <class OnQso>
bool each_qso(const std::string& log_path, OnQso&& on_qso) {
    // A read error can show up after some QSOs have already been handed over. Callers therefore
    // have to look at the result before they use what they collected.
    core::WordReader log;
    if (!log.open(log_path.c_str())) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kName, log_path.c_str(), core::error_text(errno).c_str());
        return false;
    }
    adif::QsoKeyMaker keys;
    records::qso_record rec;
    std::size_t number = 0;
    // The same record object is filled again for each QSO, so a callback has to copy what it wants
    // to keep.
    records::for_each_qso(log, rec, [&](const records::qso_record& r) { on_qso(++number, keys.key(r), r); });
    if (log.failed()) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kName, log_path.c_str(),
                     core::error_text(log.error()).c_str());
        return false;
    }
    return true;
}

// Only a file that cannot be read stops the command. Problems found in its lines are printed to
// stderr, and the marks that were read are still used.
bool read_marks(const std::string& path, records::Confirmations& into) {
    const records::ConfirmationsRead read = records::read_confirmations(path, into);
    if (read.error != 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kName, path.c_str(), core::error_text(read.error).c_str());
        return false;
    }
    for (const std::string& p : read.problems)
        std::fprintf(stderr, "%s: %s: %s\n", kName, path.c_str(), adif::terminal_safe(p).c_str());
    return true;
}

// --band and --mode: the band as the keys spell it, the mode's group.
struct Narrowing {
    const char* band = nullptr;
    int group = -1;
};
// An empty result means the message has already been printed, so the callers just return 2. The
// mode is compared by group, so modes of one group match each other.
std::optional<Narrowing> narrowing(const QslOptions& options) {
    Narrowing n;
    n.band = options.band ? adif::band_name(*options.band) : nullptr;
    if (options.band && !n.band) {
        std::fprintf(stderr, "karven: qsl: --band: \"%s\" is no band (20m, 70cm)\n",
                     adif::terminal_safe(*options.band).c_str());
        return std::nullopt;
    }
    n.group = options.mode ? adif::mode_group(*options.mode) : -1;
    if (options.mode && n.group < 0) {
        std::fprintf(stderr, "karven: qsl: --mode: \"%s\" is no mode\n", adif::terminal_safe(*options.mode).c_str());
        return std::nullopt;
    }
    return n;
}

// Finds the QSOs with the call on the date, settles which of them are meant, and only then adds or
// drops their marks. More than one match is never marked by guesswork: --which, an answer at the
// terminal or a refusal decides.
int mark(const QslOptions& options) {
    const std::optional<std::string> date = date_of(options.date);
    const char* what = options.action == Action::Received ? "--received" : "--sent";
    if (!date) {
        std::fprintf(stderr, "karven: qsl: %s: \"%s\" is no date (dd/mm/yy or YYYY-MM-DD)\n", what,
                     adif::terminal_safe(options.date).c_str());
        return 2;
    }
    std::optional<std::int64_t> at;
    if (options.time) {
        const std::optional<std::string> hhmm = adif::adif_time(*options.time);
        if (!hhmm) {
            std::fprintf(stderr, "karven: qsl: --time: \"%s\" is no time (hh:mm)\n",
                         adif::terminal_safe(*options.time).c_str());
            return 2;
        }
        // Only the date and time are filled in, so the typed time gets the same minute count as
        // the keys of the log. The cut to four characters leaves out any seconds.
        at = adif::key_minutes({"", *date, hhmm->substr(0, 4), "", ""});
    }
    const std::optional<Narrowing> narrow = narrowing(options);
    if (!narrow) return 2;
    // Brought to the code page and the capitals of the log's keys, since the call is compared as
    // plain text below.
    const std::string call = adif::upper_ascii(core::cp437::from_utf8(options.call));
    std::vector<Found> found;
    const bool read =
        each_qso(options.log_path, [&](std::size_t number, const std::string& key, const records::qso_record&) {
            const adif::KeyParts p = adif::key_parts(key);
            if (p.call != call || p.date != *date) return;
            if (narrow->band && p.band != narrow->band) return;
            if (options.mode && adif::mode_group(p.mode) != narrow->group) return;
            if (at) {
                const std::optional<std::int64_t> t = adif::key_minutes(p);
                // A QSO exactly kMatchMinutes away still matches. One whose key gives no minutes
                // is left out once a time was asked for.
                if (!t || std::abs(*t - *at) > adif::kMatchMinutes) return;
            }
            found.push_back({number, key, {}});
        });
    if (!read) return 1;
    const std::string day = date->substr(0, 4) + "-" + date->substr(4, 2) + "-" + date->substr(6);
    if (found.empty()) {
        std::fprintf(stderr, "%s: no QSO with %s on %s in %s\n", kName, adif::terminal_safe(options.call).c_str(),
                     day.c_str(), options.log_path.c_str());
        return 1;
    }
    // A single match is taken at once, and --which is then not looked at.
    std::vector<std::size_t> chosen{0};
    if (found.size() > 1) {
        std::optional<std::vector<std::size_t>> p;
        if (options.which) {
            p = picks(*options.which, found.size());
            if (!p) {
                std::fprintf(stderr, "karven: qsl: --which: \"%s\" picks none of the %zu QSOs (1-%zu, 1,3, or all)\n",
                             adif::terminal_safe(*options.which).c_str(), found.size(), found.size());
                return 2;
            }
        } else if (::isatty(STDIN_FILENO)) {
            std::printf("%zu QSOs with %s on %s:\n", found.size(), adif::terminal_safe(options.call).c_str(),
                        day.c_str());
            list(stdout, found, true);
            for (;;) {
                std::printf("Which? (1-%zu, several as 1,3, or all; Enter alone: none) ", found.size());
                std::fflush(stdout);
                char line[256];
                // An empty line or the end of input leaves with status 1 before anything is
                // written. Any other answer that picks cannot read brings the question again.
                if (!std::fgets(line, sizeof line, stdin) || line[0] == '\n') {
                    std::printf("nothing marked\n");
                    return 1;
                }
                if ((p = picks(line, found.size()))) break;
            }
        } else {
            std::fprintf(stderr,
                         "%s: %zu QSOs with %s on %s; say which with --which (1-%zu, several as 1,3, or all):\n", kName,
                         found.size(), adif::terminal_safe(options.call).c_str(), day.c_str(), found.size());
            // Goes to stderr together with the message, so standard output stays empty when
            // nothing was marked.
            list(stderr, found, true);
            return 2;
        }
        chosen = *p;
    }
    // Received and sent are separate kinds, so marking or undoing one leaves the other as it is.
    const records::Confirmation kind =
        options.action == Action::Received ? records::Confirmation::Paper : records::Confirmation::Sent;
    const char* done = options.action == Action::Received ? "received" : "sent";
    const std::string file = records::confirmations_path(options.log_path);
    records::ConfirmationStore store(file);
    // The day the card came or went, today unless --on names another. It is not the date of the
    // QSO, which was used above to find it.
    std::uint32_t on = today();
    if (options.on) {
        const std::optional<std::string> d = date_of(*options.on);
        if (!d) {
            std::fprintf(stderr, "karven: qsl: --on: \"%s\" is no date (dd/mm/yy or YYYY-MM-DD)\n",
                         adif::terminal_safe(*options.on).c_str());
            return 2;
        }
        on = static_cast<std::uint32_t>(std::stoul(*d));
    }
    if (options.undo) {
        std::set<std::string, std::less<>> keys;
        for (const std::size_t i : chosen) keys.insert(found[i].key);
        // A line goes only if both its kind and its key match, so undoing a card sent keeps the
        // card received for the same QSO. Finding no such line is no failure: it reports 0 QSLs
        // with status 0.
        const records::ConfirmationStore::Rewritten r =
            store.drop([&](const records::ConfirmationLine& l) { return l.kind == kind && keys.contains(l.key); },
                       waiting_for(file));
        if (r.outcome != records::ConfirmationStore::Outcome::Stored) {
            std::fprintf(stderr, "%s: cannot write %s: %s; it is as it was\n", kName, file.c_str(),
                         core::error_text(r.error).c_str());
            return 1;
        }
        std::printf("%s: %zu QSL%s %s taken away from %s\n", kName, r.dropped, r.dropped == 1 ? "" : "s", done,
                    file.c_str());
        return 0;
    }
    std::vector<records::ConfirmationLine> lines;
    // In the order of chosen, because new_line[i] is read against chosen[i] in the report below.
    for (const std::size_t i : chosen) lines.push_back({found[i].key, kind, on});
    const records::ConfirmationStore::Appended a = store.append(lines, waiting_for(file));
    if (a.outcome != records::ConfirmationStore::Outcome::Stored) {
        std::fprintf(stderr, "%s: cannot write %s: %s; nothing marked\n", kName, file.c_str(),
                     core::error_text(a.error).c_str());
        return 1;
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Found& f = found[chosen[i]];
        // Shows the date the store holds after the append, which for a QSO marked before need not
        // be the one just asked for. The new date is used only if the key is not found.
        const std::optional<records::QsoMarks> m = store.known().find(f.key);
        const std::uint32_t when = m ? m->date(kind) : on;
        std::printf("%s: record %zu, %s: QSL %s %s%s\n", kName, f.record, shown_key(f.key, false).c_str(), done,
                    records::day_text(when).c_str(), a.new_line[i] ? "" : " (marked so before)");
    }
    return 0;
}

// Makes both lists in one pass over the log: the cards to answer, or the QSOs that none of the
// counted kinds confirms. The marks are read first, because each QSO is judged by them as it
// comes.
int lists(const QslOptions& options) {
    const std::string file = records::confirmations_path(options.log_path);
    records::Confirmations marks;
    if (!read_marks(file, marks)) return 1;
    std::string unused;
    // Without --confirmed-by, LoTW and paper count. The result is dereferenced unchecked, so this
    // fixed list has to stay one that confirming_kinds accepts.
    const award::Confirming counts =
        options.confirmed_by ? *options.confirmed_by : *award::confirming_kinds("lotw,paper", unused);
    const std::optional<Narrowing> narrow = narrowing(options);
    if (!narrow) return 2;
    // The country file for the entities: needed for --entity, else shown when there is one.
    const std::string cty = dxcc::country_file_path(options.cty);
    std::vector<std::string> problems;
    std::string error;
    const std::optional<dxcc::PrefixTable> countries = dxcc::PrefixTable::load(cty, problems, error);
    // Without a country file the lists still work and the entity column stays empty; only a filter
    // by entity cannot do without it.
    if (!countries && options.entity) {
        std::fprintf(stderr, "%s: %s\n", kName, dxcc::missing_file_message(cty, error).c_str());
        return 2;
    }
    const std::string entity = options.entity ? adif::upper_ascii(*options.entity) : std::string();
    std::vector<Found> found;
    const bool read =
        each_qso(options.log_path, [&](std::size_t number, const std::string& key, const records::qso_record& r) {
            const std::optional<records::QsoMarks> m = marks.find(key);
            if (options.action == Action::ToSend) {
                // To be answered means a paper card came and none went out, so a QSO without marks
                // is passed over here, while the other list keeps it.
                if (!m || !m->has(records::Confirmation::Paper) || m->has(records::Confirmation::Sent)) return;
            } else if (m && (m->kinds & counts.kinds) != 0) {
                return;
            }
            const adif::KeyParts p = adif::key_parts(key);
            if (narrow->band && p.band != narrow->band) return;
            if (options.mode && adif::mode_group(p.mode) != narrow->group) return;
            std::string where;
            if (countries) {
                // The station is looked up for the day of its QSO, not for today; a date that
                // cannot be read is passed as 0.
                const std::optional<std::string> date = adif::adif_date(r.a_code);
                const adif::StationPlace place =
                    adif::station_place(r.nome, &*countries, date ? dxcc::date_of(*date) : 0);
                if (place.where) where = place.where->award->prefix + " " + place.where->award->name;
                // The entity is compared by its award prefix, so "k" finds K. A QSO whose station
                // has no known entity is shown in the plain list but never under --entity.
                if (options.entity && (!place.where || place.where->award->prefix != entity)) return;
            }
            found.push_back({number, key, where});
        });
    if (!read) return 1;
    // With nothing found the table heading is left out, but the count below is still printed and
    // the status is 0.
    if (!found.empty()) list(stdout, found, false);
    if (options.action == Action::ToSend)
        std::printf("%zu QSOs whose paper QSL came and was not answered\n", found.size());
    else
        std::printf("%zu QSOs not confirmed by %s\n", found.size(), counts.words.c_str());
    return 0;
}

}  // namespace

// Received and sent change the confirmations file; any other action is a list and leaves it alone.
int run_qsl(const QslOptions& options) {
    return options.action == Action::Received || options.action == Action::Sent ? mark(options) : lists(options);
}

}  // namespace cli
