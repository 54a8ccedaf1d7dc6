// The sound chip's model: what can be measured in the samples themselves,
// and a few samples worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game_writer.h"
#include "sound/sound_wav.h"

namespace {

using gw::Bytes;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr double TONE_CLOCK = 3579545.0 / 32;  // Hz of a divider of 1, over 2

struct Wav {
    Bytes header;
    std::vector<int> samples;
    SoundWav result;
};

Wav render(const Bytes& sound)
{
    Bytes file;
    Wav wav;
    wav.result = soundToWav(sound, [&](std::span<const std::uint8_t> piece) {
        file.insert(file.end(), piece.begin(), piece.end());
        return true;
    });
    EXPECT_GE(file.size(), 44u);
    wav.header.assign(file.begin(), file.begin() + 44);
    for (std::size_t i = 44; i + 1 < file.size(); i += 2)
        wav.samples.push_back(static_cast<std::int16_t>(file[i] | file[i + 1] << 8));
    EXPECT_EQ(file.size(), 44 + 2 * wav.samples.size());
    EXPECT_EQ(static_cast<long long>(wav.samples.size()), wav.result.samples);
    return wav;
}

// The power of the samples at frequency (Goertzel's filter).
double power(const std::vector<int>& samples, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / 44100;
    double s1 = 0;
    double s2 = 0;
    for (int x : samples) {
        const double s0 = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

double rms(const std::vector<int>& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; i++)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(SoundWav, HeaderAndLengthFromTheLongestVoice)
{
    // Voice 0 lasts 60 ticks, voice 1 30: one second, 44,100 samples.
    const Wav wav = render(gw::makeSound({gw::toneNote(60, 254, 0), gw::toneNote(30, 100, 0)}));
    EXPECT_EQ(wav.samples.size(), 44100u);
    // RIFF, 36 + 88,200, WAVE, fmt of 16 bytes: PCM, one channel, 44,100 a
    // second, 88,200 bytes a second, 2 bytes a sample, 16 bits; data, 88,200.
    EXPECT_EQ(wav.header,
        gw::hex("52 49 46 46 AC 58 01 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 44 AC 00 00"
                "88 58 01 00 02 00 10 00 64 61 74 61 88 58 01 00"));
    EXPECT_FALSE(wav.result.damaged);
    // No voice: a file of no samples.
    EXPECT_EQ(render(gw::makeSound({})).samples.size(), 0u);
}

TEST(SoundWav, TheStrongestFrequencyOfANote)
{
    for (unsigned divider : {1023u, 254u, 50u}) {
        SCOPED_TRACE(divider);
        const Wav wav = render(gw::makeSound({gw::toneNote(60, divider, 0)}));
        const double f = TONE_CLOCK / divider;
        const double at = power(wav.samples, f);
        for (double other : {f * 0.9, f * 1.1, f * 0.5, f * 2})
            EXPECT_GT(at, 50 * power(wav.samples, other)) << other;
    }
}

TEST(SoundWav, TwoDecibelsAStepAndSilence)
{
    for (int a = 0; a < 14; a++) {
        const Wav louder = render(gw::makeSound({gw::toneNote(30, 254, static_cast<unsigned>(a))}));
        const Wav softer = render(gw::makeSound({gw::toneNote(30, 254, static_cast<unsigned>(a + 1))}));
        const double ratio = rms(softer.samples, 0, 22050) / rms(louder.samples, 0, 22050);
        EXPECT_NEAR(20 * std::log10(ratio), -2.0, 0.02) << a;
    }
    // Attenuation 15, and a voice before its first note and after its end,
    // give 0. Tick 30 begins at step 111,860, a little before 1/2 second:
    // sample 22,049 has the first 551,250 units of the note.
    const Wav wav =
        render(gw::makeSound({gw::toneNote(30, 254, 15) + gw::toneNote(30, 254, 0), {}, gw::toneNote(120, 300, 15)}));
    ASSERT_EQ(wav.samples.size(), 120u * 735);
    for (std::size_t s = 0; s < wav.samples.size(); s++) {
        if (s < 30 * 735 - 1 || s >= 60 * 735) {
            ASSERT_EQ(wav.samples[s], 0) << s;
        }
    }
    EXPECT_EQ(wav.samples[30 * 735 - 1], 1261);  // 8191 x 551,250 / 3,579,545
    EXPECT_GT(rms(wav.samples, 30 * 735, 60 * 735), 7000);
}

TEST(SoundWav, TwoVoicesInPhaseAddUp)
{
    const Wav one = render(gw::makeSound({gw::toneNote(30, 339, 0)}));
    const Wav two = render(gw::makeSound({gw::toneNote(30, 339, 0), gw::toneNote(30, 339, 0)}));
    ASSERT_EQ(one.samples.size(), two.samples.size());
    for (std::size_t s = 0; s < one.samples.size(); s++)
        ASSERT_NEAR(two.samples[s], 2 * one.samples[s], 1) << s;
}

TEST(SoundWav, SamplesWorkedOutByHand)
{
    // A tone of divider 1023 at attenuation 0 (A = 8,191) for one tick, then
    // divider 10. One step is 705,600 units, one sample 3,579,545. The level
    // is +1 for steps 0-1022; sample 201 has 2,340,255 units before step
    // 1023 and 1,239,290 after: 8191 x 1,100,965 / 3,579,545 = 2519.3.
    // Tick 1 starts at step 3,728, inside the run of steps 3,069-4,091 at
    // -1: the new divider waits for its flip, so sample 749 (steps 3,799.7
    // to 3,804.8) is still -8,191, and runs of 10 begin at step 4,092 at +1:
    // sample 806 has 2,201,930 units at -1 and 1,377,615 at +1, -1886.3.
    const Wav tone = render(gw::makeSound({gw::toneNote(1, 1023, 0) + gw::toneNote(1, 10, 0)}));
    EXPECT_EQ(tone.samples[0], 8191);
    EXPECT_EQ(tone.samples[200], 8191);
    EXPECT_EQ(tone.samples[201], 2519);
    EXPECT_EQ(tone.samples[202], -8191);
    EXPECT_EQ(tone.samples[749], -8191);
    EXPECT_EQ(tone.samples[806], -1886);

    // Periodic noise at rate 0 (32 steps a shift): the register 0x4000 gives
    // bit 0 = 0 for 14 shifts, so steps 0-447 are at -A and 448-479 at +A;
    // sample 88 (steps 446.4 to 451.5) is 8191 x (2,487,025 - 1,092,520) /
    // 3,579,545 = 3116.3.
    const Wav noise = render(gw::makeSound({{}, {}, {}, gw::noiseNote(1, 0x00, 0)}));
    for (std::size_t s = 0; s < 88; s++)
        ASSERT_EQ(noise.samples[s], -8191) << s;
    EXPECT_EQ(noise.samples[88], 3116);
    EXPECT_EQ(noise.samples[89], 8191);
}

TEST(SoundWav, PeriodicAndWhiteNoise)
{
    // Periodic noise: one run in 15 at +A, a mean of -13/15 A.
    const Wav periodic = render(gw::makeSound({{}, {}, {}, gw::noiseNote(60, 0x01, 0)}));
    double sum = 0;
    for (int x : periodic.samples)
        sum += x;
    EXPECT_NEAR(sum / static_cast<double>(periodic.samples.size()), -13.0 / 15 * 8191, 20);
    // White noise: a mean near 0 and a spectrum flat well below its shift
    // rate (223,721.5625 / 32 = 6,991 Hz): the power of two bands, summed
    // over many frequencies, within a factor of 2.
    const Wav white = render(gw::makeSound({{}, {}, {}, gw::noiseNote(120, 0x04, 0)}));
    double mean = 0;
    for (int x : white.samples)
        mean += x;
    EXPECT_LT(std::abs(mean / static_cast<double>(white.samples.size())), 400);
    auto band = [&](double from) {
        double total = 0;
        for (int i = 0; i < 40; i++)
            total += power(white.samples, from + 5 * i);
        return total;
    };
    const double low = band(300);
    const double high = band(1200);
    EXPECT_GT(low / high, 0.5);
    EXPECT_LT(low / high, 2.0);
}

TEST(SoundWav, RateThreeFollowsVoiceTwo)
{
    // Noise at rate 3 shifts every 2 x d2 steps: with voice 2 at divider
    // 16, 32 steps, the same as rate 0; with voice 2 silent but playing a
    // note of divider 16, the same; with no voice 2, 2,048 steps.
    const Bytes rate0 = gw::noiseNote(30, 0x00, 0);
    const Bytes rate3 = gw::noiseNote(30, 0x03, 0);
    const Wav base = render(gw::makeSound({{}, {}, {}, rate0}));
    const Wav followed = render(gw::makeSound({{}, {}, gw::toneNote(30, 16, 15), rate3}));
    EXPECT_EQ(followed.samples, base.samples);
    const Wav alone = render(gw::makeSound({{}, {}, {}, rate3}));
    const Wav slow = render(gw::makeSound({{}, {}, gw::toneNote(30, 0, 15), rate3}));  // divider 0 counts as 1,024
    EXPECT_EQ(alone.samples, slow.samples);
    EXPECT_NE(alone.samples, base.samples);
}

TEST(SoundWav, TenMinutesAtMost)
{
    // 11 minutes of one note: cut at 26,460,000 samples, damaged.
    Bytes voice;
    for (int i = 0; i < 11; i++)
        voice.insert(voice.end(), {0x10, 0x0E, 0x00, 0x81, 0x90});  // 3,600 ticks, divider 1
    const Wav wav = render(gw::makeSound({voice}));
    EXPECT_EQ(wav.samples.size(), 26460000u);
    EXPECT_TRUE(wav.result.damaged);
}

}  // namespace
