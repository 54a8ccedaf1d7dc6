// A Standard MIDI File made into a SOUND.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ImportedSound {
    std::vector<std::uint8_t> bytes;  // the SOUND, when error is empty
    std::string error;                // the first bad byte's offset and what is wrong there; or a tune too long
    long dropped = 0;                 // notes left out: more than three tones sounding at once
    long cut = 0;                     // notes ended early for a higher one
    long moved = 0;                   // notes moved by octaves into the chip's range
};

// Format 0 or 1, running status, tempo changes, any division (SMPTE too).
// Times are rounded to ticks of 1/60 s. Each note-on is paired with the
// next note-off of its key on its channel in its track, in file order. The
// tone parts are the (track, channel) pairs of the channels other than 9,
// in channel order (a program change counts; kro-render's own layout of a
// tempo track and a track a voice is taken by position); with at most
// three such parts, none sounding two notes at once, each is a voice in that
// order. Otherwise the notes go to the three voices as they start: a note
// that starts while three sound takes the place of the lowest of them when
// it is higher (that one is cut there), or is dropped. Channel 9 is the
// noise voice: key 35 periodic noise, any other key white; a drum that
// starts while another sounds is dropped. Velocity becomes the attenuation
// whose velocity kro-render's MIDI gives it (the nearest one); a key below
// the chip's lowest tone, A2, is moved up by octaves. Every gap, the one
// before a track's end too, is a rest; a rest or note longer than 65,534
// ticks is split.
ImportedSound midiToSound(std::span<const std::uint8_t> midi);
