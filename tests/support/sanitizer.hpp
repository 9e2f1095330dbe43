#pragma once

// VH_ADDRESS_SANITIZER is 1 in a build with the address sanitizer, whichever
// of the two compilers made it (g++ names it one way, clang another).
#if defined(__SANITIZE_ADDRESS__)
#define VH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VH_ADDRESS_SANITIZER
#define VH_ADDRESS_SANITIZER 0
#endif
