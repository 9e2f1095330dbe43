/*
 * Listens to the sound synthesizer by measurement: play renders a stretch of samples, and loudness
 * reduces a stretch to one number that the tests compare. Each synthesizer keeps its place in the
 * sound between calls, so sounds that are to be compared come from separate instances, set up
 * before the first sample is rendered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/sound.hpp"

namespace vh {
namespace {

constexpr std::uint32_t kRate = 48000;

// `seconds` of sound, in chunks as the loop asks for them.
std::vector<float> play(SoundSynth& synth, float seconds) {
    // 800 samples are a sixtieth of a second at this rate, and the last chunk is cut to what is
    // left. The loop ends only because render returns samples on each call.
    std::vector<float> out;
    const auto total = static_cast<std::size_t>(seconds * kRate);
    while (out.size() < total) {
        const auto chunk = synth.render(std::min<std::size_t>(800, total - out.size()));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

// Root mean square, so the sign of the samples does not matter: a steady 0.5 or -0.5 gives 0.5. An
// empty span counts as silence instead of dividing by zero.
float loudness(std::span<const float> samples) {
    double sum = 0;
    for (float s : samples) sum += double{s} * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

TEST(SoundSynth, TheRotorIsHeardWhileItTurnsAndLouderWithSpeed) {
    SoundSynth still(kRate);
    EXPECT_EQ(loudness(play(still, 0.5f)), 0.0f) << "a rotor standing still is silent";

    SoundSynth hover(kRate), fast(kRate);
    hover.set_rotor(24.0f, 0.0f);
    fast.set_rotor(24.0f, 1.0f);
    const std::vector<float> slow_sound = play(hover, 1.0f), fast_sound = play(fast, 1.0f);
    EXPECT_GT(loudness(slow_sound), 0.05f);
    EXPECT_GT(loudness(fast_sound), 1.5f * loudness(slow_sound));
    for (float s : fast_sound) ASSERT_LE(std::abs(s), 1.0f);

    // The blades beat the sound: at 24 rad/s two blades pass 7.6 times a
    // second, so the loudest 10 ms of each 131 ms (one pass) come at its start.
    const std::size_t pass = static_cast<std::size_t>(kRate * 2 * 3.14159265 / (24.0 * 2));
    const std::size_t block = kRate / 100;
    // Measuring from the fourth pass on leaves the onset of the sound out.
    const float start = loudness(std::span(slow_sound).subspan(pass * 3, block));
    const float middle = loudness(std::span(slow_sound).subspan(pass * 3 + pass / 2, block));
    EXPECT_GT(start, 1.5f * middle);
}

TEST(SoundSynth, VolumeScalesEverySample) {
    SoundSynth full(kRate), half(kRate), none(kRate);
    for (SoundSynth* s : {&full, &half, &none}) s->set_rotor(24.0f, 0.5f);
    half.set_volume(0.5f);
    none.set_volume(0.0f);
    const std::vector<float> a = play(full, 0.2f), b = play(half, 0.2f), c = play(none, 0.2f);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_FLOAT_EQ(b[i], 0.5f * a[i]) << i;
    EXPECT_EQ(loudness(c), 0.0f);
}

TEST(SoundSynth, ChimeAndFanfareSoundAndEnd) {
    struct Case {
        const char* what;
        void (SoundSynth::*play)();
        float heard_until, silent_after;
    } cases[] = {
        {"chime", &SoundSynth::chime, 0.45f, 0.6f},
        {"fanfare", &SoundSynth::fanfare, 1.1f, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundSynth synth(kRate);
        (synth.*c.play)();
        const std::vector<float> sound = play(synth, c.silent_after + 0.5f);
        const auto at = [&](float seconds) { return static_cast<std::size_t>(seconds * kRate); };
        EXPECT_GT(loudness(std::span(sound).subspan(0, at(0.05f))), 0.05f);
        // The last 50 ms before heard_until, for the chime 0.40 to 0.45 s, must still sound; from
        // silent_after on, each sample must be exactly zero.
        EXPECT_GT(loudness(std::span(sound).subspan(at(c.heard_until) - at(0.05f), at(0.05f))), 0.0f);
        EXPECT_EQ(loudness(std::span(sound).subspan(at(c.silent_after))), 0.0f);
    }
}

}  // namespace
}  // namespace vh
