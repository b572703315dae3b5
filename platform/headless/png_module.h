#pragma once
// The PNG writer as a module (karven-png.so, see core/module.h): the
// program opens it only for the first screen it writes with --screens, so
// that a run without them loads neither libpng nor zlib. Includes no
// libpng header.

#include <cstdint>
#include <string>

#include "core/module.h"
#include "platform/frame.h"

namespace pc {

struct PngModule {
    // Raise the version whenever a member below, or a type it takes, changes.
    KARVEN_MODULE_TABLE(png, 2);
    bool (*write_screen_png)(const std::string& path, const Screen& screen);
};

}  // namespace pc
