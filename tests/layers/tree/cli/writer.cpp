// Every way of opening a file for writing, outside the file core; a call
// split over lines too. clang-format keeps the lines as they are:
// clang-format off
#include <cstdio>
#include <fcntl.h>
#include <fstream>

void outputs(const char* path, const char* mode) {
    std::FILE* a = std::fopen(path, "wb");
    std::FILE* b = fopen(path,
                         "r+");
    std::FILE* c = std::fopen(path, mode);
    std::FILE* d = std::fopen(path, "rb");
    std::ofstream e(path);
    std::ifstream f(path);
    int g = ::open(path, O_WRONLY | O_CREAT, 0644);
    int h = openat(AT_FDCWD, path, O_RDWR);
    int i = creat(path, 0644);
    char temp[] = "outXXXXXX";
    int j = mkostemp(temp, 0);
    std::rename(temp, path);
    cairo_pdf_surface_create(path, 595, 842);
    // std::fopen(path, "w") in a comment is no code
    const char* text = "O_CREAT and std::fopen(path, \"w\") in a string are none either";
    object.rename(path);
    int k = ::open(path, O_RDONLY | O_NONBLOCK);
}
