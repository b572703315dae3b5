#include "platform/terminal/picture_module.h"

#include "platform/terminal/picture_encoder.h"

namespace {

std::unique_ptr<pc::term::Picture> make_picture(pc::term::PictureKind kind, int scale) {
    return std::make_unique<pc::term::PictureEncoder>(kind, scale);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::term::PictureModule* karven_picture_module() {
    static constexpr pc::term::PictureModule table{
        pc::term::PictureModule::kVersion,
        &make_picture,
    };
    return &table;
}
