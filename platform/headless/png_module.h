#pragma once
// The PNG writer as a module (karven-png.so, see platform/module.h): the
// program opens it only for the first screen it writes with --screens, so
// that a run without them loads neither libpng nor zlib. Includes no
// libpng header.

#include <cstdint>
#include <string>

#include "platform/frame.h"

namespace pc {

struct PngModule {
    static constexpr const char* kFile = "karven-png.so";
    static constexpr const char* kEntry = "karven_png_module";
    // Raised whenever a member below, or a type it takes, changes.
    static constexpr std::uint32_t kVersion = 1;

    std::uint32_t version;
    bool (*write_screen_png)(const std::string& path, const Screen& screen);
};

}  // namespace pc

// The module's one exported symbol.
extern "C" const pc::PngModule* karven_png_module();
