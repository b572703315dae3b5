/*
 * Fills the module's table with a factory that hands its caller an owned PictureEncoder as a
 * Picture.
 */
#include "platform/terminal/picture_module.h"

#include "platform/terminal/picture_encoder.h"

namespace {

std::unique_ptr<pc::term::Picture> make_picture(pc::term::PictureKind kind, int scale) {
    return std::make_unique<pc::term::PictureEncoder>(kind, scale);
}

}  // namespace

KARVEN_MODULE_ENTRY(picture, pc::term::PictureModule, &make_picture)
