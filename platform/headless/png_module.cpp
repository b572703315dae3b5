/*
 * Defines the png module's entry point, with write_screen_png as its function.
 */
#include "platform/headless/png_module.h"

#include "platform/headless/png_io.h"

KARVEN_MODULE_ENTRY(png, pc::PngModule, &pc::write_screen_png)
