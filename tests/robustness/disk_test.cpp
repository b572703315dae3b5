// Storing on a disk that refuses the write: the data file as a link to
// /dev/full, on a small full tmpfs (with no room at all, and with room for
// only the start of the record), and made read-only (immutable) after the
// program opened it. The program says so, never claims the record stored,
// and the file keeps every earlier record, with nothing after them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "kit/screen_kit.h"
#include "adif/adif_test_support.h"
#include "tests/support/karven_run.h"
#include "tests/support/robustness_support.h"

namespace {

namespace fs = std::filesystem;
using namespace robustness;

constexpr std::size_t kPage = 4096;  // tmpfs hands out room a page at a time

// A QSO or a card, stored through its entry screen.
struct Kind {
    const char* name;
    std::string data_file;
    std::function<std::string(int number, const std::string& note)> earlier;  // the records already there
    std::string store_keys;  // main menu to main menu, a key for the message included
    std::string new_bytes;
    int first_prompt_screen;  // recorded at the entry's first prompt, the file open
    bool qso;
};

const Kind kQso{"Qso",
                "log3",
                [](int n, const std::string& note) {
                    return QsoRecord{'E', n, note}.file_bytes();
                },
                store_qso_keys({'N', 0}),
                QsoRecord{'N', 0}.file_bytes(),
                3,
                true};
const Kind kCard{"Card",
                 "telefon2",
                 [](int n, const std::string& note) {
                     return Card{'E', n, note}.file_bytes();
                 },
                 store_card_keys({'N', 0}),
                 Card{'N', 0}.file_bytes(),
                 5,
                 false};

// Earlier records whose bytes end `room` bytes short of the end of their
// second page (the last one's note padded to get there).
std::string earlier_records(const Kind& kind, std::size_t room) {
    const std::size_t target = 2 * kPage - room;
    const std::size_t bare = kind.earlier(99, "").size() - 3;  // a record but for its note ("n99")
    std::string bytes;
    int n = 0;
    while (target - bytes.size() > 2 * bare + 50) bytes += kind.earlier(n++, "");
    return bytes + kind.earlier(n, std::string(target - bytes.size() - bare, 'p'));
}

// The failed store as the user sees it, and the file left as it was.
void expect_refused(const Kind& kind, const Outcome& o, const std::string& dir, const std::string& file_before,
                    const std::string& file_path) {
    EXPECT_EQ(o.status, 0) << read_file(dir + "/.stderr");
    const std::string after = read_file(file_path);
    EXPECT_TRUE(after == file_before) << "the file is not as it was before the failed store: " << file_before.size()
                                      << " bytes before, " << after.size() << " after, ending \""
                                      << after.substr(after.size() - std::min<std::size_t>(after.size(), 40)) << "\"";
    const std::string shown = all_screens(dir);
    EXPECT_NE(shown.find(std::string(kit::kWriteFailed).substr(1, 40)), std::string::npos) << "no message";
    EXPECT_EQ(shown.find("I dati immessi"), std::string::npos) << "the record was shown as stored";
    if (kind.qso) {
        EXPECT_EQ(store_tunes_started(read_file(dir + "/.speaker")), 0) << "the store tune was played";
        EXPECT_EQ(shown.find("Vuoi stampare"), std::string::npos) << "the QSL report was offered";
    }
    EXPECT_EQ(read_file(dir + "/.prn"), "");
}

Outcome store_once(const Kind& kind, const std::string& dir) {
    write_file(dir + "/.keys", karven_test::kToMenu + kind.store_keys + karven_test::kQuit);
    Karven karven(dir, headless_args(Screens::On));
    return karven.wait();
}

// A small tmpfs of its own, unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir) : dir_(dir) {
        fs::create_directory(dir_);
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Fills every page that is left, up to the last byte.
    void fill() const {
        const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(kPage, 'f');
        for (std::size_t size = kPage; size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {}
        ::close(fd);
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class FullDisk : public ::testing::TestWithParam<Kind> {};

TEST_P(FullDisk, ALinkToDevFullIsReportedAndNotClaimedStored) {
    const Kind& kind = GetParam();
    karven_test::Sandbox sb;
    fs::create_symlink("/dev/full", sb.path(kind.data_file));
    const Outcome o = store_once(kind, sb.dir());
    EXPECT_EQ(o.status, 0) << read_file(sb.path(".stderr"));
    const std::string shown = all_screens(sb.dir());
    EXPECT_NE(shown.find(std::string(kit::kWriteFailed).substr(1, 40)), std::string::npos);
    EXPECT_EQ(shown.find("I dati immessi"), std::string::npos);
    if (kind.qso) {
        EXPECT_EQ(store_tunes_started(read_file(sb.path(".speaker"))), 0);
    }
}

TEST_P(FullDisk, AFullTmpfsKeepsTheEarlierRecordsAndNoPartOfTheNewOne) {
    const Kind& kind = GetParam();
    karven_test::Sandbox sb;
    SmallDisk disk(sb.path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // No room at all; then room in the last page for only the record's start.
    for (const std::size_t room : {std::size_t{0}, kind.new_bytes.size() / 2}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        const std::string on_disk = sb.path("disk/" + kind.data_file);
        const std::string before = earlier_records(kind, room);
        ASSERT_EQ(before.size() % kPage, (kPage - room) % kPage);
        fs::remove(sb.path("disk/filler"));
        write_file(on_disk, before);
        disk.fill();
        fs::remove(sb.path(kind.data_file));
        fs::create_symlink(on_disk, sb.path(kind.data_file));
        const Outcome o = store_once(kind, sb.dir());
        expect_refused(kind, o, sb.dir(), before, on_disk);
    }
}

// An import whose record the device takes only in part: the write comes
// back short with no reason of its own, and the message gives the one the
// device has, not what errno held before.
TEST(FullDiskImport, AShortWriteIsReportedWithTheDevicesReason) {
    karven_test::Sandbox sb;
    SmallDisk disk(sb.path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string before(kPage - 20, ' ');  // the last page has room for 20 bytes
    write_file(sb.path("disk/log3"), before);
    disk.fill();
    sb.write_file("one.adi", "<CALL:4>W1AW <QSO_DATE:8>19911221 <TIME_ON:4>1040 <FREQ:4>7.05 <MODE:2>CW <EOR>\n");
    const adif_test::Result r = adif_test::karven(sb, {"adif-import", "one.adi", "--log", "disk/log3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write to disk/log3: No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(sb.path("disk/log3")), before);
}

// The file made immutable while the program holds it open for appending:
// the program is held at its first prompt (its screen file there is a
// FIFO nobody reads yet), the file is made immutable, then the program goes on.
class Immutable {
public:
    explicit Immutable(std::string path) : path_(std::move(path)) {}
    ~Immutable() { set(false); }
    bool set(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

private:
    std::string path_;
};

// Whether an immutable file refuses a write on a descriptor opened before
// (so on ext4; tmpfs lets it through).
bool immutable_stops_open_writers(const std::string& dir) {
    const std::string probe = dir + "/.probe";
    write_file(probe, "");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_APPEND);
    Immutable imm(probe);
    const bool refused = imm.set(true) && ::write(fd, "x", 1) < 0;
    ::close(fd);
    imm.set(false);
    fs::remove(probe);
    return refused;
}

TEST_P(FullDisk, AFileMadeReadOnlyAfterOpeningKeepsItsRecords) {
    const Kind& kind = GetParam();
    karven_test::Sandbox sb;
    if (!immutable_stops_open_writers(sb.dir()))
        GTEST_SKIP() << "no immutable files that stop open descriptors here (needs root on ext4 or the like)";
    const std::string path = fs::canonical(sb.dir()).string() + "/" + kind.data_file;
    const std::string before = kind.earlier(0, "") + kind.earlier(1, "") + kind.earlier(2, "");
    write_file(path, before);
    fs::create_directory(sb.path(".screens"));
    char fifo[16];
    std::snprintf(fifo, sizeof fifo, "/%04d.txt", kind.first_prompt_screen);
    ASSERT_EQ(::mkfifo((sb.path(".screens") + fifo).c_str(), 0644), 0);
    write_file(sb.path(".keys"), karven_test::kToMenu + kind.store_keys + karven_test::kQuit);

    Immutable imm(path);
    Karven karven(sb.dir(), headless_args(Screens::On));
    const pid_t pid = karven.pid();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds_open(pid, path) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(holds_open(pid, path)) << "the program never opened " << path;
    ASSERT_TRUE(imm.set(true));
    ASSERT_TRUE(drain(sb.path(".screens") + fifo));
    const Outcome o = karven.wait();
    imm.set(false);
    expect_refused(kind, o, sb.dir(), before, path);
}

INSTANTIATE_TEST_SUITE_P(Robustness, FullDisk, ::testing::Values(kQso, kCard),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
