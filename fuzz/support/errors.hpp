#pragma once

#include <string_view>

namespace vh::fuzz {

// True when `message` is one the data layer can give for an aircraft part:
// the archive's, the LZP1 decoder's, the texture decoder's or the 3DO1
// reader's, or the texture table's budget.
inline bool is_model_error(std::string_view m) {
    static constexpr std::string_view known[] = {
        // archive
        "failed to fill whole buffer", "invalid archive entry range",
        // LZP1
        "expected an LZP1 image", "invalid image dimensions", "truncated LZP1 stream",
        "LZP1 code refers to an empty dictionary", "LZP1 code exceeds the dictionary",
        "invalid LZP1 dictionary chain", "invalid LZP1 literal", "pixel data ended early",
        // PCX
        "expected an indexed PCX texture", "invalid PCX dimensions or palette", "truncated PCX texture",
        "truncated PCX run", "invalid PCX run",
        // 3DO1
        "expected a 3DO1 model", "invalid 3DO section", "invalid 3DO material reference",
        "invalid 3DO vertex reference",
    };
    for (std::string_view k : known)
        if (m == k) return true;
    return m.ends_with(" is missing from the archive") || m.ends_with(": decoded textures would exceed 256 MiB");
}

}  // namespace vh::fuzz
