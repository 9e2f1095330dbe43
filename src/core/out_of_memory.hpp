#pragma once

#include <functional>

namespace vh {

// Runs a program's main body so that running out of memory anywhere ends
// the program with the one line `message` on standard error and status 1,
// never with the runtime's "terminate called" and an abort: the failed
// allocation is caught where main's body gives it up, and one that cannot
// unwind that far (thrown where no exception may pass) ends the process
// from the terminate handler the same way. Other exceptions are left to the
// runtime as before. Returns the body's status, or 1.
int run_guarding_memory(const char* message, const std::function<int()>& body);

}  // namespace vh
