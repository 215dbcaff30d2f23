// trucklevels: expands the truck game's compact description (truck_levels.json)
// into content: the level scene "MainLevel" and its night twin, the truck
// templates, their materials, the terrain meshes and height maps, each level's
// merged fences and rocks (read from content/models), the HUD sprites. Every
// file it writes is committed; a test runs it again and compares, so the
// description and the content never drift apart.
//
//   trucklevels DESCRIPTION CONTENT_DIR      writes the files
//   trucklevels --list                        names the files it writes
//
// Deterministic: the scatter of trees and rocks and the hills come from a
// seeded generator of the tool's own, never from the clock.

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>  // implemented in engine_render

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <map>
#include <vector>

#include "engine/core/math.h"
#include "kits/vehicles/designs.h"
#include "engine/render/gltf_loader.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"
#include "tools/common/description.h"
#include "tools/modelgen/gltf_writer.h"
#include "tools/truckmenu/truck_paints.h"

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr int kTerrainSamples = 65;        ///< height samples per side
constexpr double kTerrainSize = 384;       ///< metres per side
constexpr double kTerrainCorner = -192;    ///< x and z of the terrain's corner
constexpr double kFlatMargin = 11;         ///< metres of flat ground beside the road
constexpr double kHillRise = 45;           ///< metres over which the hills rise
// Small scenery sits on layers of its own, each culled at its own distance by the
// main camera: nearer for what is small, farther for what marks the way.
constexpr int kTreeLayer = 8;     ///< trees
constexpr int kRockLayer = 9;     ///< rocks and fences (the merged scenery model, big rocks)
constexpr int kMarshLayer = 10;   ///< the swamp's mud, puddles, reeds and warning sign
constexpr int kPickupLayer = 11;  ///< coin and fuel can models
constexpr double kTreeCull = 260, kRockCull = 200, kMarshCull = 180, kPickupCull = 150;  ///< metres

// --- small helpers -------------------------------------------------------------

struct V2 {
  // A point or direction on the ground plane. Height is kept apart, because the route, the road
  // and the scatter are worked out flat and get their y only when an object is made.
  double x = 0, z = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.z + b.z}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.z - b.z}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.z * s}; }
double len(V2 a) { return std::sqrt(a.x * a.x + a.z * a.z); }

double round3(double v) { return std::round(v * 1000) / 1000; }
Json vec(double x, double y, double z) { return Json::array({round3(x), round3(y), round3(z)}); }
Json col(double r, double g, double b, double a = 1) { return Json::array({round3(r), round3(g), round3(b), round3(a)}); }
Json refTo(const std::string& id) { return Json{{"ref", id}}; }
Json vec(mp::Vec3 v) { return vec(double(v.x), double(v.y), double(v.z)); }
/// A float of a vehicle design, rounded as every number the tool writes.
double f3(float v) { return round3(double(v)); }
Json floats(const auto& list) {
  Json a = Json::array();
  for (float v : list) a.push_back(f3(v));
  return a;
}

/// The tool's own generator: splitmix64, so the output depends on the seed only.
struct Rng {
  uint64_t s;
  // Unsigned arithmetic wraps modulo 2^64, so the overflow here and in next() is well defined.
  // Seed 0 starts from state 1.
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits divided by 2^53 give a fraction from 0 up to but not including 1, exactly what
  // a double can hold. Each call moves the state on, so adding or removing one draw changes
  // everything drawn after it from the same generator.
  double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }
};

// The base of every scene object. A null position, rotation or scale leaves its key out, while
// "components" is there from the start, even when empty, because callers push to it and Batch::add
// reads it without a check. Keys come out in the order they are set, since Json is the ordered
// kind.
Json object(const std::string& name, Json pos = nullptr, Json rot = nullptr, Json scale = nullptr) {
  Json o;
  o["name"] = name;
  if (!pos.is_null()) o["position"] = pos;
  if (!rot.is_null()) o["rotation"] = rot;
  if (!scale.is_null()) o["scale"] = scale;
  o["components"] = Json::array();
  return o;
}
// A part drawn with one of the engine's primitives and a single material. Scale comes before
// rotation here, the other way round from modelPart, and both are plain Json, so swapped arguments
// compile without a word. Batch::add relies on the "primitive" and "materials" keys written here.
Json meshPart(const std::string& name, const std::string& primitive, const std::string& material, Json pos, Json scale,
              Json rot = nullptr) {
  Json o = object(name, pos, rot, scale);
  o["components"].push_back({{"type", "MeshRenderer"}, {"primitive", primitive}, {"materials", {material}}});
  return o;
}
// The first call creates "children", as pushing to a missing key turns it into an array. The child
// is stored by value: anything set on the caller's copy afterwards does not reach the tree, so
// finish a child, with its id and components, before adding it.
void add(Json& parent, Json child) { parent["children"].push_back(std::move(child)); }
/// A part drawn by one of the shared models (content/models/*.glb) with its own materials.
Json modelPart(const std::string& name, const std::string& model, Json pos, Json rot = nullptr, Json scale = nullptr) {
  Json o = object(name, pos, rot, scale);
  o["components"].push_back({{"type", "MeshRenderer"}, {"mesh", "models/" + model + ".glb"}});
  return o;
}

// --- the route ---------------------------------------------------------------------

struct Route {
  std::vector<V2> points;
  std::vector<double> at;  ///< distance along the route of each point
  double length = 0;

  // Takes [x, z] pairs and sums the segment lengths: (0,0), (0,30), (40,30) give distances 0, 30,
  // 70 and a length of 70. sample() reads the first two points without a check, so a route needs
  // at least two.
  explicit Route(const Json& pts) {
    for (auto& p : pts) points.push_back({p[0].get<double>(), p[1].get<double>()});
    at.push_back(0);
    for (size_t i = 1; i < points.size(); ++i) at.push_back(at.back() + len(points[i] - points[i - 1]));
    length = at.back();
  }
  /// The point and heading (degrees about Y, 0 = +Z) at a fraction of the length.
  void sample(double fraction, V2& p, double& yaw) const {
    // Fractions outside 0 to 1 land on the ends of the route. On the 70 m route (0,0), (0,30),
    // (40,30), a fraction of 0.5 gives d = 35, which lies 5 m into the second segment, so the
    // point is (5, 30) and the heading 90.
    double d = std::clamp(fraction, 0.0, 1.0) * length;
    // Starts at 1 because a segment is named by its end point. The search stops at the last
    // segment, and a point exactly on a corner belongs to the segment before it, since the
    // comparison is strict.
    size_t i = 1;
    while (i + 1 < points.size() && at[i] < d) ++i;
    V2 a = points[i - 1], b = points[i];
    // The floor of 1e-9 avoids dividing by zero when two neighbouring points are the same.
    double t = (d - at[i - 1]) / std::max(at[i] - at[i - 1], 1e-9);
    p = a + (b - a) * t;
    // x goes first in atan2, so that 0 degrees is +Z and 90 degrees is +X. The heading is that of
    // the whole segment: it jumps at a corner and is not blended.
    yaw = std::atan2(b.x - a.x, b.z - a.z) * 180 / kPi;
  }
  // Shortest distance from a point to the route, taken over all its segments. makeTerrain uses it
  // to keep hills off the road, and scenery() to keep trees and rocks at a proper distance.
  double distance(V2 q) const {
    double best = 1e18;
    for (size_t i = 1; i < points.size(); ++i) {
      V2 a = points[i - 1], ab = points[i] - a;
      // Projects the point onto the segment's line and clamps to its ends, so a point beyond an
      // end is measured to that end point. The floor covers a segment of no length.
      double t = std::clamp(((q.x - a.x) * ab.x + (q.z - a.z) * ab.z) / std::max(ab.x * ab.x + ab.z * ab.z, 1e-9), 0.0, 1.0);
      best = std::min(best, len(q - (a + ab * t)));
    }
    return best;
  }
};

// At heading 0 this gives +X and at heading 90 it gives -Z, both the driver's right. Negative
// metres give the left, which is how callers loop over the two sides with -1 and 1.
V2 sideOf(double yaw, double metres) {
  double r = yaw * kPi / 180;
  return {std::cos(r) * metres, -std::sin(r) * metres};  // to the right of the heading
}

// --- terrain -------------------------------------------------------------------------

struct Terrain {
  std::vector<uint8_t> samples;  ///< row by row along Z, X fastest
  // The world height that a sample of 255 stands for. makeTerrain replaces it with the level's own
  // hill height.
  double height = 20;

  // Heights come in 255 steps: with hills of 20 m one step is about 0.08 m. Column and row must
  // lie in 0 to 64, as nothing checks them here.
  double at(int c, int r) const { return samples[size_t(r) * kTerrainSamples + size_t(c)] / 255.0 * height; }
  /// Ground height at a world point, bilinear between samples as the collider has it (near enough).
  double heightAt(V2 p) const {
    double cell = kTerrainSize / (kTerrainSamples - 1);
    // The upper limit of 63.999 keeps the cell index at 63 or less, so that the c + 1 and r + 1
    // read below stay inside the samples. A point off the terrain gets the height of the nearest
    // edge.
    double fx = std::clamp((p.x - kTerrainCorner) / cell, 0.0, kTerrainSamples - 1.001);
    double fz = std::clamp((p.z - kTerrainCorner) / cell, 0.0, kTerrainSamples - 1.001);
    int c = int(fx), r = int(fz);
    double tx = fx - c, tz = fz - r;
    return (at(c, r) * (1 - tx) + at(c + 1, r) * tx) * (1 - tz) + (at(c, r + 1) * (1 - tx) + at(c + 1, r + 1) * tx) * tz;
  }
};

// Builds the height samples from the route: zero beside the road, then a smooth rise into rolling
// waves. The seed shifts the waves only, so the flat strip along the route stays where it is
// whatever the seed.
Terrain makeTerrain(const Route& route, double width, double hills, uint64_t seed) {
  Terrain t;
  t.height = hills;
  Rng rng(seed);
  double phase[6];
  for (double& p : phase) p = rng.uniform(0, 2 * kPi);
  double cell = kTerrainSize / (kTerrainSamples - 1);
  for (int r = 0; r < kTerrainSamples; ++r)
    for (int c = 0; c < kTerrainSamples; ++c) {
      V2 p{kTerrainCorner + c * cell, kTerrainCorner + r * cell};
      // Distance past the edge of the flat strip, zero or negative inside it. With an 8 m road, a
      // point 37.5 m from the centre line gives 37.5 - 15 = 22.5, which is half of kHillRise.
      double d = route.distance(p) - (width / 2 + kFlatMargin);
      double rise = d <= 0 ? 0 : std::min(1.0, d / kHillRise);
      // Smoothstep: level at both ends, so there is no crease where the flat ground meets the
      // slope or where the rise is complete. 0 stays 0, 0.5 stays 0.5 and 1 stays 1.
      rise = rise * rise * (3 - 2 * rise);
      // The three waves add at most 0.25 + 0.15 + 0.05 = 0.45 either way around 0.55, so n stays
      // between 0.1 and 1.0. It is never negative, so the ground does not dip below the road, and
      // the clamp below is only a guard.
      double n = 0.55 + 0.25 * std::sin(p.x * 0.021 + phase[0]) * std::cos(p.z * 0.017 + phase[1]) +
                 0.15 * std::sin(p.x * 0.053 + p.z * 0.031 + phase[2]) + 0.05 * std::cos(p.z * 0.11 + phase[3]);
      double h = std::clamp(rise * n, 0.0, 1.0);
      // Pushed with X in the inner loop, the order that at() and the copies in level() index by.
      t.samples.push_back(uint8_t(std::lround(h * 255)));
    }
  return t;
}

// --- materials -------------------------------------------------------------------------

struct Out {
  // The content directory that the relative paths are joined to. It stays empty when only listing,
  // as nothing is written then.
  fs::path root;
  bool listOnly = false;
  // Every path given to text() or png(), in the order of the calls. main prints it for --list.
  std::vector<std::string> files;
  void text(const std::string& rel, const std::string& body) {
    // Recorded before the early return, so listing runs the same code as writing and the names
    // come from the real calls rather than from a second list that would have to be kept in step.
    files.push_back(rel);
    if (listOnly) return;
    fs::create_directories((root / rel).parent_path());
    // Binary mode keeps line ends as a bare newline on every platform, so the committed files
    // compare equal byte for byte.
    std::ofstream(root / rel, std::ios::binary) << body;
  }
  void json(const std::string& rel, const Json& j) {
    std::string body;
    pretty(j, 0, body);
    text(rel, body + "\n");
  }
  /// Objects one key a line; arrays of plain values on one line, so height lists stay short.
  static void pretty(const Json& j, int depth, std::string& out) {
    auto pad = [&](int d) { out += "\n" + std::string(size_t(d), ' '); };
    // Empty objects fall through to the last branch and come out as {}. The output must not change
    // by accident, since every generated JSON file is laid out by this function.
    if (j.is_object() && !j.empty()) {
      out += "{";
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ",";
        first = false;
        pad(depth + 1);
        // Going through Json and dump() adds the quotes and escapes the key if it needs it.
        out += Json(it.key()).dump() + ": ";
        pretty(it.value(), depth + 1, out);
      }
      pad(depth);
      out += "}";
    } else if (j.is_array() && !j.empty() && std::any_of(j.begin(), j.end(), [](const Json& e) { return e.is_structured(); })) {
      // Reached when at least one element is an object or an array: each element then gets a line
      // of its own. A list of waypoints thus has one line per point, while each point, being plain
      // numbers, stays on one line.
      out += "[";
      bool first = true;
      for (auto& e : j) {
        if (!first) out += ",";
        first = false;
        pad(depth + 1);
        pretty(e, depth + 1, out);
      }
      pad(depth);
      out += "]";
    } else {
      out += j.dump();
    }
  }
  // px must hold w * h * channels bytes, row by row from the top. A failed write ends the program
  // at once with code 1, whereas errors caught in main give 2.
  void png(const std::string& rel, int w, int h, int channels, const std::vector<uint8_t>& px) {
    files.push_back(rel);
    if (listOnly) return;
    fs::create_directories((root / rel).parent_path());
    // A global setting of the stb library. It is set before each write so that the size and bytes
    // of the picture do not depend on what ran earlier.
    stbi_write_png_compression_level = 9;
    if (!stbi_write_png((root / rel).string().c_str(), w, h, channels, px.data(), w * channels)) {
      std::cerr << "trucklevels: cannot write " << (root / rel) << "\n";
      std::exit(1);
    }
  }
};


// --- static batching ------------------------------------------------------------------
// Scenery that never moves is merged into one mesh per material and level, so
// a level draws (and tests for visibility) a few dozen meshes, not thousands.

struct Batch {
  struct Data {
    // Flat lists, with three numbers a vertex for positions and normals and two for uvs. They have
    // to grow together, as an index stands for the same vertex in all three.
    std::vector<double> pos, nrm, uv;
    std::vector<uint32_t> idx;
  };
  // A sorted map, so the merged files and their objects come out in the same order each run. The
  // key is the path of the material's file.
  std::map<std::string, Data> byMaterial;

  // Simple shapes for merged scenery. Any name other than these three gives a box, so a new
  // primitive in a batched part needs a case here or it is merged as a box.
  static std::shared_ptr<mp::Mesh> lowPoly(const std::string& primitive) {
    if (primitive == "Cylinder") return mp::Primitives::cylinder(0.5f, 2, 6);
    if (primitive == "Cone") return mp::Primitives::cone(0.5f, 1, 6);
    if (primitive == "Sphere") return mp::Primitives::sphere(0.5f, 7, 4);
    return mp::Primitives::box();
  }
  // The matrix of an object from its optional keys, where null means no move, no turn or a scale
  // of 1. Scale applies first, then rotation in degrees, then the move. SceneryModels uses it as
  // well, so both kinds of merging place things alike.
  static mp::Mat4 placement(const Json& pos, const Json& rot, const Json& scale) {
    mp::Vec3 p(0), r(0), sc(1);
    if (!pos.is_null()) p = {pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>()};
    if (!rot.is_null()) r = {rot[0].get<float>(), rot[1].get<float>(), rot[2].get<float>()};
    if (!scale.is_null()) sc = {scale[0].get<float>(), scale[1].get<float>(), scale[2].get<float>()};
    return glm::translate(mp::Mat4(1), p) * glm::mat4_cast(mp::eulerDegrees(r)) * glm::scale(mp::Mat4(1), sc);
  }
  /// Merges a mesh part (as meshPart makes it) placed under `parent`.
  void add(const Json& part, const mp::Mat4& parent = mp::Mat4(1)) {
    // Keys the part lacks come back as null, which placement() turns into the identity. The
    // children below get this matrix as their parent, so a whole tree such as a group of road
    // pieces ends up flattened into level coordinates.
    mp::Mat4 m = parent * placement(part.value("position", Json()), part.value("rotation", Json()), part.value("scale", Json()));
    for (auto& child : part.value("children", Json::array())) add(child, m);
    for (auto& c : part["components"]) {
      // Anything but a renderer is dropped: a collider or trigger on a merged part would be lost
      // without a message. That is why callers add triggers to the level as objects and batch just
      // their looks.
      if (c["type"] != "MeshRenderer") continue;
      // The part has to come from meshPart. One made by modelPart carries "mesh" instead of
      // "primitive" and belongs in SceneryModels.
      auto mesh = lowPoly(c["primitive"].get<std::string>());
      Data& d = byMaterial[c["materials"][0].get<std::string>()];
      // Shifts the part's own indices past the vertices already there: with 24 vertices in the
      // list, its index 0 becomes 24. Take it before the new vertices are pushed.
      uint32_t base = uint32_t(d.pos.size() / 3);
      // Normals need the inverse transpose, because scales here are very uneven, such as 8 by 0.04
      // by the segment's length for a road piece. The plain matrix would tilt them off the
      // surface. A scale of 0 on any axis has no inverse.
      glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(m)));
      for (const mp::Vertex& v : mesh->vertices()) {
        mp::Vec3 p = mp::Vec3(m * mp::Vec4(v.position, 1));
        mp::Vec3 n = glm::normalize(normalMat * v.normal);
        for (int k = 0; k < 3; ++k) d.pos.push_back(round3(p[k]));
        // Two decimals are enough for shading and for texture coordinates, and they keep these
        // long lists short. Positions keep their millimetres.
        for (int k = 0; k < 3; ++k) d.nrm.push_back(std::round(n[k] * 100) / 100);
        d.uv.push_back(std::round(v.uv.x * 100) / 100);
        d.uv.push_back(std::round(v.uv.y * 100) / 100);
      }
      for (uint32_t i : mesh->indices()) d.idx.push_back(base + i);
    }
  }
  /// One object per material with its merged mesh, written beside the level.
  void write(Out& out, Json& root, const std::string& prefix, int layer) {
    for (auto& [material, d] : byMaterial) {
      // The material's file name without its extension becomes part of the mesh's name, as in
      // level0_road_asphalt.json. Two materials with the same file name in different folders would
      // overwrite each other, but material() puts them all in one folder.
      std::string name = fs::path(material).stem().string();
      std::string rel = "models/truck/" + prefix + "_" + name + ".json";
      out.json(rel, Json{{"positions", d.pos}, {"normals", d.nrm}, {"uvs", d.uv}, {"indices", d.idx}});
      Json o = object("Batched " + name);
      // A negative layer leaves the key out, so the object stays on the default layer. level()
      // does this for the road.
      if (layer >= 0) o["layer"] = layer;
      o["components"].push_back({{"type", "MeshRenderer"}, {"mesh", rel}, {"materials", {material}}});
      root["children"].push_back(o);
    }
    // Emptied once written, so a later write does not repeat these parts.
    byMaterial.clear();
  }
};

// Writes one material file and returns its path under the content directory, which is what scenes
// and templates put in their "materials" lists. A second call with the same name would overwrite
// the first file and list it twice.
std::string material(Out& out, const std::string& name, Json body) {
  std::string rel = "materials/truck/" + name + ".json";
  out.json(rel, body);
  return rel;
}

/// The level's rocks and fences: every placed copy of those shared models
/// (content/models/*.glb) merged into one model of the level, a part per model
/// material, so a level builds and tests one object for them, not hundreds.
/// Trees stay objects: their detail would make the merged files three times as large.
struct SceneryModels {
  struct Part {
    // The look copied from the source model. It is written into the merged file, so a later change
    // to the model shows up only after this tool runs again.
    mp::Material material;
    std::vector<mp::Vertex> vertices;
    std::vector<uint32_t> indices;
  };
  // Source models by name, read once however many copies are placed.
  std::map<std::string, std::shared_ptr<mp::Mesh>> models;
  std::map<std::string, Part> parts;  ///< by model and slot, so the file's order is fixed

  // Reads from the content directory fixed when the tool was built, not from the one given on the
  // command line. The shared models must exist there before the tool runs, for --list too, since
  // listing skips only the writing.
  const mp::Mesh& load(const std::string& name) {
    auto& m = models[name];
    if (!m) m = mp::GltfLoader::load(std::string(MP_CONTENT_DIR) + "/models/" + name + ".glb");
    return *m;
  }
  /// A copy of the model placed as a modelPart of that name would be.
  void add(const Json& part) {
    // Expects the renderer as the first component, as modelPart leaves it. scenery() therefore
    // calls this before it swaps a big rock's components for a collider.
    std::string mesh = part["components"][0]["mesh"].get<std::string>();
    std::string name = fs::path(mesh).stem().string();
    const mp::Mesh& model = load(name);
    mp::Mat4 m = Batch::placement(part.value("position", Json()), part.value("rotation", Json()), part.value("scale", Json()));
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(m)));
    // An odd number of negative scales, such as (-1, 1, 1), turns the model inside out. The
    // determinant then is negative, and the triangles need their order reversed further down to
    // keep facing outwards.
    bool mirrored = glm::determinant(glm::mat3(m)) < 0;
    const auto& vertices = model.vertices();
    const auto& indices = model.indices();
    for (int s = 0; s < model.submeshCount(); ++s) {
      mp::SubMesh run = model.submesh(s);
      // Runs with no indices or without a material are left out of the merged model.
      if (run.indexCount == 0 || size_t(s) >= model.materials.size() || !model.materials[size_t(s)]) continue;
      // Only the values of the material are carried over. A texture would be lost, so a textured
      // part stops the run with an exception, which main reports, rather than giving a wrong look.
      const mp::Material& look = *model.materials[size_t(s)];
      if (look.mainTexture() || look.emissionMap())
        throw std::runtime_error(mesh + ": part " + std::to_string(s) + " has a texture, which merging does not carry");
      char key[16];
      // Three digits with leading zeros keep the text order equal to the slot order: "/002" sorts
      // before "/010", which "/2" and "/10" would not.
      std::snprintf(key, sizeof key, "/%03d", s);
      // All placed copies of one model and slot share an entry, for example "rock/000". The
      // material is copied on the first visit only.
      auto [it, fresh] = parts.try_emplace(name + key);
      Part& p = it->second;
      if (fresh) p.material = look;
      // Maps the model's vertex numbers to those in the merged part. It is made anew for each run
      // of each copy, because every copy has vertices at places of its own.
      std::map<uint32_t, uint32_t> local;  // the run's vertices, each once
      std::vector<uint32_t> tri;
      for (uint32_t k = run.firstIndex; k < run.firstIndex + run.indexCount; ++k) {
        uint32_t i = indices[k];
        // The new number is the count before the push, which is where the vertex will land. If the
        // vertex was met before, the stored number comes back and nothing is added, so shared
        // corners stay shared.
        auto [at, added] = local.try_emplace(i, uint32_t(p.vertices.size()));
        if (added) {
          mp::Vertex v = vertices[i];
          v.position = mp::Vec3(m * mp::Vec4(v.position, 1));
          v.normal = glm::normalize(normalMat * v.normal);
          p.vertices.push_back(v);
        }
        // Indices are collected in threes so that a mirrored triangle can have two corners swapped
        // before it is stored.
        tri.push_back(at->second);
        if (tri.size() == 3) {
          if (mirrored) std::swap(tri[1], tri[2]);
          p.indices.insert(p.indices.end(), tri.begin(), tri.end());
          tri.clear();
        }
      }
    }
  }
  /// The merged model, written beside the level, and its object.
  void write(Out& out, Json& root, const std::string& rel, int layer) {
    // A level without rocks and fences gets neither a file nor an object.
    if (parts.empty()) return;
    modelgen::Model model;
    model.name = fs::path(rel).stem().string();
    std::vector<mp::Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<mp::SubMesh> runs;
    for (auto& [key, p] : parts) {
      // Joins the parts into one mesh with one run per part. Runs and materials are pushed in the
      // same pass, so run number i is drawn with material number i. The base shifts each part's
      // indices as in Batch::add.
      uint32_t base = uint32_t(vertices.size());
      runs.push_back({uint32_t(indices.size()), uint32_t(p.indices.size())});
      vertices.insert(vertices.end(), p.vertices.begin(), p.vertices.end());
      for (uint32_t i : p.indices) indices.push_back(base + i);
      model.materials.push_back(p.material);
    }
    auto mesh = std::make_shared<mp::Mesh>();
    if (!mesh->set(std::move(vertices), std::move(indices)) || !mesh->setSubmeshes(std::move(runs)))
      throw std::runtime_error(rel + ": the merged scenery does not make a mesh");
    // Placed at the origin without turn or scale, because the vertices already hold level
    // coordinates.
    model.nodes.push_back({model.name, -1, mp::Vec3(0), mp::Quat(1, 0, 0, 0), mesh});
    out.text(rel, modelgen::writeGlb(model));
    Json o = object("Scenery");
    o["layer"] = layer;
    // No "materials" here: the merged model brings its own, unlike the objects of Batch::write.
    o["components"].push_back({{"type", "MeshRenderer"}, {"mesh", rel}});
    root["children"].push_back(o);
    parts.clear();
  }
};

struct Materials {
  std::string asphalt, dirt, roadLine, grass, grassNight, trunk, leaves, leavesDark, rock, fence, mud, reed, crate, zone,
      coin, fuelCan, stationRoof, stationPost, pump, checkerBlack, checkerWhite, archRed, chassis, glass, tyre, rim,
      headlight, brakeLight, exhaust, smoke, dust, chrome, tank, tarp, skyDay, skyNight, stationSign, warnSign, rain;
};

Materials writeMaterials(Out& out) {
  Materials m;
  auto lit = [](double r, double g, double b) { return Json{{"kind", "lit"}, {"color", col(r, g, b)}}; };
  m.asphalt = material(out, "asphalt", lit(0.2, 0.2, 0.22));
  m.dirt = material(out, "dirt", lit(0.46, 0.36, 0.24));
  m.roadLine = material(out, "road_line", lit(0.92, 0.9, 0.82));
  m.grass = material(out, "grass", lit(0.33, 0.5, 0.24));
  m.grassNight = m.grass;
  m.trunk = material(out, "trunk", lit(0.36, 0.25, 0.16));
  m.leaves = material(out, "leaves", lit(0.16, 0.4, 0.16));
  m.leavesDark = material(out, "leaves_dark", lit(0.1, 0.3, 0.14));
  m.rock = material(out, "rock", lit(0.5, 0.49, 0.46));
  m.fence = material(out, "fence", lit(0.55, 0.42, 0.28));
  m.mud = material(out, "mud", lit(0.22, 0.16, 0.1));
  m.reed = material(out, "reed", lit(0.4, 0.48, 0.2));
  m.crate = material(out, "crate", lit(0.62, 0.44, 0.22));
  m.zone = material(out, "zone", {{"kind", "lit"}, {"color", col(0.95, 0.75, 0.1)},
                                  {"colors", {{"_EmissionColor", col(0.95, 0.75, 0.1)}}}, {"floats", {{"_Intensity", 0.3}}}});
  m.coin = material(out, "coin", {{"kind", "lit"}, {"color", col(1, 0.8, 0.15)},
                                  {"colors", {{"_EmissionColor", col(1, 0.75, 0.1)}}}, {"floats", {{"_Intensity", 0.5}}}});
  m.fuelCan = material(out, "fuel_can", {{"kind", "lit"}, {"color", col(0.85, 0.1, 0.08)},
                                         {"colors", {{"_EmissionColor", col(0.9, 0.1, 0.05)}}}, {"floats", {{"_Intensity", 0.3}}}});
  m.stationRoof = material(out, "station_roof", lit(0.9, 0.9, 0.88));
  m.stationPost = material(out, "station_post", lit(0.8, 0.15, 0.1));
  m.stationSign = material(out, "station_sign", {{"kind", "lit"}, {"color", col(0.1, 0.5, 0.2)},
                                                 {"colors", {{"_EmissionColor", col(0.2, 0.8, 0.3)}}}, {"floats", {{"_Intensity", 0.6}}}});
  m.pump = material(out, "pump", lit(0.85, 0.12, 0.1));
  m.checkerBlack = material(out, "checker_black", lit(0.05, 0.05, 0.05));
  m.checkerWhite = material(out, "checker_white", lit(0.95, 0.95, 0.95));
  m.archRed = material(out, "arch_red", lit(0.8, 0.1, 0.1));
  m.chassis = material(out, "chassis", lit(0.12, 0.12, 0.13));
  m.glass = material(out, "glass", {{"kind", "lit"}, {"color", col(0.18, 0.25, 0.32)}});
  m.tyre = material(out, "tyre", lit(0.06, 0.06, 0.06));
  m.rim = material(out, "rim", lit(0.7, 0.7, 0.72));
  m.chrome = material(out, "chrome", lit(0.8, 0.8, 0.82));
  m.tank = material(out, "tank", lit(0.78, 0.8, 0.82));
  m.tarp = material(out, "tarp", lit(0.85, 0.85, 0.8));
  m.headlight = material(out, "headlight", {{"kind", "lit"}, {"color", col(1, 1, 0.9)},
                                            {"colors", {{"_EmissionColor", col(1, 1, 0.85)}}}, {"floats", {{"_Intensity", 1.2}}}});
  // The brake lights glow by "_Intensity", which the drive switches.
  m.brakeLight = material(out, "brake_light", {{"kind", "lit"}, {"color", col(0.45, 0.02, 0.02)},
                                               {"colors", {{"_EmissionColor", col(1, 0.05, 0.03)}}}, {"floats", {{"_Intensity", 0}}}});
  m.exhaust = m.chrome;
  m.smoke = material(out, "smoke", {{"kind", "particle"}, {"color", col(0.3, 0.3, 0.3, 0.55)}, {"mainTexture", "textures/truck/puff.png"}});
  m.dust = material(out, "dust", {{"kind", "particle"}, {"color", col(0.62, 0.52, 0.38, 0.35)}, {"mainTexture", "textures/truck/puff.png"}});
  m.warnSign = material(out, "warn_sign", {{"kind", "lit"}, {"color", col(1, 0.78, 0.08)},
                                           {"colors", {{"_EmissionColor", col(1, 0.7, 0.05)}}}, {"floats", {{"_Intensity", 0.35}}}});
  m.rain = material(out, "rain", {{"kind", "particle"}, {"color", col(0.78, 0.84, 0.95, 0.6)}, {"mainTexture", "textures/truck/rain_streak.png"}});
  m.skyDay = material(out, "sky_day", {{"kind", "skybox"}, {"color", col(0.36, 0.58, 0.9)},
                                       {"colors", {{"_SkyColor", col(0.3, 0.52, 0.88)}, {"_HorizonColor", col(0.78, 0.86, 0.94)},
                                                   {"_GroundColor", col(0.4, 0.42, 0.36)}}}});
  m.skyNight = material(out, "sky_night", {{"kind", "skybox"}, {"color", col(0.02, 0.03, 0.08)},
                                           {"colors", {{"_SkyColor", col(0.01, 0.02, 0.07)}, {"_HorizonColor", col(0.08, 0.1, 0.2)},
                                                       {"_GroundColor", col(0.02, 0.02, 0.03)}}}});
  return m;
}

// --- trucks --------------------------------------------------------------------------------

struct TruckSpec {
  // "drive" and "back" choose the build by name. "drivetrain" gives the TruckController and any
  // other drive the KitController; "flatbed", "tipper" and "box" give those backs, and any other
  // back gives the tank.
  std::string name, file, drive, back;
  double r, g, b;
  // 6 adds a second rear axle. Any other number gives the four wheels of the plain truck.
  int wheels;
  int index;  ///< place in the truck list, the truck's "TruckID"
};

/// The rain that falls about the truck wherever it drives, with its patter; the
/// upgrade loader hides it in the showroom. Drops fall in the world, so the truck
/// drives through them; the emitter, high over the cab, goes along.
Json rainOver(const Materials& m) {
  Json rain = object("Rain", vec(0, 14, -2), vec(90, 0, 0));  // its +Z, the particles' way, points down
  rain["id"] = "rain";
  rain["components"].push_back({{"type", "ParticleSystem"}, {"startLifetime", 1.0}, {"startSpeed", 14}, {"startSize", 0.7},
                                {"endSize", 1.0}, {"startColor", col(0.8, 0.85, 0.95, 0.65)}, {"endColor", col(1, 1, 1, 0.5)},
                                {"emissionRate", 900}, {"shapeAngle", 2}, {"shapeRadius", 16}, {"gravityModifier", 0.6},
                                {"material", m.rain}, {"maxParticles", 1100}, {"randomSeed", 7}});
  rain["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/rain.json"}, {"loop", true}, {"volume", 0.35},
                                {"spatialBlend", 0}});
  return rain;
}

/// The night's copy of a truck: it rains by day only (under a clear, starry sky
/// the lit drops would glow like snow).
Json withoutRain(Json truck) {
  Json& root = truck["object"];
  auto& kids = root["children"];
  for (auto it = kids.begin(); it != kids.end(); ++it)
    if (it->value("id", "") == "rain") {
      kids.erase(it);
      break;
    }
  for (auto& c : root["components"])
    if (c["type"] == "UpgradeLoader") c.erase("rain");
  return truck;
}

/// The truck's colliders, wheels and parts, in its own axes: +Z forward, ground at y = -1.05.
Json truckTemplate(Out& out, const Materials& m, const TruckSpec& t) {
  const bool drivetrain = t.drive == "drivetrain";
  const mp::vehicles::TruckDesign design = mp::vehicles::truckDesign(t.file);
  const mp::vehicles::VehicleDesign& d = design.vehicle;
  if (design.kit == drivetrain)
    throw std::runtime_error("truck \"" + t.file + "\": the list says drive \"" + t.drive + "\", its design in kits/vehicles/designs.h the other");
  std::string paint = material(out, "paint_" + t.file, {{"kind", "lit"}, {"color", col(t.r, t.g, t.b)}});
  Json root = object(t.name);
  root["id"] = "truck";
  root["tag"] = "Player";
  // The body's smooth steel (0.25) lets a crate it pushes slide off the bumper as it turns.
  root["components"].push_back({{"type", "Rigidbody"}, {"mass", f3(d.mass)}, {"angularDrag", f3(d.angularDrag)}, {"interpolate", true},
                                {"friction", 0.25}, {"automaticInertiaTensor", false}, {"inertiaTensor", vec(d.inertia)},
                                {"dragArea", f3(d.dragArea)}});
  root["components"].push_back({{"type", "BoxCollider"}, {"size", vec(d.bodySize)}, {"center", vec(d.bodyCenter)}});
  root["components"].push_back({{"type", "AudioSource"}, {"playOnAwake", false}, {"loop", true}, {"volume", 0.8}, {"spatialBlend", 0.6},
                   {"minDistance", 6}});

  // Body: the shared cab-and-chassis model (its origin on the ground) in the truck's paint, and the back.
  constexpr double kGround = -1.05, kModelZ = -0.4;
  Json body = modelPart("Cab Model", "truck_cab", vec(0, kGround, kModelZ));
  body["components"][0]["materials"] = Json::array({paint});
  add(root, body);
  // The back: the shared models that fit the cab (box body, stake-sided flatbed with its load
  // inside, tipper, tank), their first material the truck's paint.
  const std::map<std::string, std::string> backs = {
      {"flatbed", "truck_flatbed"}, {"tipper", "truck_tipper"}, {"box", "truck_box"}, {"tank", "truck_tank"}};
  auto model = backs.find(t.back);
  if (model == backs.end()) throw std::runtime_error("truck \"" + t.name + "\": no back called \"" + t.back + "\"");
  Json back = modelPart("Back Model", model->second, vec(0, kGround, kModelZ));
  if (t.back != "box") back["components"][0]["materials"] = Json::array({paint});
  add(root, back);
  // Exhaust stack behind the cab, smoking at its top.
  add(root, meshPart("Exhaust", "Cylinder", m.exhaust, vec(1.3, 2.2, 1.75), vec(0.18, 1.4, 0.18)));
  Json smoke = object("Exhaust Smoke", vec(1.3, 3.7, 1.75), vec(-90, 0, 0));
  smoke["id"] = "smoke";
  smoke["components"].push_back({{"type", "ParticleSystem"}, {"startLifetime", 1.6}, {"startSpeed", 1.8}, {"startSize", 0.35},
                                 {"endSize", 3.0}, {"startColor", col(0.25, 0.25, 0.25, 0.7)}, {"endColor", col(1, 1, 1, 0)},
                                 {"emissionRate", 14}, {"shapeAngle", 12}, {"gravityModifier", -0.03},
                                 {"emissionEnabled", false}, {"material", m.smoke}, {"maxParticles", 80}});
  add(root, smoke);
  Json dust = object("Road Dust", vec(0, -0.8, -4.2), vec(-160, 0, 0));
  dust["id"] = "dust";
  dust["components"].push_back({{"type", "ParticleSystem"}, {"startLifetime", 1.4}, {"startSpeed", 3}, {"startSize", 0.8},
                                {"endSize", 4}, {"startColor", col(0.7, 0.6, 0.45, 0.6)}, {"endColor", col(1, 1, 1, 0)},
                                {"emissionRate", 30}, {"shapeAngle", 35}, {"shapeRadius", 1.0},
                                {"emissionEnabled", false}, {"material", m.dust}, {"maxParticles", 120}});
  add(root, dust);

  // Lights: headlights (a group the drive switches at night) and brake lights.
  Json heads = object("Headlights");
  heads["id"] = "headlights";
  heads["active"] = false;
  for (int s : {-1, 1}) {
    Json beam = object(s < 0 ? "Beam L" : "Beam R", vec(0.95 * s, 0.35, 4.7), vec(9, 0, 0));
    beam["components"].push_back({{"type", "Light"}, {"lightType", "Spot"}, {"range", 48}, {"spotAngle", 75}, {"intensity", 9},
                                  {"color", col(1, 0.95, 0.8)}});
    add(heads, beam);
  }
  add(root, heads);
  Json backLights = Json::array();
  for (int s : {-1, 1}) {
    std::string id = s < 0 ? "brakeL" : "brakeR";
    add(root, meshPart(s < 0 ? "Tail Lamp L" : "Tail Lamp R", "Box", m.brakeLight, vec(1.0 * s, 0.0, -4.78), vec(0.4, 0.22, 0.06)));
    Json glow = object(s < 0 ? "Brake Light L" : "Brake Light R", vec(1.0 * s, 0.0, -5.0));
    glow["id"] = id;
    glow["components"].push_back({{"type", "Light"}, {"lightType", "Point"}, {"range", 6}, {"intensity", 0}, {"color", col(1, 0.1, 0.05)}});
    add(root, glow);
    backLights.push_back(refTo(id));
  }

  // Wheels: physics wheels on their own objects, models beside them (the drive puts each model on its wheel).
  struct W {
    const char* name;
    double x, z;
    size_t axle;
  };
  // The design's axles sit on the model's wheel centres: (+-1.05, 0.52) at z 3.6, -1.6 and -2.9 of the model.
  const size_t axles = t.wheels == 6 ? 3 : 2;
  if (d.axles.size() != axles)
    throw std::runtime_error("truck \"" + t.file + "\": " + std::to_string(t.wheels) + " wheels in the list, " +
                             std::to_string(d.axles.size()) + " axles in its design");
  const char* names[3][2] = {{"FL", "FR"}, {"RL", "RR"}, {"RL2", "RR2"}};
  std::vector<W> wheels;
  for (size_t a = 0; a < axles; ++a)
    for (size_t side = 0; side < 2; ++side) wheels.push_back({names[a][side], double(d.axles[a].x[side]), double(d.axles[a].z), a});
  Json wcRefs = Json::array(), wtRefs = Json::array();
  for (size_t i = 0; i < wheels.size(); ++i) {
    const W& w = wheels[i];
    const mp::vehicles::AxleDesign& axle = d.axles[w.axle];
    std::string id = std::string("wc") + w.name, mid = std::string("wm") + w.name;
    Json wc = object(std::string("Wheel ") + w.name, vec(w.x, double(d.hardPointY), w.z));
    wc["id"] = id;
    Json collider = {{"type", "WheelCollider"}};
    for (const mp::vehicles::WheelField& f : d.wheelFields(w.axle)) collider[f.name] = f3(f.value);
    collider["abs"] = d.tyre.abs;
    // Each axle's left wheel carries the anti-roll bar to its right partner.
    if (i % 2 == 0 && axle.antiRoll > 0) {
      collider["antiRollWheel"] = refTo(std::string("wc") + wheels[i + 1].name);
      collider["antiRollStiffness"] = f3(axle.antiRoll);
    }
    wc["components"].push_back(collider);
    add(root, wc);
    // The drive poses this object every step: it draws the wheel itself, with no children to carry along.
    Json model = modelPart(std::string("Wheel Model ") + w.name, "truck_wheel", vec(w.x, -0.53, w.z), nullptr, vec(w.x < 0 ? -1 : 1, 1, 1));
    model["id"] = mid;
    add(root, model);
    wcRefs.push_back(refTo(id));
    wtRefs.push_back(refTo(mid));
  }
  Json steering = object("Steering Wheel", vec(-0.6, 1.6, 3.9));
  steering["id"] = "steeringWheel";
  add(steering, modelPart("Rim", "truck_steering_wheel", vec(0, 0, 0), vec(70, 0, 0)));
  add(root, steering);

  if (drivetrain) {
    const mp::vehicles::DrivetrainDrive& g = design.drivetrain;
    Json four = Json::array({wcRefs[0], wcRefs[1], wcRefs[2], wcRefs[3]});
    Json fourT = Json::array({wtRefs[0], wtRefs[1], wtRefs[2], wtRefs[3]});
    Json c = {{"type", "TruckController"},
              {"canControl", true},
              {"Wheel_Colliders", four},
              {"Wheel_Transforms", fourT},
              {"MaxSpeed", f3(g.maxSpeedMph)},
              {"numberOfGears", g.numberOfGears},
              {"GearShiftDelay", 0.3},
              {"backLights", backLights},
              {"frontLight", refTo("headlights")},
              {"backLightMaterial", m.brakeLight},
              {"SteeringWheelTransform", refTo("steeringWheel")},
              {"motorPower", f3(g.motorPower)},
              {"brakePower", f3(g.brakePower)},
              {"maxSteer", f3(g.maxSteer)},
              {"minSteer", f3(g.minSteer)},
              {"CentreOfMass", vec(d.centerOfMass)},
              {"smoke", refTo("smoke")},
              {"roadParticle", refTo("dust")},
              {"gearRatio", floats(g.gearRatio)}};
    if (t.wheels == 6) {
      c["extra_Rear_Left_WC"] = wcRefs[4];
      c["extra_Rear_Right_WC"] = wcRefs[5];
      c["extra_Rear_Left_T"] = wtRefs[4];
      c["extra_Rear_Right_T"] = wtRefs[5];
    }
    root["components"].push_back(c);
    root["components"].push_back({{"type", "TruckAudio"}, {"EngineSound", "sounds/engine_loop.json"}, {"gearShiftClip", "sounds/gear_shift.json"},
                     {"gearVolume", 0.7}, {"PitchMin", 0.8}, {"PitchMax", 2.2}, {"crashSound", refTo("crash")}});
  } else {
    Json steered = Json::array({wcRefs[0], wcRefs[1]}), driven = Json::array(), models = Json::array();
    for (size_t i = 2; i < wcRefs.size(); ++i) driven.push_back(wcRefs[i]);
    for (auto& r : wtRefs) models.push_back(r);
    const mp::vehicles::KitDrive& k = design.kitDrive;
    root["components"].push_back({{"type", "KitController"}, {"steeredWheels", steered}, {"drivenWheels", driven}, {"wheelModels", models},
                     {"enginePower", f3(k.enginePower)}, {"fullPowerSpeed", f3(k.fullPowerSpeedKmh)},
                     {"footBrakePower", f3(k.footBrakePower)}, {"handbrakePower", f3(k.handbrakePower)},
                     {"topSpeed", f3(k.topSpeedKmh)}, {"maxSteerAngle", f3(k.maxSteerAngle)},
                     {"steerAtTopSpeed", f3(k.steerAtTopSpeed)}, {"centerOfMass", vec(d.centerOfMass)}});
    root["components"].push_back({{"type", "KitTruckEffects"}, {"engineClip", "sounds/engine_loop.json"}, {"shiftClip", "sounds/gear_shift.json"},
                     {"gears", 5}, {"brakeLights", backLights}, {"brakeLightMaterial", m.brakeLight}, {"exhaust", refTo("smoke")},
                     {"dust", refTo("dust")}});
    root["components"].push_back({{"type", "TruckLights"}, {"frontLight", refTo("headlights")}});
  }
  add(root, rainOver(m));
  // Upgrade levels 0..7 (the menu's maxUpgradeLevel), chosen in the truck menus: each engine step adds
  // about 6-7% power (the design's levels), each speed step a little top speed, each fuel step stretches the time between fuel ticks.
  Json fuelTable = {0.3, 0.34, 0.38, 0.43, 0.48, 0.54, 0.6, 0.68};
  // The showroom's figures: the drivetrain's top speed is in mph and its power is per driven
  // wheel before the first gear's ratio; the kit's in km/h and for the whole truck.
  if (drivetrain) {
    double firstGear = 1;
    for (auto& c : root["components"])
      if (c["type"] == "TruckController") firstGear = c["gearRatio"][0].get<double>();
    root["components"].push_back({{"type", "UpgradeLoader"}, {"enginePower", floats(design.drivetrain.motorPowerLevels)},
                                  {"maxSpeed", floats(design.drivetrain.maxSpeedLevels)}, {"fuelUpgrade", fuelTable}, {"rain", refTo("rain")},
                                  {"kmhPerSpeedUnit", 1.609344}, {"wheelTorquePerPower", round3(2 * firstGear)}});
  } else {
    root["components"].push_back({{"type", "UpgradeLoader"}, {"enginePower", floats(design.kitDrive.enginePowerLevels)},
                                  {"maxSpeed", floats(design.kitDrive.topSpeedLevels)}, {"fuelUpgrade", fuelTable},
                                  {"rain", refTo("rain")}});
  }
  // On its side, the truck is set back on the road after a few seconds.
  root["components"].push_back({{"type", "TruckRighting"}, {"delay", 3}});
  // The menu's swatches, in their order: the truck's own colour stays on its material until painted.
  Json colors = Json::array();
  for (const truckpaint::Rgb& p : truckpaint::kPaints) colors.push_back(col(p.r, p.g, p.b));
  root["components"].push_back({{"type", "ColorLoader"}, {"Colors", colors}, {"mat", paint}, {"CarID", std::to_string(t.index)}});
  Json crash = object("Crash Sound");
  crash["id"] = "crash";
  crash["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/crash.json"}, {"playOnAwake", false}, {"volume", 0.9}});
  if (drivetrain) add(root, crash);
  return Json{{"object", root}};
}

// --- level parts ------------------------------------------------------------------------------

struct LevelCtx {
  // References and pointers to locals of level(), so a context must not outlive the call that made
  // it.
  const Materials& m;
  const Route& route;
  const Terrain& terrain;
  double width;
  bool dirt;
  int index;
  Batch* near = nullptr;     ///< road, finish line: drawn to the far plane
  Batch* scenery = nullptr;  ///< trees, rocks, fences, reeds: culled nearer
  SceneryModels* models = nullptr;  ///< rocks and fences: merged into one model
  int serial = 0;
  std::string id(const std::string& what) { return "l" + std::to_string(index) + what + std::to_string(serial++); }
};

// A box that detects but does not collide, standing upright and turned to the road's heading.
// Children added to it are placed from its centre, not from the ground, so their y values below
// are mostly negative.
Json trigger(const std::string& name, Json pos, double yaw, Json size) {
  Json o = object(name, pos, vec(0, yaw, 0));
  o["components"].push_back({{"type", "BoxCollider"}, {"size", size}, {"isTrigger", true}});
  return o;
}

void road(LevelCtx& c, Json& root) {
  (void)root;
  Json group = object("Road");
  // Used for the segments and for the bends, so the joints do not show.
  const std::string surface = c.dirt ? c.m.dirt : c.m.asphalt;
  for (size_t i = 1; i < c.route.points.size(); ++i) {
    V2 a = c.route.points[i - 1], b = c.route.points[i];
    V2 mid = (a + b) * 0.5;
    double l = len(b - a), yaw = std::atan2(b.x - a.x, b.z - a.z) * 180 / kPi;
    // The slab is 0.04 thick around y = 0.02, so its top is at 0.04. The lines reach 0.055 and the
    // ruts 0.045: just above the surface, so the two do not flicker into each other. All of it is
    // only drawn; the ground that carries the truck is the terrain.
    add(group, meshPart("Segment", "Box", surface, vec(mid.x, 0.02, mid.z), vec(c.width, 0.04, l), vec(0, yaw, 0)));
    if (!c.dirt) {
      for (int s : {-1, 1}) {
        // The line runs 0.35 m inside the edge, at 3.65 m from the centre on an 8 m road.
        V2 e = mid + sideOf(yaw, s * (c.width / 2 - 0.35));
        add(group, meshPart("Edge Line", "Box", c.m.roadLine, vec(e.x, 0.045, e.z), vec(0.18, 0.02, l), vec(0, yaw, 0)));
      }
      // A 3 m dash every 8 m, kept 2 m away from both ends of the segment. A segment of 30 m gets
      // four, at 2, 10, 18 and 26; one of 4 m or less gets none. The count starts again at each
      // segment.
      for (double d = 2; d < l - 2; d += 8) {
        V2 p = a + (b - a) * (d / l);
        add(group, meshPart("Centre Dash", "Box", c.m.roadLine, vec(p.x, 0.045, p.z), vec(0.16, 0.02, 3), vec(0, yaw, 0)));
      }
    } else {
      for (int s : {-1, 1}) {
        V2 e = mid + sideOf(yaw, s * 1.6);
        add(group, meshPart("Rut", "Box", c.m.mud, vec(e.x, 0.035, e.z), vec(0.6, 0.02, l), vec(0, yaw, 0)));
      }
    }
    // Two straight slabs leave a wedge open on the outside of a corner. A disc as wide as the road
    // fills it at each inner point; the two ends of the route need none.
    if (i + 1 < c.route.points.size())
      add(group, meshPart("Bend", "Cylinder", surface, vec(b.x, 0.02, b.z), vec(c.width, 0.02, c.width)));
  }
  // Merged at once, so the pieces never become objects of the level.
  c.near->add(group);
}

void scenery(LevelCtx& c, Json& root, int trees, int rocks, uint64_t seed) {
  Rng rng(seed * 7 + 3);
  Json group = object("Scenery");
  auto place = [&](double minD, double maxD, V2& p) {
    for (int tries = 0; tries < 60; ++tries) {
      p = {rng.uniform(-170, 170), rng.uniform(-175, 170)};
      double d = c.route.distance(p);
      if (d > c.width / 2 + minD && d < c.width / 2 + maxD) return true;
    }
    return false;
  };
  for (int i = 0; i < trees; ++i) {
    V2 p;
    if (!place(6, 70, p)) continue;
    double size = rng.uniform(0.8, 1.5), y = c.terrain.heightAt(p) - 0.15;
    Json tree = modelPart("Tree", i % 3 == 0 ? "tree_broadleaf" : "tree_conifer", vec(p.x, y, p.z), vec(0, rng.uniform(0, 360), 0),
                          vec(size, size * rng.uniform(0.9, 1.2), size));
    tree["layer"] = kTreeLayer;
    add(root, tree);
  }
  for (int i = 0; i < rocks; ++i) {
    V2 p;
    if (!place(3, 50, p)) continue;
    double s = rng.uniform(0.5, 2.0);
    Json rot = vec(0, rng.uniform(0, 360), rng.uniform(-8, 8));
    Json rock = modelPart("Rock", "rock", vec(p.x, c.terrain.heightAt(p) - 0.1 * s, p.z), rot,
                          vec(s * rng.uniform(0.9, 1.3), s * rng.uniform(0.6, 1.0), s * rng.uniform(0.9, 1.2)));
    c.models->add(rock);
    // A big rock keeps an object of its own for its collider.
    if (s > 1.3) {
      rock["components"] = Json::array({{{"type", "SphereCollider"}, {"radius", 1.1}, {"center", vec(0.15, 0.4, 0)}}});
      rock["layer"] = kRockLayer;
      add(root, rock);
    }
  }
  c.scenery->add(group);
}

/// Fence panels along the road, merged into the level's scenery model.
void fence(LevelCtx& c, double from, double to) {
  // Two metres as a fraction of the route: on a 400 m route, 0.005. The bounds from and to are
  // fractions as well.
  double step = 2.0 / c.route.length;
  for (int side : {-1, 1})
    for (double f = from; f <= to; f += step) {
      V2 p;
      double yaw;
      c.route.sample(f, p, yaw);
      // 2.5 m outside the road's edge, well within the flat strip, so the panels can stand at y =
      // 0 without asking the terrain for a height.
      V2 q = p + sideOf(yaw, side * (c.width / 2 + 2.5));
      // A quarter turn from the heading brings the model's X axis, its width, in line with the
      // road.
      c.models->add(modelPart("Fence", "fence", vec(q.x, 0, q.z), vec(0, yaw + 90, 0)));
    }
}

void coin(LevelCtx& c, Json& root, double f, int n) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  V2 q = p + sideOf(yaw, (n % 3 - 1) * 1.8);
  Json award = trigger("Coin", vec(q.x, 1.4, q.z), yaw, vec(2.4, 2.4, 2.4));
  award["components"].push_back({{"type", "AwardTrigger"}, {"itemType", "CoinAward"}, {"awardScore", 100}, {"playAudio", true},
                                 {"awardAudioSource", refTo("coinSound")}});
  // The coin turns itself: no child to carry along each frame.
  Json spin = modelPart("Coin Model", "coin", vec(0, 0, 0), nullptr, vec(1.3, 1.3, 1.3));
  spin["layer"] = kPickupLayer;
  spin["components"].push_back({{"type", "Turntable"}, {"degreesPerSecond", 120}});
  add(award, spin);
  add(root, award);
}

void fuelAward(LevelCtx& c, Json& root, double f) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  Json award = trigger("Fuel Can", vec(p.x, 1.0, p.z), yaw, vec(2.6, 2.4, 2.6));
  award["components"].push_back({{"type", "AwardTrigger"}, {"itemType", "FualAward"}, {"playAudio", true},
                                 {"awardAudioSource", refTo("coinSound")}});
  Json spin = object("Spin");
  spin["components"].push_back({{"type", "Turntable"}, {"degreesPerSecond", 90}});
  Json can = meshPart("Can", "Box", c.m.fuelCan, vec(0, 0, 0), vec(0.6, 0.8, 0.35));
  Json cap = meshPart("Cap", "Cylinder", c.m.checkerBlack, vec(0.18, 0.45, 0), vec(0.12, 0.06, 0.12));
  can["layer"] = cap["layer"] = kPickupLayer;
  add(spin, can);
  add(spin, cap);
  add(award, spin);
  add(root, award);
}

void station(LevelCtx& c, Json& root, double f) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  // Centred at y = 2 and 4 m high, so it reaches from the ground to 4 m. It is 2 m wider than the
  // road, so a truck cannot pass beside it on the tarmac. The model goes 2 m down again to stand
  // on the ground.
  Json st = trigger("Fuel Station", vec(p.x, 2, p.z), yaw, vec(c.width + 2, 4, 8));
  st["components"].push_back({{"type", "ItemTrigger"}});
  // The station stands at the roadside, its canopy towards the road; the volume takes the road past it.
  add(st, modelPart("Station", "fuel_station", vec(c.width / 2 + 7.5, -2, 0), vec(0, -90, 0)));
  add(root, st);
}

/// A yellow warning diamond at the right of the road, some way before the swamp,
/// its face to the oncoming truck, with a mud-brown bar across it.
void swampSign(LevelCtx& c, double f) {
  constexpr double kAhead = 36;  ///< metres before the swamp's middle
  V2 p;
  double yaw;
  c.route.sample(f - kAhead / c.route.length, p, yaw);
  V2 q = p + sideOf(yaw, c.width / 2 + 1.8);
  Json sign = object("Swamp Sign", vec(q.x, 0, q.z), vec(0, yaw, 0));
  add(sign, meshPart("Post", "Cylinder", c.m.chrome, vec(0, 1.1, 0), vec(0.1, 1.1, 0.1)));
  add(sign, meshPart("Plate", "Box", c.m.warnSign, vec(0, 2.6, -0.06), vec(1.2, 1.2, 0.06), vec(0, 0, 45)));
  add(sign, meshPart("Bar", "Box", c.m.mud, vec(0, 2.6, -0.1), vec(1.1, 0.3, 0.02)));
  c.scenery->add(sign);
}

void swamp(LevelCtx& c, Json& root, double f, uint64_t seed) {
  V2 p;
  double yaw;
  c.route.sample(f, p, yaw);
  // Long and sticky enough that a truck at speed loses a good part of it, yet a
  // third of the weakest truck's first-gear pull still beats the brake, so a truck
  // that stops in the mud drives out again (an end-to-end test drives every truck
  // out from a standstill in it: retuned trucks may need a new brake).
  constexpr double kLength = 40, kBrake = 1200;  ///< metres along the road; newton metres
  Json sw = trigger("Swamp", vec(p.x, 1.2, p.z), yaw, vec(c.width + 6, 3, kLength));
  sw["components"].push_back({{"type", "SwampTrigger"}, {"brakeMultiplier", 3}, {"brakePower", kBrake}});
  Json look = object("Swamp Look", sw["position"], sw["rotation"]);
  add(look, meshPart("Mud", "Box", c.m.mud, vec(0, -1.14, 0), vec(c.width + 8, 0.04, kLength + 2)));
  Rng rng(seed * 13 + 5);
  for (int i = 0; i < 10; ++i)
    add(look, meshPart("Puddle", "Sphere", c.m.mud, vec(rng.uniform(-6, 6), -1.15, rng.uniform(-19, 19)),
                     vec(rng.uniform(2, 5), 0.08, rng.uniform(2, 6))));
  for (int i = 0; i < 40; ++i) {
    double side = i % 2 ? 1 : -1;
    add(look, meshPart("Reed", "Cylinder", c.m.reed, vec(side * rng.uniform(c.width / 2 + 1.5, c.width / 2 + 4.5), -0.6, rng.uniform(-19, 19)),
                     vec(0.08, rng.uniform(0.5, 0.9), 0.08), vec(rng.uniform(-10, 10), 0, rng.uniform(-10, 10))));
  }
  c.scenery->add(look);
  add(root, sw);
  swampSign(c, f);
}

void crates(LevelCtx& c, Json& root, double crateAt, double zoneAt) {
  V2 p;
  double yaw;
  for (int i = 0; i < 3; ++i) {
    // The crates stand 4 m apart along the road, and the next line steps them 1.3 m sideways from
    // left to right, so the truck meets them one after another. Each is also turned 10 degrees
    // more than the one before.
    c.route.sample(crateAt + i * 4.0 / c.route.length, p, yaw);
    V2 q = p + sideOf(yaw, (i - 1) * 1.3);
    // On the flat road, settled: asleep until the truck reaches them.
    Json crate = meshPart("Crate", "Box", c.m.crate, vec(q.x, 0.6, q.z), vec(1.2, 1.2, 1.2), vec(0, yaw + 10 * i, 0));
    crate["tag"] = "Item";
    // A unit box, as the object's scale of 1.2 already gives the size. With its centre at 0.6, the
    // crate's underside is exactly at ground level, so it has nowhere to fall.
    crate["components"].push_back({{"type", "BoxCollider"}, {"size", vec(1, 1, 1)}});
    // Wood on the ground grips (1.0 against the ground's 0.5); a crate that stops rests
    // a quarter second before it sleeps, so it is still again soon after the truck has passed.
    crate["components"].push_back({{"type", "Rigidbody"}, {"mass", 60}, {"startAsleep", true}, {"friction", 1.0},
                                   {"sleepDelay", 0.25}});
    crate["components"].push_back({{"type", "Item"}, {"score", 25}});
    add(root, crate);
  }
  c.route.sample(zoneAt, p, yaw);
  // The zone's centre is 1.5 m up, so y = -1.5 in it is the ground, where the cones stand, and
  // -1.44 puts the lines just above the road's paint.
  Json zone = trigger("Item Zone", vec(p.x, 1.5, p.z), yaw, vec(c.width + 4, 3, 10));
  zone["components"].push_back({{"type", "ItemTrigger"}});
  double hw = c.width / 2 + 2;
  // Each pass draws one long side, one line across the road and the two cones of its side. After
  // both passes the frame is closed and has four cones.
  for (int s : {-1, 1}) {
    add(zone, meshPart("Zone Line", "Box", c.m.zone, vec(s * hw, -1.44, 0), vec(0.3, 0.03, 10)));
    add(zone, meshPart("Zone Line", "Box", c.m.zone, vec(0, -1.44, s * 5), vec(2 * hw, 0.03, 0.3)));
    add(zone, modelPart("Cone", "traffic_cone", vec(s * (hw + 0.6), -1.5, 4.5)));
    add(zone, modelPart("Cone", "traffic_cone", vec(s * (hw + 0.6), -1.5, -4.5)));
  }
  add(root, zone);
}

void finish(LevelCtx& c, Json& root) {
  V2 p;
  double yaw;
  // 14 m before the end of the route, so there is road left to roll out on. On a 350 m route that
  // is a fraction of 0.96; on a route shorter than 14 m, sample() clamps it to the start.
  c.route.sample(1 - 14 / c.route.length, p, yaw);
  Json fin = trigger("Finish", vec(p.x, 2.5, p.z), yaw, vec(c.width + 6, 5, 2));
  // The finish panel in hud() shows "+4300 coins" as fixed text, so change this number and that
  // label together. "finishPanel" is the id given there.
  fin["components"].push_back({{"type", "FinishTrigger"}, {"FinishMenu", refTo("finishPanel")}, {"AwardedScore", 4300}});
  // The painted line is merged with the road, so that it stays visible as far away, while the arch
  // stays a child of the trigger.
  Json look = object("Arch", fin["position"], fin["rotation"]);
  double half = c.width / 2 + 2;
  int squares = 10;
  // Ten squares share the whole width: on an 8 m road half is 6, so each square is 1.2 m wide and
  // the first is centred at -5.4.
  double sq = 2 * half / squares;
  add(fin, modelPart("Arch", "finish_arch", vec(0, -2.5, 0)));
  for (int i = 0; i < squares; ++i)
    add(look, meshPart("Line", "Box", i % 2 ? c.m.checkerBlack : c.m.checkerWhite, vec(-half + sq * (i + 0.5), -2.46, 0), vec(sq, 0.02, 1.2)));
  c.near->add(look);
  add(root, fin);
}

void trailer(LevelCtx& c, Json& root, V2 start, double yaw) {
  // Parked behind the truck's start with its drawbar at the truck's tail: the truck is hitched as it starts.
  V2 back = start + V2{std::sin(yaw * kPi / 180), std::cos(yaw * kPi / 180)} * -8.6;
  // At y = 1.05 the wheels just touch: their models sit 0.55 lower and have a radius of 0.5, and
  // 1.05 - 0.55 - 0.5 = 0.
  Json t = object("Trailer", vec(back.x, 1.05, back.z), vec(0, yaw, 0));
  t["id"] = "trailer";
  t["components"].push_back({{"type", "Rigidbody"}, {"mass", 1400}, {"angularDrag", 0.5}});
  t["components"].push_back({{"type", "BoxCollider"}, {"size", vec(2.3, 0.5, 7.0)}, {"center", vec(0, 0, -0.4)}});
  // The joint starts disabled. Its anchor lies 4.4 m ahead of the trailer's centre, close to the
  // tip of the drawbar, which puts it 8.6 - 4.4 = 4.2 m behind the truck's spawn point.
  t["components"].push_back({{"type", "ConfigurableJoint"}, {"enabled", false}, {"anchor", vec(0, -0.1, 4.4)}, {"angularXMotion", "Limited"},
                   {"lowAngularXLimit", -25}, {"highAngularXLimit", 25}, {"angularZMotion", "Limited"}, {"angularZLimit", 20}});
  Json wc = Json::array(), wt = Json::array();
  int n = 0;
  // Two axles of two wheels. The number n gives each collider and its model matching ids, trw0
  // with trm0 and so on, and the two reference lists keep the same order.
  for (double z : {-2.3, -3.4})
    for (int s : {-1, 1}) {
      std::string id = "trw" + std::to_string(n), mid = "trm" + std::to_string(n);
      ++n;
      Json w = object("Trailer Wheel", vec(s * 1.05, -0.35, z));
      w["id"] = id;
      w["components"].push_back({{"type", "WheelCollider"}, {"radius", 0.5}, {"suspensionDistance", 0.25}, {"spring", 50000},
                                 {"damper", 5000}, {"mass", 40}});
      add(t, w);
      Json model = object("Trailer Wheel Model", vec(s * 1.05, -0.55, z));
      model["id"] = mid;
      // A cylinder stands upright, so a turn of 90 degrees about Z lays its axis across the
      // trailer. The rim is shifted outwards by its side's sign.
      add(model, meshPart("Tyre", "Cylinder", c.m.tyre, vec(0, 0, 0), vec(1.0, 0.2, 1.0), vec(0, 0, 90)));
      add(model, meshPart("Rim", "Cylinder", c.m.rim, vec(s * 0.18, 0, 0), vec(0.55, 0.03, 0.55), vec(0, 0, 90)));
      add(t, model);
      wc.push_back(refTo(id));
      wt.push_back(refTo(mid));
    }
  t["components"].push_back({{"type", "Trailer"}, {"Wheel_Colliders", wc}, {"Wheel_Transforms", wt}, {"centerOfMass", vec(0, -0.2, -0.6)}});
  add(t, meshPart("Deck", "Box", c.m.fence, vec(0, 0.05, -0.4), vec(2.4, 0.25, 7.0)));
  add(t, meshPart("Frame", "Box", c.m.chassis, vec(0, -0.22, -0.4), vec(1.4, 0.3, 7.0)));
  add(t, meshPart("Drawbar", "Box", c.m.chassis, vec(0, -0.15, 3.8), vec(0.2, 0.15, 1.3)));
  // Two logs lie side by side and the third rests on top in the middle, at 1.1 instead of 0.55.
  for (int i = 0; i < 3; ++i)
    add(t, meshPart("Log", "Cylinder", c.m.trunk, vec((i - 1) * 0.7, 0.55 + (i == 1 ? 0.55 : 0), -0.5), vec(0.65, 3.2, 0.65), vec(90, 0, 0)));
  add(root, t);
  // The hitch volume stands on its own at the drawbar: a trigger is not part of the trailer's body.
  V2 bar = back + V2{std::sin(yaw * kPi / 180), std::cos(yaw * kPi / 180)} * 4.9;
  // The volume is centred 8.6 - 4.9 = 3.7 m behind the spawn point and reaches from 2.9 to 4.5 m,
  // inside the truck's own box, which ends at 4.7. The truck therefore touches it from the moment
  // it appears.
  Json hitch = object("Hitch", vec(bar.x, 1.25, bar.z), vec(0, yaw, 0));
  hitch["components"].push_back({{"type", "BoxCollider"}, {"size", vec(2.0, 2.0, 1.6)}, {"isTrigger", true}});
  // The two events call SetActive on the trailer's own component with true and false, so hitching
  // and unhitching are wired by data, through the id given above.
  hitch["components"].push_back({{"type", "TrailerHitch"}, {"trailer", refTo("trailer")},
                                 {"onHitched", {{{"target", refTo("trailer")}, {"type", "Trailer"}, {"call", "SetActive"}, {"arg", true}}}},
                                 {"onUnhitched", {{{"target", refTo("trailer")}, {"type", "Trailer"}, {"call", "SetActive"}, {"arg", false}}}}});
  add(root, hitch);
}

/// The star thresholds of a truck level: a par time from its length at a
/// pace that dirt, hills, a trailer and the crates slow down, then slack for
/// two and three stars; rougher levels forgive more hits.
Json levelStars(const Json& design, double length) {
  const bool dirt = design.value("surface", "asphalt") == "dirt";
  const bool trailer = design.value("trailer", false);
  double pace = 11.0 - (dirt ? 2.0 : 0.0) - (trailer ? 1.5 : 0.0) - design.value("hills", 20.0) / 20.0;  // m/s
  double par = length / std::max(pace, 4.0) + (design.contains("swamp") ? 6.0 : 0.0) + (design.contains("crates") ? 8.0 : 0.0);
  auto tenth = [](double v) { return std::round(v * 10) / 10; };
  return {{"type", "LevelStars"}, {"threeStarSeconds", tenth(par * 1.25)}, {"twoStarSeconds", tenth(par * 1.8)},
          {"threeStarHits", dirt ? 1 : 0}, {"twoStarHits", dirt ? 4 : 3}};
}

Json level(const Materials& m, const Json& design, int index, const std::vector<std::string>& truckFiles, Out& out) {
  Route route(design["route"]);
  double width = design.value("width", 8.0);
  uint64_t seed = design.value("seed", 1);
  Terrain terrain = makeTerrain(route, width, design.value("hills", 20.0), seed);
  LevelCtx c{m, route, terrain, width, design.value("surface", "asphalt") == "dirt", index};
  SceneryModels models;
  c.models = &models;
  Batch nearBatch, sceneryBatch;
  c.near = &nearBatch;
  c.scenery = &sceneryBatch;

  std::string n = std::to_string(index);
  // Height map and terrain mesh: the mesh samples the picture, the collider gets the same numbers.
  std::vector<uint8_t> png(kTerrainSamples * kTerrainSamples);
  for (int r = 0; r < kTerrainSamples; ++r)
    for (int col = 0; col < kTerrainSamples; ++col)
      png[size_t(kTerrainSamples - 1 - r) * kTerrainSamples + size_t(col)] = terrain.samples[size_t(r) * kTerrainSamples + size_t(col)];
  std::string heightMap = "textures/truck/terrain_" + n + ".png";
  out.png(heightMap, kTerrainSamples, kTerrainSamples, 1, png);
  std::string mesh = "models/truck/terrain_" + n + ".json";
  out.json(mesh, Json{{"primitive", "terrain"}, {"heightMap", heightMap}, {"size", vec(kTerrainSize, terrain.height, kTerrainSize)},
                      {"resolution", kTerrainSamples}});

  Json root = object(design["name"].get<std::string>());
  root["id"] = "level" + n;
  root["active"] = false;
  root["components"].push_back(levelStars(design, route.length));
  Json heights = Json::array();
  for (int r = 0; r < kTerrainSamples; ++r)
    for (int col = 0; col < kTerrainSamples; ++col) heights.push_back(round3(terrain.at(col, r)));
  Json ground = object("Terrain", vec(kTerrainCorner, 0, kTerrainCorner));
  ground["components"].push_back({{"type", "TerrainCollider"}, {"resolutionX", kTerrainSamples}, {"resolutionZ", kTerrainSamples},
                                  {"cellSize", kTerrainSize / (kTerrainSamples - 1)}, {"heights", heights}});
  ground["components"].push_back({{"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", {m.grass}}, {"castShadows", false}});
  add(root, ground);

  V2 start;
  double yaw;
  route.sample(0, start, yaw);
  start = start + V2{std::sin(yaw * kPi / 180), std::cos(yaw * kPi / 180)} * 6;
  Json spawn = object("Spawn Point", vec(start.x, 1.3, start.z), vec(0, yaw, 0));
  spawn["id"] = "spawn" + n;
  add(root, spawn);
  Json vehicles = Json::array();
  for (auto& f : truckFiles) vehicles.push_back(f);
  root["components"].push_back({{"type", "VehicleSpawner"}, {"vehicles", vehicles}, {"spawnPoint", refTo("spawn" + n)}});
  Json waypoints = Json::array();
  for (auto& p : route.points) waypoints.push_back(vec(p.x, 0, p.z));
  root["components"].push_back({{"type", "TruckRoute"}, {"waypoints", waypoints}});
  // Off the ground's edge the truck goes back to the road: the ground ends at half its size.
  root["components"].push_back({{"type", "RoadReturn"}, {"areaHalfSize", kTerrainSize / 2 - 4}, {"roadHalfWidth", width / 2 + 1.5},
                                {"fade", refTo("fade")}});

  road(c, root);
  crates(c, root, design["crates"].get<double>(), design["itemZone"].get<double>());
  int k = 0;
  for (auto& f : design["coins"]) coin(c, root, f.get<double>(), k++);
  for (auto& f : design["fuel"]) fuelAward(c, root, f.get<double>());
  station(c, root, design["station"].get<double>());
  swamp(c, root, design["swamp"].get<double>(), seed);
  for (auto& f : design["fences"]) fence(c, f[0].get<double>(), f[1].get<double>());
  finish(c, root);
  if (design.value("trailer", false)) trailer(c, root, start, yaw);
  scenery(c, root, design.value("trees", 40), design.value("rocks", 20), seed);
  nearBatch.write(out, root, "level" + n + "_road", -1);
  sceneryBatch.write(out, root, "level" + n + "_scenery", kMarshLayer);
  models.write(out, root, "models/truck/level" + n + "_scenery.glb", kRockLayer);
  return root;
}

// --- the HUD -----------------------------------------------------------------------------------

Json rect(Json anchorMin, Json anchorMax, Json pivot, Json pos, Json size) {
  return {{"type", "RectTransform"}, {"anchorMin", anchorMin}, {"anchorMax", anchorMax}, {"pivot", pivot},
          {"anchoredPosition", pos}, {"sizeDelta", size}};
}
Json ui(const std::string& name, Json rt) {
  Json o;
  o["name"] = name;
  o["components"] = Json::array({rt});
  return o;
}
Json label(const std::string& name, const std::string& text, int size, Json rt, const std::string& align = "MiddleCenter",
           Json color = col(1, 1, 1)) {
  Json o = ui(name, rt);
  o["components"].push_back({{"type", "Text"}, {"text", text}, {"fontSize", size}, {"alignment", align}, {"color", color},
                             {"raycastTarget", false}});
  return o;
}
Json fill() { return rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {0, 0}); }
/// Where `o` goes while the screen is taller than wide (`rt` as from rect), drawn
/// `scale` times larger; a stretched element still covers its parent.
void portrait(Json& o, Json rt, double scale = 1) {
  rt["type"] = "PortraitPlacement";
  if (scale != 1) rt["scale"] = scale;
  o["components"].push_back(std::move(rt));
}
// Upright the canvas is 1280 units wide: the HUD is drawn this much larger there, so a
// 720-pixel-wide phone shows it at touch size.
constexpr double kPortraitScale = 1.6;
Json panelBox(const std::string& name, Json rt, Json color) {
  Json o = ui(name, rt);
  o["components"].push_back({{"type", "Image"}, {"color", color}});
  return o;
}
Json binding(const std::string& target, const std::string& type, const std::string& op, Json arg = nullptr) {
  Json b = {{"target", refTo(target)}, {"type", type}, {"call", op}};
  if (!arg.is_null()) b["arg"] = arg;
  return b;
}
Json button(const std::string& name, const std::string& text, Json rt, Json onClick, Json color = col(0.12, 0.2, 0.35, 0.9)) {
  Json o = panelBox(name, rt, color);
  o["components"].push_back({{"type", "Button"}, {"onClick", onClick}});
  add(o, label("Text", text, 30, fill()));
  return o;
}
Json holdButton(const std::string& name, const std::string& text, Json rt, Json onPress, Json whileHeld, Json onRelease) {
  Json o = panelBox(name, rt, col(1, 1, 1, 0.28));
  o["components"].push_back({{"type", "HoldButton"}, {"onPress", onPress}, {"whileHeld", whileHeld}, {"onRelease", onRelease},
                             {"pressedColor", col(0.6, 0.8, 1, 1)}});
  add(o, label("Text", text, 34, fill()));
  return o;
}

Json hud(bool night) {
  Json canvas;
  canvas["name"] = "Canvas";
  canvas["components"] = Json::array({{{"type", "RectTransform"}},
                                      {{"type", "Canvas"}, {"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {1280, 720}},
                                       {"matchWidthOrHeight", 0.5}, {"screenMatchMode", "Expand"}}});
  Json top = Json::array({0.5, 1});
  // Score and fuel, top left: moved below the frame-rate overlay's band while it is shown.
  Json topLeft = ui("Top Left", fill());
  topLeft["components"].push_back({{"type", "OverlayClearance"}, {"shift", {0, -44}}});
  Json score = panelBox("Score Box", rect({0, 1}, {0, 1}, {0, 1}, {20, -16}, {230, 56}), col(0, 0, 0, 0.45));
  add(score, panelBox("Coin Icon", rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {10, 0}, {36, 36}), col(1, 0.8, 0.15)));
  Json scoreText = label("Score", "0", 34, rect({0, 0}, {1, 1}, {0, 0.5}, {56, 0}, {-60, 0}), "MiddleLeft");
  scoreText["id"] = "scoreText";
  add(score, scoreText);
  const double up = kPortraitScale;
  portrait(score, rect({0, 1}, {0, 1}, {0, 1}, {20 * up, -16 * up}, {230, 56}), up);
  add(topLeft, score);
  // Fuel gauge and text, under the score.
  Json fuel = panelBox("Fuel Box", rect({0, 1}, {0, 1}, {0, 1}, {20, -80}, {320, 44}), col(0, 0, 0, 0.45));
  add(fuel, label("Fuel Label", "FUEL", 22, rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {10, 0}, {60, 30}), "MiddleLeft", col(1, 0.85, 0.4)));
  Json gauge = ui("Fuel Gauge", rect({0, 0.5}, {0, 0.5}, {0, 0.5}, {72, 0}, {180, 18}));
  gauge["id"] = "fuelGauge";
  gauge["components"].push_back({{"type", "Image"}, {"color", col(0.2, 0.2, 0.2, 0.9)}});
  Json gaugeFill = ui("Fill", fill());
  gaugeFill["id"] = "fuelFill";
  gaugeFill["components"].push_back({{"type", "Image"}, {"color", col(0.95, 0.55, 0.1)}, {"raycastTarget", false}});
  add(gauge, gaugeFill);
  gauge["components"].push_back({{"type", "Slider"}, {"minValue", 0}, {"maxValue", 100}, {"wholeNumbers", true}, {"value", 100},
                                 {"fillRect", refTo("fuelFill")}, {"interactable", false}});
  add(fuel, gauge);
  Json fuelText = label("Fuel Text", "100", 24, rect({1, 0.5}, {1, 0.5}, {1, 0.5}, {-10, 0}, {56, 30}), "MiddleRight");
  fuelText["id"] = "fuelText";
  add(fuel, fuelText);
  portrait(fuel, rect({0, 1}, {0, 1}, {0, 1}, {20 * up, -80 * up}, {320, 44}), up);
  add(topLeft, fuel);
  add(canvas, topLeft);
  // Clock, top centre.
  Json clockBox = panelBox("Clock Box", rect(top, top, {0.5, 1}, {0, -16}, {170, 56}), col(0, 0, 0, 0.45));
  Json clock = label("Clock", "00:00", 36, fill());
  clock["id"] = "clockText";
  add(clockBox, clock);
  portrait(clockBox, rect(top, top, {0.5, 1}, {0, -16 * up}, {170, 56}), up);
  add(canvas, clockBox);
  // Pause button, top right.
  Json pauseButton = button("Pause Button", "II", rect({1, 1}, {1, 1}, {1, 1}, {-20, -16}, {70, 56}),
                            {binding("controls", "Pause", "SetPause")}, col(0, 0, 0, 0.5));
  portrait(pauseButton, rect({1, 1}, {1, 1}, {1, 1}, {-20 * up, -16 * up}, {70, 56}), up);
  add(canvas, pauseButton);
  // The keys that work on every truck; on the keyboard layout only (InputSystem hides it for touch).
  Json help = label("Help", "Arrows drive   Space brake   C camera   H horn   Esc pause", 16,
                    rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 8}, {900, 24}), "MiddleCenter", col(1, 1, 1, 0.75));
  help["id"] = "keyHints";
  help["active"] = false;  // shown with the keyboard, once the input system has chosen
  add(canvas, help);
  // The first level's hints, under the clock; TruckHints shows them.
  Json firstHint = panelBox("First Hint", rect(top, top, {0.5, 1}, {0, -84}, {560, 44}), col(0, 0, 0, 0.6));
  firstHint["id"] = "firstHint";
  firstHint["active"] = false;
  add(firstHint, label("Text", "", 21, fill(), "MiddleCenter", col(1, 0.85, 0.3)));
  // Upright the fuel box reaches under the clock: the hint goes below it.
  portrait(firstHint, rect(top, top, {0.5, 1}, {0, -140 * up}, {560, 44}), up);
  add(canvas, firstHint);
  Json hinter = ui("First Hints", fill());
  hinter["components"].push_back({{"type", "TruckHints"}, {"hint", refTo("firstHint")}});
  add(canvas, hinter);
  // Speed and gear, bottom centre, between the touch layout's arrows and pedals.
  Json gauge2 = panelBox("Drive Gauge", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 38}, {240, 64}), col(0, 0, 0, 0.45));
  gauge2["components"].push_back({{"type", "DriveGauge"}, {"speedText", refTo("speedText")}, {"gearText", refTo("gearText")}});
  Json speed = label("Speed", "0", 40, rect({0, 0}, {0, 1}, {0, 0.5}, {10, 0}, {110, 0}), "MiddleRight");
  speed["id"] = "speedText";
  add(gauge2, speed);
  add(gauge2, label("Unit", "km/h", 18, rect({0, 0}, {0, 1}, {0, 0.5}, {126, -8}, {60, 0}), "MiddleLeft", col(1, 0.85, 0.4)));
  Json gearBox = panelBox("Gear Box", rect({1, 0.5}, {1, 0.5}, {1, 0.5}, {-8, 0}, {48, 48}), col(1, 1, 1, 0.15));
  Json gear = label("Gear", "N", 32, fill());
  gear["id"] = "gearText";
  add(gearBox, gear);
  add(gauge2, gearBox);
  // Upright the arrows and pedals leave no room between them: above them instead.
  portrait(gauge2, rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 240 * up}, {240, 64}), up);
  add(canvas, gauge2);

  // Touch controls ("Controll" 0 arrows, 1 wheel, 2 tilt); shown when the input is in mobile mode.
  Json touch = ui("Touch Controls", fill());
  touch["id"] = "touchControls";
  // Hidden until the input system picks the controls at the end of the first frame: no flash of the wrong set.
  touch["active"] = false;
  Json arrows = ui("Arrow Keys", fill());
  arrows["id"] = "arrowKeys";
  add(arrows, holdButton("Left", "<", rect({0, 0}, {0, 0}, {0, 0}, {30, 40}, {130, 130}), Json::array(),
                         {binding("controls", "InputSystem", "Steer", false)}, {binding("controls", "InputSystem", "SteerRelease")}));
  add(arrows, holdButton("Right", ">", rect({0, 0}, {0, 0}, {0, 0}, {180, 40}, {130, 130}), Json::array(),
                         {binding("controls", "InputSystem", "Steer", true)}, {binding("controls", "InputSystem", "SteerRelease")}));
  add(touch, arrows);
  Json wheelPanel = ui("Steering Wheel Panel", fill());
  wheelPanel["id"] = "wheelPanel";
  Json wheel = panelBox("Steering Wheel", rect({0, 0}, {0, 0}, {0.5, 0.5}, {170, 150}, {230, 230}), col(0.1, 0.1, 0.12, 0.55));
  wheel["id"] = "steeringWheelUi";
  Json knob = panelBox("Knob", rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 80}, {40, 40}), col(1, 0.85, 0.3, 0.95));
  knob["id"] = "wheelKnob";
  knob["components"][1]["raycastTarget"] = false;
  add(wheel, knob);
  wheel["components"].push_back({{"type", "SteeringWheel"}, {"maximumSteeringAngle", 200}, {"knob", refTo("wheelKnob")},
                                 {"knobRadius", 80}});
  add(wheelPanel, wheel);
  add(touch, wheelPanel);
  add(touch, holdButton("Throttle", "GO", rect({1, 0}, {1, 0}, {1, 0}, {-30, 40}, {130, 170}),
                        Json::array(), {binding("controls", "InputSystem", "Throttle")},
                        {binding("controls", "InputSystem", "ThrottleRelease")}));
  add(touch, holdButton("Brake", "BRAKE", rect({1, 0}, {1, 0}, {1, 0}, {-180, 40}, {130, 130}),
                        {binding("controls", "InputSystem", "Brake", true), binding("controls", "TruckInput", "Brake")},
                        Json::array(),
                        {binding("controls", "InputSystem", "Brake", false), binding("controls", "TruckInput", "Throttle_Brake_Ralease")}));
  Json reverse = button("Reverse", "R", rect({1, 0}, {1, 0}, {1, 0}, {-330, 40}, {90, 90}),
                        {binding("controls", "InputSystem", "ToggleReversing")}, col(1, 1, 1, 0.9));
  reverse["id"] = "reverseButton";
  reverse["components"][1]["sprite"] = "textures/truck/reverse_off.png";
  add(touch, reverse);
  Json camera = {binding("controls", "InputSystem", "NextCamera"), binding("controls", "TruckInput", "ChangeCamera")};
  // By day a switch of cameras hands the shafts their common target, the chase
  // camera; a shaft still measures from the main camera while there is one.
  if (!night) camera.push_back(binding("lightShafts", "LightManager", "SetTarget", refTo("chaseCam")));
  add(touch, button("Camera", "CAM", rect({1, 1}, {1, 1}, {1, 1}, {-100, -16}, {90, 56}), camera, col(0, 0, 0, 0.5)));
  add(touch, button("Horn", "HORN", rect({1, 0}, {1, 0}, {1, 0}, {-330, 150}, {90, 70}),
                    {binding("controls", "Horn", "StartHorn")}, col(0, 0, 0, 0.5)));
  portrait(touch, fill(), up);
  add(canvas, touch);

  auto modal = [&](const std::string& name, const std::string& id, const std::string& title, Json color) {
    Json p = panelBox(name, fill(), col(0, 0, 0, 0.55));
    p["id"] = id;
    p["active"] = false;
    Json card = panelBox("Card", rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 0}, {560, 420}), color);
    portrait(card, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 0}, {560, 420}), kPortraitScale);
    add(card, label("Title", title, 48, rect(top, top, {0.5, 1}, {0, -24}, {520, 60})));
    p["children"].push_back(card);
    return p;
  };
  auto cardOf = [](Json& p) -> Json& { return p["children"][0]; };
  auto retryExit = [&](Json& card, double y) {
    add(card, button("Retry", "RETRY", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {-130, y}, {220, 70}), {binding("controls", "Pause", "Retry")}));
    add(card, button("Exit", "MENU", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {130, y}, {220, 70}),
                     {binding("controls", "Pause", "Exit", "Truck Menu")}));
  };

  Json pause = modal("Pause Panel", "pausePanel", "PAUSED", col(0.1, 0.16, 0.28, 0.95));
  Json pauseScore = label("Score", "0", 36, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 60}, {400, 50}));
  pauseScore["id"] = "pauseScore";
  add(cardOf(pause), label("Score Label", "COINS", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 105}, {400, 30}), "MiddleCenter",
                           col(1, 0.85, 0.4)));
  add(cardOf(pause), pauseScore);
  add(cardOf(pause), button("Resume", "RESUME", rect({0.5, 0}, {0.5, 0}, {0.5, 0}, {0, 130}, {300, 70}),
                            {binding("controls", "Pause", "Resume")}, col(0.15, 0.5, 0.2, 0.95)));
  retryExit(cardOf(pause), 30);
  add(canvas, pause);

  Json fin = modal("Finish Panel", "finishPanel", "FINISHED!", col(0.1, 0.3, 0.15, 0.95));
  add(cardOf(fin), label("Best Label", "BEST TIME", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {-130, 95}, {240, 30}), "MiddleCenter",
                         col(1, 0.85, 0.4)));
  add(cardOf(fin), label("Current Label", "THIS RUN", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {130, 95}, {240, 30}), "MiddleCenter",
                         col(1, 0.85, 0.4)));
  Json best = label("Best Time", "00:00", 48, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {-130, 45}, {240, 60}));
  best["id"] = "bestTime";
  Json current = label("Current Time", "00:00", 48, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {130, 45}, {240, 60}));
  current["id"] = "currentTime";
  add(cardOf(fin), best);
  add(cardOf(fin), current);
  add(cardOf(fin), label("Award", "+4300 coins", 28, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, -30}, {400, 40})));
  Json stars = label("Stars", "", 28, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, -68}, {440, 36}), "MiddleCenter", col(1, 0.85, 0.4));
  stars["id"] = "finishStars";
  add(cardOf(fin), stars);
  retryExit(cardOf(fin), 30);
  add(canvas, fin);

  Json out = modal("Fuel Out Panel", "fuelOutPanel", "OUT OF FUEL", col(0.35, 0.1, 0.08, 0.95));
  add(cardOf(out), label("Score Label", "COINS", 24, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 80}, {400, 30}), "MiddleCenter",
                         col(1, 0.85, 0.4)));
  Json outScore = label("Score", "0", 44, rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 30}, {400, 60}));
  outScore["id"] = "fuelOutScore";
  add(cardOf(out), outScore);
  retryExit(cardOf(out), 40);
  add(canvas, out);

  // The fade of a return to the road, over everything.
  Json fade = panelBox("Fade", fill(), col(0, 0, 0, 0));
  fade["id"] = "fade";
  fade["active"] = false;
  fade["components"][1]["raycastTarget"] = false;
  add(canvas, fade);
  return canvas;
}

// --- the scene -------------------------------------------------------------------------------------

Json scene(const Materials& m, const Json& desc, const std::vector<std::string>& truckFiles, Out& out, bool night) {
  Json objects = Json::array();
  Json settings = object("Render Settings");
  settings["components"].push_back({{"type", "SceneRenderSettings"}, {"skybox", night ? m.skyNight : m.skyDay},
                                    {"ambientLight", night ? col(0.06, 0.07, 0.12) : col(0.42, 0.45, 0.5)},
                                    {"fog", true}, {"fogColor", night ? col(0.02, 0.03, 0.06) : col(0.72, 0.8, 0.9)},
                                    {"fogMode", "Linear"}, {"fogStartDistance", night ? 30 : 90}, {"fogEndDistance", night ? 170 : 420},
                                    {"sun", refTo("sun")}});
  objects.push_back(settings);
  Json sun = object("Sun", nullptr, night ? vec(35, 150, 0) : vec(48, -35, 0));
  sun["id"] = "sun";
  sun["components"].push_back({{"type", "Light"}, {"lightType", "Directional"}, {"intensity", night ? 0.16 : 1.15},
                               {"color", night ? col(0.55, 0.62, 0.95) : col(1, 0.96, 0.88)}, {"shadows", "Soft"}});
  objects.push_back(sun);

  auto cam = [&](const std::string& name, const std::string& id, bool main, Json chase, double nearPlane = 0.3) {
    Json o = object(name, vec(0, 5, -160));
    o["id"] = id;
    o["tag"] = "MainCamera";
    o["components"].push_back({{"type", "Camera"}, {"fieldOfView", main ? 58 : 62}, {"nearClipPlane", nearPlane},
                               {"farClipPlane", 1000}, {"clearFlags", "Skybox"}, {"enabled", main}});
    if (main) {
      o["components"].push_back({{"type", "CameraCulling"}, {"defaultDistance", 900},
                                 {"LayerID1", kTreeLayer}, {"LayerDistance1", kTreeCull},
                                 {"LayerID2", kRockLayer}, {"LayerDistance2", kRockCull},
                                 {"LayerID3", kMarshLayer}, {"LayerDistance3", kMarshCull},
                                 {"LayerID4", kPickupLayer}, {"LayerDistance4", kPickupCull}});
      o["components"].push_back({{"type", "AudioListener"}});
    }
    o["components"].push_back(chase);
    o["components"].push_back({{"type", "Bloom"}, {"enabled", false}});
    o["components"].push_back({{"type", "EffectLoader"}});
    if (main) o["children"] = Json::array({{{"template", "templates/settings/level_settings.json"}}});
    return o;
  };
  objects.push_back(cam("Main Camera", "chaseCam", true,
                        {{"type", "LevelFollowCamera"}, {"distance", 11}, {"height", 4.6}, {"lookAhead", 5}, {"lookHeight", 1.4}}));
  // The driver's eye: behind the steering wheel (x -0.6, z 3.9), level with the middle of the
  // windscreen; the near plane close, so the dashboard and pillars are not cut away.
  objects.push_back(cam("Cab Camera", "cabCam", false, {{"type", "CabCamera"}, {"seat", vec(-0.6, 2.0, 3.3)}, {"pitch", 4}}, 0.05));
  objects.push_back(cam("High Camera", "highCam", false,
                        {{"type", "ChaseCamera"}, {"distance", 22}, {"height", 14}, {"lookAhead", 8}, {"lookHeight", 0},
                         {"followRate", 4}, {"headingRate", 2}}));
  Json cams = object("Camera Switch");
  cams["components"].push_back({{"type", "CameraSwitch"}, {"cameras", {refTo("chaseCam"), refTo("cabCam"), refTo("highCam")}}});
  objects.push_back(cams);
  if (!night) {
    objects.push_back({{"template", "templates/settings/light_shafts.json"}, {"id", "lightShafts"}, {"position", vec(24, 2, -105)}});
    // A glare low over the far end of the routes, which all run north: the driver
    // meets it ahead, and its renderer rests while no camera sees it.
    Json glare = object("Sun Glare", vec(30, 70, 330), nullptr, vec(45, 45, 45));
    glare["components"].push_back({{"type", "MeshRenderer"}, {"primitive", "Sphere"}, {"materials", {"materials/settings/lens_flare.json"}},
                                   {"castShadows", false}, {"receiveShadows", false}});
    glare["components"].push_back({{"type", "CenterLensFlare"}});
    objects.push_back(glare);
  }

  Json controls = object("Controls");
  controls["id"] = "controls";
  controls["components"] = Json::array({
      {{"type", "AudioSource"}, {"playOnAwake", false}, {"volume", 0.9}},
      {{"type", "Horn"}, {"hornClip", "sounds/horn.json"}, {"airBrakeClip", "sounds/air_brake.json"}},
      {{"type", "Pause"}, {"PauseMenu", refTo("pausePanel")}, {"ScoreText", refTo("pauseScore")}},
      {{"type", "TruckInput"}},
      {{"type", "InputSystem"}, {"controllType", "Keyboard"}, {"autoSwitch", false}, {"reverseImage", refTo("reverseButton")},
       {"reverseOffSprite", "textures/truck/reverse_off.png"}, {"reverseOnSprite", "textures/truck/reverse_on.png"},
       {"steeringWheel", refTo("steeringWheelUi")}, {"sWheel", refTo("wheelPanel")}, {"arrowKeys", refTo("arrowKeys")},
       {"mobileControlls", refTo("touchControls")}, {"keyboardHints", refTo("keyHints")}},
  });
  objects.push_back(controls);

  Json manager = object("Item Manager");
  manager["components"].push_back({{"type", "ItemManager"}, {"ScoreText", refTo("scoreText")}, {"FinishMenuText", refTo("fuelOutScore")},
                                   {"FuelSlider", refTo("fuelGauge")}, {"FuelText", refTo("fuelText")}, {"Alarm", refTo("alarm")},
                                   {"finishMenu", refTo("fuelOutPanel")}, {"timerText", refTo("clockText")},
                                   {"bestTime", refTo("bestTime")}, {"currentTime", refTo("currentTime")},
                                   {"starsText", refTo("finishStars")}});
  Json alarm = object("Alarm");
  alarm["id"] = "alarm";
  alarm["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/coin.json"}, {"playOnAwake", false}});
  add(manager, alarm);
  Json coinSound = object("Coin Sound");
  coinSound["id"] = "coinSound";
  coinSound["components"].push_back({{"type", "AudioSource"}, {"clip", "sounds/coin.json"}, {"playOnAwake", false}});
  add(manager, coinSound);
  Json ambient = object("Ambience");
  ambient["components"].push_back({{"type", "AudioSource"}, {"clip", night ? "sounds/wind.json" : "sounds/birds.json"}, {"loop", true},
                                   {"volume", 0.35}});
  add(manager, ambient);
  objects.push_back(manager);

  Json demo = object("Demo Driver");
  demo["components"].push_back({{"type", "TruckDemoDriver"}});
  objects.push_back(demo);

  Json chooser = object("Levels");
  Json levels = Json::array();
  int i = 0;
  for (auto& design : desc["levels"]) {
    levels.push_back(refTo("level" + std::to_string(i)));
    add(chooser, level(m, design, i, truckFiles, out));
    ++i;
  }
  chooser["components"].push_back({{"type", "LevelLoader"}, {"Levels", levels}});
  objects.push_back(chooser);
  objects.push_back(hud(night));
  return Json{{"objects", objects}};
}

void sprites(Out& out) {
  auto square = [&](const std::string& rel, uint8_t r, uint8_t g, uint8_t b) {
    const int n = 32;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        bool edge = x < 3 || y < 3 || x >= n - 3 || y >= n - 3;
        uint8_t* p = &px[(size_t(y) * n + size_t(x)) * 4];
        p[0] = edge ? 255 : r;
        p[1] = edge ? 255 : g;
        p[2] = edge ? 255 : b;
        p[3] = 230;
      }
    out.png(rel, n, n, 4, px);
  };
  // A soft round puff for smoke and dust: white, alpha falling off from the
  // centre as a bell, with no flat top and no rim, so overlapping puffs blend
  // into a plume rather than rings.
  const int n = 128;
  std::vector<uint8_t> puff(size_t(n) * n * 4);
  const double floorA = std::exp(-4.0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
      double a = std::max(0.0, (std::exp(-4.0 * (dx * dx + dy * dy)) - floorA) / (1 - floorA));
      uint8_t* p = &puff[(size_t(y) * n + size_t(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(255 * a));
    }
  out.png("textures/truck/puff.png", n, n, 4, puff);
  // A raindrop's streak: a thin upright line, fading at both ends, in a square billboard.
  const int r = 32;
  std::vector<uint8_t> streak(size_t(r) * r * 4, 0);
  for (int y = 0; y < r; ++y)
    for (int x = r / 2 - 1; x <= r / 2; ++x) {
      double t = (y + 0.5) / r;
      uint8_t* p = &streak[(size_t(y) * r + size_t(x)) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(255 * std::sin(kPi * t)));
    }
  out.png("textures/truck/rain_streak.png", r, r, 4, streak);
  square("textures/truck/reverse_off.png", 60, 60, 70);
  square("textures/truck/reverse_on.png", 230, 120, 20);
}

}  // namespace

/// Every field the generator reads, checked before it reads any: names, kinds
/// and numbers in their ranges (fractions of the route, metres, counts), so a
/// hostile description is refused by field instead of building gigabytes or
/// writing outside the content folder.
void checkDescription(const Json& desc) {
  auto oneOf = [](const Json& j, const char* key, std::initializer_list<const char*> kinds, const std::string& where) {
    std::string v = tools::name(j, key, where);
    for (const char* k : kinds)
      if (v == k) return;
    std::string all;
    for (const char* k : kinds) all += (all.empty() ? "" : ", ") + std::string(k);
    throw std::runtime_error(where + "/" + key + ": " + tools::shown(v) + " is not one of " + all);
  };
  if (!desc.is_object()) throw std::runtime_error("expected an object with \"trucks\" and \"levels\"");
  const Json& trucks = tools::list(desc, "trucks", 1, 16, "");
  for (size_t i = 0; i < trucks.size(); ++i) {
    const std::string at = "/trucks/" + std::to_string(i);
    (void)tools::name(trucks[i], "name", at);
    (void)tools::fileName(trucks[i], "file", at);
    oneOf(trucks[i], "drive", {"drivetrain", "kit"}, at);
    oneOf(trucks[i], "back", {"flatbed", "tipper", "box", "tank"}, at);
    const Json& paint = tools::list(trucks[i], "paint", 3, 3, at);
    for (size_t k = 0; k < 3; ++k) (void)tools::number(paint[k], 0, 1, at + "/paint/" + std::to_string(k));
    (void)tools::count(trucks[i], "wheels", 4, 4, 6, at);
  }
  const Json& levels = tools::list(desc, "levels", 1, 16, "");
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string at = "/levels/" + std::to_string(i);
    const Json& l = levels[i];
    (void)tools::name(l, "name", at);
    if (l.contains("surface")) oneOf(l, "surface", {"asphalt", "dirt"}, at);
    if (l.contains("trailer") && !l["trailer"].is_boolean()) throw std::runtime_error(at + "/trailer: expected true or false");
    (void)tools::number(l, "width", 8, 4, 20, at);
    (void)tools::number(l, "hills", 20, 0, 100, at);
    if (l.contains("seed") && !l["seed"].is_number_unsigned()) throw std::runtime_error(at + "/seed: expected a whole number, 0 or more");
    // The route lies on the terrain, which is kTerrainSize across about the origin.
    const Json& route = tools::list(l, "route", 2, 64, at);
    for (size_t k = 0; k < route.size(); ++k) {
      const std::string pt = at + "/route/" + std::to_string(k);
      if (!route[k].is_array() || route[k].size() != 2) throw std::runtime_error(pt + ": expected [x, z]");
      for (size_t c = 0; c < 2; ++c) (void)tools::number(route[k][c], -kTerrainSize / 2, kTerrainSize / 2, pt + "/" + std::to_string(c));
    }
    // Places along the route, as fractions of its length.
    for (const char* key : {"crates", "itemZone", "station", "swamp"}) (void)tools::number(l, key, 0, 0, 1, at);
    if (!l.contains("crates") || !l.contains("itemZone") || !l.contains("station") || !l.contains("swamp"))
      throw std::runtime_error(at + ": crates, itemZone, station and swamp are each a fraction of the route");
    for (const char* key : {"coins", "fuel"}) {
      const Json& places = tools::list(l, key, 0, 64, at);
      for (size_t k = 0; k < places.size(); ++k) (void)tools::number(places[k], 0, 1, at + "/" + key + "/" + std::to_string(k));
    }
    const Json& fences = tools::list(l, "fences", 0, 64, at);
    for (size_t k = 0; k < fences.size(); ++k) {
      const std::string f = at + "/fences/" + std::to_string(k);
      if (!fences[k].is_array() || fences[k].size() != 2) throw std::runtime_error(f + ": expected [from, to]");
      for (size_t c = 0; c < 2; ++c) (void)tools::number(fences[k][c], 0, 1, f + "/" + std::to_string(c));
    }
    (void)tools::count(l, "trees", 40, 0, 1000, at);
    (void)tools::count(l, "rocks", 20, 0, 1000, at);
  }
}

int main(int argc, char** argv) {
  Out out;
  fs::path description;
  if (argc == 3 && std::string(argv[1]) == "--list") {
    out.listOnly = true;
    description = argv[2];
  } else if (argc == 3) {
    description = argv[1];
    out.root = argv[2];
  } else {
    std::cerr << "usage: trucklevels DESCRIPTION CONTENT_DIR | trucklevels --list DESCRIPTION\n";
    return 2;
  }
  Json desc;
  try {
    std::ifstream in(description);
    if (!in) throw std::runtime_error("cannot be opened");
    desc = Json::parse(in);
  } catch (std::exception& e) {
    std::cerr << "trucklevels: " << description.string() << ": " << e.what() << "\n";
    return 2;
  }
  try {
    checkDescription(desc);
  } catch (std::exception& e) {
    std::cerr << "trucklevels: " << description.string() << ": " << e.what() << "\n";
    return 2;
  }
  try {
    Materials m = writeMaterials(out);
    std::vector<std::string> truckFiles, nightTruckFiles;
    for (auto& t : desc.at("trucks")) {
      auto paint = t.at("paint");
      TruckSpec design{t.at("name"), t.at("file"), t.at("drive"), t.at("back"), paint[0], paint[1], paint[2], t.value("wheels", 4),
                    int(truckFiles.size())};
      std::string rel = "templates/truck/" + design.file + ".json";
      Json truck = truckTemplate(out, m, design);
      out.json(rel, truck);
      truckFiles.push_back(rel);
      std::string night = "templates/truck/night/" + design.file + ".json";
      out.json(night, withoutRain(truck));
      nightTruckFiles.push_back(night);
    }
    sprites(out);
    // The rain's patter: hiss above, a fluttering band of drops on the cab.
    out.json("sounds/rain.json",
             Json{{"duration", 3.0}, {"loop", true}, {"loopCrossfade", 0.5}, {"volume", 0.7},
                  {"layers", {{{"wave", "noise"}, {"seed", 41}, {"volume", 0.7}, {"filter", {{"type", "highpass"}, {"cutoff", 1800}, {"resonance", 0.7}}}},
                              {{"wave", "noise"}, {"seed", 42}, {"volume", 0.35},
                               {"filter", {{"type", "bandpass"}, {"cutoff", 5000}, {"resonance", 1.5}}},
                               {"tremolo", {{"rate", 7}, {"depth", 0.5}}}}}}});
    out.json("scenes/MainLevel.json", scene(m, desc, truckFiles, out, false));
    Out dummy;
    dummy.listOnly = true;
    out.json("scenes/MainLevelNight.json", scene(m, desc, nightTruckFiles, dummy, true));
  } catch (std::exception& e) {
    std::cerr << "trucklevels: " << description.string() << ": " << e.what() << "\n";
    return 2;
  }
  if (out.listOnly)
    for (auto& f : out.files) std::cout << f << "\n";
  return 0;
}
