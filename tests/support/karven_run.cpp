/*
 * Runs the program headless in a throwaway folder and gathers what it leaves there. Sandbox::run
 * stores the keys, clears earlier output, launches the program and reads its output files into a
 * Run. The screens stay on disk and are read when asked for, so ask while the Sandbox lives and
 * before its next run, which deletes them.
 */
#include "tests/support/karven_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/cp437.h"
#include "tests/support/launcher.h"
#include "tests/support/screen_text.h"

namespace fs = std::filesystem;

namespace karven_test {

namespace {

// A file that cannot be opened reads as empty, so callers cannot tell a missing file from an empty
// one.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

Sandbox::Sandbox() {
    std::string templ = (fs::temp_directory_path() / "karven-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the folder's real name is in templ only after this
    // call.
    if (!::mkdtemp(templ.data())) std::abort();
    dir_ = templ;
}

Sandbox::~Sandbox() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void Sandbox::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Sandbox::read_file(const std::string& name) const { return slurp(path(name)); }

bool Sandbox::exists(const std::string& name) const { return fs::exists(path(name)); }

Run Sandbox::run(const std::string& keys, const std::vector<std::string>& extra_args) const {
    Run r;
    r.screens_dir = path(".screens");
    std::error_code ec;
    fs::remove_all(r.screens_dir, ec);
    write_file(".keys", keys);
    // Data files are left alone, so a second run in the same sandbox starts from what the first
    // one stored.
    std::remove(path(".speaker").c_str());
    std::remove(path(".prn").c_str());
    std::vector<std::string> args = {"--headless", "--keys",   ".keys",     "--screens", ".screens",
                                     "--speaker",  ".speaker", "--printer", ".prn"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    r.status = run_karven(dir_, args).shell_status();
    r.out = read_file(".stdout");
    r.err = read_file(".stderr");
    r.printer = read_file(".prn");
    // Tones are read as pairs; a last number without its partner is dropped.
    std::istringstream sp(read_file(".speaker"));
    Tone t{};
    while (sp >> t.at_ms >> t.freq_hz) r.speaker.push_back(t);
    return r;
}

// Counts up to the first gap: with 0001, 0002 and 0004 present the result is 2.
int Run::screen_count() const {
    int n = 0;
    char name[32];
    for (;;) {
        std::snprintf(name, sizeof name, "/%04d.txt", n + 1);
        if (!fs::exists(screens_dir + name)) return n;
        ++n;
    }
}

std::string Run::screen_text(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.txt", n);
    return slurp(screens_dir + name);
}

std::vector<std::string> Run::screen_rows(int n) const { return rows(screen_text(n)); }

std::string Run::screen_png(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", n);
    return screens_dir + name;
}

std::string Run::all_screen_text() const {
    std::string all;
    for (int i = 1, n = screen_count(); i <= n; ++i) all += screen_text(i);
    return all;
}

std::string cp437(const std::string& utf8) { return core::cp437::from_utf8(utf8); }

}  // namespace karven_test
