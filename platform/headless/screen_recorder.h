#pragma once
// --screens DIR: each time the program is about to take a key, and once at
// exit, DIR/NNNN.png (the screen as shown) and DIR/NNNN.txt (the console's
// 80x30 grid in UTF-8, one line per row, trailing blanks cut), numbered
// from 0001.

#include <string>

#include "platform/machine.h"

namespace pc {

struct PngModule;

class ScreenRecorder final : public KeyReadObserver {
public:
    explicit ScreenRecorder(std::string dir) : dir_(std::move(dir)) {}
    void about_to_take_key(const FrameView& frame) override;
    int count() const { return count_; }
    // A screen could not be written (said once on standard error); none after it are.
    bool failed() const { return failed_; }

private:
    void fail(const std::string& why);  // `why` follows the folder's name

    std::string dir_;
    const PngModule* png_ = nullptr;  // opened for the first screen
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace pc
