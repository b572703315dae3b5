#pragma once
// The terminal's images as a module (karven-picture.so, see
// core/module.h): chafa, and the GLib it brings, are loaded only when
// the terminal shows the screen as an image, never for text.

#include <cstdint>
#include <memory>

#include "core/module.h"
#include "platform/terminal/picture.h"

namespace pc::term {

struct PictureModule {
    // Raise the version whenever a member below, or a type it takes, changes.
    KARVEN_MODULE_TABLE(picture, 4);
    std::unique_ptr<Picture> (*make_picture)(PictureKind kind, int scale);
};

}  // namespace pc::term
