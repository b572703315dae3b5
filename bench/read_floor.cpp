// The floor a pass over a file is measured against: the whole file read
// with pread by THREADS threads into buffers each reuses, parts of 128 KiB
// taken in turn, and nothing done with the bytes. The timing scripts time
// it as a process, the way they time karven.
//
//   karven_read_floor THREADS FILE
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: karven_read_floor THREADS FILE\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (threads < 1 || fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    constexpr std::size_t kPart = 128 << 10;
    const std::uint64_t parts = (static_cast<std::uint64_t>(st.st_size) + kPart - 1) / kPart;
    std::atomic<std::uint64_t> next{0}, bytes{0};
    auto read_parts = [&] {
        const std::unique_ptr<char[]> buf(new char[kPart]);
        for (std::uint64_t i = next++; i < parts; i = next++) {
            ssize_t n;
            do n = ::pread(fd, buf.get(), kPart, static_cast<off_t>(i * kPart));
            while (n < 0 && errno == EINTR);
            if (n > 0) bytes += static_cast<std::uint64_t>(n);
        }
    };
    std::vector<std::thread> others;
    for (int t = 1; t < threads; ++t) others.emplace_back(read_parts);
    read_parts();
    for (std::thread& t : others) t.join();
    return bytes == static_cast<std::uint64_t>(st.st_size) ? 0 : 1;
}
