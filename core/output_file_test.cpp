// The output gate on its own: the data files it refuses whatever name
// leads to them, what it writes in place, and when a file takes its name.

#include "core/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/karven_run.h"

namespace {

namespace fs = std::filesystem;
using core::OutputFile;
using karven_test::Sandbox;

// Only the kind changes, so replace stays true and wait_for_reader false; the FIFO cases below
// count on the latter to fail instead of blocking.
OutputFile::Options kind(OutputFile::Kind k) {
    OutputFile::Options options;
    options.kind = k;
    return options;
}

// The folder's names, but those the test made itself.
std::vector<std::string> names_in(const Sandbox& sb) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(sb.dir())) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted to compare with an earlier
    // listing or a literal one. A temporary file left behind would show up here as an extra name.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputGate, NoOutputTakesADataFilesPlaceWhateverNameLeadsToIt) {
    Sandbox sb;
    sb.write_file("log", "QSOs");
    core::protect_data_file(sb.path("log"));
    // With no file there is no inode to compare, so this one and its dangling link can be
    // recognised by where the name leads alone.
    core::protect_data_file(sb.path("cards"));  // not there yet
    ASSERT_EQ(::symlink("log", sb.path("to-log").c_str()), 0);
    ASSERT_EQ(::symlink("cards", sb.path("to-cards").c_str()), 0);
    // A hard link is no link to follow: only the device and inode it shares with log give it away.
    ASSERT_EQ(::link(sb.path("log").c_str(), sb.path("hard").c_str()), 0);
    // Taken after the links are made, so each refused open below must leave exactly this list.
    const std::vector<std::string> before = names_in(sb);
    const struct {
        const char* name;
        const char* data_file;
    } cases[] = {{"log", "log"}, {"to-log", "log"}, {"hard", "log"}, {"cards", "cards"}, {"to-cards", "cards"}};
    for (const auto& c : cases) {
        for (const auto k : {OutputFile::Kind::Whole, OutputFile::Kind::Live, OutputFile::Kind::Append}) {
            SCOPED_TRACE(std::string(c.name) + " as kind " + std::to_string(static_cast<int>(k)));
            OutputFile out;
            std::string reason;
            EXPECT_FALSE(out.open(sb.path(c.name), reason, kind(k)));
            // The reason gives the name that was asked for, then the data file it leads to: to-log
            // is reported as the data file log.
            EXPECT_EQ(reason,
                      sb.path(c.name) + " is the data file " + sb.path(c.data_file) + "; it is never written over");
            EXPECT_EQ(sb.read_file("log"), "QSOs");
            EXPECT_EQ(names_in(sb), before) << "nothing made, nothing left";
        }
    }
    // A name that a data file takes while the output is written.
    OutputFile late;
    std::string reason;
    ASSERT_TRUE(late.open(sb.path("late"), reason)) << reason;
    late.write("picture");
    // The name was free when the output was opened, so only a second check at commit can catch
    // this. Replacing the link would leave log intact too, which is why the failed commit is
    // asserted and not just the contents.
    ASSERT_EQ(::symlink("log", sb.path("late").c_str()), 0);
    EXPECT_FALSE(late.commit(reason));
    EXPECT_EQ(sb.read_file("log"), "QSOs");
}

TEST(OutputGate, AFileTakesItsNameOnlyWhenWholeAndNeverThroughALink) {
    Sandbox sb;
    sb.write_file("out", "old");
    // A mode other than the common 0644, so that finding it again after the commit shows it was
    // carried over to the new file.
    ASSERT_EQ(::chmod(sb.path("out").c_str(), 0640), 0);
    sb.write_file("target", "the link's");
    ASSERT_EQ(::symlink("target", sb.path("link").c_str()), 0);

    std::string reason;
    {
        OutputFile out;
        ASSERT_TRUE(out.open(sb.path("out"), reason)) << reason;
        out.write("new");
        EXPECT_EQ(sb.read_file("out"), "old") << "not before it is whole";
    }  // not committed: gone
    EXPECT_EQ(sb.read_file("out"), "old");
    EXPECT_EQ(names_in(sb), (std::vector<std::string>{"link", "out", "target"}));

    OutputFile out;
    ASSERT_TRUE(out.open(sb.path("out"), reason)) << reason;
    EXPECT_TRUE(out.write(std::string(200000, 'n')));  // past the buffer
    ASSERT_TRUE(out.commit(reason)) << reason;
    EXPECT_EQ(sb.read_file("out"), std::string(200000, 'n'));
    struct stat st {};
    ASSERT_EQ(::stat(sb.path("out").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file's permissions kept";

    OutputFile over_link;
    ASSERT_TRUE(over_link.open(sb.path("link"), reason)) << reason;
    over_link.write("mine");
    ASSERT_TRUE(over_link.commit(reason)) << reason;
    // Reading follows links, so this would pass even if the bytes had gone into target; the next
    // two checks rule that out.
    EXPECT_EQ(sb.read_file("link"), "mine");
    EXPECT_FALSE(fs::is_symlink(sb.path("link")));
    EXPECT_EQ(sb.read_file("target"), "the link's");

    OutputFile nowhere;
    // The temporary file belongs in the target's folder, so a missing folder already fails at
    // open, before anything is written.
    EXPECT_FALSE(nowhere.open(sb.path("no/such/out"), reason));
    EXPECT_EQ(reason, "cannot write " + sb.path("no/such/out") + ": No such file or directory");
    EXPECT_FALSE(nowhere.open(sb.dir(), reason));
    EXPECT_EQ(reason, "cannot write " + sb.dir() + ": Is a directory");
}

TEST(OutputGate, ANameThatMustBeFreeIsNeverTaken) {
    Sandbox sb;
    sb.write_file("taken", "kept");
    OutputFile::Options never_over;
    never_over.replace = false;
    std::string reason;
    OutputFile out;
    EXPECT_FALSE(out.open(sb.path("taken"), reason, never_over));
    EXPECT_EQ(errno, EEXIST);
    // The same object is used again: a refused open leaves it ready for another name.
    ASSERT_TRUE(out.open(sb.path("free"), reason, never_over)) << reason;
    out.write("page");
    // The name is taken between open and commit. The failed commit keeps the written page, so
    // commit_as can give it another name without writing it again.
    sb.write_file("free", "came first");
    EXPECT_FALSE(out.commit(reason));
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(out.commit_as(sb.path("next"), reason)) << reason;
    EXPECT_EQ(sb.read_file("free"), "came first");
    EXPECT_EQ(sb.read_file("next"), "page");
    EXPECT_EQ(sb.read_file("taken"), "kept");
    EXPECT_EQ(names_in(sb), (std::vector<std::string>{"free", "next", "taken"}));
}

TEST(OutputGate, ALiveFileHasItsNameFromTheStart) {
    Sandbox sb;
    sb.write_file("target", "the link's");
    ASSERT_EQ(::symlink("target", sb.path("speaker").c_str()), 0);
    OutputFile out;
    std::string reason;
    ASSERT_TRUE(out.open(sb.path("speaker"), reason, kind(OutputFile::Kind::Live))) << reason;
    // Empty, not "the link's": the fresh file replaced the link at open, before any write.
    EXPECT_EQ(sb.read_file("speaker"), "");
    out.write("0 200\n");
    // Writes are buffered, so a reader sees these bytes only after the flush.
    ASSERT_EQ(out.flush(), 0);
    EXPECT_EQ(sb.read_file("speaker"), "0 200\n") << "read while it is written";
    EXPECT_EQ(sb.read_file("target"), "the link's");
    EXPECT_TRUE(out.commit(reason)) << reason;
}

TEST(OutputGate, DevicesAndFifosAreWrittenInPlaceAndNeverWaitedFor) {
    Sandbox sb;
    std::string reason;
    OutputFile null;
    ASSERT_TRUE(null.open("/dev/null", reason)) << reason;
    EXPECT_TRUE(null.in_place());
    null.write("gone");
    EXPECT_TRUE(null.commit(reason)) << reason;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // Had the commit renamed a file over the name, this would be a regular file.
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const std::string fifo = sb.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const auto k : {OutputFile::Kind::Whole, OutputFile::Kind::Live, OutputFile::Kind::Append}) {
        OutputFile none;
        EXPECT_FALSE(none.open(fifo, reason, kind(k)));
        EXPECT_EQ(reason, "cannot write " + fifo + ": nothing is reading it");
        EXPECT_EQ(none.cause(), "nothing is reading it");
    }
    std::string got;
    // Reader and writer may arrive in either order, as each waits for the other to open the FIFO.
    std::thread reader([&] { got = sb.read_file("fifo"); });
    OutputFile::Options wait;
    wait.wait_for_reader = true;
    OutputFile out;
    ASSERT_TRUE(out.open(fifo, reason, wait)) << reason;
    out.write("to the reader");
    EXPECT_TRUE(out.commit(reason)) << reason;
    // Joined only after the commit, whose close gives the reader its end of file; got may be read
    // only once the thread is done.
    reader.join();
    EXPECT_EQ(got, "to the reader");
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a FIFO";
}

TEST(OutputGate, AppendingKeepsWhatIsThere) {
    Sandbox sb;
    sb.write_file("prn", "first\f");
    std::string reason;
    OutputFile out;
    ASSERT_TRUE(out.open(sb.path("prn"), reason, kind(OutputFile::Kind::Append))) << reason;
    out.write("second\f");
    ASSERT_TRUE(out.commit(reason)) << reason;
    // A Whole output would have left only the second job here.
    EXPECT_EQ(sb.read_file("prn"), "first\fsecond\f");
}

}  // namespace
