/*
 * Makes mono samples on demand by adding up a rotor sound and as many as eight fading sine notes.
 * The setters, the chime and the fanfare only store state; render() turns it into samples and
 * moves the shared sample counter on, so a note's start and length count in samples rendered, not
 * in clock time. The span render() returns looks into the one buffer, which the next call
 * overwrites.
 */
#include "app/sound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vh {
namespace {

constexpr double kFullTurn = 2.0 * std::numbers::pi;
constexpr float kBlades = 2.0f;

}  // namespace

// A rate of 0, which a window without a sound device reports, becomes 1, because render() divides
// by it.
SoundSynth::SoundSynth(std::uint32_t sample_rate)
    : rate_(static_cast<float>(std::max<std::uint32_t>(sample_rate, 1))), buffer_(kMaxChunk) {}

void SoundSynth::set_rotor(float rotor_rate, float speed_fraction) {
    rotor_rate_ = std::max(rotor_rate, 0.0f);
    speed_fraction_ = std::clamp(speed_fraction, 0.0f, 1.0f);
}

void SoundSynth::add_note(float frequency, float start_seconds, float length_seconds) {
    // A new note takes a free place, or the oldest one.
    Note* slot = &notes_[0];
    for (Note& n : notes_) {
        if (!n.active) {
            slot = &n;
            break;
        }
        // While no free place has turned up, keeps the note with the earliest start as the one to
        // overwrite.
        if (n.start < slot->start) slot = &n;
    }
    *slot = Note{frequency, sample_ + static_cast<std::int64_t>(start_seconds * rate_),
                 std::max<std::int64_t>(1, static_cast<std::int64_t>(length_seconds * rate_)), true};
}

void SoundSynth::chime() {
    add_note(1318.5f, 0.0f, 0.35f);   // E6
    add_note(1975.5f, 0.09f, 0.45f);  // B6
}

void SoundSynth::fanfare() {
    add_note(523.3f, 0.0f, 0.16f);   // C5
    add_note(659.3f, 0.16f, 0.16f);  // E5
    add_note(784.0f, 0.32f, 0.16f);  // G5
    add_note(1046.5f, 0.48f, 0.7f);  // C6
}

std::span<const float> SoundSynth::render(std::size_t count) {
    count = std::min(count, kMaxChunk);
    // The hum rises from 55 to 95 Hz with the speed; the blades beat it at
    // the rotor's blade-passing rate.
    const double hum_step = (55.0 + 40.0 * speed_fraction_) / rate_;
    // Radians per second become blade passes per sample: 10 turns a second are 20 passes a second,
    // at 48000 samples a second 1/2400 of a pass each.
    const double blade_step = rotor_rate_ * kBlades / kFullTurn / rate_;
    const float rotor_gain = rotor_rate_ > 0 ? 0.25f + 0.2f * speed_fraction_ : 0.0f;
    for (std::size_t i = 0; i < count; ++i, ++sample_) {
        float v = 0;
        if (rotor_gain > 0) {
            hum_phase_ += hum_step;
            // Only the fraction is kept, so the phase stays in [0, 1) and loses no precision on a
            // long flight.
            hum_phase_ -= std::floor(hum_phase_);
            blade_phase_ += blade_step;
            blade_phase_ -= std::floor(blade_phase_);
            noise_ = noise_ * 1664525u + 1013904223u;
            // The top 24 bits, which a float holds exactly, scaled to [-1, 1).
            const float noise = static_cast<float>(noise_ >> 8) / 8388608.0f - 1.0f;
            // A sharp beat at the start of each blade pass, over a soft hum.
            const float beat = std::exp(-7.0f * static_cast<float>(blade_phase_));
            const float saw = 2.0f * static_cast<float>(hum_phase_) - 1.0f;
            v += rotor_gain * (0.35f * saw + beat * (0.45f * noise + 0.4f * saw));
        }
        for (Note& n : notes_) {
            if (!n.active || sample_ < n.start) continue;
            const std::int64_t t = sample_ - n.start;
            if (t >= n.length) {
                n.active = false;
                continue;
            }
            const float seconds = static_cast<float>(t) / rate_;
            const float fade = 1.0f - static_cast<float>(t) / static_cast<float>(n.length);
            v += 0.3f * fade * static_cast<float>(std::sin(kFullTurn * n.frequency * seconds));
        }
        // Eight notes at 0.3 each could alone add up to 2.4, so the sum is cut to the sample
        // range.
        buffer_[i] = std::clamp(v * volume_, -1.0f, 1.0f);
    }
    return {buffer_.data(), count};
}

}  // namespace vh
