/*
 * Builds the key texts once and keeps views into them for drawing.
 */
#include "render/key_texts.hpp"

#include "render/hud.hpp"
#include "render/overlay.hpp"

namespace vh {
namespace {

std::vector<std::string_view> views_of(const std::vector<std::string>& lines) {
    return {lines.begin(), lines.end()};
}

}  // namespace

// Members are initialised in declaration order: the strings must stay declared before the views
// that point into them.
KeyTexts::KeyTexts(const KeyNames& names)
    : hud_hints_(hud_hint_lines(names)),
      pause_(pause_lines(names)),
      help_(help_lines(names)),
      hud_hint_views_(views_of(hud_hints_)),
      pause_views_(views_of(pause_)),
      help_views_(views_of(help_)),
      mute_hint_(names.mute + ": LIGAR OU DESLIGAR") {}

}  // namespace vh
