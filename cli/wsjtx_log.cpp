/*
 * Takes QSOs from a UDP listener into the log until a signal ends the run, and puts what the
 * listener reports into words. run_wsjtx_log builds the line writer, the voice and the listener in
 * that order, then catches the signals, binds the port, opens the log, imports any catch-up file
 * and only then enters the listener's run(). A signal reaches the listener through one file-level
 * pointer, which StopSignals sets and clears. Faults and waits go straight to standard error,
 * while the QSO lines and the counts go through the LineWriter.
 */
#include "cli/wsjtx_log.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "adif/qso_fields.h"
#include "adif/text_fold.h"
#include "cli/adif_import.h"
#include "core/cp437.h"
#include "core/input_file.h"
#include "records/station_file.h"

namespace cli {

namespace {

// A signal handler gets no context of its own, so the listener it stops has to be found here. Null
// except while a StopSignals lives, and there is room for one listener at a time.
wsjtx::Listener* g_listener = nullptr;

extern "C" void stop_listening(int) {
    if (g_listener) g_listener->stop();
}

// A record's line as the log holds it, without its line ends, safe for a
// terminal.
std::string shown(std::string_view line) {
    // Emptiness is tested first in both loops: front() and back() of an empty view are undefined,
    // and a line of nothing but blanks shrinks to that.
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n' || line.front() == ' '))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    return adif::terminal_safe(line);
}

// The signals that end the service, each stopping the listener; put back
// as they were at the end.
class StopSignals {
public:
    explicit StopSignals(wsjtx::Listener& listener) {
        // Set before the handlers go in, since a signal that came between the two would otherwise
        // find null and be lost.
        g_listener = &listener;
        // The braces zero sa_flags as well, so SA_RESTART is off and a blocking call that a signal
        // interrupts can return with EINTR.
        struct sigaction action {};
        action.sa_handler = stop_listening;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &old_[i]);
    }
    // The reverse of the constructor: the old handlers come back first, then the pointer is
    // cleared.
    ~StopSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_[i], nullptr);
        g_listener = nullptr;
    }
    // A copy would put the old handlers back and clear the pointer while the first object still
    // relies on them.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    // Slot i keeps the earlier action of kSignals[i], so both arrays must stay the same length and
    // order.
    std::array<struct sigaction, 3> old_{};
};

}  // namespace

void ListenerVoice::fault(std::string_view from, const std::string& what) {
    std::fprintf(stderr, "%s: from %.*s: %s; more of the kind are counted, not shown, until %.0f s pass without one\n",
                 name_.c_str(), static_cast<int>(from.size()), from.data(), adif::terminal_safe(what).c_str(),
                 wsjtx::kEpisodeSeconds);
}

// Without a line writer the QSO lines are dropped; faults are still said on standard error.
void ListenerVoice::stored(std::string_view line) {
    if (qso_lines_) qso_lines_->write(name_ + ": stored in " + log_path_ + ": " + shown(line) + "\n");
}

void ListenerVoice::already_there(std::string_view line) {
    if (qso_lines_) qso_lines_->write(name_ + ": already in " + log_path_ + ", skipped: " + shown(line) + "\n");
}

void ListenerVoice::waiting_for_log(const std::optional<core::LockHolder>& holder) {
    std::fprintf(stderr, "%s: %s is held by %s; the QSOs wait for it\n", name_.c_str(), log_path_.c_str(),
                 core::holder_text(holder).c_str());
}

// Builds in `set` the options that would bring the station file in line with what was heard, and
// says nothing when there are none. An empty heard call or grid asks for no change.
void ListenerVoice::station_heard(std::string_view call, std::string_view grid) {
    if (!qso_lines_) return;
    const records::StationRead read = records::read_station();
    const std::string file_call = read.file.get("call").value_or("");
    const std::string file_locator = read.file.get("locator").value_or("");
    const std::string heard_call = adif::upper_ascii(call), heard_grid = adif::upper_ascii(grid);
    std::string set;  // what karven station would set
    if (!heard_call.empty() && heard_call != adif::upper_ascii(file_call)) set += " --call " + heard_call;
    // A longer locator of the same square is no other place.
    const std::string known = adif::upper_ascii(file_locator);
    // Either locator may be the shorter: JO62 heard against JO62QM in the file is the same place,
    // JO63 is not. An empty `known` is ruled out first, because every string starts with the empty
    // one and a missing locator would pass as a match.
    const bool same_place = !known.empty() && (known.starts_with(heard_grid) || heard_grid.starts_with(known));
    if (!heard_grid.empty() && !same_place) set += " --locator " + heard_grid;
    if (set.empty()) return;
    // Past the return above at least one of the two was heard, so the text never comes out empty.
    const std::string heard = heard_call.empty()   ? "in " + heard_grid
                              : heard_grid.empty() ? "as " + heard_call
                                                   : "as " + heard_call + " in " + heard_grid;
    std::string has = file_call.empty() && file_locator.empty()
                          ? "sets no station"
                          : "says " + core::cp437::to_utf8(file_call.empty()      ? file_locator
                                                           : file_locator.empty() ? file_call
                                                                                  : file_call + " in " + file_locator);
    if (read.absent) has = "is not there";
    qso_lines_->write(name_ + ": the digital-mode program logs " + adif::terminal_safe(heard) +
                      ", and the station file " + records::kStationFile + " " + adif::terminal_safe(has) +
                      "; set it with karven station" + adif::terminal_safe(set) + "\n");
}

void ListenerVoice::write_failed(int error) {
    std::fprintf(stderr, "%s: cannot write to %s: %s; the QSOs are kept and written with the next ones\n",
                 name_.c_str(), log_path_.c_str(), core::error_text(error).c_str());
}

void ListenerVoice::written_again(std::size_t kept) {
    std::fprintf(stderr, "%s: %s written again, with the %zu QSOs kept\n", name_.c_str(), log_path_.c_str(), kept);
}

bool ListenerVoice::ended(const wsjtx::Unwritten& left, const wsjtx::Counts& counts) const {
    if (!left.lines.empty()) {
        // A held lock is named before any error number. An error of 0 gives no reason, so EIO
        // stands in for it.
        const std::string why = left.lock_held ? "it is held by " + core::holder_text(left.held_by)
                                               : core::error_text(left.error != 0 ? left.error : EIO);
        std::fprintf(stderr, "%s: cannot write to %s: %s; the %zu QSOs it could not take follow, as its lines:\n",
                     name_.c_str(), log_path_.c_str(), why.c_str(), left.lines.size());
        // Each line is put out as it is, with no line end added, so that the output can serve as
        // log lines.
        for (const std::string& line : left.lines) std::fputs(line.c_str(), stderr);
    }
    if (qso_lines_) {
        // Six counts of 20 digits and the fixed words take about half of this; a very long name
        // would be cut by snprintf, not overrun the buffer.
        char text[512];
        std::snprintf(text, sizeof text,
                      "%s: %zu datagrams received: %zu QSOs stored, %zu already in the log, %zu repeated by their "
                      "other message, %zu broken, %zu other messages\n",
                      name_.c_str(), counts.datagrams, counts.stored, counts.duplicates, counts.companions,
                      counts.broken, counts.other);
        qso_lines_->write(text);
    }
    return left.lines.empty();
}

int run_wsjtx_log(const WsjtxLogOptions& options) {
    const char* const name = "karven wsjtx-log";
    // A reader of standard output that has gone (`| head`) costs its lines,
    // not the service.
    std::signal(SIGPIPE, SIG_IGN);
    LineWriter out(STDOUT_FILENO);
    ListenerVoice voice(name, options.log_path, &out);
    wsjtx::ListenerOptions lo;
    lo.at = options.listen;
    lo.log_path = options.log_path;
    lo.events = &voice;
    wsjtx::Listener listener(lo);
    // Declared after the listener and so destroyed before it: the handlers are gone before the
    // object they point to. In the same way `voice` outlives the listener that reports to it, and
    // `out` outlives `voice`.
    const StopSignals signals(listener);
    // The port first: what comes meanwhile waits in the socket's buffer.
    if (const std::string error = listener.bind(); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 2;
    }
    if (const std::string error = listener.open_log(); !error.empty()) {
        std::fprintf(stderr, "%s: %s; nothing stored\n", name, error.c_str());
        return 1;
    }
    // Stays true when no catch-up was asked for, so that the exit status then rests on the writing
    // alone.
    bool caught_up = true;
    if (options.catch_up) {
        // What the log missed while nothing listened, into the listener's
        // own store: the import skips what the log holds.
        adif::ImportOptions missed;
        missed.adif_path = *options.catch_up;
        missed.log_path = options.log_path;
        // Lets the import ask whether a signal has come, as the listener is not yet in run() to
        // act on it.
        missed.stopped = [&listener] { return listener.stop_asked(); };
        ImportVoice import_voice(options.log_path, "karven adif-import");
        caught_up = import_voice.say(missed, adif::import_adif(missed, listener.log(), import_voice)) == 0;
        // The LineWriter writes to the descriptor itself, so text still in stdio's buffer would
        // otherwise appear after its later lines.
        std::fflush(stdout);
        if (!caught_up)
            std::fprintf(stderr, "%s: the catch-up from %s was not complete; listening all the same\n", name,
                         options.catch_up->c_str());
    }
    out.write(std::string(name) + ": listening on UDP " + listener.where() + ", storing into " + options.log_path +
              "\n");
    const wsjtx::Unwritten left = listener.run();
    // Comes before out.finish(), so that the counts are among the lines still given time to go
    // out.
    const bool written = voice.ended(left, listener.counts());
    // The lines that wait for a reader that does not read are not worth a
    // service that does not end.
    if (const std::size_t dropped = out.finish(std::chrono::seconds(1)))
        std::fprintf(stderr, "%s: standard output took no more: %zu lines were not written to it\n", name, dropped);
    return written && caught_up ? 0 : 1;
}

}  // namespace cli
