/*
 * Builds a working main menu or garage out of plain objects, so that menu tests need no content
 * files. The constructor registers the menu types and creates the canvas that widgets hang from
 * when they are given no parent. Both builders take the same path: create an inactive host, add
 * the behaviour, fill in its fields and the widgets they point to, then activate the host so that
 * it wakes with everything in place. The small helpers at the end read or press what the garage
 * has produced. The widgets are children of the canvas and not of the host, so destroying a menu
 * leaves its widgets behind.
 */
#pragma once
// A small menu built in code: a canvas with coin labels, a volume slider, a
// loading panel and a cross-promotion image; a garage with a catalogue of
// three buses and option templates; a level grid. Behaviours are added by the
// tests that need them.

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/bus/menus/bus_selection.h"
#include "game/bus/menus/level_manager.h"
#include "game/bus/menus/main_menu_manager.h"
#include "game/bus/menus/register_menu_types.h"
#include "game/bus/menus/rotator_zone.h"
#include "game/shared/ads/ad_manager.h"
#include "tests/game/shared/ads/game_fixture.h"

namespace game::test {

// Base for tests of the menus; the engine comes from GameFixture and is reached through a pointer.
class MenuFixture : public GameFixture {
 protected:
  explicit MenuFixture(bool headless = true) : GameFixture(headless) {
    registerMenuTypes();
    canvas = engine->createObject("Canvas");
    canvas->addComponent<mp::RectTransform>();
    canvas->addComponent<mp::Canvas>();
  }

  mp::SceneObject* widget(const std::string& name, mp::SceneObject* parent = nullptr) {
    // Without a parent the widget goes under the canvas, so the constructor must have created the
    // canvas first.
    mp::SceneObject* o = engine->createObject(name, parent ? parent : canvas);
    auto* rt = o->addComponent<mp::RectTransform>();
    rt->sizeDelta = {100, 60};
    return o;
  }
  mp::Text* textWidget(const std::string& name, mp::SceneObject* parent = nullptr) {
    return widget(name, parent)->addComponent<mp::Text>();
  }

  /// A main menu with three coin labels, a slider, a loading panel and `promotions` entries.
  MainMenuManager* buildMainMenu(int promotions = 3, const char* name = "Main Menu") {
    mp::SceneObject* host = engine->createObject(name);
    host->setActive(false);  // fields first, then awake, as content does
    auto* m = host->addComponent<MainMenuManager>();
    for (int i = 0; i < 3; ++i) m->coinsTexts.emplace_back(textWidget("Coins " + std::to_string(i)));
    mp::SceneObject* s = widget("Volume");
    m->volSlider = s->addComponent<mp::Slider>();
    // The menu is looked up at the moment of the change instead of being captured. The slider
    // lives on the canvas and can outlive its menu, and with no live menu the change does nothing.
    // When two menus exist, either slider drives the one that holds the instance.
    m->volSlider->onValueChanged.addListener([this](float v) {
      if (auto* mm = MainMenuManager::instance.get()) mm->SetVol(v);
    });
    m->loadingPanel = widget("Loading");
    // Hidden to begin with, so a test that finds it visible knows that the menu showed it.
    m->loadingPanel->setActive(false);
    m->crossPromotionImage = widget("Promotion")->addComponent<mp::Image>();
    // Each entry gets a sprite of its own, so comparing pointers tells which one is on show, and
    // the link ends in the entry's index. Passing 0 leaves the list empty.
    for (int i = 0; i < promotions; ++i) {
      CrossPromotionInfo c;
      c.image.ptr = std::make_shared<mp::Sprite>(std::make_shared<mp::Texture>(2, 2));
      c.url = "http://example.com/game" + std::to_string(i);
      m->crossPromotions.push_back(c);
    }
    // Activation comes last because this is when the menu wakes; a field filled in after this line
    // would be missing at that moment.
    host->setActive(true);
    return m;
  }

  // --- the garage ------------------------------------------------------------

  mp::SceneObject* optionTemplate(const std::string& name, bool withIcon, bool raw) {
    // The parts are found by the names of the children, "icon", "lock" and "chosen", so those
    // names must not change here alone; locked() below relies on "lock".
    mp::SceneObject* t = widget(name);
    t->addComponent<mp::Image>();
    t->addComponent<mp::Button>();
    // `raw` matters only when there is an icon, and decides which of the two image components the
    // icon carries.
    if (withIcon) {
      mp::SceneObject* icon = widget("icon", t);
      if (raw) icon->addComponent<mp::RawImage>();
      else icon->addComponent<mp::Image>();
    }
    widget("lock", t)->addComponent<mp::Image>();
    widget("chosen", t)->setActive(false);
    // The template itself stays hidden, so a sample button doesn't appear beside the real ones.
    t->setActive(false);
    return t;
  }
  // Makes a new material with a new texture on each call, so two options never share one and a
  // pointer comparison, such as one with flagOn(), identifies the option.
  static std::shared_ptr<mp::Material> material() {
    auto m = std::make_shared<mp::Material>(mp::MaterialKind::Unlit);
    m->setMainTexture(std::make_shared<mp::Texture>(2, 2));
    return m;
  }

  // The part of a bus that tests vary: its name, its price, and the ad count that goes into
  // watchAdToUnlock.
  struct BusSpec {
    std::string name;
    int price, ads;
  };
  /// A garage over `buses`; the first carries the option lists (flag, steering,
  /// sticker and horn names given).
  BusSelection* buildGarage(const std::vector<BusSpec>& buses,
                            std::vector<std::string> flagNames = {"Red", "Blue", "Green", "Gold"},
                            std::vector<std::string> steeringNames = {"Classic", "Sport", "Rally"},
                            std::vector<std::string> stickerNames = {"Flames", "Stripes", "Stars", "Bolt"},
                            std::vector<std::string> hornNames = {"City", "Air"}) {
    mp::SceneObject* host = engine->createObject("Garage");
    // Kept inactive until the whole catalogue is filled in; the last step of this method wakes the
    // garage.
    host->setActive(false);
    // Turned off so that activating the host doesn't start a sound by itself.
    host->addComponent<mp::AudioSource>()->playOnAwake = false;
    auto* g = host->addComponent<BusSelection>();
    g->watchAdToUnlockButton = widget("Watch Ad");
    g->watchAdToUnlcokText = textWidget("Caption", g->watchAdToUnlockButton.get());
    g->buyButton = widget("Buy");
    g->selectButton = widget("Select");
    g->pricePanel = widget("Price Panel");
    g->priceText = textWidget("Price", g->pricePanel.get());
    // Fills one option kind's three references in place: the panel, the grid inside it and the
    // button template. The template is placed on the canvas and not in the grid, so the grid
    // starts empty and holds just what is added to it later.
    auto kind = [&](const char* n, bool icon, bool raw, mp::Ref<mp::SceneObject>& tmpl, mp::Ref<mp::SceneObject>& parent,
                    mp::Ref<mp::SceneObject>& panel) {
      panel = widget(std::string(n) + " Panel");
      parent = widget("Grid", panel.get());
      tmpl = optionTemplate(std::string(n) + " Button", icon, raw);
    };
    // The flags match the type of picture: flags and stickers use a raw image, steering wheels an
    // ordinary image, and horns have no icon at all.
    kind("Flag", true, true, g->flagButton, g->flagButtonParent, g->flagPanel);
    kind("Steering", true, false, g->steeringButton, g->steeringButtonParent, g->steeringPanel);
    kind("Sticker", true, true, g->stickerButton, g->stickerButtonParent, g->stickerPanel);
    kind("Horn", false, false, g->hornButton, g->hornButtonParent, g->hornPanel);
    for (size_t i = 0; i < buses.size(); ++i) {
      BusInfo b;
      b.busName = buses[i].name;
      b.price = buses[i].price;
      b.watchAdToUnlock = buses[i].ads;
      mp::SceneObject* model = engine->createObject(b.busName + " Model");
      b.busModel = model;
      // The renderers sit on children with the same names as the bus parts in the level fixture.
      // They start without a material set here.
      mp::SceneObject* flag = engine->createObject("Back Flag", model);
      b.flagsRenders.emplace_back(flag->addComponent<mp::MeshRenderer>());
      mp::SceneObject* st = engine->createObject("rightSticker", model);
      b.stickerRenders.emplace_back(st->addComponent<mp::MeshRenderer>());
      // Later buses get empty option lists, so a test with several buses also covers buses that
      // carry no options of their own.
      if (i == 0) {
        for (auto& n : flagNames) b.flags.push_back({n, {"", material()}});
        for (auto& n : steeringNames) b.steerings.push_back({n, {"", std::make_shared<mp::Sprite>(std::make_shared<mp::Texture>(2, 2))}});
        for (auto& n : stickerNames) b.stickers.push_back({n, {"", material()}});
        for (auto& n : hornNames)
          b.horns.push_back({n, {"", std::make_shared<mp::AudioClip>(n, 1, 8000, std::vector<float>(800, 0.1f))}});
      }
      g->infos.push_back(b);
    }
    host->setActive(true);
    return g;
  }

  // Reads the lock's own active flag, so the answer holds even while the panel around the button
  // is hidden. The button must have a "lock" child.
  static bool locked(const mp::Ref<mp::SceneObject>& button) { return button->find("lock")->activeSelf(); }
  // Goes through the button component, so the test runs the handlers attached to it instead of
  // calling the garage directly.
  static void click(const mp::Ref<mp::SceneObject>& button) { button->getComponent<mp::Button>()->press(); }
  // `bus` is an index into the catalogue. The pointer is for comparing and isn't owned by the
  // caller.
  mp::Material* flagOn(BusSelection* g, int bus) {
    return g->infos[size_t(bus)].flagsRenders[0]->sharedMaterial();
  }

  // Belongs to the engine; the constructor sets it, and it is the default parent in widget().
  mp::SceneObject* canvas = nullptr;
};

}  // namespace game::test
