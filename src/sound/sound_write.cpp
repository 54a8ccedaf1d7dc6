/*
 * Turns sound notes into their five bytes and back, and lays a sequence of parts out as one file.
 * Layout takes two passes: the first appends bytes in part order and remembers where each voice
 * starts, the second fills in the offsets at the front once every voice is known. The usual sound
 * is made by building such a sequence from four voices and sending it through the same layout. A
 * refused sequence leaves no bytes, only a reason.
 */
#include "sound/sound_write.h"

#include "common/bytes.h"
#include "sound/sound_format.h"

using namespace sound;

// Fields and register bits are joined by OR, so the register bits must lie outside the field
// masks. noteOf splits them that way, so a note it read comes out as the same five bytes.
std::array<std::uint8_t, 5> noteBytes(const SoundNote& note, bool noise)
{
    std::array<std::uint8_t, 5> bytes{};
    // A duration of 0xFFFF would give the two bytes of the end mark, which is why the range stops
    // at 65534.
    bytes[0] = static_cast<std::uint8_t>(note.duration);
    bytes[1] = static_cast<std::uint8_t>(note.duration >> 8);
    if (noise) {
        bytes[2] = note.registers[0];
        bytes[3] = static_cast<std::uint8_t>(note.registers[1] | (note.noise & NOISE_BITS));
    } else {
        // Divider 427 (0x1AB) with registers 00 80 90 gives 0x1A here and 0x8B in byte 3.
        bytes[2] = static_cast<std::uint8_t>(note.registers[0] | ((note.divider >> 4) & DIVIDER_HIGH));
        bytes[3] = static_cast<std::uint8_t>(note.registers[1] | (note.divider & DIVIDER_LOW));
    }
    bytes[4] = static_cast<std::uint8_t>(note.registers[2] | (note.attenuation & ATTENUATION));
    return bytes;
}

// Reads five bytes without checking for the end mark or the end of the data; the caller must have
// done both.
SoundNote noteOf(const std::uint8_t* bytes, bool noise)
{
    SoundNote note;
    note.duration = le16(bytes);
    note.attenuation = bytes[4] & ATTENUATION;
    note.registers[2] = static_cast<std::uint8_t>(bytes[4] & ~ATTENUATION);
    if (noise) {
        note.noise = static_cast<std::uint8_t>(bytes[3] & NOISE_BITS);
        note.registers[0] = bytes[2];
        note.registers[1] = static_cast<std::uint8_t>(bytes[3] & ~NOISE_BITS);
    } else {
        note.divider = (bytes[2] & DIVIDER_HIGH) << 4 | (bytes[3] & DIVIDER_LOW);
        note.registers[0] = static_cast<std::uint8_t>(bytes[2] & ~DIVIDER_HIGH);
        note.registers[1] = static_cast<std::uint8_t>(bytes[3] & ~DIVIDER_LOW);
    }
    return note;
}

LaidOutSound layOutSound(const std::vector<SoundPart>& parts)
{
    LaidOutSound out;
    std::vector<std::uint8_t>& file = out.bytes;
    // An empty sequence also takes this branch and gives an empty file with no problem.
    if (parts.empty() || parts[0].kind != SoundPart::HEADER) {
        for (const SoundPart& part : parts) {
            if (part.kind != SoundPart::BYTES) {
                out.problem = "a sound's voices come after its header";
                file.clear();
                return out;
            }
            file.insert(file.end(), part.bytes.begin(), part.bytes.end());
        }
        return out;
    }
    std::array<long, 4> voiceAt = {-1, -1, -1, -1};
    std::array<int, 4> sameAs = {-1, -1, -1, -1};
    std::array<bool, 4> given{};
    // Room for the offsets comes first, so that file.size() is already the offset in the file of
    // whatever is appended next.
    file.assign(HEADER_SIZE, 0);
    bool inVoice = false;
    for (std::size_t i = 1; i < parts.size(); i++) {
        const SoundPart& part = parts[i];
        switch (part.kind) {
        case SoundPart::HEADER:
            out.problem = "a sound has one header";
            file.clear();
            return out;
        case SoundPart::VOICE: {
            const auto n = static_cast<std::size_t>(part.number);
            // The range is tested before given[n] is read; a number outside 0 to 3 never indexes
            // the array.
            if (part.number < 0 || part.number > 3 || given[n]) {
                out.problem = "voice " + std::to_string(part.number) + " is given twice";
                file.clear();
                return out;
            }
            given[n] = true;
            sameAs[n] = part.sameAs;
            // A voice that shares another's notes has no start of its own, so notes or an end mark
            // right after it are refused.
            inVoice = part.sameAs < 0;
            if (inVoice)
                voiceAt[n] = static_cast<long>(file.size());
            break;
        }
        case SoundPart::NOTE:
        case SoundPart::END:
            if (!inVoice) {
                out.problem = "a note comes after a voice's line";
                file.clear();
                return out;
            }
            file.insert(file.end(), part.bytes.begin(), part.bytes.end());
            break;
        case SoundPart::BYTES:
            file.insert(file.end(), part.bytes.begin(), part.bytes.end());
            break;
        }
    }
    // Sharing is resolved only now, so a voice may name one that comes later in the sequence.
    for (std::size_t n = 0; n < 4; n++) {
        std::size_t owner = n;
        if (!given[n]) {
            out.problem = "voice " + std::to_string(n) + " is missing";
            file.clear();
            return out;
        }
        if (sameAs[n] >= 0) {
            owner = static_cast<std::size_t>(sameAs[n]);
            // The owner must have notes of its own: chains and a voice naming itself are refused,
            // which ensures voiceAt[owner] was set.
            if (owner > 3 || sameAs[owner] >= 0 || !given[owner]) {
                out.problem = "voice " + std::to_string(n) + " is the same as no voice with notes of its own";
                file.clear();
                return out;
            }
        }
        // Only a voice's start has to fit the two-byte offset; its notes may run past it.
        if (voiceAt[owner] > 0xFFFF) {
            out.problem = "voice " + std::to_string(owner) + " would start past 65,535 bytes";
            file.clear();
            return out;
        }
        putLe16(file.data() + 2 * n, static_cast<unsigned>(voiceAt[owner]));
    }
    return out;
}

std::vector<std::uint8_t> writeSound(const std::array<std::vector<SoundNote>, 4>& voices)
{
    std::vector<SoundPart> parts(1);
    parts[0].kind = SoundPart::HEADER;
    for (std::size_t v = 0; v < voices.size(); v++) {
        SoundPart voice;
        voice.kind = SoundPart::VOICE;
        voice.number = static_cast<int>(v);
        parts.push_back(voice);
        for (const SoundNote& note : voices[v]) {
            const std::array<std::uint8_t, 5> bytes = noteBytes(note, v == 3);
            SoundPart part;
            part.kind = SoundPart::NOTE;
            part.bytes.assign(bytes.begin(), bytes.end());
            parts.push_back(std::move(part));
        }
        SoundPart end;
        end.kind = SoundPart::END;
        end.bytes = {0xFF, 0xFF};
        parts.push_back(std::move(end));
    }
    // The parts are always in a valid order here, so an empty result means that a voice would
    // start past 65,535.
    return layOutSound(parts).bytes;
}
