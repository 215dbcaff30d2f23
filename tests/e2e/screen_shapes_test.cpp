// Every scene at every screen shape a phone, tablet or desktop has, from a tall
// portrait phone to a wide landscape one: drawn through the real executable's
// runner and content, then checked as a player would see it. No widget may
// leave the screen, no two widgets a player can press may overlap, the
// picture keeps the window's own shape, and a phone turned upright draws every
// widget to press nearly as large as it does held sideways. Each scene's pictures are written side
// by side into one sheet (MP_SCREEN_SHEETS names the folder; a temporary one
// otherwise) to be looked at.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/runner.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/run_state/run_state.h"

namespace {

namespace fs = std::filesystem;
using mp::Rect;
using mp::SceneObject;

struct Shape {
  const char* name;
  int w, h;
};
// 4:3 tablet, 16:9 and 21:9 landscape, 9:16 and 9:20 portrait phones.
constexpr Shape kShapes[] = {
    {"4x3", 1024, 768}, {"16x9", 1280, 720}, {"21x9", 1680, 720}, {"9x16", 720, 1280}, {"9x20", 720, 1600}};

struct SceneCase {
  const char* scene;
  double at;                 ///< seconds: after a level's reload and a menu's opening
  const char* panel = "";    ///< the screen opened by the replay, for names
  const char* replay = "";   ///< replay lines that open it
  bool pressable = true;     ///< the screen has widgets to press (a splash has none)
  friend void PrintTo(const SceneCase& s, std::ostream* os) { *os << s.scene << (*s.panel ? " " : "") << s.panel; }
};

std::string caseName(const ::testing::TestParamInfo<SceneCase>& info) {
  std::string n = std::string(info.param.scene) + info.param.panel;
  std::erase(n, ' ');
  return n;
}

fs::path sheetDir() {
  if (const char* d = std::getenv("MP_SCREEN_SHEETS"); d && *d) return d;
  return fs::temp_directory_path() / ("mp_shapes_" + std::to_string(getpid()));
}

std::string show(const Rect& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) + " x " +
         std::to_string(int(r.height)) + ")";
}

bool isAncestor(const SceneObject& a, const SceneObject* b) {
  for (; b; b = b->parent())
    if (b == &a) return true;
  return false;
}

/// The screen part a graphic may show: its masks' rectangles.
Rect clipFor(const SceneObject& o, Rect r) {
  for (SceneObject* p = o.parent(); p; p = p->parent())
    if (auto* m = p->getComponent<mp::RectMask2D>(); m && m->isActiveAndEnabled()) {
      Rect mr;
      if (mp::screenRectOf(*p, mr)) r = r.intersect(mr);
    }
  return r;
}

struct Pressable {
  std::string path;
  Rect r;
};

struct Findings {
  int width = 0, height = 0;
  std::vector<std::string> offScreen, overlaps;
  std::vector<Pressable> pressables;
  int interactive = 0;
  bool ran = false;  ///< the run ended well and the frame was looked at
};

/// What a player would see wrong in this frame's layout.
Findings inspect(mp::Engine& engine) {
  Findings f;
  mp::Canvas::forceUpdateCanvases();
  f.width = mp::Screen::width();
  f.height = mp::Screen::height();
  const float W = float(f.width), H = float(f.height);
  constexpr float kSlack = 1.5f;  // pixels: rounding of scaled edges
  for (mp::Graphic* g : engine.findObjectsOfType<mp::Graphic>()) {
    if (!g->isActiveAndEnabled() || g->drawColor().a < 0.02f) continue;
    Rect r;
    if (!mp::screenRectOf(g->object(), r) || r.width < 1 || r.height < 1) continue;
    Rect shown = clipFor(g->object(), r);
    if (shown.width < 1 || shown.height < 1) continue;
    // A backdrop that covers the whole screen may run past it; a widget may not.
    if (shown.x <= 0 && shown.y <= 0 && shown.max().x >= W && shown.max().y >= H) continue;
    if (shown.x < -kSlack || shown.y < -kSlack || shown.max().x > W + kSlack || shown.max().y > H + kSlack)
      f.offScreen.push_back(g->object().path() + " " + show(shown));
  }
  // Widgets a player can press: every live pointer handler, less scroll views and
  // the large drag zones that lie behind the buttons by design.
  struct Hit {
    SceneObject* o;
    Rect r;
  };
  std::vector<Hit> hits;
  mp::UiSystem* ui = mp::UiSystem::instance();
  for (mp::Component* c : engine.findObjectsOfType<mp::Component>()) {
    if (!dynamic_cast<mp::PointerHandler*>(c) || dynamic_cast<mp::ScrollRect*>(c)) continue;
    if (auto* s = dynamic_cast<mp::Selectable*>(c); s && !s->isInteractable()) continue;
    if (auto* b = dynamic_cast<mp::Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
    Rect r;
    if (!mp::screenRectOf(c->object(), r) || r.width < 1 || r.height < 1) continue;
    if (r.width * r.height >= 0.25f * W * H) continue;
    r = clipFor(c->object(), r);
    if (r.width < 1 || r.height < 1) continue;
    // Only what the pointer reaches counts: a panel shown over the menu covers the buttons under it.
    SceneObject* top = ui ? ui->objectAt(r.center()) : nullptr;
    if (!top || !isAncestor(c->object(), top)) continue;
    if (std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.o == &c->object(); })) continue;
    hits.push_back({&c->object(), r});
  }
  f.interactive = int(hits.size());
  for (const Hit& h : hits) f.pressables.push_back({h.o->path(), h.r});
  for (size_t i = 0; i < hits.size(); ++i)
    for (size_t j = i + 1; j < hits.size(); ++j) {
      if (isAncestor(*hits[i].o, hits[j].o) || isAncestor(*hits[j].o, hits[i].o)) continue;
      Rect both = hits[i].r.intersect(hits[j].r);
      if (both.width > 1 && both.height > 1)
        f.overlaps.push_back(hits[i].o->path() + " " + show(hits[i].r) + " and " + hits[j].o->path() + " " + show(hits[j].r));
    }
  return f;
}

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

Image load(const fs::path& p) {
  Image img;
  int n = 0;
  unsigned char* d = stbi_load(p.c_str(), &img.w, &img.h, &n, 3);
  if (!d) return img;
  img.rgb.assign(d, d + size_t(img.w) * size_t(img.h) * 3);
  stbi_image_free(d);
  return img;
}

/// The pictures side by side at one height, each shown at its window's shape.
void writeSheet(const std::vector<Image>& shots, const fs::path& out) {
  constexpr int kRow = 320, kGap = 8;
  std::vector<int> widths;
  int total = kGap;
  for (size_t i = 0; i < shots.size(); ++i) {
    widths.push_back(kRow * kShapes[i].w / kShapes[i].h);
    total += widths.back() + kGap;
  }
  Image sheet{total, kRow + 2 * kGap, std::vector<unsigned char>(size_t(total) * (kRow + 2 * kGap) * 3, 40)};
  int x0 = kGap;
  for (size_t i = 0; i < shots.size(); ++i) {
    const Image& s = shots[i];
    for (int y = 0; y < kRow && s.w > 0; ++y)
      for (int x = 0; x < widths[i]; ++x) {
        const int sx = std::min(s.w - 1, x * s.w / widths[i]), sy = std::min(s.h - 1, y * s.h / kRow);
        std::copy_n(&s.rgb[(size_t(sy) * size_t(s.w) + size_t(sx)) * 3], 3,
                    &sheet.rgb[(size_t(y + kGap) * size_t(total) + size_t(x0 + x)) * 3]);
      }
    x0 += widths[i] + kGap;
  }
  stbi_write_png(out.c_str(), sheet.w, sheet.h, 3, sheet.rgb.data(), sheet.w * 3);
}

// Upright, a widget to press keeps at least this share of the size it has on a
// 16:9 screen of the same short side: the same phone turned, the same thumb.
constexpr float kPortraitPressShare = 0.8f;

/// Widgets drawn smaller upright than sideways on the same phone, by their shorter side.
std::vector<std::string> shrunkUpright(const std::vector<Pressable>& sideways, const std::vector<Pressable>& upright) {
  std::vector<std::string> out;
  for (const Pressable& u : upright) {
    auto s = std::find_if(sideways.begin(), sideways.end(), [&](const Pressable& p) { return p.path == u.path; });
    if (s == sideways.end()) continue;
    const float was = std::min(s->r.width, s->r.height), now = std::min(u.r.width, u.r.height);
    if (now < kPortraitPressShare * was)
      out.push_back(u.path + " " + show(u.r) + " against " + show(s->r) + " sideways");
  }
  return out;
}

std::string stemOf(const SceneCase& sc) {
  std::string stem = std::string(sc.scene) + (*sc.panel ? "_" : "") + sc.panel;
  std::replace(stem.begin(), stem.end(), ' ', '_');
  return stem;
}

/// A turn of the device during a run: from `at` seconds on, the window is `to`.
struct Turn {
  double at;
  Shape to;
};

/// Runs the case in a window of `shape` (turned as `turns` say), writes a picture to
/// `shot` and returns what the layout shows at the case's time.
Findings runCase(const SceneCase& sc, const Shape& shape, const std::vector<Turn>& turns, const fs::path& shot) {
  const fs::path dir = shot.parent_path();
  Findings f;
  bool looked = false;
  size_t turned = 0;
  mp::app::Options o;
  o.headless = true;
  o.scene = sc.scene;
  o.window = std::pair{shape.w, shape.h};
  o.seconds = sc.at + 0.1;
  o.prefsPath = (fs::temp_directory_path() / ("mp_shapes_" + std::to_string(getpid()) + ".db")).string();
  o.screenshots.push_back({sc.at, shot.string()});
  if (*sc.replay) {
    o.replayPath = (dir / (stemOf(sc) + "_replay.txt")).string();
    std::ofstream(o.replayPath) << sc.replay;
  }
  o.afterFrame = [&](mp::Engine& e) {
    for (; turned < turns.size() && e.frameClock() >= turns[turned].at - 1e-9; ++turned)
      mp::Screen::setActualSize(turns[turned].to.w, turns[turned].to.h, false);
    // A headless run lays out only the frames it draws; a turned phone draws every frame.
    if (turned > 0) mp::Canvas::forceUpdateCanvases();
    if (!looked && e.frameClock() >= sc.at - 1e-9) {
      f = inspect(e);
      looked = true;
    }
  };
  mp::Log::setGameOutput(false);
  const int code = mp::app::run(o);
  mp::Log::setGameOutput(true);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(o.prefsPath + suffix);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(looked);
  f.ran = code == 0 && looked;
  return f;
}

class ScreenShapes : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override { game::resetRunState(); }
};

TEST_P(ScreenShapes, EveryWidgetStaysOnScreenApartAndUnstretched) {
  const SceneCase& sc = GetParam();
  const fs::path dir = sheetDir();
  fs::create_directories(dir);
  const std::string stem = stemOf(sc);
  std::vector<Image> shots;
  std::vector<Pressable> sideways;  // at 16:9, whose short side the portrait shapes share
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(std::string(sc.scene) + " at " + shape.name);
    const fs::path shot = dir / (stem + "_" + shape.name + ".png");
    Findings f = runCase(sc, shape, {}, shot);
    ASSERT_TRUE(f.ran);
    if (sc.pressable) {
      EXPECT_GT(f.interactive, 0) << "no widget to press was found: the check saw nothing";
    }
    for (auto& w : f.offScreen) ADD_FAILURE() << "leaves the " << f.width << " x " << f.height << " screen: " << w;
    for (auto& w : f.overlaps) ADD_FAILURE() << "overlap: " << w;
    if (shape.w == 1280 && shape.h == 720) sideways = f.pressables;
    if (shape.h > shape.w)
      for (auto& w : shrunkUpright(sideways, f.pressables)) ADD_FAILURE() << "smaller upright than sideways: " << w;
    // The drawing keeps the window's shape (to a pixel of rounding), whatever resolution the scene asked for.
    EXPECT_NEAR(double(f.width) / f.height, double(shape.w) / shape.h, 1.0 / f.height + 1.0 / f.width) << f.width << " x " << f.height;
    Image img = load(shot);
    EXPECT_EQ(img.w, f.width);
    EXPECT_EQ(img.h, f.height);
    shots.push_back(std::move(img));
  }
  writeSheet(shots, dir / ("sheet_" + stem + ".png"));
}

/// Widgets to press whose place differs between two layouts of one screen, or that only one has.
std::vector<std::string> misplaced(const std::vector<Pressable>& want, const std::vector<Pressable>& got) {
  constexpr float kSlack = 1.5f;  // pixels
  std::vector<std::string> out;
  for (const Pressable& w : want) {
    auto g = std::find_if(got.begin(), got.end(), [&](const Pressable& p) { return p.path == w.path; });
    if (g == got.end()) {
      out.push_back(w.path + " " + show(w.r) + " is missing");
    } else if (std::abs(g->r.x - w.r.x) > kSlack || std::abs(g->r.y - w.r.y) > kSlack ||
               std::abs(g->r.width - w.r.width) > kSlack || std::abs(g->r.height - w.r.height) > kSlack) {
      out.push_back(w.path + " " + show(g->r) + " instead of " + show(w.r));
    }
  }
  for (const Pressable& g : got)
    if (std::none_of(want.begin(), want.end(), [&](const Pressable& p) { return p.path == g.path; }))
      out.push_back(g.path + " " + show(g.r) + " should not be there");
  return out;
}

class LiveTurns : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override { game::resetRunState(); }
};

// A phone turned while a screen is open lays it out as if it had opened at the new
// shape: upright from 16:9, and back again.
TEST_P(LiveTurns, ATurnedScreenMatchesOneOpenedAtItsNewShape) {
  const SceneCase& sc = GetParam();
  const fs::path dir = sheetDir();
  fs::create_directories(dir);
  const std::string stem = "turned_" + stemOf(sc);
  constexpr Shape kWide = kShapes[1], kTall = kShapes[4];
  const Findings wide = runCase(sc, kWide, {}, dir / (stem + "_fresh_wide.png"));
  const Findings tall = runCase(sc, kTall, {}, dir / (stem + "_fresh_tall.png"));
  const Findings upright = runCase(sc, kWide, {{sc.at - 0.5, kTall}}, dir / (stem + "_upright.png"));
  const Findings back = runCase(sc, kWide, {{sc.at - 0.7, kTall}, {sc.at - 0.35, kWide}}, dir / (stem + "_back.png"));
  ASSERT_TRUE(wide.ran && tall.ran && upright.ran && back.ran);
  ASSERT_GT(tall.interactive, 0) << "no widget to press was found: the check saw nothing";
  EXPECT_EQ(upright.width, tall.width);
  EXPECT_EQ(upright.height, tall.height);
  for (auto& w : misplaced(tall.pressables, upright.pressables)) ADD_FAILURE() << "turned upright: " << w;
  for (auto& w : misplaced(wide.pressables, back.pressables)) ADD_FAILURE() << "turned back: " << w;
}

// Turns come after the replay has opened the screen.
INSTANTIATE_TEST_SUITE_P(Screens, LiveTurns,
                         ::testing::Values(SceneCase{"MainManu", 2.6, "Garage", "1.2 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"},
                                           SceneCase{"MainManu", 2.6, "Levels",
                                                     "1.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                                                     "1.5 click \"Canvas/Mode Panel/Modes/City Parking\"\n"},
                                           SceneCase{"MainManu", 2.6, "Settings", "1.2 click \"Canvas/Main Panel/Settings Button\"\n"},
                                           SceneCase{"Truck Menu", 2.6, "Showroom", "1.2 click \"Canvas/Level Select/Levels/Level 0\"\n"},
                                           SceneCase{"Parking Mode city", 4.0, "Paused", "3.0 click \"Canvas/Pause Button\"\n"}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(AllScenes, ScreenShapes,
                         ::testing::Values(SceneCase{"Start", 1.0}, SceneCase{"MainManu", 2.0},
                                           SceneCase{"MainManu", 2.5, "Garage", "1.2 click \"Canvas/Main Panel/Side/Actions/Garage\"\n"},
                                           SceneCase{"MainManu", 2.5, "Modes", "1.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"},
                                           SceneCase{"MainManu", 2.5, "Levels",
                                                     "1.2 click \"Canvas/Main Panel/Side/Actions/Play\"\n"
                                                     "1.5 click \"Canvas/Mode Panel/Modes/City Parking\"\n"},
                                           SceneCase{"MainManu", 2.5, "Settings", "1.2 click \"Canvas/Main Panel/Settings Button\"\n"},
                                           SceneCase{"MainManu", 2.5, "Controls",
                                                     "1.2 click \"Canvas/Main Panel/Settings Button\"\n"
                                                     "1.5 click \"Settings Panel/Card/Controls Button\"\n"},
                                           SceneCase{"Splash", 1.0, "", "", false}, SceneCase{"Truck Menu", 2.0},
                                           SceneCase{"Truck Menu", 2.5, "Showroom", "1.2 click \"Canvas/Level Select/Levels/Level 0\"\n"},
                                           SceneCase{"Truck Menu", 2.5, "Upgrades",
                                                     "1.2 click \"Canvas/Level Select/Levels/Level 0\"\n"
                                                     "1.5 click \"Canvas/Car Select/Actions/Upgrades\"\n"},
                                           SceneCase{"Truck Menu", 2.5, "Shop", "1.2 click \"Canvas/Level Select/Levels/Level 4\"\n"},
                                           SceneCase{"Parking Mode city", 3.0},
                                           SceneCase{"Parking Mode city", 3.5, "Paused", "3.0 click \"Canvas/Pause Button\"\n"},
                                           SceneCase{"Parking Mode city", 4.5, "Won", "3.0 call UIManager.GameWin\n"},
                                           SceneCase{"Parking Mode city", 4.5, "Lost", "3.0 call UIManager.GameOver\n"},
                                           SceneCase{"PickUP Mode City", 3.0}, SceneCase{"Pickup MOde Offroad", 3.0},
                                           SceneCase{"MainLevel", 3.0},
                                           // A finger on the screen brings the touch controls up.
                                           SceneCase{"MainLevel", 3.0, "Touch", "2.5 click \"Canvas/Clock Box\"\n"},
                                           SceneCase{"MainLevel", 3.0, "Paused", "2.5 click \"Canvas/Pause Button\"\n"},
                                           SceneCase{"MainLevelNight", 3.0}),
                         caseName);

}  // namespace
