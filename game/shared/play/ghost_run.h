#pragma once
// A ghost of the best winning run of a level: the vehicle's pose sampled
// every physics step from kGhostSampleSeconds apart, kept as a small text file
// in the player's data folder (beside the store) with a hash of the level's
// content. The next attempt replays it as a translucent copy of the vehicle's
// meshes (no body, no colliders), so it never touches the run; it hides while
// it overlaps the vehicle.
//
// A file whose hash differs from the level's content now is discarded (the
// level changed; its line would be wrong) and removed; a damaged file is
// ignored with a warning that names it, the line and the fault. A store in
// memory (tests, a store that cannot be used) keeps no ghosts.
//
// File: "motorpool ghost 1", "hash H" (16 hex digits), "seconds S", "frames N",
// then N lines "t x y z qw qx qy qz" with t rising.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace game {

struct GhostFrame {
  float t = 0;  ///< game time since the level's start, s
  mp::Vec3 position{0};
  mp::Quat rotation{1, 0, 0, 0};
};

struct Ghost {
  std::uint64_t contentHash = 0;
  float seconds = 0;  ///< time of the winning run, s
  std::vector<GhostFrame> frames;

  /// The pose at `t`, between samples by linear and spherical interpolation; the ends hold.
  GhostFrame poseAt(float t) const;
};

/// Seconds of game time between two samples.
constexpr float kGhostSampleSeconds = 0.1f;
/// The ghost is hidden while it is nearer the vehicle than this, metres.
constexpr float kGhostHideDistance = 8;
/// Most samples a file may hold (an hour at the sample rate).
constexpr std::size_t kGhostMaxFrames = 36000;

std::string writeGhost(const Ghost& g);
/// The ghost in `text`, or nullopt with `error` saying the line and the fault.
std::optional<Ghost> readGhost(std::string_view text, std::string& error);
/// FNV-1a over bytes: the content hash of a level.
std::uint64_t contentHash(std::string_view bytes);
/// Where a level's ghost lives: beside the store, in a folder named after its
/// file ("prefs.ghosts" for "prefs.db", so two stores never share ghosts), the
/// key with every character that is not a letter or digit as '_'.
std::filesystem::path ghostFile(const std::filesystem::path& storeFile, std::string_view levelKey);

class GhostRun;
/// Adds a GhostRun to `host` and begins it on `vehicle` for the running scene's
/// level `index`: the file of `levelKey` beside the bound store, the hash of the
/// scene's file and the index.
GhostRun* startGhost(mp::SceneObject& host, mp::SceneObject& vehicle, std::string_view levelKey, int index);

/// Plays a ghost and records the run; the HUD (or a test) drives it.
class GhostRun : public mp::Behaviour {
 public:
  /// Starts recording `vehicle`; loads and shows the stored ghost of `file` when it matches `hash`.
  void begin(mp::SceneObject& vehicle, std::filesystem::path file, std::uint64_t hash);
  /// The run was won after `seconds`: stores it when it beats the stored ghost (or there is none).
  void won(float seconds);
  /// The ghost being shown, or nullptr.
  const Ghost* shown() const { return shown_ ? &*shown_ : nullptr; }
  mp::SceneObject* ghostObject() const { return ghost_.get(); }
  const Ghost& recorded() const { return recorded_; }

  /// Samples the run, once per physics step.
  void fixedUpdate() override;
  /// Moves the ghost to its pose at this frame's time.
  void update() override;
  void onDestroy() override;
  static void registerType();

 private:
  void load();
  void buildGhost(mp::SceneObject& vehicle);
  mp::Ref<mp::SceneObject> vehicle_;
  mp::Ref<mp::SceneObject> ghost_;
  std::filesystem::path file_;
  std::optional<Ghost> shown_;
  Ghost recorded_;
  float startedAt_ = 0;
  float nextSample_ = 0;
  bool begun_ = false;
};

}  // namespace game
