// karven --terminal=sixel in a pseudo-terminal: the images it writes,
// decoded here, are the screens --screens saves at the same moments.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/headless/png_io.h"
#include "tests/support/launcher.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// A sixel image: the colour registers as the terminal would take them (per
// cent of full intensity), unset pixels marked.
struct SixelImage {
    int width = 0, height = 0;
    std::vector<std::optional<pc::Rgb>> pixels;
};

std::optional<SixelImage> decode_sixel(std::string_view s) {
    // ESC P params q ... ESC backslash
    const std::size_t q = s.find('q');
    if (s.substr(0, 2) != "\x1bP" || q == std::string_view::npos) return std::nullopt;
    std::size_t i = q + 1;
    auto number = [&]() {
        int n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
        return n;
    };
    SixelImage img;
    pc::Rgb palette[256] = {};
    int colour = 0, x = 0, y = 0;
    auto plot = [&](char c, int n) {
        const int bits = c - 63;
        for (int k = 0; k < n; ++k, ++x)
            for (int b = 0; b < 6; ++b)
                if ((bits >> b) & 1) {
                    if (x >= img.width || y + b >= img.height) return false;
                    img.pixels[static_cast<std::size_t>((y + b) * img.width + x)] = palette[colour];
                }
        return true;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\x1b') break;
        if (c == '"') {
            ++i;
            number();
            ++i;
            number();
            ++i;
            img.width = number();
            ++i;
            img.height = number();
            img.pixels.assign(static_cast<std::size_t>(img.width * img.height), std::nullopt);
        } else if (c == '#') {
            ++i;
            colour = number() & 255;
            if (i < s.size() && s[i] == ';') {
                ++i;
                const int kind = number();
                ++i;
                const int r = number();
                ++i;
                const int g = number();
                ++i;
                const int b = number();
                if (kind != 2) return std::nullopt;
                auto to8 = [](int pct) { return static_cast<std::uint8_t>((pct * 255 + 50) / 100); };
                palette[colour] = {to8(r), to8(g), to8(b)};
            }
        } else if (c == '!') {
            ++i;
            const int n = number();
            if (!plot(s[i++], n)) return std::nullopt;
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            y += 6;
            ++i;
        } else if (c >= 63 && c <= 126) {
            if (!plot(c, 1)) return std::nullopt;
            ++i;
        } else {
            ++i;
        }
    }
    return img;
}

// Every pixel set, and each the PNG's colour up to the per-cent steps of
// sixel colours.
void expect_same_picture(const SixelImage& img, const fs::path& png) {
    const auto want = pc::read_png(png.string());
    ASSERT_TRUE(want) << png;
    ASSERT_EQ(img.width, want->width);
    ASSERT_EQ(img.height, want->height);
    int wrong = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto& got = img.pixels[static_cast<std::size_t>(y * img.width + x)];
            const pc::Rgb w = want->at(x, y);
            if (!got || std::abs(got->r - w.r) > 2 || std::abs(got->g - w.g) > 2 || std::abs(got->b - w.b) > 2) {
                if (++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y << " differs from " << png;
            }
        }
    EXPECT_EQ(wrong, 0);
}

// What the terminal shows after `img`, placed at the cell where the
// cursor went before it (the program sends only the cells that changed).
void lay_over(SixelImage& shown, const SixelImage& img, int row, int column, int cell_width, int cell_height) {
    const int left = (column - 1) * cell_width, top = (row - 1) * cell_height;
    ASSERT_LE(left + img.width, shown.width);
    ASSERT_LE(top + img.height, shown.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto& p = img.pixels[static_cast<std::size_t>(y * img.width + x)];
            ASSERT_TRUE(p) << "a part of the image leaves pixel " << x << "," << y << " unset";
            shown.pixels[static_cast<std::size_t>((top + y) * shown.width + left + x)] = p;
        }
}

// The file, once the program has written it.
fs::path when_there(const fs::path& file) {
    for (int i = 0; i < 100 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return file;
}

class SixelInAPty : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("karven_sixel_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
        fs::remove_all(dir_);
    }

    void start(std::vector<std::string> args) {
        struct winsize ws {
            40, 100, 1000, 800
        };
        pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            // the terminal this test plays, whatever ran the tests
            ::setenv("TERM", "xterm-256color", 1);
            std::vector<char*> argv{const_cast<char*>(KARVEN_BINARY)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(KARVEN_BINARY, argv.data());
            ::_exit(127);
        }
    }

    // Reads until `done` holds for what was read, or the time is up.
    bool read_until(const std::function<bool()>& done, int seconds = 20) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return done();
            out_.append(buf, static_cast<std::size_t>(n));
            // Answer every device-attributes question as a sixel terminal
            // (the program asks one after each image, too).
            for (std::size_t at; (at = out_.find("\x1b[c", asked_)) != std::string::npos; asked_ = at + 3)
                write("\x1b[?62;4;22c");
        }
        return true;
    }
    void write(std::string_view bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The next sixel image, with the cursor move just before it if any.
    std::optional<std::string> next_sixel(int seconds = 20) {
        std::size_t begin = std::string::npos, end = std::string::npos;
        const bool got = read_until(
            [&] {
                begin = out_.find("\x1bP", seen_);
                if (begin == std::string::npos) return false;
                end = out_.find("\x1b\\", begin);
                return end != std::string::npos;
            },
            seconds);
        if (!got) return std::nullopt;
        seen_ = end + 2;
        const std::size_t move = out_.rfind("\x1b[", begin);
        if (move != std::string::npos && move + 3 < begin &&
            out_.find_first_not_of("0123456789;", move + 2) == begin - 1 && out_[begin - 1] == 'H')
            begin = move;
        return out_.substr(begin, end + 2 - begin);
    }

    int wait_exit(int seconds = 20) {
        int status = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            read_until([] { return true; });
            struct pollfd p {
                fd_, POLLIN, 0
            };
            if (::poll(&p, 1, 50) > 0) {
                char buf[65536];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) out_.append(buf, static_cast<std::size_t>(n));
            }
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // what it wrote last, still in the pty
                for (struct pollfd q{fd_, POLLIN, 0}; ::poll(&q, 1, 100) > 0;) {
                    char buf[65536];
                    const ssize_t n = ::read(fd_, buf, sizeof buf);
                    if (n <= 0) break;
                    out_.append(buf, static_cast<std::size_t>(n));
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

    fs::path dir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string out_;
    std::size_t seen_ = 0;
    std::size_t asked_ = 0;  // where the questions not yet answered start
};

// An image sent after the first, laid over what the terminal shows: at the
// cell its cursor move names (cells of 10x20 pixels, as the pty says).
void lay_part(SixelImage& shown, const std::string& part) {
    int row = 1, column = 1;
    std::size_t at = 0;
    if (part.rfind("\x1b[", 0) == 0) {
        ASSERT_EQ(std::sscanf(part.c_str(), "\x1b[%d;%dH", &row, &column), 2) << part.substr(0, 20);
        at = part.find("\x1bP");
    }
    const auto img = decode_sixel(std::string_view(part).substr(at));
    ASSERT_TRUE(img);
    lay_over(shown, *img, row, column, 10, 20);
}

TEST_F(SixelInAPty, ImagesAreTheScreensAndKeysBringTheNext) {
    start({"--terminal=sixel", "--scale", "1", "--mute", "--screens", "shots"});
    const auto title = next_sixel();
    ASSERT_TRUE(title);
    ASSERT_EQ(title->rfind("\x1bP", 0), 0u) << "the first image is not whole, at the top";
    const auto title_img = decode_sixel(*title);
    ASSERT_TRUE(title_img);
    expect_same_picture(*title_img, dir_ / "shots" / "0001.png");

    SixelImage shown = *title_img;
    write("x");  // any key: the main menu
    const auto menu = next_sixel();
    ASSERT_TRUE(menu);
    lay_part(shown, *menu);
    expect_same_picture(shown, when_there(dir_ / "shots" / "0002.png"));

    // The entry screen, and one letter typed: the letter's cell, not the
    // whole screen again.
    write("i");
    const auto entry = next_sixel();
    ASSERT_TRUE(entry);
    lay_part(shown, *entry);
    expect_same_picture(shown, when_there(dir_ / "shots" / "0003.png"));
    write("A");
    const auto letter = next_sixel();
    ASSERT_TRUE(letter);
    EXPECT_LT(letter->size(), 2000u);
    lay_part(shown, *letter);
    // The rest of the QSO, not stored: back at the menu, each change laid
    // over the last.
    write("LFA\r21/12/91\r10:40\r7.05\rSSB\r59\rX\rY\rn");
    when_there(dir_ / "shots" / "0012.png");  // the answers, the question, the menu
    while (const auto part = next_sixel(4)) lay_part(shown, *part);
    expect_same_picture(shown, dir_ / "shots" / "0012.png");

    write("u");  // the farewell; a key ends it
    ASSERT_TRUE(next_sixel());
    write("x");
    EXPECT_EQ(wait_exit(), 0);
    // The terminal given back: main screen, cursor shown.
    EXPECT_NE(out_.rfind("\x1b[?25h\x1b[?1049l"), std::string::npos);
}

// Without a terminal, or without a display: a clear message and status.
// The launcher gives the program /dev/null as its standard input.
TEST_F(SixelInAPty, RefusalsSayWhatToDo) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--terminal=text"}, 2, "--terminal needs a terminal"},
        {{"--terminal=sixel"}, 2, "--terminal needs a terminal"},
        {{"--terminal=ascii"}, 2, "--terminal=MODE needs auto, sixel, kitty or text"},
        {{}, 255, "run with --terminal or --headless"},
    };
    for (const auto& c : cases) {
        const std::string what = c.args.empty() ? "no options" : c.args[0];
        const auto outcome =
            karven_test::run_karven(dir_.string(), c.args, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
        EXPECT_EQ(outcome.shell_status(), c.status) << what;
        std::ifstream in(dir_ / ".stderr");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << what << ": " << text;
    }
}

// Another program holds log3 when a QSO is stored: the terminal's title
// says so, with who holds it, until the lock is free; the record is stored
// then and the title is KAR-VEN again. Ended by SIGTERM while it waits, the
// program says the record on standard error (the messages written again
// once the terminal is given back) and stores it nowhere.
class HeldLogInAPty : public SixelInAPty {
protected:
    void store_while_held(const robustness::LockHolder& other) {
        start({"--terminal=text", "--mute"});
        ASSERT_TRUE(read_until([&] { return out_.find("\x1b[?1049h") != std::string::npos; }));  // the title screen
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        write("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        write("iALFA\r21/12/91\r10:40\r7.05\rSSB\r59\rRoma\rprova\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        write("s");
        const std::string waiting =
            "waiting for log3, held by process " + std::to_string(other.pid()) + " (flock); the record is stored";
        ASSERT_TRUE(read_until([&] { return out_.find(waiting) != std::string::npos; })) << "no title says the wait";
        told_at_ = out_.find(waiting);
    }
    std::size_t told_at_ = 0;
};

TEST_F(HeldLogInAPty, TheTitleSaysTheWaitAndTheRecordIsStoredWhenTheLockIsFree) {
    robustness::LockHolder other((dir_ / "log3").string());
    ASSERT_TRUE(other.holding());
    store_while_held(other);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(robustness::read_file((dir_ / "log3").string()), "");
    other.stop();
    ASSERT_TRUE(read_until([&] {
        return out_.find("KAR-VEN\x07", told_at_) != std::string::npos ||
               out_.find("KAR-VEN\x1b\\", told_at_) != std::string::npos;
    })) << "the title did not come back";
    write("n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write("u");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write("x");
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(robustness::read_file((dir_ / "log3").string()),
              "\r\n ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova \r\n");
}

TEST_F(HeldLogInAPty, EndedWhileItWaitsTheProgramSaysTheRecord) {
    robustness::LockHolder other((dir_ / "log3").string());
    ASSERT_TRUE(other.holding());
    store_while_held(other);
    ::kill(pid_, SIGTERM);
    EXPECT_EQ(wait_exit(), 128 + SIGTERM);
    EXPECT_NE(out_.find("this record was not stored, type it again: ALFA 21/12/91 10:40 7.050000 SSB 59 Roma prova"),
              std::string::npos);
    EXPECT_EQ(robustness::read_file((dir_ / "log3").string()), "");
}

}  // namespace
