// The scene objects every part of the tool builds: named objects with a
// place, renderers, colliders, parts, model parts, template instances.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

// Starts a scene object as JSON with a name and only those transform keys that differ from the
// default, so an object at the origin, unturned and at scale 1 carries just its name. Code that
// reads the result can't count on a position, rotation or scale key. part() and model() build on
// this and attach a renderer.
ordered object(const std::string& name, V3 pos, V3 euler, V3 scale) {
  ordered o;
  o["name"] = name;
  if (pos.x != 0 || pos.y != 0 || pos.z != 0) o["position"] = vec(pos);
  if (euler.x != 0 || euler.y != 0 || euler.z != 0) o["rotation"] = vec(euler);
  if (scale.x != 1 || scale.y != 1 || scale.z != 1) o["scale"] = vec(scale);
  return o;
}
// Shadows are left unsaid when wanted; the key appears only to turn them off.
ordered renderer(const std::string& primitive, const std::string& mat, bool shadows) {
  ordered c;
  c["type"] = "MeshRenderer";
  c["primitive"] = primitive;
  c["materials"] = {mat};
  if (!shadows) c["castShadows"] = false;
  return c;
}
// Turns shadows off for every mesh, so a caller that wants them erases the key afterwards, as
// addBuildings() does for its walls.
ordered meshRenderer(const std::string& mesh, const std::string& mat) {
  ordered c;
  c["type"] = "MeshRenderer";
  c["mesh"] = mesh;
  c["materials"] = {mat};
  c["castShadows"] = false;
  return c;
}
ordered boxCollider(V3 size, V3 center, bool trigger) {
  ordered c;
  c["type"] = "BoxCollider";
  c["size"] = vec(size);
  if (center.x != 0 || center.y != 0 || center.z != 0) c["center"] = vec(center);
  if (trigger) c["isTrigger"] = true;
  return c;
}
// The size becomes the object's scale, so it multiplies the primitive's own dimensions.
ordered part(const std::string& name, const std::string& prim, V3 pos, V3 size, const std::string& mat, V3 euler,
             bool shadows) {
  ordered o = object(name, pos, euler, size);
  comp(o, renderer(prim, mat, shadows));
  return o;
}
ordered model(const std::string& name, const std::string& file, V3 pos, V3 euler, V3 scale) {
  ordered o = object(name, pos, euler, scale);
  // Names no materials; makeProps() sets them afterwards on component 0, which is this renderer as
  // long as it is attached first.
  comp(o, {{"type", "MeshRenderer"}, {"mesh", "models/" + file + ".glb"}});
  return o;
}
ordered instance(const std::string& templ, const std::string& name, V3 pos, double yaw) {
  ordered o;
  o["template"] = templ;
  o["name"] = name;
  if (pos.x != 0 || pos.y != 0 || pos.z != 0) o["position"] = vec(pos);
  if (yaw != 0) o["rotation"] = vec({0, yaw, 0});
  return o;
}
void writeTemplate(tools::Output& out, const std::string& path, const ordered& root) {
  ordered t;
  t["object"] = root;
  out.json(path, t);
}

}  // namespace levelgen
