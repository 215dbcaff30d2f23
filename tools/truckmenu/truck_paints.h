#pragma once
// The paint colours of the truck game, by colour index: the menu's swatches
// (the picker) and every truck's colour loader list these, in this order, so
// the swatch a player presses is the colour the truck drives in. Index 0 is
// the first swatch, not a truck's factory colour; a truck never painted keeps
// its own material's colour.

#include <array>

namespace truckpaint {

struct Rgb {
  double r, g, b;
};

inline constexpr std::array<Rgb, 8> kPaints = {{{0.72, 0.1, 0.08},   // red
                                                {0.9, 0.66, 0.08},   // yellow
                                                {0.1, 0.3, 0.7},     // blue
                                                {0.15, 0.45, 0.2},   // green
                                                {0.92, 0.92, 0.9},   // white
                                                {0.12, 0.12, 0.14},  // black
                                                {0.95, 0.45, 0.1},   // orange
                                                {0.5, 0.2, 0.55}}};  // purple

}  // namespace truckpaint
