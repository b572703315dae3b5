#pragma once
// The screen as an image for a terminal that shows images: sixel, or the
// kitty graphics protocol. The image is the 640x480 screen enlarged by a
// whole factor (each pixel a square block), in the screen's own 16 colours
// exactly. The framing sequences come from libchafa's terminal database;
// the pixel data is encoded here, because chafa (1.12) cannot give what is
// needed: its sixels take their palette from a median cut of the image
// (blends such as half magenta, half red appear, and its 16-colour mode has
// a palette of its own), and its kitty images are uncompressed RGBA placed
// over a number of cells, which the terminal stretches to its own cell size
// (1.6 MB a frame, over ten seconds on a 1 Mbit/s link).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame.h"

namespace pc::term {

enum class PictureKind { Sixel, Kitty };

// One character cell of the terminal, in pixels.
struct CellSize {
    int width = 0, height = 0;
};

// What the front end sees of an encoder: PictureEncoder
// (platform/terminal/picture_encoder.h) is the one, in the module
// karven-picture.so (platform/terminal/picture_module.h), so that a
// terminal shown as text loads no chafa.
class Picture {
public:
    virtual ~Picture() = default;
    virtual int scale() const = 0;
    // The bytes that show `screen` with its top-left corner at the cursor,
    // leaving the cursor there (kitty) or below what was sent (sixel).
    // `changed`: the pixels that changed (none: nothing is sent) since this
    // picture's last image, in the same background colour, still on the
    // terminal, whose top-left corner is the terminal's; then only that
    // rectangle is sent: kitty writes it into the image already there; a
    // sixel image of the whole cells (`cell`) it touches goes at the first
    // of them (the cursor moved there), since a terminal may keep images
    // per cell and show a new one in place of all that its cells held
    // (mlterm does), transparent or not. Null: the whole image, as when
    // the cell is unknown (0 x 0).
    virtual std::string encode(const Screen& screen, const PixelRect* changed, CellSize cell) = 0;
};

}  // namespace pc::term
