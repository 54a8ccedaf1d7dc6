// The compressed picture form of version 3, written back in version-2 form.
#include "decoders/picture.h"

#include "common/buffers.h"
#include "common/dump_file.h"

std::size_t expandPicture(std::span<const std::uint8_t> pic, std::span<std::uint8_t> out)
{
    const std::size_t picLen = pic.size();
    const std::size_t room = out.size();
    std::size_t bufPos = 0;
    std::size_t written = 0;
    int mode = 0;  // 0: aligned; 1: shifted by one nibble
    std::uint8_t oldData = 0;

    while (bufPos < picLen && room - written >= 2) {
        std::uint8_t data = pic[bufPos++];
        // In the shifted state a logical byte is the low nibble of the
        // previous input byte followed by the high nibble of this one.
        std::uint8_t outData = mode == 1 ? static_cast<std::uint8_t>(((data & 0xF0) >> 4) | ((oldData & 0x0F) << 4)) : data;
        out[written++] = outData;
        if (outData == 0xF0 || outData == 0xF2) {
            if (mode == 0) {
                // The argument is the high nibble of the next input byte. A
                // command in the last byte has no argument to take.
                if (bufPos >= picLen)
                    break;
                data = pic[bufPos++];
                out[written++] = static_cast<std::uint8_t>((data & 0xF0) >> 4);
                mode = 1;
            } else {
                out[written++] = static_cast<std::uint8_t>(data & 0x0F);
                mode = 0;
            }
        }
        oldData = data;
    }
    return written;
}

void dumpAGIv2PIC(const std::uint8_t* picBuf, int picLen, DumpFile& v2File)
{
    std::size_t length = picLen < 0 ? 0 : static_cast<std::size_t>(picLen);
    std::size_t written = expandPicture({picBuf, length}, outputBuf);
    writeDump(v2File, outputBuf.data(), written);
}
