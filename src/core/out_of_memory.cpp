/*
 * Two routes lead a std::bad_alloc to the same message: the catch around the body, and a terminate
 * handler for one that never reaches that catch. Both read g_message, which is therefore set
 * before the handler is installed and the body runs.
 */
#include "core/out_of_memory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace vh {
namespace {

const char* g_message = "out of memory";
std::terminate_handler g_previous = nullptr;

// Written with plain system calls: nothing may be allocated now.
void say_out_of_memory() {
    const std::size_t length = std::strlen(g_message);
    // A write may take only part of the bytes, so the next one resumes at `done`.
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(STDERR_FILENO, g_message + done, length - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "\n", 1);
}

bool is_out_of_memory(const std::exception_ptr& e) {
    // std::terminate can also be called with no exception in flight; a null pointer must not be
    // rethrown.
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

[[noreturn]] void on_terminate() {
    if (is_out_of_memory(std::current_exception())) {
        say_out_of_memory();
        ::_exit(1);
    }
    if (g_previous) g_previous();
    std::abort();
}

}  // namespace

int run_guarding_memory(const char* message, const std::function<int()>& body) {
    g_message = message;
    g_previous = std::set_terminate(on_terminate);
    try {
        return body();
    } catch (const std::bad_alloc&) {
        say_out_of_memory();
        return 1;
    }
}

}  // namespace vh
