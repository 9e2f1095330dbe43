#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vh {

// How the texts on screen name the key of each action the player can
// rebind; the usual keys by default.
struct KeyNames {
    std::string forward = "W";
    std::string brake = "S";
    std::string left = "A";
    std::string right = "D";
    std::string climb = "ESPACO";
    std::string descend = "SHIFT";
    std::string orbit_up = "I";
    std::string orbit_down = "K";
    std::string orbit_left = "J";
    std::string orbit_right = "L";
    std::string view = "V";
    std::string restart = "R";
    std::string pause = "P";
    std::string help = "F1";
    std::string fullscreen = "F11";
    std::string screenshot = "F12";
    std::string mute = "M";
    std::string stats = "F3";
    std::string heading_cue = "H";
    std::string map = "N";
    std::string map_size = "TAB";
    std::string map_zoom_out = "-";
    std::string map_zoom_in = "=";
    std::string confirmations = "C";
    std::string ghost = "G";
    std::string course_previous = "PGUP";
    std::string course_next = "PGDN";
};

// Every text that names a key, made once from the keys bound now: the
// HUD's hints, the pause and help panels and the sound note. With the usual
// keys they are the fixed texts (kHudHintLines, kPauseLines, kHelpLines).
// The views point into the object itself, which therefore stays where it
// was made.
class KeyTexts {
public:
    explicit KeyTexts(const KeyNames& names = {});
    KeyTexts(const KeyTexts&) = delete;
    KeyTexts& operator=(const KeyTexts&) = delete;

    std::span<const std::string_view> hud_hints() const { return hud_hint_views_; }
    std::span<const std::string_view> pause() const { return pause_views_; }
    std::span<const std::string_view> help() const { return help_views_; }
    // The second line of the sound notes: "M: LIGAR OU DESLIGAR".
    std::string_view mute_hint() const { return mute_hint_; }

private:
    std::vector<std::string> hud_hints_, pause_, help_;
    std::vector<std::string_view> hud_hint_views_, pause_views_, help_views_;
    std::string mute_hint_;
};

}  // namespace vh
