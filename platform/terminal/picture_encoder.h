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
    std::string encode(const Screen& screen, const PixelRect* changed, CellSize cell) override;

private:
    // The image's pixels `image_part` (inclusive; the screen's, scaled).
    void encode_sixel(const Screen& screen, const PixelRect& image_part, std::string& out);
    // The screen's pixels `r`, scaled.
    void encode_kitty(const Screen& screen, const PixelRect& r, bool whole, std::string& out);

    struct Sequences;
    PictureKind kind_;
    int scale_;
    std::unique_ptr<Sequences> seq_;
    std::vector<std::uint8_t> work_;
};

}  // namespace pc::term
