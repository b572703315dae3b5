#pragma once
// Runs the real karven binary headless in a fresh temporary folder, with a
// key script, and collects what it did: exit status, standard output and
// error, the speaker timeline, the printer bytes, the data files and the
// screens (--screens). Every test gets its own folder, removed afterwards.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace karven_test {

struct Tone {
    std::uint64_t at_ms;
    std::uint32_t freq_hz;
    friend bool operator==(const Tone&, const Tone&) = default;
};

class Run;

class Sandbox {
public:
    Sandbox();   // a new empty folder
    ~Sandbox();  // removed with everything in it
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;  // "" when missing
    bool exists(const std::string& name) const;

    // Runs `karven --headless --keys <script> --screens ... --speaker ...
    // --printer prn.out` plus `extra_args` in this folder. Each call is one
    // program run; screens of earlier runs are removed first.
    Run run(const std::string& keys, const std::vector<std::string>& extra_args = {}) const;

private:
    std::string dir_;
};

class Run {
public:
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    std::vector<Tone> speaker;
    std::string printer;  // bytes sent to the printer
    std::string screens_dir;

    int screen_count() const;
    // The console text of screen n (1-based), as written by --screens.
    std::string screen_text(int n) const;
    std::string last_screen_text() const { return screen_text(screen_count()); }
    // The same, one string per console row (rows() in screen_text.h).
    std::vector<std::string> screen_rows(int n) const;
    std::string screen_png(int n) const;  // its path
    // Every screen's console text, joined, for "did it show X" checks.
    std::string all_screen_text() const;
};

// The bytes of a UTF-8 text in code page 437 (for comparing files).
std::string cp437(const std::string& utf8);

// The keys that get from the start to the main menu (a key for the title)
// and from the main menu out of the program (u, then a key that ends the
// farewell animation after a while).
inline const std::string kToMenu = "x";
inline const std::string kQuit = "u{wait 200}x";

}  // namespace karven_test
