// A SOUND listed as text and assembled back.
//
// A line is a part of the sound and its words; "//" starts a comment:
//   voice V [registers HH HH HH] | voice V same as W        V, W 0 to 3
//   DURATION TONE ATTENUATION [registers HH HH HH]          in voices 0-2
//   DURATION white|periodic RATE ATTENUATION [registers ...] in voice 3
//   end
//   bytes HH...
// DURATION 0 to 65534; TONE a name and octave (A4, C#5), NAME=DIVIDER, or
// rest (divider 0); ATTENUATION 0 (loudest) to 15 (silent); RATE 0 to 3.
#include "sound/sound_listing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "common/bytes.h"
#include "sound/sound_format.h"
#include "sound/sound_write.h"

using namespace sound;

namespace {

// The index is the number of semitones above C, which is also key % 12. In dividerOf a sharp must
// be able to override the plain letter it begins with.
constexpr std::array<const char*, 12> KEY_NAMES = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// The registers of kro's writer for a voice's kind.
std::array<std::uint8_t, 3> usualRegisters(bool noise)
{
    // One byte for each of note bytes 2, 3 and 4, holding the bits outside the note's fields.
    return noise ? std::array<std::uint8_t, 3>{0x00, 0x00, NOISE_BYTE4}
                 : std::array<std::uint8_t, 3>{0x00, TONE_BYTE3, TONE_BYTE4};
}

// Starts with a space so that it can follow a voice's or a note's line directly; registersAt reads
// the same words back.
std::string registersText(const std::array<std::uint8_t, 3>& registers)
{
    char text[32];
    std::snprintf(text, sizeof text, " registers %02X %02X %02X", registers[0], registers[1], registers[2]);
    return text;
}

struct Voice {
    int number = 0;
    // Offset of the first note from the start of the sound.
    std::size_t at = 0;
    std::size_t end = 0;  // after its notes and FF FF, or the file's end
    // The earlier voice with the same offset, or -1 when this voice has notes of its own. It
    // refers to a voice that is itself no copy, and end stays 0 in a copy.
    int sameAs = -1;
};

}  // namespace

namespace {

// Each divider's name, and each key's divider, worked out once.
struct ToneTables {
    std::array<std::string, 1024> names;
    std::array<int, 256> dividers{};  // by key; 0 for none of ten bits

    ToneTables()
    {
        for (int divider = 1; divider < 1024; divider++) {
            // Key 69 is A4, 440 Hz, with twelve keys to the octave. Divider 254 gives 440.4 Hz, so
            // key 69, index 9 and octave 69 / 12 - 1 = 4: "A4". Dividers 1 to 1023 give keys 165
            // down to 45, so key % 12 is not negative. Entry 0 stays empty.
            const long key = std::lround(69 + 12 * std::log2(TONE_CLOCK / divider / 440.0));
            names[static_cast<std::size_t>(divider)] =
                std::string(KEY_NAMES[static_cast<std::size_t>(key % 12)]) + std::to_string(key / 12 - 1);
        }
        for (int key = 0; key < 256; key++) {
            // The way back rounds too, so it finds one divider per key: 254 and 255 are both named
            // A4, but A4 gives 254.
            const long divider = std::lround(TONE_CLOCK / (440.0 * std::pow(2.0, (key - 69) / 12.0)));
            dividers[static_cast<std::size_t>(key)] = divider >= 1 && divider <= 1023 ? static_cast<int>(divider) : 0;
        }
    }
};

const ToneTables& toneTables()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads arrive together.
    static const ToneTables tables;
    return tables;
}

}  // namespace

// The mask keeps the index inside the table. Divider 0 yields an empty name, so listSound writes a
// rest before it gets here.
const std::string& toneName(int divider) { return toneTables().names[static_cast<std::size_t>(divider & 1023)]; }

// Returns 0 for a name it cannot read and for a key whose divider does not fit ten bits; callers
// take 0 as no tone.
int dividerOf(std::string_view name)
{
    if (name.empty())
        return 0;
    int semitone = -1;
    for (std::size_t k = 0; k < KEY_NAMES.size(); k++) {
        const std::string_view keyName = KEY_NAMES[k];
        // "C#5" matches C first and then C#, and the longer name must win, or "#5" would be left
        // as the octave.
        if (name.substr(0, keyName.size()) == keyName && (semitone < 0 || keyName.size() > 1))
            semitone = static_cast<int>(k);
    }
    if (semitone < 0)
        return 0;
    const std::size_t digits = std::string_view(KEY_NAMES[static_cast<std::size_t>(semitone)]).size();
    int octave = 0;
    if (!listing::smallNumber(name.substr(digits), octave))
        return 0;
    // The inverse of the naming in ToneTables: C#5 is 12 * 6 + 1 = 73, whose divider is 202.
    const int key = 12 * (octave + 1) + semitone;
    return key < 256 ? toneTables().dividers[static_cast<std::size_t>(key)] : 0;
}

namespace {

// Finds where each voice begins and ends, in voice order. There is no result when the header is
// cut short or an offset lies outside the range from the header's end to the sound's size; an
// offset equal to the size is an empty voice.
std::optional<std::vector<Voice>> voicesIn(std::span<const std::uint8_t> sound)
{
    const std::size_t size = sound.size();
    if (size < HEADER_SIZE)
        return std::nullopt;
    std::vector<Voice> voices;
    for (int v = 0; v < 4; v++) {
        Voice voice;
        voice.number = v;
        voice.at = le16(sound, 2 * static_cast<std::size_t>(v));
        for (const Voice& earlier : voices)
            if (earlier.at == voice.at && earlier.sameAs < 0) {
                voice.sameAs = earlier.number;
                break;
            }
        if (voice.sameAs < 0) {
            if (voice.at < HEADER_SIZE || voice.at > size)
                return std::nullopt;
            std::size_t pos = voice.at;
            // The test for two bytes must come before le16 reads them. From offset 8, two notes
            // and FF FF stop the loop at 18 and give an end of 20. Without FF FF, fewer than five
            // bytes left over stay outside the voice, and listSound puts them out as bytes.
            while (pos + 2 <= size && le16(sound, pos) != VOICE_END && pos + NOTE_SIZE <= size)
                pos += NOTE_SIZE;
            voice.end = pos + 2 <= size && le16(sound, pos) == VOICE_END ? pos + 2 : pos;
        }
        voices.push_back(voice);
    }
    return voices;
}

// The fallback of listSound when the header cannot be followed, when voices overlap or when the
// listing does not assemble back to the same sound. It writes no voice lines and marks the result
// as damaged.
SoundListing asBytes(std::span<const std::uint8_t> sound, std::string_view fileName)
{
    std::string body;
    const std::size_t lines = listing::appendBytesLines(body, sound);
    SoundListing listing;
    listing.text = listing::headLine(fileName,
                       std::to_string(sound.size()) + " bytes as they stand, " + std::to_string(lines) + " line" +
                           (lines == 1 ? "" : "s") + " of bytes") +
        body;
    listing.damaged = true;
    return listing;
}

}  // namespace

// Walks the voices in file order and writes whatever lies between them as bytes lines, so that
// each byte after the header is accounted for. The text is then assembled again and kept only if
// it gives back the same bytes.
SoundListing listSound(std::span<const std::uint8_t> sound, std::string_view fileName)
{
    const std::optional<std::vector<Voice>> found = voicesIn(sound);
    if (!found)
        return asBytes(sound, fileName);
    std::vector<Voice> own;
    for (const Voice& voice : *found)
        if (voice.sameAs < 0)
            own.push_back(voice);
    // Voices may be stored in another order than their numbers, while at below moves forward
    // through the file and the gaps are measured from it.
    std::stable_sort(own.begin(), own.end(), [](const Voice& a, const Voice& b) { return a.at < b.at; });
    std::string body;
    std::size_t rawLines = 0;
    // The end of what has been listed so far. The header is not listed, as the first voice line
    // makes the assembler add one.
    std::size_t at = HEADER_SIZE;
    std::array<unsigned long long, 4> ticks{};
    std::array<bool, 4> sounds{};
    for (const Voice& voice : own) {
        // With one voice from 8 to 20 and the next at 13, the shared bytes would have to be listed
        // twice.
        if (voice.at < at)
            return asBytes(sound, fileName);  // voices that overlap
        rawLines += listing::appendBytesLines(body, sound.subspan(at, voice.at - at));
        const bool noise = voice.number == 3;
        // The registers most of its notes have, on the voice's line.
        std::vector<std::array<std::uint8_t, 3>> seen;
        std::size_t pos = voice.at;
        for (; pos + NOTE_SIZE <= voice.end && le16(sound, pos) != VOICE_END; pos += NOTE_SIZE)
            seen.push_back(noteOf(sound.data() + pos, noise).registers);
        std::array<std::uint8_t, 3> registers = usualRegisters(noise);
        std::map<std::array<std::uint8_t, 3>, std::size_t> counts;
        for (const auto& r : seen)
            counts[r]++;
        // The usual registers start as the ones to beat, at 0 if no note has them. Others need
        // strictly more notes, so a tie of 3 to 3 keeps the usual ones and the voice's line stays
        // short.
        std::size_t most = counts[registers];
        for (const auto& r : seen)
            if (counts[r] > most) {
                most = counts[r];
                registers = r;
            }
        body += "voice " + std::to_string(voice.number);
        if (registers != usualRegisters(noise))
            body += registersText(registers);
        body += '\n';
        unsigned long long time = 0;
        bool audible = false;
        for (pos = voice.at; pos + NOTE_SIZE <= voice.end && le16(sound, pos) != VOICE_END; pos += NOTE_SIZE) {
            const SoundNote note = noteOf(sound.data() + pos, noise);
            std::string line = std::to_string(note.duration) + " ";
            if (noise)
                line += std::string(note.noise & WHITE_NOISE ? "white " : "periodic ") +
                    std::to_string(note.noise & NOISE_RATE);
            else if (note.divider == 0)
                line += "rest";
            else {
                const std::string& name = toneName(note.divider);
                line += name;
                // The name alone is enough when it leads back to the same divider. 254 is written
                // "A4", but 255 must be "A4=255" or it would come back as 254.
                if (dividerOf(name) != note.divider) {
                    line += '=';
                    line += std::to_string(note.divider);
                }
            }
            line += ' ';
            line += std::to_string(note.attenuation);
            // Just the exceptions carry their registers; the other notes take those of the voice's
            // line when assembled.
            if (note.registers != registers)
                line += registersText(note.registers);
            body += line + '\n';
            time += note.duration;
            // A voice counts as sounding if at least one note is not silent and is either noise or
            // no rest.
            audible = audible || (note.attenuation < SILENT && (noise || note.divider > 0));
        }
        // voice.end lies two bytes past the last note when FF FF was found there, and right at it
        // when the data simply ran out; then no end line is written.
        if (pos + 2 <= voice.end) {
            body += "end\n";
            pos += 2;
        }
        rawLines += listing::appendBytesLines(body, sound.subspan(pos, voice.end - pos));
        at = voice.end;
        // Voices that share these notes get the same length and sound, so a copy counts in the
        // summary as a voice of its own.
        for (const Voice& other : *found)
            if (other.number == voice.number || other.sameAs == voice.number) {
                ticks[static_cast<std::size_t>(other.number)] = time;
                sounds[static_cast<std::size_t>(other.number)] = audible;
            }
        for (const Voice& same : *found)
            if (same.sameAs == voice.number)
                body += "voice " + std::to_string(same.number) + " same as " + std::to_string(voice.number) + "\n";
    }
    rawLines += listing::appendBytesLines(body, sound.subspan(std::min(at, sound.size())));
    const int tones = static_cast<int>(std::count(sounds.begin(), sounds.begin() + 3, true));
    char seconds[32];
    // The longest voice decides the length, at 60 ticks to the second: 90 ticks print as 1.5 s.
    std::snprintf(
        seconds, sizeof seconds, "%.1f s", static_cast<double>(*std::max_element(ticks.begin(), ticks.end())) / 60.0);
    std::string summary = std::to_string(tones) + " tone voice" + (tones == 1 ? "" : "s") + ", " +
        (sounds[3] ? "noise" : "no noise") + ", " + seconds;
    if (rawLines > 0)
        summary += ", " + std::to_string(rawLines) + " line" + (rawLines == 1 ? "" : "s") + " of bytes";
    SoundListing listing;
    listing.text = listing::headLine(fileName, summary) + body;
    listing.damaged = rawLines > 0;
    const AssembledSound back = assembleSound(listing.text);
    // The sizes must be compared first, because std::equal is given no end for the second range.
    if (!back.problems.empty() || back.bytes.size() != sound.size() ||
        !std::equal(back.bytes.begin(), back.bytes.end(), sound.begin()))
        return asBytes(sound, fileName);
    return listing;
}

bool isSoundListing(std::string_view listing) { return listing::headNamesA(listing, "SOUND"); }

namespace {

// Turns lines into parts, one call of line() for each, with lineNumber set before it. A bad line
// adds a problem and reading goes on, so one run can report several. The parts are laid out only
// if there were no problems.
struct Assembler {
    std::vector<SoundPart> parts;
    std::vector<listing::Problem> problems;
    int lineNumber = 0;
    // -1 when no voice is open: at the start, after an end, after a "same as" line and after a
    // voice line that failed.
    int voice = -1;  // the voice whose notes are being read
    // What a note gets when its own line names no registers; set anew by each voice line that
    // opens a voice.
    std::array<std::uint8_t, 3> registers{};

    // Returns false so that a check can report and leave in one statement.
    bool fail(const std::string& reason)
    {
        problems.push_back({lineNumber, reason});
        return false;
    }

    bool number(std::string_view text, long most, const char* what, long& value)
    {
        value = 0;
        // Six digits at most keep the value below 1000000, which fits a long of 32 bits. Signs and
        // an empty text, as after the = in "A4=", are refused as well.
        if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
            return fail(std::string("expected ") + what + ", not \"" + std::string(text) + "\"");
        for (char c : text)
            value = value * 10 + (c - '0');
        if (value > most)
            return fail(std::string(what) + " " + std::to_string(value) + " is out of range 0-" + std::to_string(most));
        return true;
    }

    // "registers HH HH HH" at words[from], if there.
    bool registersAt(const std::vector<std::string_view>& words, std::size_t from, std::array<std::uint8_t, 3>& out)
    {
        // out is left as it was, so the caller must have put the default there beforehand.
        if (words.size() == from)
            return true;
        if (words.size() != from + 4 || words[from] != "registers")
            return fail("expected registers HH HH HH at the end of the line");
        std::vector<std::uint8_t> bytes;
        std::string reason;
        if (!listing::readBytesWords(std::span(words).subspan(from + 1), bytes, reason))
            return fail(reason);
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return true;
    }

    void note(const std::vector<std::string_view>& words)
    {
        if (voice < 0) {
            fail("a note comes after a voice's line");
            return;
        }
        const bool noise = voice == 3;
        SoundNote note;
        note.registers = registers;
        long duration = 0;
        long attenuation = 0;
        if (!number(words[0], 65534, "a duration", duration))
            return;
        note.duration = static_cast<unsigned>(duration);
        // The index of the attenuation word: 2 after a tone, 3 after a noise kind and its rate.
        std::size_t next = 2;
        if (words.size() < 3) {
            fail(noise ? "expected DURATION white|periodic RATE ATTENUATION" : "expected DURATION TONE ATTENUATION");
            return;
        }
        if (noise) {
            long rate = 0;
            if (words[1] != "white" && words[1] != "periodic") {
                fail("expected white or periodic noise, not \"" + std::string(words[1]) + "\"");
                return;
            }
            if (words.size() < 4 || !number(words[2], 3, "a noise rate", rate))
                return;
            // "white 2" gives 4 | 2 = 6, "periodic 2" gives 2.
            note.noise = static_cast<std::uint8_t>((words[1] == "white" ? WHITE_NOISE : 0) | rate);
            next = 3;
        } else if (words[1] == "rest") {
            note.divider = 0;
        } else {
            const std::string_view tone = words[1];
            const std::size_t equals = tone.find('=');
            long divider = 0;
            // With a divider given, the number alone counts and the name before it is not looked
            // up.
            if (equals != std::string_view::npos) {
                if (!number(tone.substr(equals + 1), 1023, "a divider", divider))
                    return;
            } else {
                divider = dividerOf(tone);
                if (divider == 0) {
                    std::string reason(1, '"');
                    reason += tone;
                    reason += "\" is no tone a divider of ten bits gives: A2 to B12, or NAME=DIVIDER";
                    fail(reason);
                    return;
                }
            }
            note.divider = static_cast<int>(divider);
        }
        if (!number(words[next], 15, "an attenuation", attenuation))
            return;
        note.attenuation = static_cast<int>(attenuation);
        // note.registers already holds the voice's, so words here change this note alone and not
        // the ones after it.
        if (!registersAt(words, next + 1, note.registers))
            return;
        const std::array<std::uint8_t, 5> bytes = noteBytes(note, noise);
        SoundPart part;
        part.kind = SoundPart::NOTE;
        part.bytes.assign(bytes.begin(), bytes.end());
        parts.push_back(std::move(part));
    }

    void line(std::string_view text)
    {
        const std::vector<std::string_view> words = listing::wordsOf(listing::withoutComment(text));
        if (words.empty())
            return;
        const std::string_view word = words[0];
        if (word == "voice") {
            long n = 0;
            if (words.size() < 2 || !number(words[1], 3, "a voice", n))
                return;
            SoundPart part;
            part.kind = SoundPart::VOICE;
            part.number = static_cast<int>(n);
            // The header is added when a voice line is the first part. A listing that opens with
            // bytes gets none, which lets asBytes put the header's own bytes into its lines.
            if (parts.empty()) {
                SoundPart header;
                header.kind = SoundPart::HEADER;
                parts.push_back(header);
            }
            // Closes the voice before, even if the rest of this line fails, so that later notes
            // cannot end up under the wrong voice.
            voice = -1;
            if (words.size() == 5 && words[2] == "same" && words[3] == "as") {
                long m = 0;
                if (!number(words[4], 3, "a voice", m))
                    return;
                part.sameAs = static_cast<int>(m);
            } else {
                registers = usualRegisters(n == 3);
                if (!registersAt(words, 2, registers))
                    return;
                voice = static_cast<int>(n);
            }
            parts.push_back(std::move(part));
        } else if (word == "end") {
            if (words.size() != 1 || voice < 0) {
                fail(voice < 0 ? "an end comes after a voice's line" : "end takes nothing after it");
                return;
            }
            SoundPart part;
            part.kind = SoundPart::END;
            part.bytes = {0xFF, 0xFF};
            parts.push_back(std::move(part));
            voice = -1;
        } else if (word == "bytes") {
            // A bytes line needs no open voice and does not close one, so notes may follow it.
            SoundPart part;
            std::string reason;
            if (!listing::readBytesWords(std::span(words).subspan(1), part.bytes, reason)) {
                fail(reason);
                return;
            }
            parts.push_back(std::move(part));
        } else if (listing::isDigit(word[0])) {
            note(words);
        } else {
            fail("unknown line \"" + std::string(word) + "\"");
        }
    }
};

}  // namespace

AssembledSound assembleSound(std::string_view listing)
{
    Assembler assembler;
    listing::forEachLine(listing, [&](std::string_view line, int number) {
        assembler.lineNumber = number;
        assembler.line(line);
    });
    AssembledSound sound;
    if (assembler.problems.empty()) {
        LaidOutSound laid = layOutSound(assembler.parts);
        if (!laid.problem.empty())
            assembler.problems.push_back({std::max(assembler.lineNumber, 1), laid.problem});
        else
            sound.bytes = std::move(laid.bytes);
    }
    // When there are problems, bytes stays empty; the caller has to look at problems first.
    sound.problems = std::move(assembler.problems);
    return sound;
}
