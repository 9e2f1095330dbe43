#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/framebuffer.hpp"
#include "render/key_texts.hpp"
#include "render/text_line.hpp"

namespace vh {

// Where an overlay panel sits in the frame.
enum class OverlayPlace : std::uint8_t { Centre, TopRight, BottomLeft };

// The size and place of an overlay panel of `lines` lines, the longest
// `columns` characters long, at scale s: a title bar of 2s rows, 14s of
// margin left and right, 12s per line.
struct OverlayLayout {
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t text_left = 0;
    std::uint64_t first_text_top = 0;
    std::uint64_t line_pitch = 0;

    static OverlayLayout of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale,
                            std::size_t lines, std::size_t columns, OverlayPlace place);
};

// A panel in the style of the screen panels (title bar, dark body, the
// HUD's text colour) holding `lines`, at least `min_columns` characters
// wide, cut at the frame's edges.
void draw_overlay_panel(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const std::string_view> lines,
                        OverlayPlace place, std::size_t min_columns = 0);

// The statistics panel is this wide, so that it keeps its size as the
// figures change: "DESENHO 999.9 MS".
inline constexpr std::size_t kStatsColumns = 16;

// The most characters a line of a panel at `place` may have for the whole
// panel to lie inside a frame of this width; 0 when not even one fits.
std::size_t overlay_columns(std::uint32_t frame_width, std::uint32_t text_scale, OverlayPlace place);

// The lines of a note made to fit `columns` characters: characters the
// font lacks become '?', lines are wrapped at spaces, and a word longer
// than a line (a path, mostly) is shortened in the middle, keeping its
// start and its end, where the file name is:
// "/home/ana/.local/sh...mvp/screenshots/varnholt3-20260512-143015.png".
// At most `max_lines` lines; a note cut there ends with "...".
std::vector<std::string> fit_note(std::span<const std::string_view> lines, std::size_t columns,
                                  std::size_t max_lines = 6);

// The panel over a paused flight.
inline constexpr std::array<std::string_view, 2> kPauseLines{"PAUSADO", "P: CONTINUAR O VOO"};
// The same naming the pause key bound now.
std::vector<std::string> pause_lines(const KeyNames& names);

// The help panel that F1 shows: the controls, the training aids and the
// objectives.
inline constexpr std::array<std::string_view, 22> kHelpLines{
    "AJUDA - CONTROLES                 F1: FECHAR",
    "W / SETA ACIMA      ACELERAR",
    "S / SETA ABAIXO     FREAR",
    "A D / SETAS         VIRAR",
    "ESPACO / SHIFT      SUBIR / DESCER",
    "I J K L / BOTAO DIREITO  GIRAR CAMERA",
    "V  CAMERA EXTERNA OU CABINE",
    "ENTER  INICIAR VOO / VOLTAR AO BRIEFING",
    "R  REINICIAR        P  PAUSAR",
    "M  SOM              F3  ESTATISTICAS",
    "F11 OU ALT+ENTER    TELA CHEIA",
    "F12  CAPTURA DE TELA   ESC (SEGURAR)  SAIR",
    "H  RUMO AO PONTO    N  MAPA",
    "TAB  MAPA GRANDE    - =  ZOOM DO MAPA",
    "C  CONFIRMACOES     G  FANTASMA DO RECORDE",
    "PGUP / PGDN  ESCOLHER O CURSO (BRIEFING)",
    "CONTROLE: ANALOGICO ESQ. VOA, GATILHOS SOBEM",
    "E DESCEM, ANALOGICO DIR. GIRA A CAMERA,",
    "A ENTER  Y CAMERA  BACK REINICIA  START PAUSA",
    "OBJETIVOS: PASSE SOBRE CADA MARCADOR A MAIS DE",
    "3 DO CHAO E A MENOS DE 12 DELE; NO FIM POUSE E",
    "PARE A MENOS DE 12 DO ULTIMO MARCADOR.",
};
// The same naming the keys bound now.
std::vector<std::string> help_lines(const KeyNames& names);

// Appends `value` with one decimal: 4.25 -> "4.3" (halves away from zero),
// negative values as 0.
void append_tenths(TextLine& line, float value);

}  // namespace vh
