// Indexed PNG files in the 16 colours of the EGA display: picture screens at
// 4 bits a pixel, view sheets (with the transparent index 16) at 8.
#include "image/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <png.h>
#include <vector>
#include <zlib.h>

#include "common/dump_file.h"

const std::array<PaletteColour, 16> egaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

namespace {

extern "C" void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void pngWarning(png_structp, png_const_charp) { }
extern "C" void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    writeDump(*static_cast<DumpFile*>(png_get_io_ptr(png)), data, length);
}
extern "C" void pngFlush(png_structp) { }

// The libpng calls, in a frame of their own that holds nothing with a
// destructor, since a libpng error leaves it by longjmp.
bool encode(DumpFile& file, int width, int height, png_bytep* rows, bool withTransparency)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), withTransparency ? 8 : 4,
        PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // zlib at level 2, rows unfiltered (libpng's choice for indexed rows):
    // on the benchmark game's 250 pictures, 4-bit rows at level 2 write
    // about 2.6 times as many pictures a second as the default level 6 and
    // come out 5 % smaller than the 8-bit rows at level 6 did; level 1 is a
    // little faster and 3 % larger, level 3 slower for 2 % less.
    png_set_compression_level(png, 2);
    // Runs of one colour, which pictures are made of, coded as runs: on the
    // benchmark game's 250 pictures -p then took 0.87 of the time on one
    // core and 0.92 on all, the files 2.1 % smaller, the same pixels in all
    // 500.
    png_set_compression_strategy(png, Z_RLE);
    png_color palette[17] = {};
    for (std::size_t i = 0; i < egaPalette.size(); i++)
        palette[i] = {egaPalette[i].r, egaPalette[i].g, egaPalette[i].b};
    png_set_PLTE(png, info, palette, withTransparency ? 17 : 16);
    png_byte alpha[17];
    for (png_byte& a : alpha)
        a = 255;
    alpha[16] = 0;
    if (withTransparency)
        png_set_tRNS(png, info, alpha, 17, nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, bool withTransparency,
    bool wide, int* error)
{
    const int imageWidth = wide ? 2 * width : width;
    // Without transparency two pixels go in a byte, the left one in the
    // high nibble; a wide pixel is then one byte of two equal nibbles.
    const std::size_t rowBytes =
        withTransparency ? static_cast<std::size_t>(imageWidth) : (static_cast<std::size_t>(imageWidth) + 1) / 2;
    std::vector<png_byte> image(rowBytes * static_cast<std::size_t>(height), 0);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; y++) {
        png_bytep row = image.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; x++) {
            if (!withTransparency && wide) {
                row[x] = static_cast<png_byte>((from[x] & 0x0F) * 0x11);
            } else if (!withTransparency) {
                row[x / 2] = static_cast<png_byte>(row[x / 2] | (from[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
            } else if (wide) {
                row[2 * x] = from[x];
                row[2 * x + 1] = from[x];
            } else {
                row[x] = from[x];
            }
        }
        rows[static_cast<std::size_t>(y)] = row;
    }
    DumpFile file;
    bool written = openDumpFile(file, path);
    if (written && !encode(file, imageWidth, height, rows.data(), withTransparency)) {
        if (file.error == 0)
            file.error = EIO;
        discardDumpFile(file);
        written = false;
    }
    written = written && closeDumpFile(file);
    if (!written && error != nullptr)
        *error = file.error != 0 ? file.error : EIO;
    return written;
}
