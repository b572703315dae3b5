// The two gates of the file core (core/output_file.h, core/input_file.h)
// as users meet them, the real program run end to end: no command writes
// over a data file or through a link planted beside its output, no device
// or FIFO given as a file hangs a run or is replaced, and the screens that
// read the data files refuse a device instead of reading it for ever.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cards/cards_test_support.h"
#include "log/log_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/launcher.h"
#include "tests/support/robustness_support.h"
#include "wsjtx/wsjtx_test_support.h"

namespace {

namespace fs = std::filesystem;
using karven_test::Karven;
using karven_test::Outcome;
using karven_test::Sandbox;
using namespace std::chrono_literals;

// Debian's country file, whatever KARVEN_CTY says outside.
const std::vector<std::string> kDebianCountries = {"KARVEN_CTY="};

const std::string kLog = log_test::record_line("IK2ABC 21/12/91 10:40 14.195000 USB 59 Milano -");
const std::string kPhoneBook = " ROSSI 02 123456 Milano - \r\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A run that must end on its own well within `limit` (a hang fails the
// test at the limit, the program then killed).
Outcome run_within(const Sandbox& sb, const std::vector<std::string>& args, std::chrono::milliseconds limit = 20s,
                   const std::vector<std::string>& env = kDebianCountries) {
    Karven karven(sb.dir(), args, karven_test::Memory::NotMeasured, env);
    return karven.wait(limit);
}

TEST(OutputGate, NoCommandWritesOverADataFile) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* data_file;
    } cases[] = {
        {{"dxcc", "--output", "telefon2"}, 1, "telefon2"},
        {{"dxcc", "--output", "freq2"}, 1, "freq2"},  // not there yet
        {{"dxcc", "--log", "sub/log3", "--output", "log3"}, 1, "log3"},
        {{"adif-export", "--output", "telefon2"}, 1, "telefon2"},
        {{"adif-export", "--log", "sub/log3", "--output", "log3"}, 1, "log3"},
        {{"--headless", "--keys", "keys", "--speaker", "log3"}, 2, "log3"},
        {{"--headless", "--keys", "keys", "--wav", "log3"}, 2, "log3"},
        {{"--headless", "--keys", "keys", "--wav", "to-freq2"}, 2, "freq2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 3] + " " + c.args.back());
        Sandbox sb;
        sb.write_file("log3", kLog);
        sb.write_file("telefon2", kPhoneBook);
        fs::create_directory(sb.path("sub"));
        sb.write_file("sub/log3", kLog);
        sb.write_file("keys", karven_test::kToMenu + karven_test::kQuit);
        ASSERT_EQ(::symlink("freq2", sb.path("to-freq2").c_str()), 0);
        const Outcome o = run_within(sb, c.args);
        EXPECT_EQ(o.shell_status(), c.status) << sb.read_file(".stderr");
        EXPECT_TRUE(has(sb.read_file(".stderr"),
                        std::string(" is the data file ") + c.data_file + "; it is never written over"))
            << sb.read_file(".stderr");
        EXPECT_EQ(sb.read_file("log3"), kLog);
        EXPECT_EQ(sb.read_file("telefon2"), kPhoneBook);
        EXPECT_FALSE(sb.exists("freq2"));
    }
}

// The old fixed name beside the output (PATH.part), made a link to a data
// file by someone else, is nobody's business: the picture is written under
// a fresh name of its own.
TEST(OutputGate, ALinkPlantedBesideAPictureIsNeverFollowed) {
    Sandbox sb;
    sb.write_file("log3", kLog);
    sb.write_file("telefon2", kPhoneBook);
    sb.write_file("freq2", " 7.050 ROMA 5/9 EU - \r\n");
    const struct {
        const char* picture;
        const char* data_file;
        std::string starts;
    } cases[] = {{"x.pdf", "telefon2", "%PDF-"}, {"x.svg", "freq2", "<?xml"}, {"x.png", "log3", "\x89PNG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string data = sb.read_file(c.data_file);
        ASSERT_EQ(::symlink(c.data_file, sb.path(std::string(c.picture) + ".part").c_str()), 0);
        const Outcome o = run_within(sb, {"dxcc", "--output", c.picture, "--locator", "JN45LL"});
        EXPECT_EQ(o.shell_status(), 0) << sb.read_file(".stderr");
        EXPECT_EQ(sb.read_file(c.data_file), data);
        EXPECT_EQ(sb.read_file(c.picture).substr(0, c.starts.size()), c.starts);
    }
}

// A FIFO or a device given as the output is written in place: a FIFO
// nobody reads fails at once, one with a reader gets the bytes and stays a
// FIFO, /dev/null stays a device.
TEST(OutputGate, DevicesAndFifosAsOutputsNeverHangAndStayWhatTheyAre) {
    Sandbox sb;
    sb.write_file("log3", kLog);
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(sb.path("fifo.pdf").c_str(), 0644), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"dxcc", "--output", "fifo"},
                                                 {"dxcc", "--output", "fifo.pdf", "--lat", "45", "--lon", "9"},
                                                 {"adif-export", "--output", "fifo"},
                                                 {"print-pdf", "log3", "--output", "fifo"}}) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const std::string& output = args[args[0] == "print-pdf" ? 3 : 2];
        const Outcome o = run_within(sb, args);
        EXPECT_FALSE(o.timed_out) << "waited for a reader";
        EXPECT_EQ(o.shell_status(), 1);
        EXPECT_TRUE(has(sb.read_file(".stderr"), "cannot write " + output + ": nothing is reading it"))
            << sb.read_file(".stderr");
    }
    std::string got;
    std::thread reader([&] { got = sb.read_file("fifo.pdf"); });
    const Outcome o = run_within(sb, {"dxcc", "--output", "fifo.pdf", "--lat", "45", "--lon", "9"});
    // A writer of the test's own, should the program never have opened it.
    if (const int unblock = ::open(sb.path("fifo.pdf").c_str(), O_WRONLY | O_NONBLOCK); unblock >= 0) ::close(unblock);
    reader.join();
    EXPECT_EQ(o.shell_status(), 0) << sb.read_file(".stderr");
    EXPECT_EQ(got.substr(0, 5), "%PDF-");
    struct stat st {};
    ASSERT_EQ(::lstat(sb.path("fifo.pdf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "replaced by a file";

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dxcc", "--output", "/dev/null"}, {"adif-export", "--output", "/dev/null"}}) {
        EXPECT_EQ(run_within(sb, args).shell_status(), 0) << sb.read_file(".stderr");
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// A log, a country file or a key script that is a FIFO or a device is
// refused at once with the reason: never waited on, never read for ever.
// (dxcc/ reads the country file itself, the same way: its own tests hold
// dxcc's reasons.)
TEST(InputGate, DevicesAndFifosAsInputFilesAreRefusedAtOnce) {
    Sandbox sb;
    sb.write_file("log3", kLog);
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    const std::string listen = "127.0.0.1:" + std::to_string(wsjtx_test::free_udp_port());
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"wsjtx-log", "--listen", listen, "--log", "/dev/full"}, 1, "/dev/full is not a regular file"},
        {{"wsjtx-log", "--listen", listen, "--log", "/dev/null"}, 1, "/dev/null is not a regular file"},
        {{"wsjtx-log", "--listen", listen, "--log", "fifo"}, 1, "fifo is not a regular file"},
        {{"dxcc", "--log", "/dev/zero"}, 1, "cannot read /dev/zero: not a regular file"},
        {{"dxcc", "--log", "fifo"}, 1, "cannot read fifo: not a regular file"},
        {{"adif-export", "--log", "fifo"}, 1, "cannot read fifo: not a regular file"},
        {{"adif-export", "--cty", "fifo", "--output", "x.adi"},
         0,
         "cannot read the country file fifo: it is no regular"},
        {{"--headless", "--keys", "/dev/zero"}, 2, "cannot read the key script /dev/zero: it is longer than 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
        const Outcome o = run_within(sb, c.args, 10s);
        EXPECT_FALSE(o.timed_out);
        EXPECT_EQ(o.shell_status(), c.status) << sb.read_file(".stderr");
        EXPECT_TRUE(has(sb.read_file(".stderr"), c.says)) << sb.read_file(".stderr");
    }
}

// A log that became a FIFO after the listener started: the store says so,
// not a reason left over from an earlier call ("Success", "No such file").
TEST(InputGate, AListenersLogThatTurnsIntoAFifoSaysWhatItIs) {
    Sandbox sb;
    const std::uint16_t port = wsjtx_test::free_udp_port();
    Karven service(sb.dir(), {"wsjtx-log", "--listen", "127.0.0.1:" + std::to_string(port)});
    bool listening = false;
    for (int i = 0; i < 2000 && !listening; ++i) {
        std::this_thread::sleep_for(10ms);
        listening = has(sb.read_file(".stdout"), "listening");
    }
    ASSERT_TRUE(listening) << sb.read_file(".stderr");
    ASSERT_EQ(::mkfifo(sb.path("log3").c_str(), 0644), 0);
    const wsjtx_test::Sender send(port);
    ASSERT_TRUE(send.send(wsjtx_test::qso_logged(wsjtx_test::Qso{})));
    for (int i = 0; i < 500 && sb.read_file(".stderr").empty(); ++i) std::this_thread::sleep_for(10ms);
    ::kill(service.pid(), SIGTERM);
    service.wait(20s);
    const std::string err = sb.read_file(".stderr");
    EXPECT_TRUE(has(err, "log3") && has(err, "not a regular file")) << err;
    EXPECT_FALSE(has(err, "Success") || has(err, "No such file")) << err;
}

// The searches, the archive and the card files' readers on a data file
// that is a device: the message of a file that cannot be opened, and the
// reason on standard error, instead of a search that never ends.
TEST(DataFileReaders, ADeviceIsAFileThatCannotBeOpened) {
    struct Case {
        const char* what;
        std::string data_file;
        std::string keys;
    };
    std::vector<Case> cases = {
        {"the search by name", "log3", karven_test::kToMenu + "r" + "ALFA\n"},
        {"the search by date", "log3", karven_test::kToMenu + "d" + "21/12/91\n"},
        {"the archive", "log3", karven_test::kToMenu + "a" + "x"},
    };
    for (const cards_test::Instance& in : cards_test::kInstances) {
        cases.push_back({"a card search", in.data_file, cards_test::to_card_menu(in) + "r" + "ROSSI\n"});
        cases.push_back({"a card browse", in.data_file, cards_test::to_card_menu(in) + "a" + "x"});
    }
    for (const Case& c : cases) {
        for (const char* device : {"/dev/zero", "/dev/full"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + c.data_file + " -> " + device);
            Sandbox sb;
            ASSERT_EQ(::symlink(device, sb.path(c.data_file).c_str()), 0);
            sb.write_file("keys", c.keys + "{wait 100}" + karven_test::kQuit);
            const Outcome o =
                run_within(sb, {"--headless", "--keys", "keys", "--screens", ".screens", "--printer", "prn.out"}, 20s);
            EXPECT_FALSE(o.timed_out) << "read for ever";
            EXPECT_EQ(o.shell_status(), 1);
            EXPECT_TRUE(has(sb.read_file(".stderr"),
                            "karven: impossibilità di aprire il file (" + c.data_file + ": not a regular file)"))
                << sb.read_file(".stderr");
            EXPECT_TRUE(has(robustness::all_screens(sb.dir()), "impossibilità di aprire il file"));
        }
    }
}

}  // namespace
