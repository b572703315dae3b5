#pragma once
// The terminal's images as a module (karven-picture.so, see
// platform/module.h): chafa, and the GLib it brings, are loaded only when
// the terminal shows the screen as an image, never for text.

#include <cstdint>
#include <memory>

#include "platform/terminal/picture.h"

namespace pc::term {

struct PictureModule {
    static constexpr const char* kFile = "karven-picture.so";
    static constexpr const char* kEntry = "karven_picture_module";
    // Raised whenever a member below, or a type it takes, changes.
    static constexpr std::uint32_t kVersion = 1;

    std::uint32_t version;
    std::unique_ptr<Picture> (*make_picture)(PictureKind kind, int scale);
};

}  // namespace pc::term

// The module's one exported symbol.
extern "C" const pc::term::PictureModule* karven_picture_module();
