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
#include <string_view>

#include "web/page_storage.hpp"
#include "web/web_courses.hpp"
#include "web/web_flight.hpp"

#define VH_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using vh::WebFlight;
using vh::WebWindow;

// The page's localStorage, through the functions the page gives the module.
extern "C" {
// The size in bytes of the text under the key, which the page holds until
// it is read; -1: none; -2: the storage cannot be used.
__attribute__((import_module("varnholt3"), import_name("storage_size"))) std::int32_t page_storage_size(
    const char* key, std::uint32_t key_size);
// The text last sized, copied to `into`.
__attribute__((import_module("varnholt3"), import_name("storage_read"))) void page_storage_read(char* into);
// 0: kept; 1: the storage is full; 2: it cannot be used.
__attribute__((import_module("varnholt3"), import_name("storage_write"))) std::int32_t page_storage_write(
    const char* key, std::uint32_t key_size, const char* text, std::uint32_t text_size);
}

constexpr std::string_view kStorageUnusable = "the browser's storage cannot be used by this page";
constexpr std::string_view kStorageFull = "the browser's storage for this page is full";

class LocalStorage final : public vh::PageStorage {
public:
    vh::TextResult<std::optional<std::string>> read(std::string_view key) override {
        const std::int32_t size = page_storage_size(key.data(), static_cast<std::uint32_t>(key.size()));
        if (size == -1) return std::nullopt;
        if (size < 0) return std::unexpected(std::string(kStorageUnusable));
        std::string text(static_cast<std::size_t>(size), '\0');
        page_storage_read(text.data());
        return text;
    }
    vh::Status write(std::string_view key, std::string_view text) override {
        const std::int32_t kept = page_storage_write(key.data(), static_cast<std::uint32_t>(key.size()), text.data(),
                                                     static_cast<std::uint32_t>(text.size()));
        if (kept == 0) return {};
        return std::unexpected(std::string(kept == 1 ? kStorageFull : kStorageUnusable));
    }
};

// The page's files outlive its flights: a record offered as one flight
// ends is taken after the next has started.
LocalStorage g_storage;
vh::WebFiles g_files(0, &g_storage);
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

void append_hex(std::string& out, std::uint64_t v) {
    for (int shift = 60; shift >= 0; shift -= 4) out += "0123456789abcdef"[(v >> shift) & 0xF];
}

void append_flag(std::string& out, std::string_view name, bool v) {
    out.append(",\"").append(name).append("\":").append(v ? "true" : "false");
}

// The frame and the view the page asks for.
void use_frame(std::uint32_t width, std::uint32_t height, int flags, int utc_offset_minutes) {
    g_options.width = width;
    g_options.height = height;
    g_options.demo = (flags & 1) != 0;
    g_options.chase_view = (flags & 2) == 0;
    g_files.set_utc_offset(utc_offset_minutes);
}

// 1: the session started, in place of the one before, whose record is
// offered; 0: the one before goes on, and the error text is the output.
int begin(vh::TextResult<std::unique_ptr<WebFlight>> started) {
    if (!started) {
        output(std::move(started).error());
        return 0;
    }
    if (g_flight) g_flight->end();
    g_flight = std::move(*started);
    g_output.clear();
    return 1;
}

}  // namespace

// A buffer of `size` bytes for the next text the page hands over.
VH_EXPORT(vh_input) char* vh_input(std::uint32_t size) {
    g_input.assign(size, '\0');
    return g_input.data();
}

// The text last made by a call that returned its size.
VH_EXPORT(vh_output) const char* vh_output() { return g_output.data(); }
VH_EXPORT(vh_output_size) std::uint32_t vh_output_size() { return static_cast<std::uint32_t>(g_output.size()); }

// The input text is the settings text of the sessions started from now on.
VH_EXPORT(vh_use_settings) void vh_use_settings() { g_options.settings = g_input; }

// The input text names the route file of the flights started from now on;
// empty: the built-in route, and the courses.
VH_EXPORT(vh_use_route) void vh_use_route() {
    if (g_input.empty()) g_options.route_path.reset();
    else g_options.route_path = g_input;
}

// The input text lists the course files the page put in routes/, one name
// a line: the courses of the flights started from now on.
VH_EXPORT(vh_use_courses) void vh_use_courses() { g_options.courses = vh::read_web_courses("routes", g_input); }

// Whether the flights started from now on are recorded.
VH_EXPORT(vh_use_recording) void vh_use_recording(int on) { g_options.record = on != 0; }

// Starts a flight from RESOURCE.RES with a framebuffer of width x height.
// `flags`: 1 the autopilot flies (--demo), 2 the cockpit view (--cockpit).
VH_EXPORT(vh_start) int vh_start(std::uint32_t width, std::uint32_t height, int flags, int utc_offset_minutes,
                                 double now_ms) {
    use_frame(width, height, flags, utc_offset_minutes);
    return begin(WebFlight::start(g_options, g_files, nanoseconds(now_ms)));
}

// The replay of the record the input text names, over the route of
// vh_use_route or the course it was flown on.
VH_EXPORT(vh_start_replay) int vh_start_replay(std::uint32_t width, std::uint32_t height, int flags,
                                               int utc_offset_minutes, double now_ms) {
    use_frame(width, height, flags & ~1, utc_offset_minutes);
    return begin(WebFlight::start_replay(g_options, g_input, g_files, nanoseconds(now_ms)));
}

// The route editor on the route file the input text names; empty: a new route.
VH_EXPORT(vh_start_editor) int vh_start_editor(std::uint32_t width, std::uint32_t height, int flags,
                                               int utc_offset_minutes, double now_ms) {
    use_frame(width, height, flags & ~1, utc_offset_minutes);
    vh::WebFlightOptions options = g_options;
    options.route_path = g_input.empty() ? std::nullopt : std::optional<std::string>(g_input);
    return begin(WebFlight::start_editor(options, g_files, nanoseconds(now_ms)));
}

// What runs: 0 a flight, 1 a replay, 2 the route editor; -1 nothing.
VH_EXPORT(vh_mode) int vh_mode() { return g_flight ? static_cast<int>(g_flight->mode()) : -1; }

// One frame at the animation frame's time. 1: the session goes on; 0: the
// player ended it (Escape), and its record is offered; -1: it failed, and
// the output is the error.
VH_EXPORT(vh_frame) int vh_frame(double now_ms) {
    if (!g_flight) {
        output("no flight");
        return -1;
    }
    if (!g_flight->running()) {
        g_flight->end();
        return 0;
    }
    g_flight->window().clear_audio();
    const vh::Status framed = g_flight->frame(nanoseconds(now_ms));
    if (!framed) {
        output(framed.error());
        return -1;
    }
    if (g_flight->running()) return 1;
    g_flight->end();
    return 0;
}

// The record so far offered as a download: 1, or 0 when nothing is
// recorded yet.
VH_EXPORT(vh_offer_record) int vh_offer_record() { return g_flight && g_flight->offer_record() ? 1 : 0; }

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

// A file waiting to be downloaded: the size of its bytes (at
// vh_download_bytes); its media type and its name, on two lines, as the
// output; -1 when none is waiting.
VH_EXPORT(vh_download) int vh_download() {
    const vh::Download* d = g_files.waiting();
    if (!d) return -1;
    output(d->type + "\n" + d->name);
    return static_cast<int>(d->bytes.size());
}
VH_EXPORT(vh_download_bytes) const std::uint8_t* vh_download_bytes() {
    const vh::Download* d = g_files.waiting();
    return d ? d->bytes.data() : nullptr;
}
VH_EXPORT(vh_download_taken) void vh_download_taken() { g_files.take(); }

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
    append_flag(s, "chase_view", c.chase_view);
    s += ",\"mode\":";
    append_number(s, static_cast<std::uint64_t>(g_flight->mode()));
    append_flag(s, "recording", g_flight->recording());
    s += ",\"route\":\"";
    append_hex(s, c.route_digest);
    s += "\"";
    if (const vh::TrainingAids* aids = g_flight->aids()) {
        const vh::AidSettings& a = aids->settings();
        append_flag(s, "heading_cue", a.heading_cue);
        append_flag(s, "map", a.map);
        append_flag(s, "confirmations", a.confirmations);
        append_flag(s, "ghost", a.ghost);
        s += ",\"course\":";
        append_number(s, static_cast<std::uint64_t>(aids->course()));
        s += ",\"courses\":";
        append_number(s, static_cast<std::uint64_t>(aids->courses().courses.size()));
        s += ",\"best\":";
        if (aids->best()) append_number(s, aids->best()->total);
        else s += "null";
    }
    if (const vh::ReplaySession* replay = g_flight->replay()) {
        s += ",\"replay_position\":";
        append_number(s, replay->position());
        append_flag(s, "taken_over", replay->taken_over());
    }
    if (const vh::EditorSession* editor = g_flight->editor()) {
        s += ",\"points\":";
        append_number(s, static_cast<std::uint64_t>(editor->draft().points.size()));
        append_flag(s, "editor_flying", editor->flying());
        append_flag(s, "changed", editor->changed());
    }
    s += "}";
    return output(std::move(s));
}
