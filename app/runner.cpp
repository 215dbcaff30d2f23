#include "app/runner.h"

#include <atomic>
#include <csignal>
#include <memory>

#include "app/registration.h"
#include "app/replay_player.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/physics_world.h"
#include "engine/content/content_check.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"

#ifndef MP_CONTENT_DIR
#define MP_CONTENT_DIR "content"
#endif

namespace mp::app {

namespace {

/// Headless and replay runs step exactly this much real time per frame.
constexpr double kHeadlessFrame = 1.0 / 60.0;
/// Headless runs stop after this many seconds of frame clock unless told otherwise.
constexpr double kHeadlessDefaultSeconds = 600.0;

std::atomic<bool> gStopSignal{false};
extern "C" void onStopSignal(int) { gStopSignal = true; }

/// Commits the preference store at the end of every frame that changed it, and at quit.
class PrefsFlusher : public System {
 public:
  explicit PrefsFlusher(PrefStore& s) : store_(s) {}
  void frameEnd(Engine&) override {
    if (store_.dirty()) (void)store_.flush();
  }
  void shutdown(Engine&) override { (void)store_.flush(); }

 private:
  PrefStore& store_;
};

std::string contentDir(const Options& o) {
  if (!o.contentDir.empty()) return o.contentDir;
  if (const char* env = std::getenv("MOTORPOOL_CONTENT"); env && *env) return env;
  return MP_CONTENT_DIR;
}

int checkContent() {
  Engine engine;
  auto errors = checkAllContent(engine);
  for (auto& e : errors) Log::error(e.what());
  if (!errors.empty()) Log::errorf("{} content error{}", errors.size(), errors.size() == 1 ? "" : "s");
  return errors.empty() ? 0 : 1;
}

}  // namespace

int run(const Options& opt) {
  Assets::setContentRoot(contentDir(opt));
  registerAllTypes();
  if (opt.check) return checkContent();

  Options o = opt;
  if (!o.headless) {
    Log::warn("this build cannot open a window yet; running headless");
    o.headless = true;
  }
  std::string first = o.scene.empty() ? kStartScene : o.scene;
  if (!SceneManager::sceneExists(first)) {
    Log::errorf("--scene: unknown scene \"{}\"", first);
    return 2;
  }

  std::unique_ptr<ReplayPlayer> replay;
  if (!o.replayPath.empty()) {
    try {
      replay = std::make_unique<ReplayPlayer>(o.replayPath, loadReplay(o.replayPath));
    } catch (ReplayError& e) {
      if (e.line > 0) Log::errorf("replay {}:{}: {}", o.replayPath, e.line, e.what());
      else Log::errorf("replay: {}", e.what());
      return 2;
    }
    if (auto bad = replay->validate()) {
      Log::errorf("replay {}", *bad);
      return 2;
    }
  }

  auto store = o.prefsPath.empty() ? PrefStore::openFile(PrefStore::defaultPath()) : PrefStore::openFile(o.prefsPath);
  Prefs::bind(store.get());

  // Systems are declared before the engine: they outlive it.
  InputSystem input;
  PhysicsWorld physics;
  SceneManager scenes;
  PrefsFlusher flusher(*store);
  AudioSystem audio(AudioSystemConfig{!o.headless});
  int exitCode = 0;
  {
    Engine engine(EngineConfig{o.headless});
    engine.addSystem(&input);
    if (replay)
      input.addFeeder([&](InputState& in, double clock) { replay->feed(engine, in, clock); });
    engine.addSystem(&physics);
    engine.addSystem(&scenes);
    engine.addSystem(&audio);
    engine.addSystem(&flusher);

    bool untilSeen = false;
    int observer = -1;
    if (o.until) observer = Log::addObserver([&](std::string_view line) { untilSeen |= line == *o.until; });

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    if (!scenes.loadScene(first)) {
      exitCode = 2;
    } else {
      double limit = o.seconds.value_or(kHeadlessDefaultSeconds);
      while (true) {
        engine.frame(kHeadlessFrame);
        if (replay && replay->error()) {
          Log::errorf("replay {}", *replay->error());
          exitCode = 2;
          break;
        }
        if (untilSeen) break;
        if (engine.quitRequested() || gStopSignal) break;
        if (engine.frameClock() >= limit - 1e-9) {
          if (o.until) exitCode = 3;
          break;
        }
      }
    }
    if (observer >= 0) Log::removeObserver(observer);
    engine.shutdown();
  }
  Prefs::bind(nullptr);
  return exitCode;
}

}  // namespace mp::app
