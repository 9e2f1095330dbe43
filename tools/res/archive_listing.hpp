#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "core/result.hpp"
#include "formats/archive.hpp"

namespace vh::res {

// What an entry holds, judged by its bytes and its name with the program's
// own readers: "LZP1 image, 1024x1024", "PCX image, 64x32", "3DO1 model, 2
// materials, 40 vertices, 30 faces", "mission, 12 rules" or "other"; a
// reader's refusal reads "PCX image, error: invalid PCX run". Textures of a
// model are looked up in `archive`.
std::string describe_content(ResourceArchive& archive, const ArchiveEntry& entry,
                             std::span<const std::uint8_t> bytes);

// Prints every directory entry in file order, one line each: name (escaped
// for the terminal; an empty one shows as ""), data start, length and
// content, with a note where the program can never reach the entry by its
// name. An entry that cannot be read or decoded shows its error; only a
// failure to open the archive or walk its directory fails the listing.
// Rows are written as they are made: memory does not grow with the
// directory (beyond the distinct names seen, to tell hidden entries).
Status list_archive(const std::string& archive_path, std::ostream& out);

}  // namespace vh::res
