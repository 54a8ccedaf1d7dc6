// A small reader of Standard MIDI Files, for checking what kro-render writes.
#include "midi_reader.h"

namespace kt {

namespace {

// Parses a MIDI file in one forward pass and gives up at the first thing outside the narrow form
// it accepts. readMidi checks the header, then hands readTrack a Cursor that ends with the current
// track, so that damaged events cannot run into the next one. The u8, u16 and u32 reads check
// nothing themselves: take must first confirm the room, and it moves nothing. Tracks are appended
// to midi, which keeps what was read before a failure.
struct Cursor {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    std::size_t end = 0;

    bool take(std::size_t count) const { return at + count <= end; }
    unsigned u8() { return bytes[at++]; }
    unsigned u16()
    {
        unsigned value = bytes[at] << 8 | bytes[at + 1];
        at += 2;
        return value;
    }
    // The two halves are read in separate statements because the order of two calls within one
    // expression is not fixed, and the high half comes first in the file.
    std::uint32_t u32()
    {
        std::uint32_t value = static_cast<std::uint32_t>(u16()) << 16;
        return value | u16();
    }
};

bool fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

bool readTrack(Cursor& c, std::vector<MidiEvent>& events, std::string& error)
{
    unsigned long long time = 0;
    while (c.at < c.end) {
        std::uint32_t delta = 0;
        int length = 0;
        // Seven bits a byte, highest first, with the top bit set on all but the last: 81 48 gives
        // 1 << 7 | 0x48 = 200.
        while (true) {
            if (!c.take(1) || length == 4)
                return fail(error, "a delta time too long or cut");
            unsigned b = c.u8();
            length++;
            delta = delta << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                break;
        }
        time += delta;
        MidiEvent event;
        event.time = time;
        if (!c.take(1))
            return fail(error, "an event cut");
        unsigned status = c.u8();
        event.bytes.push_back(static_cast<std::uint8_t>(status));
        std::size_t data = 0;
        if (status == 0xFF) {
            if (!c.take(2))
                return fail(error, "a meta event cut");
            event.bytes.push_back(static_cast<std::uint8_t>(c.u8()));
            unsigned metaLength = c.u8();
            event.bytes.push_back(static_cast<std::uint8_t>(metaLength));
            data = metaLength;
        } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
            data = 2;
        } else if ((status & 0xF0) == 0xC0) {
            data = 1;
        } else {
            return fail(error, "status byte " + std::to_string(status) + " not written by kro-render");
        }
        if (!c.take(data))
            return fail(error, "event data cut");
        for (std::size_t i = 0; i < data; i++) {
            // Outside meta events a byte with its top bit set would be a new status, so the event
            // before it was short of data.
            unsigned b = c.u8();
            if (status != 0xFF && b > 0x7F)
                return fail(error, "a data byte above 0x7F");
            event.bytes.push_back(static_cast<std::uint8_t>(b));
        }
        events.push_back(event);
        // The end of track is already stored as the last event here, and it must fall exactly on
        // the end of the chunk.
        if (status == 0xFF && event.bytes[1] == 0x2F)
            return c.at == c.end ? true : fail(error, "bytes after the end of track");
    }
    return fail(error, "no end of track");
}

}  // namespace

bool readMidi(const std::vector<std::uint8_t>& bytes, MidiFile& midi, std::string& error)
{
    Cursor c{bytes, 0, bytes.size()};
    // 14 bytes are the tag, the length and the three 16-bit fields, so the header reads below need
    // no further check.
    if (!c.take(14) || std::string(bytes.begin(), bytes.begin() + 4) != "MThd")
        return fail(error, "no header");
    c.at = 4;
    if (c.u32() != 6)
        return fail(error, "a header length other than 6");
    midi.format = static_cast<int>(c.u16());
    unsigned tracks = c.u16();
    midi.division = static_cast<int>(c.u16());
    for (unsigned t = 0; t < tracks; t++) {
        if (!c.take(8) ||
            std::string(bytes.begin() + static_cast<long>(c.at), bytes.begin() + static_cast<long>(c.at) + 4) != "MTrk")
            return fail(error, "track " + std::to_string(t) + " missing");
        c.at += 4;
        std::uint32_t length = c.u32();
        if (!c.take(length))
            return fail(error, "track " + std::to_string(t) + " cut");
        Cursor track{bytes, c.at, c.at + length};
        midi.tracks.emplace_back();
        if (!readTrack(track, midi.tracks.back(), error))
            return false;
        c.at += length;
    }
    return c.at == bytes.size() ? true : fail(error, "bytes after the last track");
}

}  // namespace kt
