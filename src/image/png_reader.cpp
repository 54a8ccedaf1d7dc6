// PNG files read into RGBA pixels, and the nearest of the 16 colours.
#include "image/png_reader.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

#include "image/png_writer.h"

namespace {

// Checked before readPng allocates, so the pixel block is at most 4 * 4096 * 4096 = 67,108,864
// bytes.
constexpr png_uint_32 LARGEST_SIDE = 4096;

// A read position over bytes that the caller owns. at stays at or below bytes.size(), which keeps
// the subtraction in readBytes from wrapping round.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// libpng requires that its error handler does not return. The jump lands at the setjmp in decode,
// and the message is dropped because readPng gives a reason of its own.
extern "C" void readError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void readWarning(png_structp, png_const_charp) { }
extern "C" void readBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < length)
        png_error(png, "cut short");
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
}

// The libpng calls, in a frame of their own that holds nothing with a
// destructor, since a libpng error leaves it by longjmp. The pixels go into
// a block of the image's size that the caller made once the size was known.
int decode(Source& source, png_uint_32* width, png_uint_32* height, std::vector<std::uint8_t>* pixels,
    std::vector<png_bytep>* rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, readError, readWarning);
    if (png == nullptr)
        return 1;
    png_infop info = png_create_info_struct(png);
    // A libpng error after this point comes back here as a second return of setjmp, so this one
    // branch frees everything for those errors. png and info are set before setjmp and stay
    // unchanged until a jump, so both are still valid here.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (*width == 0 || *height == 0 || *width > LARGEST_SIDE || *height > LARGEST_SIDE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 2;
    }
    // Every kind of PNG as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below step by four bytes a pixel. A longer row from libpng would run into
    // the next one, or past the block on the last.
    if (png_get_rowbytes(png, info) != 4 * static_cast<png_size_t>(*width)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    // The first call comes with both vectors empty and ends here with the size known. For 320 x
    // 200 the second call must bring 256,000 bytes and 200 rows.
    if (pixels->size() != 4 * static_cast<std::size_t>(*width) * *height || rows->size() != *height) {
        // Sized by the caller, outside this frame: come back for it.
        png_destroy_read_struct(&png, &info, nullptr);
        return 3;
    }
    for (png_uint_32 y = 0; y < *height; y++)
        (*rows)[y] = pixels->data() + 4 * static_cast<std::size_t>(*width) * y;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

}  // namespace

bool readPng(std::span<const std::uint8_t> bytes, RgbaImage& image, std::string& why)
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    image.pixels.clear();
    std::vector<png_bytep> rows;
    // Each attempt starts a new Source at byte 0, since decode destroys its libpng state before it
    // returns. The second finds the same size in the header, so it does not ask for memory again.
    for (int attempt = 0; attempt < 2; attempt++) {
        Source source{bytes};
        const int result = decode(source, &width, &height, &image.pixels, &rows);
        if (result == 0) {
            image.width = static_cast<int>(width);
            image.height = static_cast<int>(height);
            return true;
        }
        if (result == 2) {
            why = "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
            return false;
        }
        if (result != 3)
            break;
        image.pixels.assign(4 * static_cast<std::size_t>(width) * height, 0);
        rows.assign(height, nullptr);
    }
    why = "not a PNG image that can be read";
    return false;
}

int nearestColour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < egaPalette.size(); i++) {
        const long dr = r - egaPalette[i].r;
        const long dg = g - egaPalette[i].g;
        const long db = b - egaPalette[i].b;
        const long distance = dr * dr + dg * dg + db * db;
        // The negative start value lets the first entry in. Grey 0x80 is 3 * 42 * 42 = 5292 from
        // 0xAA and 3 * 43 * 43 = 5547 from 0x55, so index 7 wins.
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}
