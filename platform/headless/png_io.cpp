/*
 * Writes pictures as PNG files and reads them back as RGB pixels. A screen is streamed row by row
 * through a libpng callback into an output file, while an RGBA picture is encoded whole in memory
 * before its file is opened. Either way success is reported only once the output file has been
 * committed.
 */
#include "platform/headless/png_io.h"

#include <png.h>

#include <string>
#include <string_view>

namespace pc {

bool write_screen_png(const std::string& path, const Screen& screen) {
    core::OutputFile out;
    std::string reason;
    if (!out.open(path, reason, screen_file_options())) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so that a jump back from libpng does not skip its construction and the
    // return there frees it as usual.
    std::vector<png_byte> row(static_cast<std::size_t>(kScreenWidth) * 3);
    // setjmp gives 0 the first time; an error in a libpng call below jumps back here with another
    // value. It must therefore be set before those calls.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // A write that fails is seen at the commit.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<core::OutputFile*>(png_get_io_ptr(p))
                ->write(std::string_view(reinterpret_cast<const char*>(data), length));
        },
        nullptr);
    // Level 1 is zlib's fastest compression: larger files, the same pixels.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const Rgb c = screen.shown_at(x, y);
            // Three bytes per pixel, so pixel 2 fills bytes 6 to 8 of the row.
            row[static_cast<std::size_t>(x) * 3] = c.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk, so it has to come before the commit.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.commit(reason);
}

bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The product is taken in size_t, not int, so large sizes do not overflow int. A 16x16 picture
    // needs 1024 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Made in memory (its size asked first), then through the output gate.
    png_alloc_size_t size = 0;
    std::string bytes;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) != 0;
    if (ok) {
        bytes.resize(size);
        ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
        // The second call sets `size` to the bytes it wrote, and the string is cut to that.
        bytes.resize(size);
    }
    png_image_free(&image);
    core::OutputFile out;
    std::string reason;
    // Stops at the first failure, so no file is opened when the encoding failed.
    return ok && out.open(path, reason) && out.write(bytes) && out.commit(reason);
}

std::optional<RgbImage> read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Set after the begin call, which fills in the file's own format; this asks libpng to convert
    // to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    RgbImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    // libpng writes three bytes per pixel straight over the vector, so Rgb must stay exactly r, g,
    // b with no padding.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

}  // namespace pc
