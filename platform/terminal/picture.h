#pragma once
// The screen as an image for a terminal that shows images: sixel or the
// kitty graphics protocol, encoded by libchafa. The 640x480 screen is
// enlarged by a whole factor here (each pixel a square block), so the
// encoder sees an image of exactly the size it writes and no pixel is
// blended with its neighbours.

#include <memory>
#include <string>

#include "platform/frame.h"

namespace pc::term {

enum class PictureKind { Sixel, Kitty };

class PictureEncoder {
public:
    PictureEncoder(PictureKind kind, int scale);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    int scale() const { return scale_; }
    // The image of `screen`, as the bytes that show it at the cursor.
    std::string encode(const Screen& screen);

private:
    struct Chafa;
    PictureKind kind_;
    int scale_;
    std::unique_ptr<Chafa> chafa_;
};

}  // namespace pc::term
