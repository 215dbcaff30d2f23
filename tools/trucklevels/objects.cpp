// The scene objects the truck tool builds: named objects with a place, mesh
// parts and parts drawn by the shared models.

#include <string>

#include "tools/trucklevels/trucklevels.h"

namespace trucklevels {

Json object(const std::string& name, Json pos, Json rot, Json scale) {
  Json o;
  o["name"] = name;
  if (!pos.is_null()) o["position"] = pos;
  if (!rot.is_null()) o["rotation"] = rot;
  if (!scale.is_null()) o["scale"] = scale;
  o["components"] = Json::array();
  return o;
}
Json meshPart(const std::string& name, const std::string& primitive, const std::string& material, Json pos, Json scale,
              Json rot) {
  Json o = object(name, pos, rot, scale);
  o["components"].push_back({{"type", "MeshRenderer"}, {"primitive", primitive}, {"materials", {material}}});
  return o;
}
Json modelPart(const std::string& name, const std::string& model, Json pos, Json rot, Json scale) {
  Json o = object(name, pos, rot, scale);
  o["components"].push_back({{"type", "MeshRenderer"}, {"mesh", "models/" + model + ".glb"}});
  return o;
}

}  // namespace trucklevels
