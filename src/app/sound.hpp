#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vh {

// The flight's sound, made by the program itself: a rotor whose beat
// follows the rotor's turning and whose pitch and loudness rise with the
// speed, a chime when a marker is confirmed and a short fanfare when the
// training is done. Mono samples in [-1, 1]. The buffer is made once; making
// sound allocates nothing.
class SoundSynth {
public:
    // The most samples one call of render() makes.
    static constexpr std::size_t kMaxChunk = 8192;

    explicit SoundSynth(std::uint32_t sample_rate);

    // The rotor turning at `rotor_rate` radians per second (0: standing
    // still, silent), the helicopter at `speed_fraction` of its top speed.
    void set_rotor(float rotor_rate, float speed_fraction);
    // 0 (silent) to 1 (full).
    void set_volume(float volume) { volume_ = volume; }
    void chime();
    void fanfare();

    // The next `count` samples (at most kMaxChunk).
    std::span<const float> render(std::size_t count);

private:
    struct Note {
        float frequency = 0;
        std::int64_t start = 0;     // sample index
        std::int64_t length = 0;    // samples
        bool active = false;
    };
    void add_note(float frequency, float start_seconds, float length_seconds);

    float rate_;
    std::vector<float> buffer_;
    std::array<Note, 8> notes_{};
    std::int64_t sample_ = 0;
    float rotor_rate_ = 0;
    float speed_fraction_ = 0;
    float volume_ = 1;
    double hum_phase_ = 0;
    double blade_phase_ = 0;
    std::uint32_t noise_ = 0x12345678u;
};

}  // namespace vh
