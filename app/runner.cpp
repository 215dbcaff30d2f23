#include "app/runner.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/prefs_saver.h"
#include "app/registration.h"
#include "app/replay_player.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/wav_writer.h"
#include "engine/content/content_check.h"
#include "engine/content/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/text.h"
#include "engine/input/input.h"
#include "engine/input/input_recorder.h"
#include "engine/input/sdl_input.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/program_cache.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "game/bus/play/bus_autopilot.h"
#include "game/shared/settings/example_class.h"
#include "game/shared/settings/settings.h"
#include "game/truck/menus/splash.h"
#include "kits/adservices/simulated_ads.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

// The first frame is drawn (finished, not only sent): the page takes its loading screen away.
EM_JS(void, tellPageFirstFrame, (), {
  if (Module.firstFrame) Module.firstFrame();
  console.log("web: first frame");
});

// Tells the page (and a browser test) how the run goes: "web: scene Start", "web: exit 0".
EM_JS(void, tellPage, (const char* what, const char* detail), {
  console.log("web: " + UTF8ToString(what) + " " + UTF8ToString(detail));
});
#endif

#ifndef MP_CONTENT_DIR
#define MP_CONTENT_DIR "content"
#endif

namespace mp::app {

namespace {

/// Headless and replay runs step exactly this much real time per frame.
constexpr double kFixedFrame = 1.0 / 60.0;
#ifdef __EMSCRIPTEN__
/// Wall time a headless run in the browser takes frames for in one frame callback.
constexpr std::chrono::milliseconds kHeadlessSlice{25};
#endif
/// Headless runs stop after this many seconds of frame clock unless told otherwise.
constexpr double kHeadlessDefaultSeconds = 600.0;
/// A windowed frame longer than this (a debugger stop, a dragged window) counts as this long, seconds.
constexpr double kLongestFrame = 0.25;

// The handler does nothing but set this flag. The loop reads it after each frame, so an interrupt
// ends the run between frames and shutdown still takes place.
std::atomic<bool> gStopSignal{false};
extern "C" void onStopSignal(int) { gStopSignal = true; }

/// Hands the pointer events of the frame's input to the user interface, in order.
class PointerBridge : public System {
 public:
  PointerBridge(InputSystem& in, UiSystem& ui) : in_(in), ui_(ui) {}
  void pollInput(Engine&) override {
    // A down and an up can fall in the same frame, so they have to be passed on in the order
    // recorded.
    for (const PointerRecord& p : in_.state().pointerEvents()) {
      if (p.kind == PointerRecord::Move) ui_.pointerMove(p.id, p.position);
      else ui_.pointer(p.id, p.position, p.kind == PointerRecord::Down);
    }
  }

 private:
  InputSystem& in_;
  UiSystem& ui_;
};

// The command line wins over the environment variable, which wins over the built-in folder. A
// variable set to an empty text counts as not set.
std::string contentDir(const Options& o) {
  if (!o.contentDir.empty()) return o.contentDir;
  if (const char* env = std::getenv("MOTORPOOL_CONTENT"); env && *env) return env;
  return MP_CONTENT_DIR;
}

// Uses an engine with no systems added. All errors are logged before the total, and the result is
// 0 for none and 1 otherwise.
int checkContent() {
  Engine engine;
  auto errors = checkAllContent(engine);
  for (auto& e : errors) Log::error(e.what());
  if (!errors.empty()) Log::errorf("{} content error{}", errors.size(), errors.size() == 1 ? "" : "s");
  return errors.empty() ? 0 : 1;
}

/// Whether two paths name one file: the same file where both exist, else the
/// same place once made absolute (an input not made yet, a store to be created).
bool sameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

/// The input an output would replace ("the --prefs file", ...), if any.
std::optional<std::string> inputAt(const Options& o, const std::string& output) {
  const std::string store = o.prefsPath.empty() ? PrefStore::defaultPath().string() : o.prefsPath;
  // SQLite's files beside the store are part of it.
  for (const char* side : {"", "-wal", "-shm", "-journal"})
    if (sameFile(output, store + side)) return std::string(o.prefsPath.empty() ? "the preference store" : "the --prefs file") +
                                                 (*side ? std::string(" (its ") + side + " file)" : "");
  if (!o.replayPath.empty() && sameFile(output, o.replayPath)) return "the --replay file";
  return std::nullopt;
}

// An object without a screen rectangle gives an empty result, which the replay player reports as
// "is not on screen".
std::optional<Vec2> widgetCentre(SceneObject& o) {
  Rect r;
  if (!screenRectOf(o, r)) return std::nullopt;
  return r.center();
}

}  // namespace
}  // namespace mp::app

#ifdef __EMSCRIPTEN__
// For whoever drives the page from outside (the browser test): where the
// centre of a widget named as a replay names it is, "x y width height" in
// drawing pixels from the bottom left with the screen's size; "" when it is
// not there, not active or not on screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* motorpool_widget(const char* target) {
  static std::string answer;
  answer.clear();
  mp::Engine* e = mp::Engine::currentOrNull();
  std::string why;
  mp::SceneObject* o = e && target ? mp::app::ReplayPlayer::resolveTarget(*e, target, why) : nullptr;
  if (o && o->activeInHierarchy())
    if (auto c = mp::app::widgetCentre(*o))
      answer = fmt::format("{} {} {} {}", c->x, c->y, mp::Screen::width(), mp::Screen::height());
  return answer.c_str();
}
#endif

namespace mp::app {
namespace {

/// One run of the game once its options are checked: the systems, the engine
/// and the loop's state, stepped a frame at a time, so that a browser's frame
/// callback drives it as the desktop's loop does.
class Session {
 public:
  Session(Options opt, std::unique_ptr<ReplayPlayer> replay, std::unique_ptr<PrefStore> store,
          std::unique_ptr<Renderer> renderer, uint64_t seed, const std::string& first)
      : o(std::move(opt)),
        replay_(std::move(replay)),
        store_(std::move(store)),
        renderer_(std::move(renderer)),
        ui(renderer_.get()),
        bridge(input, ui),
        saveNotice(*store_),
        saver(*store_),
        // --audio-out: the loopback device, heard, so every frame's mix goes to the file and no speaker.
        audio(!o.audioOutPath.empty() ? AudioSystemConfig{.useDevice = false}
              : o.headless           ? AudioSystemConfig::silent()
                                     : AudioSystemConfig{}),
        adServices(ads::SimulatedAdConfig{ads::parseAdFill(o.ads).value_or(ads::AdFill::Ready), Random::next()}) {
    if (!o.audioOutPath.empty()) {
      if (!wav.open(o.audioOutPath, audio.sampleRate())) {
        Log::errorf("--audio-out: cannot write \"{}\"", o.audioOutPath);
        refuse(kExitOutputFailed);
        return;
      }
      audioOut.emplace(audio, wav);
    }
    adServices.install();
    engine_.emplace(EngineConfig{o.headless});
    Engine& engine = *engine_;
    // Systems are declared before the engine: they outlive it. Their order is
    // the order of their steps within the frame.
    engine.addSystem(&input);
    engine.addSystem(&adServices);
    engine.addSystem(&bridge);
    engine.addSystem(&ui);
    engine.addSystem(&physics);
    engine.addSystem(&scenes);
    engine.addSystem(&saveNotice);
    engine.addSystem(renderer_.get());
    engine.addSystem(&audio);
    if (audioOut) engine.addSystem(&*audioOut);
    engine.addSystem(&saver);

    if (replay_) {
      replay_->setPointerDriver(PointerDriver{widgetCentre, [this](Vec2 p) { return ui.objectAt(p); }});
      input.addFeeder([this](InputState& in, double clock) { replay_->feed(*engine_, in, clock); });
    }
    if (!o.headless) {
      if (!sdl.openDevices()) Log::warn("input devices could not be opened; keyboard and mouse only");
      if (!o.recordPath.empty()) {
        recorder = std::make_unique<InputRecorder>([this](Vec2 p) -> std::optional<std::string> {
          SceneObject* hit = ui.objectAt(p);
          return hit ? std::optional<std::string>(hit->path()) : std::nullopt;
        });
        if (!recorder->open(o.recordPath)) {
          Log::errorf("--record: cannot write \"{}\"", o.recordPath);
          refuse(kExitOutputFailed);
          return;
        }
        recorder->writeSeed(seed);
        sdl.setRecorder(recorder.get());
      }
      input.addFeeder(sdl.feeder());
    }

    if (o.until) observer = Log::addObserver([this](std::string_view line) { untilSeen |= line == *o.until; });

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    shots = o.screenshots;
    limit = o.seconds;
    if (o.headless && !limit) limit = kHeadlessDefaultSeconds;
    // Replays step fixed frames even in a window, so they play back the same.
    fixedFrames = o.headless || replay_;

    if (!scenes.loadScene(first)) {
      exitCode = 2;
      ended_ = true;
    }
    last = std::chrono::steady_clock::now();
  }

  ~Session() {
    if (refused_) Prefs::bind(nullptr);
  }

  /// Whether the run is over before its first frame (refused, or a scene that did not load).
  bool ended() const { return ended_; }
  bool headless() const { return o.headless; }

  /// One turn of the loop; false once the run is over.
  bool frame() {
    Engine& engine = *engine_;
    bool quit = false;
    if (!o.headless) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) quit = true;
        Window* w = renderer_->window();
        if (w) w->processEvent(ev);
        if (ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                           ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
          bool focused = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          if (!focused) ui.releaseAll();
          engine.notifyFocus(focused);
        }
        // A phone may end a background app without a signal: save at once.
        if (ev.type == SDL_APP_WILLENTERBACKGROUND || ev.type == SDL_APP_DIDENTERBACKGROUND ||
            ev.type == SDL_APP_TERMINATING || ev.type == SDL_APP_LOWMEMORY ||
            (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_MINIMIZED))
          saver.background();
        if (w) w->toDrawingPixels(ev);
        sdl.handleEvent(ev, input.state(), Screen::width(), Screen::height());
      }
    }
    double dt = kFixedFrame;
    if (!fixedFrames) {
      auto now = std::chrono::steady_clock::now();
      dt = std::min(kLongestFrame, std::chrono::duration<double>(now - last).count());
      last = now;
    }
    // A screenshot is of the first frame at or after its time.
    for (auto it = shots.begin(); it != shots.end();) {
      if (engine.frameClock() + dt >= it->time - 1e-9) {
        renderer_->requestScreenshot(it->path);
        it = shots.erase(it);
      } else {
        ++it;
      }
    }
    engine.frame(dt);
    if (o.afterFrame) o.afterFrame(engine);
    if (replay_ && replay_->error()) {
      Log::errorf("replay {}", *replay_->error());
      exitCode = 2;
      return false;
    }
    if (untilSeen) return false;
    if (engine.quitRequested() || gStopSignal) return false;
    if (limit && engine.frameClock() >= *limit - 1e-9) {
      if (o.until) exitCode = 3;
      return false;
    }
    return !quit;
  }

  /// Ends the run (the engine's shutdown saves the store); returns the exit code.
  int finish() {
    if (refused_) return exitCode;
    if (recorder && !recorder->finish()) {
      Log::errorf("--record: writing \"{}\" failed; no recording is left there", o.recordPath);
      if (exitCode == 0) exitCode = kExitOutputFailed;
    }
    if (renderer_->screenshotFailures() > 0 && exitCode == 0) exitCode = kExitOutputFailed;
    if (observer >= 0) Log::removeObserver(observer);
    engine_->shutdown();
    if (wav.failed()) {
      Log::errorf("--audio-out: writing \"{}\" failed; the sound is incomplete", o.audioOutPath);
      if (exitCode == 0) exitCode = kExitOutputFailed;
    }
    engine_.reset();
    if (saver.changesLost()) {
      Log::errorf("{} change(s) to the player's progress could not be saved to {}", store_->unsavedChanges(),
                  store_->path().empty() ? std::string("a file") : store_->path().string());
      if (exitCode == 0) exitCode = kExitProgressLost;
    }
    sdl.closeDevices();
    Prefs::bind(nullptr);
    return exitCode;
  }

 private:
  // An output that cannot be written ends the run before it starts.
  void refuse(int code) {
    exitCode = code;
    ended_ = refused_ = true;
  }

  Options o;
  std::unique_ptr<ReplayPlayer> replay_;
  std::unique_ptr<PrefStore> store_;
  std::unique_ptr<Renderer> renderer_;
  InputSystem input;
  UiSystem ui;
  PointerBridge bridge;
  PhysicsWorld physics;
  SceneManager scenes;
  SaveNotice saveNotice;
  PrefsSaver saver;
  AudioSystem audio;
  WavWriter wav;
  std::optional<AudioFileOut> audioOut;
  ads::SimulatedAdServices adServices;
  SdlInput sdl;
  std::unique_ptr<InputRecorder> recorder;
  int exitCode = 0;
  std::optional<Engine> engine_;

  bool untilSeen = false;
  int observer = -1;
  std::vector<Screenshot> shots;
  std::optional<double> limit;
  bool fixedFrames = false;
  std::chrono::steady_clock::time_point last;
  bool ended_ = false;
  bool refused_ = false;
};

}  // namespace

std::string sceneList(const Options& o) {
  Assets::setContentRoot(contentDir(o));
  std::string out;
  for (auto& name : SceneManager::sceneNames())
    out += (out.empty() ? "" : ", ") + (name.find(' ') == std::string::npos ? name : "\"" + name + "\"");
  return out;
}

namespace {
#ifdef __EMSCRIPTEN__
/// Whether the browser's loop took the run over; it tells the page of the end itself.
bool gLooping = false;
#endif

int runOnce(const Options& opt) {
  // A write past a file-size limit fails as an error (EFBIG) that the store and
  // the outputs report, instead of killing the game with a partial file.
  std::signal(SIGXFSZ, SIG_IGN);
  if (std::error_code ec; !std::filesystem::is_directory(contentDir(opt), ec)) {
    Log::errorf("{}: no content folder \"{}\"", opt.contentDir.empty() ? "content" : "--content", contentDir(opt));
    return 2;
  }
  Assets::setContentRoot(contentDir(opt));
  registerAllTypes();
  if (opt.check) return checkContent();
  Application::setDemo(opt.demo);

  Options o = opt;
  // The demo drives the bus levels, from the first one unless told otherwise.
  game::BusAutopilot::enabled = o.demo;
  std::string first = o.scene.empty() ? (o.demo ? kBusDemoScene : kStartScene) : o.scene;
  if (!SceneManager::sceneExists(first)) {
    Log::errorf("--scene: unknown scene \"{}\"; known scenes: {}", shownText(first), sceneList(o));
    return 2;
  }

  std::unique_ptr<ReplayPlayer> replay;
  std::optional<uint64_t> seed = o.seed;
  if (!o.replayPath.empty()) {
    try {
      auto events = loadReplay(o.replayPath);
      if (!seed) seed = replaySeed(events);
      replay = std::make_unique<ReplayPlayer>(o.replayPath, std::move(events));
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

  // What the run cannot do is refused before it starts, not found out after it.
  std::optional<double> plannedEnd = o.seconds;
  if (o.headless && !plannedEnd) plannedEnd = kHeadlessDefaultSeconds;
  for (auto& s : o.screenshots) {
    if (plannedEnd && s.time > *plannedEnd + 1e-9) {
      Log::errorf("--screenshot {}:{}: at {} s, after the run ends at {} s", s.time, s.path, s.time, *plannedEnd);
      return 2;
    }
    std::error_code ec;
    const std::filesystem::path p(s.path);
    if (std::filesystem::is_directory(p, ec)) {
      Log::errorf("--screenshot {}:{}: \"{}\" is a folder, not a file", s.time, s.path, s.path);
      return kExitOutputFailed;
    }
    if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec)) {
      Log::errorf("--screenshot {}:{}: there is no folder \"{}\"", s.time, s.path, p.parent_path().string());
      return kExitOutputFailed;
    }
  }
  for (auto& s : o.screenshots)
    if (auto input = inputAt(o, s.path)) {
      Log::errorf("--screenshot {}:{}: \"{}\" is {}; an output must not replace an input", s.time, s.path, s.path, *input);
      return 2;
    }
  if (!o.recordPath.empty())
    if (auto input = inputAt(o, o.recordPath)) {
      Log::errorf("--record: \"{}\" is {}; an output must not replace an input", o.recordPath, *input);
      return 2;
    }
  if (!o.audioOutPath.empty())
    if (auto input = inputAt(o, o.audioOutPath)) {
      Log::errorf("--audio-out: \"{}\" is {}; an output must not replace an input", o.audioOutPath, *input);
      return 2;
    }
  if (replay && plannedEnd)
    if (auto late = replay->linesAfter(*plannedEnd); !late.empty()) {
      std::string lines;
      for (size_t i = 0; i < late.size() && i < 10; ++i) lines += (i ? ", " : "") + std::to_string(late[i]);
      if (late.size() > 10) lines += fmt::format(" and {} more", late.size() - 10);
      Log::warnf("replay {}: line{} {} come{} after the run ends at {} s and will not run", o.replayPath,
                 late.size() == 1 ? "" : "s", lines, late.size() == 1 ? "s" : "", *plannedEnd);
    }

  // The first scene parses while the store opens and the window comes up. Not
  // in the browser: a page that parsed ahead on a thread kept the next page
  // loaded in its tab from starting.
#ifndef __EMSCRIPTEN__
  SceneManager::prefetch(first);
#endif

  std::unique_ptr<PrefStore> store;
  if (o.prefsPath.empty()) {
    store = PrefStore::openFile(PrefStore::defaultPath());
  } else {
    std::string refusal;
    store = PrefStore::openGiven(o.prefsPath, refusal);
    if (!store) {
      Log::errorf("--prefs: {}", refusal);
      return 2;
    }
  }
  if (store->saving() == PrefSaving::TakenByAnotherCopy) {
    // Two copies on one store would undo each other's purchases: the second stops.
    const std::string why = fmt::format("another copy of motorpool is running with the store {}; close it first",
                                        store->path().string());
    Log::error(why);
    if (!o.headless) (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "motorpool", why.c_str(), nullptr);
    return kExitStoreInUse;
  }

  // The window first: without one the run goes on headless and says so.
  RendererConfig rc{o.headless};
  if (o.window) {
    rc.width = o.window->first;
    rc.height = o.window->second;
    rc.keepWindow = true;
  }
  // A player's window keeps its linked programs beside the store, for the
  // next start; headless runs (tests, tools) build theirs every time.
  if (!o.headless && !store->path().empty()) ProgramCache::setFile(store->path().parent_path() / "programs.cache");
  auto renderer = std::make_unique<Renderer>(rc);
  if (!o.headless && !renderer->ensureContext()) {
    Log::warnf("no window could be opened ({}); running headless", renderer->contextError());
    ProgramCache::setFile({});
    o.headless = true;
    rc.headless = true;
    renderer = std::make_unique<Renderer>(rc);
  }
  // Chance repeats in headless and replay runs; windowed play differs each time.
  if (!seed) seed = o.headless || replay ? Random::kDefaultSeed : uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  Random::seed(*seed);
  game::MainUtility::developerKeys = o.developer;
  game::ExampleClass::sceneView = o.developer;
  if (o.headless && !o.recordPath.empty()) Log::warn("--record: a headless run has no live input to record");

  Prefs::bind(store.get());
  game::Settings::applyStoredQuality();

  auto session = std::make_unique<Session>(std::move(o), std::move(replay), std::move(store), std::move(renderer),
                                           *seed, first);
#ifdef __EMSCRIPTEN__
  // The browser owns the loop: one frame per frame callback, the session kept
  // on the heap until it ends. main returns at once; the page stays. A
  // headless run draws only its screenshots, so it takes as many frames in a
  // callback as fit in kHeadlessSlice.
  if (!session->ended()) {
    emscripten_set_main_loop_arg(
        [](void* arg) {
          auto* s = static_cast<Session*>(arg);
          const auto end = std::chrono::steady_clock::now() + kHeadlessSlice;
          bool more = true;
          do {
            more = s->frame();
            static bool drawn = false;
            if (!std::exchange(drawn, true)) {
              if (emscripten_webgl_get_current_context()) glFinish();  // a headless run may have drawn nothing
              tellPageFirstFrame();
            }
            // Each scene the run comes to, as the first one is told.
            static std::string told;
            if (std::string now = Scenes::activeName(); more && now != told && !now.empty())
              tellPage("scene", (told = now).c_str());
          } while (more && s->headless() && std::chrono::steady_clock::now() < end);
          if (more) return;
          emscripten_cancel_main_loop();
          const int code = s->finish();
          delete s;
          tellPage("exit", std::to_string(code).c_str());
        },
        session.release(), 0, false);
    gLooping = true;
    return 0;
  }
#endif
  while (!session->ended() && session->frame()) {
  }
  return session->finish();
}

}  // namespace

int run(const Options& opt) {
  const int code = runOnce(opt);
#ifdef __EMSCRIPTEN__
  if (!gLooping) tellPage("exit", std::to_string(code).c_str());
#endif
  return code;
}

}  // namespace mp::app
