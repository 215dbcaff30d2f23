// The ghost of a level's best run: its file read back exactly, damaged files
// refused with the line, a run recorded and replayed along the same path, a
// slower win that keeps the faster ghost, and a ghost discarded once the
// level's content changed.

#include <fstream>

#include "engine/render/mesh_renderer.h"
#include "game/shared/play/ghost_run.h"
#include "tests/game/bus/play/level_fixture.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// A ghost goes out through writeGhost and back through readGhost, then is asked for poses. The
// samples move first along z and then along x, so the axis that changes shows which pair of
// samples was blended.
TEST(GhostFile, AGhostReadsBackAsWrittenAndPosesBetweenSamples) {
  Ghost g;
  // The hash starts with zeros and has zero bytes inside. The reader wants exactly 16 hex digits,
  // so a writer that dropped leading zeros would fail here.
  g.contentHash = 0x00ab00cd00ef0012ull;
  g.seconds = 12.5f;
  g.frames = {{0, {0, 0, 0}, {1, 0, 0, 0}}, {1, {0, 0, 10}, {1, 0, 0, 0}}, {2, {5, 0, 10}, {1, 0, 0, 0}}};
  std::string error;
  auto back = readGhost(writeGhost(g), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->contentHash, g.contentHash);
  EXPECT_FLOAT_EQ(back->seconds, 12.5f);
  ASSERT_EQ(back->frames.size(), 3u);
  // Time 0.5 is halfway from z 0 to z 10, which gives 5; time 1.5 is halfway from x 0 to x 5,
  // which gives 2.5.
  EXPECT_NEAR(back->poseAt(0.5f).position.z, 5, 1e-4);
  EXPECT_NEAR(back->poseAt(1.5f).position.x, 2.5, 1e-4);
  EXPECT_NEAR(back->poseAt(-1).position.z, 0, 1e-6) << "before the first sample: the start";
  EXPECT_NEAR(back->poseAt(60).position.x, 5, 1e-6) << "after the last: where it ended";
}

// Each text breaks one rule of the format, and the whole message is compared, so both the line
// number and the wording are fixed.
TEST(GhostFile, ADamagedFileIsRefusedWithItsLine) {
  const std::string head = "motorpool ghost 1\nhash 00000000000000ff\nseconds 3\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "line 1: expected \"motorpool ghost 1\""},
      {"motorpool ghost 2\n", "line 1: expected \"motorpool ghost 1\""},
      {"motorpool ghost 1\nhash 12\n", "line 2: expected \"hash\" and 16 hex digits"},
      {"motorpool ghost 1\nhash 00000000000000ff\nseconds nan\n", "line 3: expected \"seconds\" and a time of at least 0"},
      {head + "frames 99999999\n", "line 4: expected \"frames\" and 1..36000"},
      {head + "frames 2\n0 0 0 0 1 0 0 0\n", "line 6: the file ends after 1 of 2 frames"},
      {head + "frames 1\n0 0 0 0 1 0 0\n", "line 5: expected eight numbers: t x y z qw qx qy qz"},
      {head + "frames 1\n0 0 inf 0 1 0 0 0\n", "line 5: expected eight numbers: t x y z qw qx qy qz"},
      {head + "frames 2\n1 0 0 0 1 0 0 0\n0.5 0 0 0 1 0 0 0\n", "line 6: time runs backwards"},
      {head + "frames 1\n0 0 0 0 0 0 0 0\n", "line 5: the rotation is not a unit quaternion"},
  };
  for (const Case& c : cases) {
    // A new string for each case, so a message left by the case before cannot pass for this one.
    std::string error;
    EXPECT_FALSE(readGhost(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

class GhostRunTest : public LevelFixture {
 protected:
  // The process id in the name keeps test processes that run side by side out of each other's
  // folder.
  fs::path folder = fs::temp_directory_path() / ("mp_ghost_" + std::to_string(::getpid()));
  // Initialised from `folder`, so it has to stay declared after it.
  fs::path file = ghostFile(folder / "prefs.db", "mp.stars.bus.Parking Mode city.normal.day.0");
  // remove_all accepts a folder that was never created, so a test that saved nothing tears down
  // the same way.
  ~GhostRunTest() override { fs::remove_all(folder); }

  /// A bus with a box mesh gliding along +Z at `speed` m/s, and a recorder on it.
  std::pair<mp::Rigidbody*, GhostRun*> drive(float speed, std::uint64_t hash) {
    mp::SceneObject* bus = engine.createObject("Bus");
    bus->setWorldPose({3, 0, 0}, mp::Quat(1, 0, 0, 0));
    bus->addComponent<mp::BoxCollider>()->setSize({2.5f, 3, 11});
    bus->addComponent<mp::MeshRenderer>()->primitive = mp::PrimitiveType::Box;
    auto* rb = bus->addComponent<mp::Rigidbody>();
    // No floor is built here; without gravity the bus keeps its height and its path is a straight
    // line.
    rb->setUseGravity(false);
    rb->setMass(1000);
    auto* run = engine.createObject("Recorder")->addComponent<GhostRun>();
    frames(3);  // the body joins the world
    // Recording begins before the bus gets its speed, so time 0 is the start position and time 1
    // at 10 m/s is about z 10.
    run->begin(*bus, file, hash);
    rb->setVelocity({0, 0, speed});
    return {rb, run};
  }
  // Removes the bus and its recorder, which are separate objects, and runs a frame before the next
  // drive() puts a bus in the same place. The pointers in the pair must not be used afterwards.
  void clear(std::pair<mp::Rigidbody*, GhostRun*> r) {
    engine.destroy(&r.first->object());
    engine.destroy(&r.second->object());
    frames(1);
  }
};

TEST_F(GhostRunTest, AWinIsKeptAndTheNextRunShowsItAlongTheSamePathThenASlowerWinKeepsIt) {
  auto first = drive(10, 42);
  EXPECT_EQ(first.second->shown(), nullptr) << "no ghost yet";
  seconds(2);
  // Copied out now because clear() destroys the recorder that holds the samples.
  const mp::Vec3 at1s = first.second->recorded().poseAt(1).position;
  first.second->won(2);
  clear(first);
  ASSERT_TRUE(fs::exists(file));

  auto second = drive(0, 42);  // stands still; the ghost drives its line
  ASSERT_NE(second.second->shown(), nullptr);
  mp::SceneObject* ghost = second.second->ghostObject();
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->getComponent<mp::Rigidbody>(), nullptr) << "a ghost has no body";
  auto* look = ghost->getComponent<mp::MeshRenderer>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->sharedMaterial()->kind, mp::MaterialKind::Transparent);
  EXPECT_LT(look->sharedMaterial()->color().a, 1);
  frames(1);
  EXPECT_FALSE(ghost->activeSelf()) << "hidden while it overlaps the bus at the start";
  // Together with the single frame above this makes one second since begin(), the same moment at
  // which `at1s` was sampled.
  seconds(1 - 1 / 60.0);
  EXPECT_TRUE(ghost->activeSelf());
  // At 10 m/s a frame at 60 per second covers about 0.17 m, so 0.25 allows the two runs to be one
  // frame apart but not two.
  EXPECT_NEAR(ghost->position().z, at1s.z, 0.25);
  EXPECT_NEAR(ghost->position().x, 3, 1e-3);
  EXPECT_NEAR(at1s.z, 10, 0.3) << "one second at 10 m/s";
  second.second->won(5);  // slower: the two-second ghost stays
  clear(second);
  std::string error;
  // The file is parsed again from disk, since the recorder's own state would not show which run
  // was kept.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  auto kept = readGhost(text.str(), error);
  ASSERT_TRUE(kept) << error;
  EXPECT_FLOAT_EQ(kept->seconds, 2);
}

TEST_F(GhostRunTest, AGhostOfOtherContentIsDiscardedAndADamagedOneIgnored) {
  auto first = drive(10, 42);
  seconds(1);
  first.second->won(1);
  clear(first);

  // Same file, different hash: the ghost was saved under 42 and this run asks with 43, so begin()
  // has to drop it.
  auto changed = drive(0, 43);
  EXPECT_EQ(changed.second->shown(), nullptr);
  EXPECT_FALSE(fs::exists(file)) << "discarded";
  clear(changed);

  fs::create_directories(file.parent_path());
  std::ofstream(file) << "motorpool ghost 1\nhash zz\n";
  auto damaged = drive(0, 42);
  EXPECT_EQ(damaged.second->shown(), nullptr);
  EXPECT_TRUE(fs::exists(file)) << "left for the player to look at";
  seconds(1);
  damaged.second->won(1);  // a win replaces what could not be read
  clear(damaged);
  std::string error;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(readGhost(text.str(), error)) << error;
}

}  // namespace
}  // namespace game::test
