// A SOUND file as the game's sound chip played it, in a WAV file.
//
// Time is counted in units of 1 / (3,579,545 x 44,100) second, in which a
// chip step (16 clocks) and a sample (1 / 44,100 second) are both whole:
// 705,600 and 3,579,545 units. Each voice is a run of pieces of constant
// amplitude whose level is either constant or a square wave of a fixed half
// period; a sample's value is the sum over the voices of the integral of
// their pieces over its time, divided by its length. A note is one or two
// pieces however high its tone, so the work grows with the samples and the
// notes, not with the steps; only the noise generator is followed shift by
// shift.
#include "sound/sound_wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "sound/sound_notes.h"

namespace {

constexpr long long CLOCK = 3579545;
constexpr long long STEP = 16 * 44100;  // a chip step, in units
constexpr long long SAMPLE = CLOCK;     // a sample, in units
constexpr long long TICKS_PER_MINUTE = 3600;
constexpr long long LONGEST_TICKS = 10 * TICKS_PER_MINUTE;
constexpr long long SAMPLES_PER_TICK = 735;
constexpr long long CONSTANT = std::numeric_limits<long long>::max() / 4;  // a half period that never ends
constexpr std::size_t PIECE_BYTES = 65536;

// The chip step at which tick t begins, in exact integers.
long long stepOfTick(unsigned long long tick) { return static_cast<long long>(tick * CLOCK / 960); }

double amplitude(int attenuation) { return attenuation >= 15 ? 0.0 : 8191.0 * std::pow(10.0, -attenuation / 10.0); }

int divider(const Note& note) { return note.divider == 0 ? 1024 : note.divider; }

// Steps start to end at one amplitude. The level is +1 or -1 at origin and
// flips every half steps after it (never, for a constant piece).
struct Piece {
    long long start = 0;
    long long end = 0;
    double amplitude = 0;
    long long origin = 0;
    long long half = CONSTANT;
    int level = 1;
};

// A tone voice's pieces, note by note. At its first note of duration above
// 0 the level is 1 and the counter is loaded with that note's divider; then
// the counter runs on across notes: a new divider takes effect at the next
// flip.
std::vector<Piece> tonePieces(const std::vector<Note>& notes)
{
    std::vector<Piece> pieces;
    bool started = false;
    int level = 1;
    long long counter = 0;  // steps left in the run at the next note's start; 0: a run starts there
    for (const Note& note : notes) {
        if (note.duration == 0)
            continue;
        const long long start = stepOfTick(note.start);
        const long long end = stepOfTick(note.start + note.duration);
        const long long d = divider(note);
        if (!started) {
            started = true;
            level = 1;
            counter = d;
        } else if (counter == 0) {
            counter = d;
        }
        const double a = amplitude(note.attenuation);
        const long long first = std::min(counter, end - start);
        pieces.push_back({start, start + first, a, start, CONSTANT, level});
        if (counter >= end - start) {
            counter -= end - start;
            if (counter == 0)
                level = -level;
            continue;
        }
        const long long origin = start + counter;
        pieces.push_back({origin, end, a, origin, d, -level});
        const long long runs = (end - origin) / d;
        const long long into = (end - origin) % d;
        level = runs % 2 == 0 ? -level : level;
        counter = into == 0 ? 0 : d - into;
    }
    return pieces;
}

// The divider that voice 2 sets at each step, asked for in order of steps:
// that of its note of duration above 0 there, 1,024 before its first and
// after its last.
struct VoiceTwo {
    const std::vector<Note>& notes;
    std::size_t next = 0;

    long long dividerAt(long long step)
    {
        while (next < notes.size() &&
            (notes[next].duration == 0 || stepOfTick(notes[next].start + notes[next].duration) <= step))
            next++;
        if (next < notes.size() && stepOfTick(notes[next].start) <= step)
            return divider(notes[next]);
        return 1024;
    }
};

// The noise voice's pieces, one run between shifts at a time. Each note of
// duration above 0 sets the register to 0x4000 and loads the counter with
// the rate; the output is the register's bit 0.
struct NoisePieces {
    const std::vector<Note>& notes;
    VoiceTwo voiceTwo;
    std::size_t next = 0;
    bool inNote = false;
    long long step = 0;
    long long end = 0;
    long long counter = 0;
    unsigned shiftRegister = 0;
    bool white = false;
    int rate = 0;
    double a = 0;

    long long rateAt(long long at)
    {
        static constexpr std::array<long long, 3> RATES = {32, 64, 128};
        return rate < 3 ? RATES[static_cast<std::size_t>(rate)] : 2 * voiceTwo.dividerAt(at);
    }

    bool nextPiece(Piece& piece)
    {
        while (!inNote || step >= end) {
            inNote = false;
            while (next < notes.size() && notes[next].duration == 0)
                next++;
            if (next >= notes.size())
                return false;
            const Note& note = notes[next++];
            step = stepOfTick(note.start);
            end = stepOfTick(note.start + note.duration);
            white = (note.noise & 0x04) != 0;
            rate = note.noise & 0x03;
            a = amplitude(note.attenuation);
            shiftRegister = 0x4000;
            counter = rateAt(step);
            inNote = true;
        }
        const long long length = std::min(counter, end - step);
        piece = {step, step + length, a, step, CONSTANT, (shiftRegister & 1) != 0 ? 1 : -1};
        step += length;
        counter -= length;
        if (counter == 0) {
            const unsigned feedback = white ? (shiftRegister ^ (shiftRegister >> 1)) & 1 : shiftRegister & 1;
            shiftRegister = (shiftRegister >> 1) | (feedback << 14);
            counter = rateAt(step);
        }
        return true;
    }
};

// Adds the piece's share of samples first to first + count - 1 into sums,
// as level x amplitude x units. The place in the wave's period is carried
// from one sample to the next, so that a division is made only where the
// wave wraps.
void addPiece(const Piece& p, long long first, std::vector<double>& sums)
{
    if (p.amplitude == 0)
        return;
    const long long count = static_cast<long long>(sums.size());
    const long long from = std::max(p.start * STEP, first * SAMPLE);
    const long long to = std::min(p.end * STEP, (first + count) * SAMPLE);
    if (from >= to)
        return;
    const double weight = p.amplitude * p.level;
    long long s = from / SAMPLE;
    long long at = from;
    if (p.half == CONSTANT) {
        for (; at < to; s++) {
            const long long upTo = std::min(to, (s + 1) * SAMPLE);
            sums[static_cast<std::size_t>(s - first)] += weight * static_cast<double>(upTo - at);
            at = upTo;
        }
        return;
    }
    const long long half = p.half * STEP;
    const long long period = 2 * half;
    long long r = (from - p.origin * STEP) % period;
    long long before = r < half ? r : period - r;
    for (; at < to; s++) {
        const long long upTo = std::min(to, (s + 1) * SAMPLE);
        r += upTo - at;
        if (r >= period)
            r %= period;
        const long long after = r < half ? r : period - r;
        sums[static_cast<std::size_t>(s - first)] += weight * static_cast<double>(after - before);
        before = after;
        at = upTo;
    }
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

SoundWav soundToWav(std::span<const std::uint8_t> sound, const WavWriter& write)
{
    SoundWav wav;
    const Voices voices = readVoices(sound);
    unsigned long long ticks = 0;
    for (const std::vector<Note>& notes : voices.notes)
        if (!notes.empty())
            ticks = std::max(ticks, notes.back().start + notes.back().duration);
    wav.damaged = voices.damaged || ticks > LONGEST_TICKS;
    wav.samples = static_cast<long long>(std::min<unsigned long long>(ticks, LONGEST_TICKS)) * SAMPLES_PER_TICK;

    // The canonical header: RIFF, WAVE, a 16-byte fmt chunk of 16-bit mono
    // PCM at 44,100 samples a second, then the data chunk.
    std::vector<std::uint8_t> out;
    out.reserve(PIECE_BYTES + 64);
    const auto dataBytes = static_cast<std::uint32_t>(2 * wav.samples);
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    out.insert(out.end(), {0x01, 0x00, 0x01, 0x00});  // PCM, one channel
    put32(out, 44100);
    put32(out, 88200);
    out.insert(out.end(), {0x02, 0x00, 0x10, 0x00});  // two bytes a sample, 16 bits
    putTag(out, "data");
    put32(out, dataBytes);

    // The samples, a block at a time: each voice adds its pieces' shares.
    std::array<std::vector<Piece>, 3> tones;
    for (std::size_t v = 0; v < tones.size(); v++)
        tones[v] = tonePieces(voices.notes[v]);
    std::array<std::size_t, 3> nextTone{};
    NoisePieces noise{voices.notes[NOISE_VOICE], {voices.notes[2]}};
    Piece noisePiece;
    bool noiseLeft = noise.nextPiece(noisePiece);

    constexpr long long BLOCK = PIECE_BYTES / 2;
    std::vector<double> sums;
    for (long long first = 0; first < wav.samples && !wav.stopped; first += BLOCK) {
        const long long count = std::min(BLOCK, wav.samples - first);
        const long long blockEnd = (first + count) * SAMPLE;
        sums.assign(static_cast<std::size_t>(count), 0.0);
        for (std::size_t v = 0; v < tones.size(); v++) {
            const std::vector<Piece>& pieces = tones[v];
            std::size_t& i = nextTone[v];
            for (; i < pieces.size() && pieces[i].start * STEP < blockEnd; i++) {
                addPiece(pieces[i], first, sums);
                if (pieces[i].end * STEP > blockEnd)
                    break;  // it goes on in the next block
            }
        }
        while (noiseLeft && noisePiece.start * STEP < blockEnd) {
            addPiece(noisePiece, first, sums);
            if (noisePiece.end * STEP > blockEnd)
                break;
            noiseLeft = noise.nextPiece(noisePiece);
        }
        for (double sum : sums) {
            // The mean, rounded halves away from zero.
            const auto value = static_cast<long>(std::clamp(std::round(sum / SAMPLE), -32768.0, 32767.0));
            out.push_back(static_cast<std::uint8_t>(value));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        if (out.size() >= PIECE_BYTES) {
            wav.stopped = !write(out);
            out.clear();
        }
    }
    if (!wav.stopped && !out.empty())
        wav.stopped = !write(out);
    return wav;
}
