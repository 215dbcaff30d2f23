/*
 * Records the vehicle's pose during a run and replays the best stored run beside it. startGhost
 * chooses the file and the content hash, then begin() loads a matching ghost and builds its
 * see-through copy. From there fixedUpdate() adds samples to recorded_ while update() moves the
 * copy along shown_, both timed from startedAt_. won() writes recorded_ to the file when it beats
 * shown_. Before begin() these steps do nothing.
 */
#include "game/shared/play/ghost_run.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

namespace {

constexpr const char* kMagic = "motorpool ghost 1";
/// How much of the vehicle's colour shows through, 0..1.
constexpr float kGhostAlpha = 0.35f;

// Comparisons with NaN are false, so without this test a NaN time would slip past readGhost's
// check for time running backwards, and a NaN rotation past its length check.
bool finite(const GhostFrame& f) {
  for (float v : {f.t, f.position.x, f.position.y, f.position.z, f.rotation.w, f.rotation.x, f.rotation.y, f.rotation.z})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

GhostFrame Ghost::poseAt(float t) const {
  if (frames.empty()) return {};
  if (t <= frames.front().t) return frames.front();
  if (t >= frames.back().t) return frames.back();
  // Finds the first sample later than t. The two end checks above mean it is neither the first
  // sample nor past the last, so hi - 1 exists. For samples at 0.1 and 0.2 and t = 0.15, k is 0.5.
  auto hi = std::upper_bound(frames.begin(), frames.end(), t, [](float v, const GhostFrame& f) { return v < f.t; });
  const GhostFrame& b = *hi;
  const GhostFrame& a = *(hi - 1);
  const float span = b.t - a.t;
  const float k = span > 0 ? (t - a.t) / span : 0;
  return {t, glm::mix(a.position, b.position, k), glm::slerp(a.rotation, b.rotation, k)};
}

// The layout must match readGhost line for line. The hash is padded to 16 digits because the
// reader refuses any other length, and "{}" writes the shortest text that still identifies each
// float.
std::string writeGhost(const Ghost& g) {
  std::string out = fmt::format("{}\nhash {:016x}\nseconds {}\nframes {}\n", kMagic, g.contentHash, g.seconds, g.frames.size());
  for (const GhostFrame& f : g.frames)
    out += fmt::format("{} {} {} {} {} {} {} {}\n", f.t, f.position.x, f.position.y, f.position.z, f.rotation.w, f.rotation.x,
                       f.rotation.y, f.rotation.z);
  return out;
}

std::optional<Ghost> readGhost(std::string_view text, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& what) {
    error = fmt::format("line {}: {}", n, what);
    return std::nullopt;
  };
  // Counts before reading, so a line that is absent is reported under the number it would have
  // had.
  auto next = [&]() {
    ++n;
    return bool(std::getline(in, line));
  };
  if (!next() || line != kMagic) return fail(fmt::format("expected \"{}\"", kMagic));
  Ghost g;
  std::size_t count = 0;
  {
    if (!next()) return fail("expected \"hash H\"");
    std::istringstream s(line);
    std::string word, hex;
    // Exactly 16 hex digits fill 64 bits, so the std::stoull below can neither overflow nor meet a
    // text it cannot convert.
    if (!(s >> word >> hex) || word != "hash" || hex.size() != 16 ||
        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
      return fail("expected \"hash\" and 16 hex digits");
    g.contentHash = std::stoull(hex, nullptr, 16);
  }
  {
    if (!next()) return fail("expected \"seconds S\"");
    std::istringstream s(line);
    std::string word;
    if (!(s >> word >> g.seconds) || word != "seconds" || !std::isfinite(g.seconds) || g.seconds < 0)
      return fail("expected \"seconds\" and a time of at least 0");
  }
  {
    if (!next()) return fail("expected \"frames N\"");
    std::istringstream s(line);
    std::string word;
    long long c = -1;
    // The count is limited before the reserve below, so a damaged number cannot ask for a huge
    // block of memory. Testing c < 1 first keeps a negative count from turning into a large
    // unsigned one.
    if (!(s >> word >> c) || word != "frames" || c < 1 || std::size_t(c) > kGhostMaxFrames)
      return fail(fmt::format("expected \"frames\" and 1..{}", kGhostMaxFrames));
    count = std::size_t(c);
  }
  g.frames.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!next()) return fail(fmt::format("the file ends after {} of {} frames", i, count));
    std::istringstream s(line);
    GhostFrame f;
    std::string rest;
    // Reading a ninth word must fail: a line with anything after its eight numbers is refused.
    if (!(s >> f.t >> f.position.x >> f.position.y >> f.position.z >> f.rotation.w >> f.rotation.x >> f.rotation.y >>
          f.rotation.z) ||
        (s >> rest) || !finite(f))
      return fail("expected eight numbers: t x y z qw qx qy qz");
    // Equal times pass, falling ones do not, because the binary search in poseAt needs the samples
    // sorted.
    if (!g.frames.empty() && f.t < g.frames.back().t) return fail("time runs backwards");
    const float len = glm::length(f.rotation);
    // Small errors in length are normalised away below; a quaternion shorter than half a unit,
    // such as all zeros, is refused, which also rules out a division by zero.
    if (len < 0.5f) return fail("the rotation is not a unit quaternion");
    f.rotation /= len;
    g.frames.push_back(f);
  }
  return g;
}

// The multiplication wraps modulo 2^64, as unsigned arithmetic does. Changing the result for the
// same bytes would make load() discard the ghosts already stored.
std::uint64_t contentHash(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// For a store "prefs.db", the key "truck.3" gives "prefs.ghosts/truck_3.ghost" in the store's
// folder.
std::filesystem::path ghostFile(const std::filesystem::path& storeFile, std::string_view levelKey) {
  std::string name;
  for (unsigned char c : levelKey) name += std::isalnum(c) ? char(c) : '_';
  return storeFile.parent_path() / (storeFile.stem().string() + ".ghosts") / (name + ".ghost");
}

GhostRun* startGhost(mp::SceneObject& host, mp::SceneObject& vehicle, std::string_view levelKey, int index) {
  std::filesystem::path file;
  // Without a bound store that has a path, file stays empty; load() and won() then return early,
  // so the run is sampled but nothing is read or written.
  if (mp::PrefStore* store = mp::Prefs::bound(); store && !store->path().empty()) file = ghostFile(store->path(), levelKey);
  std::ifstream in(std::filesystem::path(mp::Assets::contentRoot()) / "scenes" / (mp::Scenes::activeName() + ".json"),
                   std::ios::binary);
  std::stringstream bytes;
  // The index is part of the hashed bytes, so levels that share a scene file still get different
  // hashes.
  bytes << in.rdbuf() << '#' << index;
  auto* run = host.addComponent<GhostRun>();
  run->begin(vehicle, std::move(file), contentHash(bytes.str()));
  return run;
}

void GhostRun::registerType() { mp::TypeRegistry::global().add<GhostRun>("GhostRun"); }

void GhostRun::begin(mp::SceneObject& vehicle, std::filesystem::path file, std::uint64_t hash) {
  vehicle_ = &vehicle;
  file_ = std::move(file);
  recorded_ = {};
  // Must be set before load(), which compares the stored ghost's hash with it.
  recorded_.contentHash = hash;
  startedAt_ = mp::Time::time();
  nextSample_ = 0;
  begun_ = true;
  load();
  if (shown_) buildGhost(vehicle);
}

void GhostRun::load() {
  shown_.reset();
  std::error_code ec;
  if (file_.empty() || !std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<Ghost> g = readGhost(text.str(), error);
  // The damaged file stays on disk, but with shown_ empty the next win is stored over it whatever
  // its time.
  if (!g) {
    mp::Log::warnf("ghost {}: {}; the ghost is ignored", file_.string(), error);
    return;
  }
  if (g->contentHash != recorded_.contentHash) {
    mp::Log::warnf("ghost {}: recorded on other content of the level; discarded", file_.string());
    // Passing ec keeps a failed removal from throwing.
    std::filesystem::remove(file_, ec);
    return;
  }
  shown_ = std::move(g);
}

void GhostRun::buildGhost(mp::SceneObject& vehicle) {
  mp::SceneObject* root = engine().createObject(vehicle.name() + " Ghost");
  // Later moves set only position and rotation, so the scale is copied once here.
  root->setLocalScale(vehicle.localScale());
  // Mirrors the vehicle's visible meshes, each with a see-through copy of its colour.
  auto mirror = [](auto& self, const mp::SceneObject& from, mp::SceneObject& to, mp::Engine& e) -> void {
    for (const mp::SceneObject* child : from.children()) {
      // Skipping an inactive child leaves out its whole subtree.
      if (!child->activeSelf()) continue;
      mp::SceneObject* copy = e.createObject(child->name(), &to);
      copy->setLocalPosition(child->localPosition());
      copy->setLocalRotation(child->localRotation());
      copy->setLocalScale(child->localScale());
      self(self, *child, *copy, e);
    }
    if (const auto* mr = from.getComponent<mp::MeshRenderer>()) {
      auto* ghost = to.addComponent<mp::MeshRenderer>();
      ghost->mesh = mr->mesh;
      ghost->primitive = mr->primitive;
      ghost->castShadows = false;
      mp::Color c = mr->sharedMaterial() ? mr->sharedMaterial()->color() : mp::Color();
      c.a = kGhostAlpha;
      // Each copy gets a new material; changing the alpha on the shared one would make the vehicle
      // see-through too.
      ghost->setSharedMaterial(std::make_shared<mp::Material>(mp::MaterialKind::Transparent, c));
    }
  };
  // A lambda cannot call itself by name, so it receives itself as its first argument.
  mirror(mirror, vehicle, *root, engine());
  ghost_ = root;
  const GhostFrame f = shown_->poseAt(0);
  root->setWorldPose(f.position, f.rotation);
}

void GhostRun::fixedUpdate() {
  if (!begun_) return;
  const float t = mp::Time::time() - startedAt_;
  // The next sample is due a full interval after the one just taken, not on a fixed grid: a sample
  // at 0.02 s makes the next due at 0.12 s. At kGhostMaxFrames sampling stops and the earlier
  // samples stay.
  if (mp::SceneObject* v = vehicle_.get(); v && t >= nextSample_ && recorded_.frames.size() < kGhostMaxFrames) {
    recorded_.frames.push_back({t, v->position(), v->rotation()});
    nextSample_ = t + kGhostSampleSeconds;
  }
}

void GhostRun::update() {
  if (!begun_ || !shown_) return;
  if (mp::SceneObject* g = ghost_.get()) {
    const GhostFrame f = shown_->poseAt(mp::Time::time() - startedAt_);
    g->setWorldPose(f.position, f.rotation);
    // Overlapping the vehicle it would only blur it (and fill the cab view).
    const mp::SceneObject* v = vehicle_.get();
    // Distance is measured to the pose just set, and the pose is updated even while the ghost is
    // hidden, so it reappears in the right place. With the vehicle gone the ghost stays visible.
    g->setActive(!v || glm::length(v->position() - f.position) > kGhostHideDistance);
  }
}

void GhostRun::won(float seconds) {
  if (!begun_ || file_.empty() || recorded_.frames.empty()) return;
  // A tie keeps the older ghost: against a stored 62.5 s, a win in 62.5 s changes nothing and one
  // in 62.4 s replaces it.
  if (shown_ && shown_->seconds <= seconds) return;
  recorded_.seconds = seconds;
  std::error_code ec;
  // The result is not checked here, because without the folder the write below fails and gives the
  // warning.
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Written beside, then renamed over: a run cut short never leaves half a ghost.
  const std::filesystem::path tmp = file_.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << writeGhost(recorded_);
    if (!out) {
      mp::Log::warnf("ghost {}: cannot be written; the run is not kept", tmp.string());
      return;
    }
  }
  // The block above has ended the stream's life, so the file is closed before it is renamed.
  std::filesystem::rename(tmp, file_, ec);
  if (ec) mp::Log::warnf("ghost {}: {}; the run is not kept", file_.string(), ec.message());
}

void GhostRun::onDestroy() {
  // The copy was created without a parent, so it does not go away with the host and has to be
  // destroyed here.
  if (mp::SceneObject* g = ghost_.get()) engine().destroy(g);
}

}  // namespace game
