#include <gtest/gtest.h>

#include <string>

#include "desktop/sdl_window.hpp"

namespace vh {
namespace {

// Which display systems the window tries for each environment: only those
// the environment names, and Wayland only where its client library can
// find a display (XDG_RUNTIME_DIR set), so nothing but the program's own
// text reaches standard error.
TEST(VideoDriver, OnlyDisplaysTheEnvironmentCanReach) {
    struct Case {
        const char* explicit_driver;
        bool wayland, runtime_dir, x;
        const char* expected;  // null: no window
    } cases[] = {
        {nullptr, true, true, true, "wayland,x11"},
        {nullptr, true, true, false, "wayland"},
        {nullptr, true, false, true, "x11"},   // no runtime folder: X alone
        {nullptr, true, false, false, nullptr},  // nothing that can work
        {nullptr, false, true, true, "x11"},
        {nullptr, false, true, false, nullptr},
        {nullptr, false, false, false, nullptr},
        {"offscreen", true, false, true, "offscreen"},  // a driver named is the user's choice
        {"x11", false, false, false, "x11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.explicit_driver ? c.explicit_driver : "-") + " wayland=" +
                     std::to_string(c.wayland) + " runtime=" + std::to_string(c.runtime_dir) +
                     " x=" + std::to_string(c.x));
        const char* driver = video_driver_for(c.explicit_driver, c.wayland, c.runtime_dir, c.x);
        if (c.expected == nullptr) {
            EXPECT_EQ(driver, nullptr);
        } else {
            ASSERT_NE(driver, nullptr);
            EXPECT_STREQ(driver, c.expected);
        }
    }
}

}  // namespace
}  // namespace vh
