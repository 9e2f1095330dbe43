#pragma once

#include <expected>
#include <string>

namespace vh {

// What went wrong in the data layer. Operating-system errors carry the
// system's own description as their message.
enum class LoadErrorKind { InvalidData, UnexpectedEof, Os };

struct LoadError {
    LoadErrorKind kind;
    std::string message;

    static LoadError invalid(std::string message) {
        return {LoadErrorKind::InvalidData, std::move(message)};
    }
    bool operator==(const LoadError&) const = default;
};

template <class T>
using LoadResult = std::expected<T, LoadError>;

}  // namespace vh
