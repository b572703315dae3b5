// The input gate on its own: a file is a regular file, opened without
// waiting; a stream may be anything but a folder, and is read with a bound.

#include "core/input_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/word_reader.h"
#include "tests/support/karven_run.h"

namespace {

using karven_test::Sandbox;

// Each path goes through the gate twice, by open_regular_file and then by WordReader, and both
// must give the same result and the same errno. The rows set refusals for the kind of file (a
// FIFO, two devices, a folder) beside a missing name, whose error is the system's own.
TEST(InputGate, OnlyARegularFileIsAFileAndNothingIsWaitedFor) {
    Sandbox sb;
    sb.write_file("log3", " ALFA ");
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    const struct {
        std::string path;
        int error;  // 0: opened
    } cases[] = {
        {sb.path("log3"), 0},
        {sb.path("fifo"), core::kNotRegularFile},  // no writer: never waited for
        {"/dev/zero", core::kNotRegularFile},
        {"/dev/full", core::kNotRegularFile},
        {sb.dir(), EISDIR},
        {sb.path("none"), ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const int fd = core::open_regular_file(c.path.c_str());
        if (c.error == 0) {
            ASSERT_GE(fd, 0);
            // The open may not wait on a FIFO, yet the descriptor handed back has to block like an
            // ordinary one, so the flag may not remain set.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
        }
        core::WordReader in;  // the data files' reader goes through it
        EXPECT_EQ(in.open(c.path.c_str()), c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
    EXPECT_EQ(core::error_text(core::kNotRegularFile), "not a regular file");
    EXPECT_EQ(core::error_text(ENOENT), "No such file or directory");
}

TEST(InputGate, AStreamIsReadWithABound) {
    Sandbox sb;
    sb.write_file("keys", "x\n");
    std::string text;
    const int file = core::open_stream(sb.path("keys").c_str());
    ASSERT_GE(file, 0);
    // The limit is inclusive: the file holds exactly 2 bytes and a limit of 2 takes it.
    EXPECT_TRUE(core::read_bounded(file, 2, text));
    EXPECT_EQ(text, "x\n");
    ::close(file);

    const int zero = core::open_stream("/dev/zero");
    ASSERT_GE(zero, 0) << "a device is a stream";
    // This input has no end, so only the limit of 1 << 20 (1048576) bytes stops the read.
    EXPECT_FALSE(core::read_bounded(zero, 1 << 20, text));
    EXPECT_EQ(errno, EFBIG);
    ::close(zero);

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ASSERT_EQ(::write(pipe_fds[1], "abc", 3), 3);
    ::close(pipe_fds[1]);
    // The write end is closed by now, so the reader meets the end after 3 bytes instead of waiting
    // for more.
    EXPECT_TRUE(core::read_bounded(pipe_fds[0], 3, text));
    EXPECT_EQ(text, "abc");
    ::close(pipe_fds[0]);

    EXPECT_EQ(core::open_stream(sb.dir().c_str()), -1);
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
