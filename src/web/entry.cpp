// The WebAssembly module's entry points: the page (varnholt3.js) calls them.
// The module is a reactor: it never loops by itself; the page calls
// vh_frame once per animation frame and hands over its input between.
// Texts go in through one buffer (vh_input, then the call that takes it)
// and come out through another (vh_output and the size a call returns).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "web/web_flight.hpp"

#define VH_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using vh::WebFlight;
using vh::WebWindow;

std::unique_ptr<WebFlight> g_flight;
vh::WebFlightOptions g_options;
std::string g_input;
std::string g_output;

std::int64_t nanoseconds(double ms) { return static_cast<std::int64_t>(std::llround(ms * 1e6)); }

std::uint32_t output(std::string text) {
    g_output = std::move(text);
    return static_cast<std::uint32_t>(g_output.size());
}

void append_number(std::string& out, float v) {
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void append_number(std::string& out, std::uint64_t v) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

}  // namespace

// A buffer of `size` bytes for the next text the page hands over.
VH_EXPORT(vh_input) char* vh_input(std::uint32_t size) {
    g_input.assign(size, '\0');
    return g_input.data();
}

// The text last made by a call that returned its size.
VH_EXPORT(vh_output) const char* vh_output() { return g_output.data(); }

// The input text is the settings text of the flights started from now on.
VH_EXPORT(vh_use_settings) void vh_use_settings() { g_options.settings = g_input; }

// The input text names the route file of the flights started from now on;
// empty: the built-in route.
VH_EXPORT(vh_use_route) void vh_use_route() {
    if (g_input.empty()) g_options.route_path.reset();
    else g_options.route_path = g_input;
}

// Starts a flight from RESOURCE.RES with a framebuffer of width x height.
// `flags`: 1 the autopilot flies (--demo), 2 the cockpit view (--cockpit).
// 1: started, in place of any flight before; 0: the flight before goes on,
// and the error text is the output (its size from vh_output_size).
VH_EXPORT(vh_start) int vh_start(std::uint32_t width, std::uint32_t height, int flags, int utc_offset_minutes,
                                 double now_ms) {
    g_options.width = width;
    g_options.height = height;
    g_options.demo = (flags & 1) != 0;
    g_options.chase_view = (flags & 2) == 0;
    g_options.utc_offset_minutes = utc_offset_minutes;
    auto started = WebFlight::start(g_options, nanoseconds(now_ms));
    if (!started) {
        output(std::move(started).error());
        return 0;
    }
    g_flight = std::move(*started);
    g_output.clear();
    return 1;
}

VH_EXPORT(vh_output_size) std::uint32_t vh_output_size() { return static_cast<std::uint32_t>(g_output.size()); }

// One frame at the animation frame's time. 1: the flight goes on; 0: the
// player ended it (Escape); -1: it failed, and the output is the error.
VH_EXPORT(vh_frame) int vh_frame(double now_ms) {
    if (!g_flight) {
        output("no flight");
        return -1;
    }
    if (!g_flight->running()) return 0;
    g_flight->window().clear_audio();
    const vh::Status framed = g_flight->frame(nanoseconds(now_ms));
    if (!framed) {
        output(framed.error());
        return -1;
    }
    return g_flight->running() ? 1 : 0;
}

// Input between frames.
VH_EXPORT(vh_key) void vh_key(std::uint32_t code, int down) {
    if (g_flight) g_flight->window().set_key(static_cast<std::uint16_t>(code), down != 0);
}
// `button`: 0 left, 2 right (the DOM's numbering).
VH_EXPORT(vh_button) void vh_button(int button, int down) {
    if (!g_flight || (button != 0 && button != 2)) return;
    g_flight->window().set_button(button == 0 ? WebWindow::Button::Left : WebWindow::Button::Right, down != 0);
}
// The pointer in the page's pixels when `inside`, and in the picture's
// pixels when also `on_picture`.
VH_EXPORT(vh_pointer) void vh_pointer(int inside, float x, float y, int on_picture, float px, float py) {
    if (!g_flight) return;
    std::optional<vh::PointerPosition> window, picture;
    if (inside) window = vh::PointerPosition{x, y};
    if (inside && on_picture) picture = vh::PointerPosition{px, py};
    g_flight->window().set_pointer(window, picture);
}
VH_EXPORT(vh_wheel) void vh_wheel(int steps) {
    if (g_flight) g_flight->window().add_wheel_steps(steps);
}
VH_EXPORT(vh_blur) void vh_blur() {
    if (g_flight) g_flight->window().lose_focus();
}
// The first game controller (`connected`), in the standard mapping: sticks
// in [-1, 1], triggers in [0, 1]; `buttons` bit 0 A, 1 Y, 2 Back, 3 Start.
VH_EXPORT(vh_gamepad) void vh_gamepad(int connected, float lx, float ly, float rx, float ry, float lt, float rt,
                                      int buttons) {
    if (!g_flight) return;
    if (!connected) {
        g_flight->window().set_gamepad(std::nullopt);
        return;
    }
    vh::GamepadReading pad{.left_x = lx, .left_y = ly, .right_x = rx, .right_y = ry,
                           .left_trigger = lt, .right_trigger = rt,
                           .a = (buttons & 1) != 0, .y = (buttons & 2) != 0,
                           .back = (buttons & 4) != 0, .start = (buttons & 8) != 0};
    g_flight->window().set_gamepad(pad);
}
VH_EXPORT(vh_audio_queued) void vh_audio_queued(std::uint32_t samples) {
    if (g_flight) g_flight->window().set_queued_audio(samples);
}

// Output after a frame: the picture (RGBA bytes) and the sound.
VH_EXPORT(vh_pixels) const std::uint8_t* vh_pixels() { return g_flight ? g_flight->window().rgba().data() : nullptr; }
VH_EXPORT(vh_width) std::uint32_t vh_width() { return g_flight ? g_flight->window().picture_width() : 0; }
VH_EXPORT(vh_height) std::uint32_t vh_height() { return g_flight ? g_flight->window().picture_height() : 0; }
VH_EXPORT(vh_audio) const float* vh_audio() { return g_flight ? g_flight->window().audio().data() : nullptr; }
VH_EXPORT(vh_audio_count) std::uint32_t vh_audio_count() {
    return g_flight ? static_cast<std::uint32_t>(g_flight->window().audio().size()) : 0;
}
VH_EXPORT(vh_audio_rate) std::uint32_t vh_audio_rate() { return WebWindow::kAudioRate; }

// The settings text's warnings, one a line.
VH_EXPORT(vh_warnings) std::uint32_t vh_warnings() {
    std::string lines;
    if (g_flight)
        for (const std::string& w : g_flight->warnings()) lines.append(w).append("\n");
    return output(std::move(lines));
}

// The settings text after the flight changed it, for the page to keep;
// -1 when it has not changed since last asked.
VH_EXPORT(vh_settings) int vh_settings() {
    if (!g_flight) return -1;
    auto text = g_flight->take_settings();
    return text ? static_cast<int>(output(std::move(*text))) : -1;
}

// A file waiting to be downloaded: the size of its bytes (at vh_download_bytes),
// its name as the output; -1 when none is waiting.
VH_EXPORT(vh_download) int vh_download() {
    const vh::Download* d = g_flight ? g_flight->files().waiting() : nullptr;
    if (!d) return -1;
    output(d->name);
    return static_cast<int>(d->bytes.size());
}
VH_EXPORT(vh_download_bytes) const std::uint8_t* vh_download_bytes() {
    const vh::Download* d = g_flight ? g_flight->files().waiting() : nullptr;
    return d ? d->bytes.data() : nullptr;
}
VH_EXPORT(vh_download_taken) void vh_download_taken() {
    if (g_flight) g_flight->files().take();
}

// The flight's state as JSON, for scripts that drive the page (its tests).
VH_EXPORT(vh_flight_status) std::uint32_t vh_flight_status() {
    if (!g_flight) return output("null");
    const vh::FlightContext& c = g_flight->context();
    std::string s = "{\"x\":";
    append_number(s, c.flight.x);
    s += ",\"z\":";
    append_number(s, c.flight.z);
    s += ",\"altitude\":";
    append_number(s, c.flight.altitude);
    s += ",\"speed\":";
    append_number(s, c.flight.speed);
    s += ",\"heading\":";
    append_number(s, c.flight.heading);
    s += ",\"objective\":";
    append_number(s, c.training.current());
    s += ",\"objectives\":";
    append_number(s, c.training.objective_total());
    s += ",\"completed\":";
    s += c.flight.completed ? "true" : "false";
    s += ",\"chase_view\":";
    s += c.chase_view ? "true" : "false";
    s += "}";
    return output(std::move(s));
}
