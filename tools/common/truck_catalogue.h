#pragma once
// The truck game's catalogue, read by both truck tools: the levels and trucks
// in the order the game numbers them, what the menu shows and charges for
// each, and the paint colours. The truck level tool refuses a description
// whose levels or trucks are not these, so the menu never sells a level or a
// truck under another name than the one the game loads.

#include <array>

namespace tools::trucks {

struct Level {
  const char* name;     ///< as the description names it and the level card shows it
  const char* terrain;  ///< the card's line under the name
  int price;            ///< coins; a finish pays some 4300 plus the coins on the road
};
inline constexpr std::array<Level, 5> kLevels = {{{"Farm Road", "Asphalt", 0},
                                                  {"Quarry Track", "Dirt", 500},
                                                  {"Timber Haul", "Dirt, trailer", 3500},
                                                  {"Lake Shore", "Asphalt", 7000},
                                                  {"Mountain Pass", "Dirt", 12000}}};

struct Truck {
  const char* name;  ///< as the description names it
  const char* file;  ///< its template: templates/truck/<file>.json
  int price;         ///< coins in the showroom
};
inline constexpr std::array<Truck, 4> kTrucks = {{{"Red Hauler", "red_hauler", 0},
                                                  {"Yellow Tipper", "yellow_tipper", 600},
                                                  {"Blue Box Van", "blue_box", 9000},
                                                  {"Green Tanker", "green_tanker", 16000}}};

struct Rgb {
  double r, g, b;
};
/// By colour index: the menu's swatches (the picker) and every truck's colour
/// loader list these, in this order, so the swatch a player presses is the
/// colour the truck drives in. Index 0 is the first swatch, not a truck's
/// factory colour; a truck never painted keeps its own material's colour.
inline constexpr std::array<Rgb, 8> kPaints = {{{0.72, 0.1, 0.08},   // red
                                                {0.9, 0.66, 0.08},   // yellow
                                                {0.1, 0.3, 0.7},     // blue
                                                {0.15, 0.45, 0.2},   // green
                                                {0.92, 0.92, 0.9},   // white
                                                {0.12, 0.12, 0.14},  // black
                                                {0.95, 0.45, 0.1},   // orange
                                                {0.5, 0.2, 0.55}}};  // purple

}  // namespace tools::trucks
