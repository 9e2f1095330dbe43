/*
 * Reduces a true-colour picture to at most 256 colours in passes that share one list of occupied
 * colour bins. The pixels are gathered into bins, the list is cut into contiguous ranges that each
 * give one palette entry, and each bin is then matched to its nearest entry, which its pixels take
 * by table lookup. Splitting reorders the list in place, so the slot table that maps a colour to
 * its list position holds only while the bins are being filled.
 */
#include "demo_data/palette_quantizer.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace vh::demo {
namespace {

// Colours are counted in bins of 6 bits per channel.
constexpr int kBits = 6;
constexpr std::uint32_t kBins = 1u << (3 * kBits);

// Keeps the top 6 bits of each channel: 0xFF8040 gives 63, 32 and 16, so bin 63 * 4096 + 32 * 64 +
// 16 = 260112. Bits above the red byte are ignored.
std::uint32_t bin_of(std::uint32_t rgb) {
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return ((r >> (8 - kBits)) << (2 * kBits)) | ((g >> (8 - kBits)) << kBits) | (b >> (8 - kBits));
}

struct Bin {
    std::array<std::uint64_t, 3> sum{};  // channel sums of the pixels in the bin
    std::uint64_t count = 0;
    std::array<std::uint8_t, 3> mean{};
};

struct Box {
    std::size_t begin, end;  // range of the occupied-bin list
    std::uint64_t count;
    std::size_t axis;
    int extent;
};

// Spread is taken from the bin means, not from single pixels. On a tie the earlier channel stays
// the axis, because only a larger spread replaces it.
Box measure(const std::vector<Bin>& bins, std::size_t begin, std::size_t end) {
    Box box{begin, end, 0, 0, 0};
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = begin; i < end; ++i) {
        box.count += bins[i].count;
        for (std::size_t c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], bins[i].mean[c]);
            hi[c] = std::max<int>(hi[c], bins[i].mean[c]);
        }
    }
    for (std::size_t c = 0; c < 3; ++c) {
        if (hi[c] - lo[c] > box.extent) {
            box.extent = hi[c] - lo[c];
            box.axis = c;
        }
    }
    return box;
}

std::uint32_t pack(std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

}  // namespace

IndexedImage quantize_to_palette(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                 std::uint32_t height) {
    std::vector<std::uint32_t> slot(kBins, UINT32_MAX);
    std::vector<Bin> bins;
    for (const std::uint32_t rgb : pixels) {
        std::uint32_t& s = slot[bin_of(rgb)];
        if (s == UINT32_MAX) {
            s = static_cast<std::uint32_t>(bins.size());
            bins.emplace_back();
        }
        // Taken only after emplace_back, which may move the bins and would leave an earlier
        // reference dangling.
        Bin& bin = bins[s];
        bin.sum[0] += (rgb >> 16) & 0xFF;
        bin.sum[1] += (rgb >> 8) & 0xFF;
        bin.sum[2] += rgb & 0xFF;
        ++bin.count;
    }
    for (Bin& bin : bins) {
        // All pixels of a bin share their top 6 bits, so the rounded-down mean stays in the same
        // bin: values 128 to 131 average to 128 to 131. The lookup table below relies on this.
        for (std::size_t c = 0; c < 3; ++c) bin.mean[c] = static_cast<std::uint8_t>(bin.sum[c] / bin.count);
    }

    // Median cut: split the box whose colours spread widest, weighted by how
    // many pixels it holds, at the pixel median of its widest channel.
    std::vector<Box> boxes{measure(bins, 0, bins.size())};
    while (boxes.size() < 256) {
        std::size_t pick = boxes.size();
        std::uint64_t best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (b.end - b.begin < 2 || b.extent == 0) continue;
            const auto extent = static_cast<std::uint64_t>(b.extent);
            // An extent of 10 over 99 pixels scores 100 * 100 = 10000 and beats an extent of 5
            // over 300 pixels, 25 * 301 = 7525.
            const std::uint64_t score = extent * extent * (b.count + 1);
            if (score > best) {
                best = score;
                pick = i;
            }
        }
        if (pick == boxes.size()) break;
        // A copy, since boxes[pick] is overwritten below before box.end is read for the second
        // half.
        const Box box = boxes[pick];
        const std::size_t axis = box.axis;
        // Sorts only this box's range, so the ranges of the other boxes stay valid.
        std::stable_sort(bins.begin() + static_cast<std::ptrdiff_t>(box.begin),
                         bins.begin() + static_cast<std::ptrdiff_t>(box.end),
                         [axis](const Bin& a, const Bin& b) { return a.mean[axis] < b.mean[axis]; });
        std::uint64_t running = 0;
        std::size_t cut = box.begin + 1;
        // Stopping one short of the end leaves at least one bin on the right. With counts 5, 1, 1,
        // 3 the cut falls after the first bin, as 2 * 5 reaches 10.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += bins[i].count;
            cut = i + 1;
            if (2 * running >= box.count) break;
        }
        boxes[pick] = measure(bins, box.begin, cut);
        boxes.push_back(measure(bins, cut, box.end));
    }

    IndexedImage image;
    image.width = width;
    image.height = height;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::array<std::uint64_t, 3> sum{};
        std::uint64_t count = 0;
        for (std::size_t k = boxes[i].begin; k < boxes[i].end; ++k) {
            for (std::size_t c = 0; c < 3; ++c) sum[c] += bins[k].sum[c];
            count += bins[k].count;
        }
        // Uses the full channel sums, so the entry is the average of the box's pixels and not of
        // its bin means.
        image.palette[i] = pack(sum[0] / count, sum[1] / count, sum[2] / count);
    }

    // Nearest palette entry for every occupied bin, then for every pixel.
    std::vector<std::uint8_t> nearest(kBins, 0);
    for (const Bin& bin : bins) {
        int best_distance = INT32_MAX;
        std::uint8_t best_index = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const std::uint32_t p = image.palette[i];
            const int dr = static_cast<int>((p >> 16) & 0xFF) - bin.mean[0];
            const int dg = static_cast<int>((p >> 8) & 0xFF) - bin.mean[1];
            const int db = static_cast<int>(p & 0xFF) - bin.mean[2];
            const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < best_distance) {
                best_distance = d;
                best_index = static_cast<std::uint8_t>(i);
            }
        }
        const std::uint32_t rgb = pack(bin.mean[0], bin.mean[1], bin.mean[2]);
        // The bins have been reordered, so the table key is rebuilt from the mean colour.
        nearest[bin_of(rgb)] = best_index;
    }
    image.pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) image.pixels[i] = nearest[bin_of(pixels[i])];
    return image;
}

}  // namespace vh::demo
