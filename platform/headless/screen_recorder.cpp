/*
 * Saves a numbered pair of files per call: the console's text first, then the screen as a PNG
 * through a module loaded on first use. The first failure sets failed_, which makes later calls
 * return at once.
 */
#include "platform/headless/screen_recorder.h"

#include <cstdio>

#include "platform/headless/png_io.h"
#include "platform/headless/png_module.h"
#include "core/module.h"
#include "core/output_file.h"

namespace pc {

void ScreenRecorder::about_to_take_key(const FrameView& frame) {
    if (failed_) return;
    ++count_;
    char name[32];
    // Pads to four digits but never cuts: 12 gives "/0012", 12345 gives "/12345".
    std::snprintf(name, sizeof name, "/%04d", count_);
    const std::string base = dir_ + name;
    core::OutputFile txt;
    std::string reason;
    if (!txt.open(base + ".txt", reason, screen_file_options()) || !txt.write(frame.console().text_utf8()) ||
        !txt.commit(reason))
        return fail("");
    if (!png_) {
        std::string error;
        png_ = core::load_module<PngModule>(error);
        if (!png_) return fail(": " + error);
    }
    if (!png_->write_screen_png(base + ".png", *frame.screen())) fail("");
}

void ScreenRecorder::fail(const std::string& why) {
    failed_ = true;
    std::fprintf(stderr, "karven: cannot write screens to %s%s\n", dir_.c_str(), why.c_str());
}

}  // namespace pc
