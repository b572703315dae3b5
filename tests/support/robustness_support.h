#pragma once
// What the fault tests share: the karven binary started headless as a
// process of its own (to be killed, to run beside another, to have its peak
// memory measured), the records they store and type, and a checker that
// takes a data file apart into whole records.

#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/launcher.h"

namespace robustness {

using karven_test::can_measure_memory;
using karven_test::Memory;
using karven_test::Outcome;

// `karven --headless <args>` started in `dir` (tests/support/launcher.h).
class Karven : public karven_test::Karven {
public:
    Karven(const std::string& dir, const std::vector<std::string>& args, Memory memory = Memory::NotMeasured);
};

// The usual arguments of a run with the key script in dir/.keys; the
// screens to dir/.screens when `screens` is set.
enum class Screens { Off, On };
std::vector<std::string> headless_args(Screens screens);

// The records of the fault tests, numbered: a series letter and a number
// name each one, so that every stored record is known by its bytes.
struct QsoRecord {
    char series;
    int number;
    std::string note = {};  // the last word; "n<number>" when empty
    std::string name() const;
    std::vector<std::string> answers() const;  // as typed at the eight prompts
    std::string file_bytes() const;            // as log3 holds it
};
struct Card {
    char series;
    int number;
    std::string note = {};
    std::string name() const;
    std::vector<std::string> answers() const;
    std::string file_bytes() const;  // as telefon2 holds it
};

// Keys from the main menu back to it: storing a QSO (QSL declined), and
// storing a card in the phone book (title, menu, entry, echo, menu exit).
std::string store_qso_keys(const QsoRecord& q);
std::string store_card_keys(const Card& c);

// The file taken apart into whole records of any of the series, each series
// in its own order from number 0: how many of each. Nothing when a byte does
// not begin the next record of any series, or the file ends inside one.
std::optional<std::vector<int>> whole_records(std::string_view file,
                                              const std::vector<std::function<std::string(int)>>& series);

// How many times the speaker timeline (dir/.speaker, "ms Hz" lines) starts
// the QSO store tune: its first note, 500 Hz, after silence.
int store_tunes_started(const std::string& speaker_text);

// The console text of every screen in dir/.screens, in order (FIFOs skipped).
std::string all_screens(const std::string& dir);

// Whether process `pid` holds `path` open (read from /proc/PID/fd).
bool holds_open(pid_t pid, const std::string& path);
// Reads the FIFO until its writer closes it (or 20 s pass without a byte);
// false when it cannot be opened.
bool drain(const std::string& fifo);

// Another program holding a data file's lock: `flock -x PATH sleep 600`
// started by the test in a process group of its own, until stop() ends
// the group by its id (flock and its sleep). The file is made when
// missing; the constructor returns once the lock is held.
class LockHolder {
public:
    explicit LockHolder(const std::string& path);
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    pid_t pid() const { return pid_; }  // flock's, which holds the lock
    bool holding() const { return holding_; }
    void stop();

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// A round of the kill tests: kill_run(start) starts a run and kills it
// with SIGKILL at a moment drawn at random from the part of a whole run's
// time from `from` (0 the start, 0.5 its second half) to its end,
// repeatably from `seed`, and gives how the run ended. A run that ended
// before its kill was quicker than the moments are drawn from (the first
// run is often the slowest; a busy machine's runs vary, the more so under
// the sanitizers): the next moments are drawn within its time, which is
// still a whole run, so the rounds keep killing.
class KillMoments {
public:
    using Duration = std::chrono::steady_clock::duration;
    KillMoments(Duration whole_run, unsigned seed, double from = 0.0) : random_(seed), from_(from) {
        drawn_within(whole_run);
    }
    template <class Start>
    Outcome kill_run(const Start& start) {
        const auto began = std::chrono::steady_clock::now();
        const auto run = start();
        std::this_thread::sleep_for(std::chrono::microseconds(moment_us_(random_)));
        run->kill();
        const Outcome o = run->wait();
        if (o.signal != SIGKILL) drawn_within(std::chrono::steady_clock::now() - began);
        return o;
    }

private:
    void drawn_within(Duration run) {
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(run).count();
        moment_us_ = std::uniform_int_distribution<long long>(static_cast<long long>(us * from_), us);
    }

    std::mt19937 random_;
    double from_;
    std::uniform_int_distribution<long long> moment_us_;
};

}  // namespace robustness
