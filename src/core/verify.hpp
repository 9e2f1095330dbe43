#pragma once

// A broken invariant (an index outside a buffer, a size that disagrees with
// its data) is a programming error, not a data error: VH_VERIFY stops the
// program in every build type, after printing the condition with its file
// and line to standard error as an internal error. Errors in the data are
// values (LoadError, an error text), never this.
#define VH_VERIFY(condition) \
    ((condition) ? static_cast<void>(0) : ::vh::verify_failed(#condition, __FILE__, __LINE__))

namespace vh {

[[noreturn]] void verify_failed(const char* condition, const char* file, int line) noexcept;

}  // namespace vh
