#pragma once

#include <expected>
#include <string>
#include <utility>

#include "core/load_error.hpp"

namespace vh {

// Above the data layer failures are plain message texts.
template <class T>
using TextResult = std::expected<T, std::string>;

// Success, or an error text.
using Status = std::expected<void, std::string>;

// An error passed on as text: a data-layer error becomes its message.
inline std::string error_text(LoadError e) { return std::move(e.message); }
inline std::string error_text(std::string e) { return e; }

// A converter for VH_TRY_WITH that passes an error on as text with
// "prefix: " in front (the path, label or name that gives it context).
inline auto prefixed(std::string prefix) {
    return [p = std::move(prefix)](auto error) { return p + ": " + error_text(std::move(error)); };
}

namespace detail {

// The value VH_TRY yields. Unlike the result's operator*, it may be
// ignored: a caller may want only the check.
template <class T, class E>
T&& tried_value(std::expected<T, E>& result) {
    return *std::move(result);
}
template <class E>
void tried_value(std::expected<void, E>&) {}

}  // namespace detail

}  // namespace vh

// Passes an error on in one line. VH_TRY evaluates its argument, a
// std::expected (commas and all, so a lambda may be part of it). When that
// holds an error, the enclosing function returns the error at once (its own
// result is any std::expected with the same error type); otherwise the
// macro yields the value, or nothing for std::expected<void>:
//     ResourceArchive archive = VH_TRY(ResourceArchive::open(path));
// It is a GNU statement expression, which g++ and clang both accept;
// `__extension__` keeps -Wpedantic quiet about it.
#define VH_TRY(...) VH_TRY_CONVERTED_(VH_TRY_NAME_(__COUNTER__), VH_TRY_SAME_, __VA_ARGS__)

// The same where the error changes type or gains context on its way out: it
// is passed through the converter given after `expr` (a function or a
// lambda), and the enclosing function returns what that makes of it:
//     Terrain terrain = VH_TRY_WITH(Terrain::load(path), prefixed(path));
#define VH_TRY_WITH(expr, ...) VH_TRY_CONVERTED_(VH_TRY_NAME_(__COUNTER__), (__VA_ARGS__), expr)

// Each use has a result variable of its own, so that uses may be nested (a
// VH_TRY inside a lambda inside another) without one hiding the other.
#define VH_TRY_NAME_(n) VH_TRY_JOIN_(vh_try_result_, n)
#define VH_TRY_JOIN_(a, b) a##b
#define VH_TRY_SAME_
#define VH_TRY_CONVERTED_(result, convert, ...)                                      \
    __extension__({                                                                  \
        auto result = (__VA_ARGS__);                                                 \
        if (!result) return std::unexpected(convert(std::move(result).error()));     \
        ::vh::detail::tried_value(result);                                           \
    })
