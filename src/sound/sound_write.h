// Writing a SOUND: its parts laid out in order with the voices' offsets
// counted from where they fall; and the usual sound, four voices of notes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A note as its fields: what readers use, and the register bits besides.
struct SoundNote {
    unsigned duration = 0;   // ticks of 1/60 s, 0 to 65534
    int divider = 0;         // a tone's, 0 to 1023
    std::uint8_t noise = 0;  // a noise note's kind and rate, bits 0-2
    int attenuation = 0;     // 0 loudest to 15 silent
    // The bits no reader uses: byte 2 above the divider (all of it for a
    // noise note), byte 3 above the divider's or the noise's bits, byte 4
    // above the attenuation. kro's writer's, for a tone: 00 80 90.
    std::array<std::uint8_t, 3> registers = {0x00, 0x80, 0x90};
};

// A note's five bytes, in a tone voice or the noise voice.
std::array<std::uint8_t, 5> noteBytes(const SoundNote& note, bool noise);

// The bits no reader uses of a note's bytes, and the fields.
SoundNote noteOf(const std::uint8_t* bytes, bool noise);

// One part of a sound file, in the order of the file.
struct SoundPart {
    enum Kind {
        HEADER,  // the four voice offsets
        VOICE,   // voice number's notes start here, or it is the same as voice sameAs
        NOTE,    // a note of the last voice part before it: its five bytes
        END,     // FF FF
        BYTES,   // bytes as they stand
    } kind = BYTES;
    int number = 0;
    int sameAs = -1;
    std::vector<std::uint8_t> bytes;
};

// The file the parts make: a HEADER part first and voices 0 to 3 each once,
// their offsets from where they fall; without a HEADER part, BYTES alone.
// Where the parts cannot make a file, the reason and no bytes.
struct LaidOutSound {
    std::vector<std::uint8_t> bytes;
    std::string problem;
};
LaidOutSound layOutSound(const std::vector<SoundPart>& parts);

// The usual sound: the header, then voices 0 to 3, each its notes and FF FF.
std::vector<std::uint8_t> writeSound(const std::array<std::vector<SoundNote>, 4>& voices);
