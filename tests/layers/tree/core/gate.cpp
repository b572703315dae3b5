// The file core is where outputs are opened.
#include <cstdio>
#include <fcntl.h>

int gate(const char* path) {
    std::fopen(path, "wb");
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
}
