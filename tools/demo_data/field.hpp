#pragma once

#include <cstdint>
#include <vector>

namespace vh::demo {

// A square grid of floats that wraps in both directions, the working form
// of every terrain layer before it becomes bytes. The size is a power of
// two so that wrapping is a mask.
class Field {
public:
    explicit Field(std::uint32_t size, float value = 0.0f);

    std::uint32_t size() const { return size_; }
    float& at(std::int64_t x, std::int64_t z) { return cells_[index(x, z)]; }
    float at(std::int64_t x, std::int64_t z) const { return cells_[index(x, z)]; }
    std::vector<float>& cells() { return cells_; }
    const std::vector<float>& cells() const { return cells_; }

    // Bilinear sample at a position in cells, wrapping.
    float sample(float x, float z) const;

    // The same field smoothed by `passes` periodic box blurs of the given
    // radius (three passes are close to a Gaussian).
    Field blurred(std::uint32_t radius, int passes) const;

    // The field at half the size, each cell the mean of four.
    Field halved() const;

    // Fills every cell from fn(u, v), u and v in [0, 1) across the tile.
    template <class Fn>
    static Field from(std::uint32_t size, Fn fn) {
        Field f(size);
        const float step = 1.0f / static_cast<float>(size);
        for (std::uint32_t z = 0; z < size; ++z) {
            for (std::uint32_t x = 0; x < size; ++x) {
                f.at(x, z) = fn(static_cast<float>(x) * step, static_cast<float>(z) * step);
            }
        }
        return f;
    }

private:
    std::size_t index(std::int64_t x, std::int64_t z) const {
        const auto m = static_cast<std::int64_t>(size_ - 1);
        return static_cast<std::size_t>((x & m) + (z & m) * static_cast<std::int64_t>(size_));
    }
    std::uint32_t size_;
    std::vector<float> cells_;
};

}  // namespace vh::demo
