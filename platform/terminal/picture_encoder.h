#pragma once
// The encoder behind pc::term::Picture (platform/terminal/picture.h): chafa
// for the framing sequences, the pixels encoded here. Only the module
// karven-picture.so and the benchmarks use it directly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/picture.h"

namespace pc::term {

class PictureEncoder final : public Picture {
public:
    PictureEncoder(PictureKind kind, int scale);
    ~PictureEncoder() override;
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    int scale() const override { return scale_; }
    std::string encode(const Screen& screen, const Frame* shown, CellSize cell) override;

    // Pixels, inclusive: of the screen, or (sixel) of the image.
    struct Rect {
        int x0, y0, x1, y1;
    };

private:
    void encode_sixel(const Screen& screen, const Rect& image_part, std::string& out);
    void encode_kitty(const Screen& screen, const Rect& r, bool whole, std::string& out);

    struct Sequences;
    PictureKind kind_;
    int scale_;
    std::unique_ptr<Sequences> seq_;
    std::vector<std::uint8_t> work_;
};

}  // namespace pc::term
