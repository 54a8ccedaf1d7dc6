// Reads a PNG file back through libpng, for the renderer's tests.
#include "png_reader.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace kt {

namespace {

// Reads the whole image and copies out what the tests compare. The file stays the caller's to
// close, on success and on failure.
bool readInto(std::FILE* in, PngImage& image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back to this setjmp, which
    // then returns nonzero and leads to the cleanup. If png is null, info is null too and
    // png_jmpbuf is not reached.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in);
    // Indices of fewer than 8 bits are unpacked to a byte each.
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // The file's own bit depth, from IHDR (byte 24 of the file), since the
    // unpacking leaves libpng reporting 8.
    unsigned char ihdr[25] = {};
    std::rewind(in);
    // The 8-byte signature, the chunk's length and type, and the width and height, 4 bytes each,
    // make 24 bytes, so the depth is at index 24.
    image.bitDepth = std::fread(ihdr, 1, sizeof ihdr, in) == sizeof ihdr ? ihdr[24] : 0;
    image.colourType = png_get_color_type(png, info);
    image.interlace = png_get_interlace_type(png, info);
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_PLTE(png, info, &palette, &colours) != 0)
        for (int i = 0; i < colours; i++)
            image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    png_bytep alpha = nullptr;
    int alphas = 0;
    // In a palette image these belong to the first palette entries and may be fewer than the
    // colours; the entries after them are opaque.
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) != 0)
        image.alpha.assign(alpha, alpha + alphas);
    png_textp text = nullptr;
    int texts = 0;
    png_get_text(png, info, &text, &texts);
    image.ancillary = texts > 0 || png_get_valid(png, info, PNG_INFO_tIME) != 0;
    png_bytepp rows = png_get_rows(png, info);
    // Takes one byte a pixel, which is a full row for a palette image. The rows belong to info, so
    // they are copied before it is destroyed.
    for (int y = 0; y < image.height; y++)
        image.indices.insert(image.indices.end(), rows[y], rows[y] + image.width);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool readPng(const std::string& path, PngImage& image)
{
    // Nothing of an earlier image remains, even when the read fails.
    image = PngImage{};
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    bool ok = readInto(in, image);
    std::fclose(in);
    return ok;
}

bool writeRgbaPng(
    const std::string& path, int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& rgba)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Kept in a variable so that begin and end belong to the same array; two calls of rgba
            // would give two.
            const std::array<std::uint8_t, 4> c = rgba(x, y);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The row stride 0 means rows without gaps, as pixels is filled: an image of 2 by 1 is 8
    // bytes.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace kt
