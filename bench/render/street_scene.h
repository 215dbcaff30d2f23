#pragma once
// A test street as a level artist builds one: road with markings, kerbs and
// pavements, buildings of three kinds, trees, street lamps with their lights,
// parked cars, cones, a bus stop, coins, a bus with its headlights, sky and fog,
// by day or at night. Blocks of 40 m repeat along +Z until `objects` renderers
// are placed (about 250 per block), so frame cost can be measured against the
// number of objects.

#include "engine/core/engine.h"

namespace mp::bench {

struct StreetOptions {
  bool night = false;
  int objects = 250;  ///< mesh renderers, roughly
};

struct StreetInfo {
  int renderers = 0;
  int lights = 0;
};

/// Registers the asset loaders and points assets at the content folder (once).
void prepareStreetAssets();
/// Builds the street into an empty engine; the main camera follows the bus.
StreetInfo buildStreet(Engine& engine, const StreetOptions& options);

}  // namespace mp::bench
