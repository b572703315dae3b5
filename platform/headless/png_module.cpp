#include "platform/headless/png_module.h"

#include "platform/headless/png_io.h"

extern "C" __attribute__((visibility("default"))) const pc::PngModule* karven_png_module() {
    static constexpr pc::PngModule table{
        pc::PngModule::kVersion,
        &pc::write_screen_png,
    };
    return &table;
}
