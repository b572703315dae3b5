#pragma once
// The one way a test starts the karven binary: fork and exec in a folder,
// standard input from /dev/null, standard output and error into
// <dir>/.stdout and <dir>/.stderr, ended by its process id, never by name.
// Every wait has a time limit, so a program that hangs fails its test
// instead of stalling the suite.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace karven_test {

// How a process ended, and the most memory it held.
struct Outcome {
    int status = -1;         // exit status; -1 when ended by a signal
    int signal = 0;          // the signal that ended it, or 0
    long peak_rss_kb = -1;   // when measured
    bool timed_out = false;  // killed at the time limit
    // The status a shell would report: 128 + the signal when killed.
    int shell_status() const { return signal ? 128 + signal : status; }
};

// The longest a test waits for one run, well inside the test's own limit.
inline constexpr std::chrono::seconds kRunLimit{200};

// Its peak memory is measured by /usr/bin/time when asked (the test's own
// memory would count in a peak taken here: the child starts as its copy).
enum class Memory { NotMeasured, Measured };
bool can_measure_memory();

// Where standard output goes: a file of `dir` (or an absolute path),
// written over or appended to, as a shell's > and >> would.
struct Stdout {
    std::string file = ".stdout";
    bool append = false;
};

// `karven <args>` started in `dir`, with `env` ("NAME=value") added to the
// environment; `binary` a copy of the program to run instead of the one
// built (empty: the one built).
class Karven {
public:
    Karven(const std::string& dir, const std::vector<std::string>& args, Memory memory = Memory::NotMeasured,
           const std::vector<std::string>& env = {}, const Stdout& out = {}, const std::string& binary = {});
    ~Karven();  // kills and reaps the process when still running
    Karven(const Karven&) = delete;
    Karven& operator=(const Karven&) = delete;

    void kill();  // SIGKILL, at once
    // Until it ends, or the limit passes (then it is killed: timed_out).
    Outcome wait(std::chrono::milliseconds limit = kRunLimit);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string peak_file_;  // /usr/bin/time's report, when measured
};

// Starts `karven <args>` in `dir` and waits for it to end.
Outcome run_karven(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, const Stdout& out = {}, const std::string& binary = {});

}  // namespace karven_test
