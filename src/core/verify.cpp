/*
 * Reports a failed condition on standard error, flushing before the abort, which need not flush
 * streams.
 */
#include "core/verify.hpp"

#include <cstdio>
#include <cstdlib>

namespace vh {

void verify_failed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "internal error: %s:%d: VH_VERIFY(%s) failed\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vh
