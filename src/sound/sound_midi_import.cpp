// A Standard MIDI File made into a SOUND.
#include "sound/sound_midi_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "sound/sound_format.h"
#include "sound/sound_write.h"

using namespace sound;

namespace {

// Turns the bytes of a MIDI file into the four voices of a SOUND, in stages that need the whole of
// the stage before. The tracks are read into one list of note events and one map of tempos; then
// ticks become seconds and note-ons are paired with what ends them. The notes are shared out over
// three tone voices and a noise voice, rounded to 1/60 s and written as notes and rests. Reader
// carries the position and the first error through the parsing, and an error is returned in place
// of bytes. Notes lost in the sharing out are counted, not treated as failure.
constexpr int PERCUSSION = 9;
constexpr int PERIODIC_NOISE_KEY = 35;
// One below 0xFFFF, because FF FF where a note's duration would stand ends the voice.
constexpr unsigned LONGEST_NOTE = 0xFFFE;
constexpr int LOWEST_KEY = 45;                         // A2, divider 1017
constexpr std::size_t MOST_NOTES = 65535 / NOTE_SIZE;  // a sound is a record

// A cursor over the file. Offsets in its errors count from the start of the file, not of a track,
// so bytes has to be the whole file.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::string error;

    // Keeps the first error and ignores later ones. Returns false so that a check can fail and
    // report in one expression.
    bool fail(std::size_t offset, const std::string& what)
    {
        if (error.empty())
            error = "byte " + std::to_string(offset) + ": " + what;
        return false;
    }
    // count bytes from at before end: the file's (then the first byte
    // missing is its end) or a track's.
    bool need(std::size_t count, std::size_t end)
    {
        if (at + count <= end)
            return true;
        return end == bytes.size() ? fail(end, "the file is cut short here")
                                   : fail(end, "an event runs past the end of its track");
    }
    // A big-endian number of up to four bytes. It does no bounds check of its own, so a need()
    // covering the bytes has to come first.
    unsigned big(std::size_t count)
    {
        unsigned value = 0;
        for (std::size_t i = 0; i < count; i++)
            value = value << 8 | bytes[at++];
        return value;
    }
    // Reads seven bits a byte, high bits first, until a byte with bit 7 clear: 81 48 gives 1 * 128
    // + 72 = 200. A fourth byte with bit 7 still set is an error, so the value stays below 2^28.
    // Used for the lengths of meta and system exclusive events as well as for times.
    bool delta(std::size_t end, unsigned long long& value)
    {
        value = 0;
        for (int i = 0; i < 4; i++) {
            if (!need(1, end))
                return false;
            const std::uint8_t b = bytes[at++];
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return fail(at - 1, "a variable-length number runs past four bytes");
    }
};

// A note-on or note-off as read, its time still in ticks because a later track may yet bring a
// tempo that changes what they last.
struct Event {
    unsigned long long tick = 0;
    std::size_t order = 0;  // in the file
    int track = 0;
    int channel = 0;
    int key = 0;
    int velocity = 0;  // 0 for a note-off
};

// A paired note in seconds. For tones, part indexes parts once that list is in voice order, so it
// doubles as the voice number when the voices go by part; for drums it stays 0.
struct Played {
    double start = 0;  // in seconds
    double end = 0;
    int part = 0;  // the (track, channel) part, by first appearance
    int key = 0;
    int velocity = 0;
    std::size_t order = 0;
};

// Picks the attenuation whose velocity is nearest, the louder one on a tie. Velocity 64 lies
// between 68 (attenuation 7) and 59 (attenuation 8) and gives 7. The loop stops short of SILENT,
// so the faintest note-on still sounds.
int attenuationOf(int velocity)
{
    int best = 0;
    for (int a = 0; a < SILENT; a++) {
        const long v = std::lround(127.0 * (15 - a) / 15);
        if (std::abs(v - velocity) < std::abs(std::lround(127.0 * (15 - best) / 15) - velocity))
            best = a;
    }
    return best;
}

// The MIDI key nearest to a divider's pitch, with A4 as key 69 at 440 Hz. The divider must be
// above 0.
int keyOf(int divider) { return static_cast<int>(std::lround(69 + 12 * std::log2(TONE_CLOCK / divider / 440.0))); }

// A divider whose key is key (45 to 127).
int dividerOfKey(int key)
{
    // Key 69 is 440 Hz and comes to divider 254. Dividers are whole numbers, so high keys lie few
    // steps apart and rounding matters more there.
    const double frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const int near = static_cast<int>(std::lround(TONE_CLOCK / frequency));
    // The rounded divider wins whenever it reads back as the key. Otherwise the first neighbour
    // within three steps that does is taken, so that a sound turned to MIDI and back keeps its
    // keys.
    for (int d = std::max(1, near - 3); d <= std::min(1023, near + 3); d++)
        if (keyOf(d) == key && (d == near || keyOf(near) != key))
            return d;
    return std::clamp(near, 1, 1023);
}

}  // namespace

ImportedSound midiToSound(std::span<const std::uint8_t> midi)
{
    ImportedSound out;
    Reader in{midi, 0, {}};
    // Every early return while parsing goes through here, after in has recorded its error; bytes
    // is still empty then.
    const auto failed = [&]() {
        out.error = in.error;
        return out;
    };
    // The tag, the length and the six header bytes are checked together, so the big() calls up to
    // division need no checks of their own.
    if (!in.need(14, midi.size()))
        return failed();
    if (in.big(4) != 0x4D546864) {
        in.fail(0, "not a MIDI file: no MThd");
        return failed();
    }
    const unsigned headerLength = in.big(4);
    if (headerLength < 6) {
        in.fail(4, "a header of " + std::to_string(headerLength) + " bytes, not 6");
        return failed();
    }
    const unsigned format = in.big(2);
    const unsigned tracks = in.big(2);
    const unsigned division = in.big(2);
    if (format > 1) {
        in.fail(8, "format " + std::to_string(format) + ": only formats 0 and 1 are sounds");
        return failed();
    }
    if (division == 0) {
        in.fail(12, "a division of 0");
        return failed();
    }
    // Goes by the header's stated length, so extra bytes after the six known ones are passed over.
    in.at = 8 + headerLength;
    std::vector<Event> notes;
    // One map for all tracks: a tempo in any track governs the others too. A later tempo at the
    // same tick replaces the earlier one.
    std::map<unsigned long long, unsigned> tempos;  // tick: microseconds a quarter note
    std::vector<std::pair<int, int>> parts;         // (track, channel) of the tones, in channel order
    std::vector<unsigned long long> trackEnds;
    std::vector<bool> drumTracks;     // the tracks with notes on channel 9
    std::vector<unsigned> trackUses;  // each track's channels, a bit each
    std::size_t order = 0;
    for (unsigned t = 0; t < tracks; t++) {
        if (!in.need(8, midi.size()))
            return failed();
        const std::size_t chunk = in.at;
        if (in.big(4) != 0x4D54726B) {
            in.fail(chunk, "no MTrk where track " + std::to_string(t + 1) + " starts");
            return failed();
        }
        const std::size_t length = in.big(4);
        const std::size_t end = in.at + length;
        if (end > midi.size()) {
            in.fail(midi.size(), "the file is cut short inside track " + std::to_string(t + 1));
            return failed();
        }
        unsigned long long tick = 0;
        // Running status starts afresh in each track; -1 means no channel message has been seen
        // yet.
        int status = -1;
        while (in.at < end) {
            unsigned long long delta = 0;
            if (!in.delta(end, delta))
                return failed();
            tick += delta;
            if (!in.need(1, end))
                return failed();
            // The byte is only looked at here. If it is a data byte, the position stays on it and
            // the last status is used again: after 90 3C 40, a delta and 3C 00 make another
            // note-on message for key 3C, with velocity 0.
            int byte = midi[in.at];
            if (byte & 0x80) {
                in.at++;
                // Meta and system exclusive events do not replace the running status.
                if (byte < 0xF0)
                    status = byte;
            } else if (status < 0) {
                in.fail(in.at, "a data byte where an event starts, with no running status");
                return failed();
            } else {
                byte = status;
            }
            if (byte == 0xFF) {
                if (!in.need(1, end))
                    return failed();
                const int type = midi[in.at++];
                unsigned long long size = 0;
                if (!in.delta(end, size) || !in.need(static_cast<std::size_t>(size), end))
                    return failed();
                // Three bytes, microseconds a quarter note: 07 A1 20 is 500,000. The need() above
                // has already covered them. Other meta events are skipped by their size.
                if (type == 0x51 && size == 3)
                    tempos[tick] = static_cast<unsigned>(midi[in.at] << 16 | midi[in.at + 1] << 8 | midi[in.at + 2]);
                in.at += static_cast<std::size_t>(size);
                if (type == 0x2F)
                    break;
                continue;
            }
            if (byte == 0xF0 || byte == 0xF7) {
                unsigned long long size = 0;
                if (!in.delta(end, size) || !in.need(static_cast<std::size_t>(size), end))
                    return failed();
                in.at += static_cast<std::size_t>(size);
                continue;
            }
            if (byte > 0xF0) {
                in.fail(in.at - 1, "a system message inside a track");
                return failed();
            }
            const int kind = byte & 0xF0;
            const int channel = byte & 0x0F;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const std::size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (!in.need(data, end))
                return failed();
            const int first = midi[in.at];
            const int second = data == 2 ? midi[in.at + 1] : 0;
            if ((first | second) & 0x80) {
                in.fail(in.at, "a data byte above 127");
                return failed();
            }
            in.at += data;
            trackUses.resize(t + 1, 0);
            // Any channel message marks the channel as used, not just notes, and below it also
            // makes a part. A part without notes can therefore hold a voice, or bring the number
            // of parts above three.
            trackUses[t] |= 1u << channel;
            if (channel != PERCUSSION &&
                std::find(parts.begin(), parts.end(), std::pair{static_cast<int>(t), channel}) == parts.end())
                parts.emplace_back(static_cast<int>(t), channel);
            if (kind == 0x90 || kind == 0x80) {
                // A note-off and a note-on of velocity 0 are stored alike, so the pairing has one
                // kind of ending to know.
                notes.push_back({tick, order++, static_cast<int>(t), channel, first, kind == 0x90 ? second : 0});
                drumTracks.resize(t + 1, false);
                drumTracks[t] = drumTracks[t] || channel == PERCUSSION;
            }
        }
        // The tick reached by the last delta, the one before the end-of-track event included. It
        // closes notes left open and sets how far a voice's last rest reaches.
        trackEnds.push_back(tick);
        // Moves to the end of the chunk even if the end-of-track event came before it.
        in.at = end;
    }
    // The layout kro-render writes: a tempo track, a track for each tone
    // voice on channels 0 to 2, the noise voice's on channel 9. Its tracks
    // are the voices by their place, those with no notes too.
    trackUses.resize(tracks, 0);
    // Each mask clears the one channel the track may use, so a track with no channel messages
    // passes too. The test for five tracks comes before the indexing and guards it.
    const bool kroLayout = format == 1 && tracks == 5 && trackUses[0] == 0 && (trackUses[1] & ~1u) == 0 &&
        (trackUses[2] & ~2u) == 0 && (trackUses[3] & ~4u) == 0 && (trackUses[4] & ~(1u << PERCUSSION)) == 0;
    // Fixed places keep a silent voice's number: if voice 0 has no notes, the notes of voice 1
    // still go to voice 1. In other layouts the sort is stable, so parts on the same channel stay
    // in the order they appeared.
    if (kroLayout)
        parts = {{1, 0}, {2, 1}, {3, 2}};
    else
        std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Ticks to seconds, by the tempo in force.
    const bool smpte = (division & 0x8000) != 0;
    // The high byte is the frame rate negated, the low byte the ticks a frame: E7 28 gives 256 -
    // 231 = 25 frames of 40 ticks, 1000 ticks a second. Tempos play no part then.
    const double perSecond = smpte ? (256 - (division >> 8)) * static_cast<double>(division & 0xFF) : 0;
    if (smpte && perSecond <= 0) {
        in.fail(12, "an SMPTE division of no ticks a second");
        return failed();
    }
    // Adds up the stretches between tempo changes, starting from MIDI's default of 500,000
    // microseconds a quarter note. With division 480 and a tempo of 1,000,000 at tick 480, tick
    // 960 is 0.5 + 1.0 = 1.5 s. The tempo map has to be complete before the first call.
    auto seconds = [&](unsigned long long tick) {
        if (smpte)
            return static_cast<double>(tick) / perSecond;
        double time = 0;
        unsigned long long from = 0;
        double tempo = 500000;
        for (const auto& [at, microseconds] : tempos) {
            if (at >= tick)
                break;
            time += static_cast<double>(at - from) * tempo / 1e6 / (division & 0x7FFF);
            from = at;
            tempo = microseconds;
        }
        return time + static_cast<double>(tick - from) * tempo / 1e6 / (division & 0x7FFF);
    };
    // Each note-on with the next note-off of its key, channel and track.
    std::stable_sort(notes.begin(), notes.end(),
        [](const Event& a, const Event& b) { return a.track != b.track ? a.track < b.track : a.order < b.order; });
    std::vector<Played> tones;
    std::vector<Played> drums;
    for (std::size_t i = 0; i < notes.size(); i++) {
        const Event& on = notes[i];
        if (on.velocity == 0)
            continue;
        // The next event of the same track, channel and key ends the note, be it a note-off or
        // another note-on, so a key struck again cuts its earlier note there. With no such event
        // the note lasts to the end of its track.
        std::size_t off = i + 1;
        while (off < notes.size() &&
            !(notes[off].track == on.track && notes[off].channel == on.channel && notes[off].key == on.key))
            off++;
        const unsigned long long endTick =
            off < notes.size() ? notes[off].tick : trackEnds[static_cast<std::size_t>(on.track)];
        Played played{seconds(on.tick), seconds(endTick), 0, on.key, on.velocity, on.order};
        if (on.channel == PERCUSSION) {
            drums.push_back(played);
        } else {
            played.part = static_cast<int>(
                std::find(parts.begin(), parts.end(), std::pair{on.track, on.channel}) - parts.begin());
            tones.push_back(played);
        }
    }
    // Overlaps are judged on these rounded ticks, not on seconds, so notes that meet within the
    // same 1/60 s do not count as sounding together.
    auto ticksOf = [](double time) { return static_cast<unsigned long long>(std::llround(time * 60)); };
    // The voices: a part each, when there are at most three and none
    // sounds two notes at once; else by the notes' starts.
    std::sort(tones.begin(), tones.end(),
        [](const Played& a, const Played& b) { return a.start != b.start ? a.start < b.start : a.order < b.order; });
    // Relies on tones being sorted by start: a note that starts before the latest end so far in
    // its part overlaps, and one such overlap sends all tones to the sharing out by starts.
    bool byPart = parts.size() <= 3;
    for (std::size_t p = 0; byPart && p < parts.size(); p++) {
        unsigned long long last = 0;
        for (const Played& note : tones)
            if (note.part == static_cast<int>(p)) {
                if (ticksOf(note.start) < last)
                    byPart = false;
                last = std::max(last, ticksOf(note.end));
            }
    }
    std::array<std::vector<Played>, 4> voices;
    if (byPart) {
        for (const Played& note : tones)
            voices[static_cast<std::size_t>(note.part)].push_back(note);
    } else {
        for (const Played& note : tones) {
            const unsigned long long start = ticksOf(note.start);
            // free becomes the lowest-numbered voice that is idle at start, lowest the sounding
            // voice with the lowest key. If none is free all three are sounding, so lowest is set
            // whenever it is used below.
            int free = -1;
            int lowest = -1;
            for (int v = 0; v < 3; v++) {
                std::vector<Played>& voice = voices[static_cast<std::size_t>(v)];
                if (voice.empty() || ticksOf(voice.back().end) <= start) {
                    free = free < 0 ? v : free;
                } else if (lowest < 0 || voice.back().key < voices[static_cast<std::size_t>(lowest)].back().key) {
                    lowest = v;
                }
            }
            if (free >= 0) {
                // With keys 60, 64 and 67 sounding, a 72 takes the voice of the 60, while a 60 or
                // a 55 is dropped: an equal key does not displace.
                voices[static_cast<std::size_t>(free)].push_back(note);
            } else if (voices[static_cast<std::size_t>(lowest)].back().key < note.key) {
                // The lowest note ends where this one starts: a note of
                // the same start is dropped.
                std::vector<Played>& voice = voices[static_cast<std::size_t>(lowest)];
                if (ticksOf(voice.back().start) == start) {
                    voice.pop_back();
                    out.dropped++;
                } else {
                    voice.back().end = note.start;
                    out.cut++;
                }
                voice.push_back(note);
            } else {
                out.dropped++;
            }
        }
    }
    std::sort(drums.begin(), drums.end(),
        [](const Played& a, const Played& b) { return a.start != b.start ? a.start < b.start : a.order < b.order; });
    for (const Played& drum : drums) {
        if (!voices[3].empty() && ticksOf(voices[3].back().end) > ticksOf(drum.start)) {
            out.dropped++;
            continue;
        }
        voices[3].push_back(drum);
    }
    // The notes, with rests between; each voice to the end of its part's
    // track (the tracks' end for the voices given out by starts).
    auto trackEndOf = [&](std::size_t v) -> unsigned long long {
        if (v == 3) {
            if (kroLayout)
                return ticksOf(seconds(trackEnds[4]));
            if (voices[3].empty())
                return 0;
            unsigned long long end = 0;
            // drumTracks grows only as far as the last track with a note, so it can be shorter
            // than trackEnds; both bounds are needed.
            for (std::size_t t = 0; t < trackEnds.size() && t < drumTracks.size(); t++)
                if (drumTracks[t])
                    end = std::max(end, ticksOf(seconds(trackEnds[t])));
            return end;
        }
        if (byPart && v < parts.size())
            return ticksOf(seconds(trackEnds[static_cast<std::size_t>(parts[v].first)]));
        return 0;
    };
    std::array<std::vector<SoundNote>, 4> written;
    bool tooLong = false;
    for (std::size_t v = 0; v < 4; v++) {
        std::vector<SoundNote>& notesOut = written[v];
        // Appends a stretch of ticks, split where it is too long for one note: 70,000 ticks become
        // 65,534 and 4,466. Zero ticks add nothing. Once tooLong is set nothing more is added to
        // any voice, which bounds the work for a file with huge times.
        auto add = [&](unsigned long long ticks, SoundNote note) {
            while (ticks > 0 && !tooLong) {
                tooLong = notesOut.size() >= MOST_NOTES;
                note.duration = static_cast<unsigned>(std::min<unsigned long long>(ticks, LONGEST_NOTE));
                notesOut.push_back(note);
                ticks -= note.duration;
            }
        };
        SoundNote rest;
        rest.attenuation = SILENT;
        if (v == 3)
            rest.registers = {0x00, 0x00, NOISE_BYTE4};
        unsigned long long time = 0;
        for (const Played& played : voices[v]) {
            const unsigned long long start = ticksOf(played.start);
            const unsigned long long end = ticksOf(played.end);
            if (start > time)
                add(start - time, rest);
            if (end <= std::max(start, time))
                continue;
            SoundNote note;
            note.attenuation = attenuationOf(played.velocity);
            if (v == 3) {
                note.noise = static_cast<std::uint8_t>(played.key == PERIODIC_NOISE_KEY ? 0 : WHITE_NOISE);
                note.registers = {0x00, 0x00, NOISE_BYTE4};
            } else {
                int key = played.key;
                // Raises by whole octaves, so the note keeps its name: key 30 becomes 42, then 54.
                // The note counts once in moved, however many octaves it climbs.
                while (key < LOWEST_KEY)
                    key += 12;
                out.moved += key != played.key ? 1 : 0;
                note.divider = dividerOfKey(key);
            }
            add(end - std::max(start, time), note);
            time = end;
        }
        const unsigned long long last = trackEndOf(v);
        if (last > time)
            add(last - time, rest);
    }
    // An empty result from writeSound is reported as too long as well, since four voices can each
    // be within MOST_NOTES and still be too much together.
    out.bytes = tooLong ? std::vector<std::uint8_t>{} : writeSound(written);
    if (out.bytes.empty()) {
        out.error = "the tune makes a sound of more than 65,535 bytes, more than a record holds";
        out.bytes.clear();
    }
    return out;
}
