#include "platform/headless/screen_recorder.h"

#include <cstdio>
#include <fstream>

#include "platform/headless/png_io.h"

namespace pc {

void ScreenRecorder::about_to_take_key(const Screen& screen, const Console& console) {
    if (failed_) return;
    ++count_;
    char name[32];
    std::snprintf(name, sizeof name, "/%04d", count_);
    const std::string base = dir_ + name;
    std::ofstream txt(base + ".txt", std::ios::binary | std::ios::trunc);
    txt << console.text_utf8();
    txt.close();
    if (!txt || !write_screen_png(base + ".png", screen)) {
        failed_ = true;
        std::fprintf(stderr, "karven: cannot write screens to %s\n", dir_.c_str());
    }
}

}  // namespace pc
