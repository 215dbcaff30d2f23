// Where the shipped content puts the pieces a player meets only through a
// scene: each behaviour is in the scenes that need it, with the bindings and
// references that make it act (read from the committed files, as the game
// loads them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

Json load(const std::string& rel) {
  std::ifstream in(std::string(MP_CONTENT_DIR) + "/" + rel);
  EXPECT_TRUE(in) << rel;
  return in ? Json::parse(in) : Json();
}

/// Every object of a scene or template tree, with the ids that refer to them.
struct Tree {
  Json doc;
  std::vector<const Json*> all;
  std::map<std::string, const Json*> byId;
  explicit Tree(Json file) : doc(std::move(file)) {
    std::function<void(const Json&)> walk = [&](const Json& o) {
      all.push_back(&o);
      if (o.contains("id")) byId[o["id"].get<std::string>()] = &o;
      if (auto kids = o.find("children"); kids != o.end())
        for (const Json& c : *kids) walk(c);
    };
    if (doc.contains("objects"))
      for (const Json& o : doc["objects"]) walk(o);
    else
      walk(doc["object"]);
  }
  static const Json* component(const Json& o, const std::string& type) {
    if (auto parts = o.find("components"); parts != o.end())
      for (const Json& c : *parts)
        if (c.value("type", "") == type) return &c;
    return nullptr;
  }
  std::vector<const Json*> with(const std::string& type) const {
    std::vector<const Json*> out;
    for (const Json* o : all)
      if (component(*o, type)) out.push_back(o);
    return out;
  }
  const Json* ref(const Json& r) const {
    auto it = r.is_object() && r.contains("ref") ? byId.find(r["ref"].get<std::string>()) : byId.end();
    return it == byId.end() ? nullptr : it->second;
  }
  /// Every binding of every event list in the tree (button clicks, holds, hitches...).
  std::vector<const Json*> bindings() const {
    std::vector<const Json*> out;
    for (const Json* o : all)
      if (auto parts = o->find("components"); parts != o->end())
        for (const Json& c : *parts)
          for (const Json& v : c)
            if (v.is_array())
              for (const Json& b : v)
                if (b.is_object() && b.contains("call")) out.push_back(&b);
    return out;
  }
  std::vector<const Json*> calls(const std::string& op) const {
    std::vector<const Json*> out;
    for (const Json* b : bindings())
      if ((*b)["call"] == op) out.push_back(b);
    return out;
  }
};

// Each truck level by day and at night has its swamp across the road, on the
// route the truck drives (the level's route waypoints), and its trigger.
TEST(ContentPlacement, EveryTruckLevelHasASwampOnItsRoad) {
  for (const char* scene : {"scenes/MainLevel.json", "scenes/MainLevelNight.json"}) {
    SCOPED_TRACE(scene);
    Tree t(load(scene));
    int levels = 0;
    for (const Json* level : t.with("TruckRoute")) {
      ++levels;
      const Json& route = (*Tree::component(*level, "TruckRoute"))["waypoints"];
      Tree inside(Json{{"objects", Json::array({*level})}});
      auto swamps = inside.with("SwampTrigger");
      ASSERT_EQ(swamps.size(), 1u) << (*level)["name"];
      const Json& s = *swamps[0];
      EXPECT_TRUE((*Tree::component(s, "BoxCollider")).value("isTrigger", false));
      double best = 1e9;
      for (size_t i = 1; i < route.size(); ++i) {
        double ax = route[i - 1][0], az = route[i - 1][2], bx = route[i][0], bz = route[i][2];
        double px = s["position"][0], pz = s["position"][2], dx = bx - ax, dz = bz - az;
        double u = std::clamp(((px - ax) * dx + (pz - az) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
        best = std::min(best, std::hypot(px - ax - u * dx, pz - az - u * dz));
      }
      EXPECT_LT(best, 0.5) << (*level)["name"] << ": the swamp lies on the road";
    }
    EXPECT_GE(levels, 2);
  }
}

// The rain rides on every truck and the upgrade loader holds it, so the
// showroom can hide it; it falls and sounds. It rains by day only: the night
// level spawns copies of the same trucks without it.
TEST(ContentPlacement, EveryTruckCarriesRainThatItsUpgradeLoaderCanHide) {
  for (const char* scene : {"scenes/MainLevel.json", "scenes/MainLevelNight.json"}) {
    Tree t(load(scene));
    for (const Json* spawner : t.with("VehicleSpawner"))
      for (const Json& v : (*Tree::component(*spawner, "VehicleSpawner"))["vehicles"]) {
        const bool night = std::string(scene).find("Night") != std::string::npos;
        Tree truck(load(v.get<std::string>()));
        EXPECT_EQ(truck.byId.count("rain"), night ? 0u : 1u) << scene << ": " << v;
      }
  }
  for (const char* truck : {"red_hauler", "yellow_tipper", "blue_box", "green_tanker"}) {
    SCOPED_TRACE(truck);
    Tree t(load(std::string("templates/truck/") + truck + ".json"));
    auto loaders = t.with("UpgradeLoader");
    ASSERT_EQ(loaders.size(), 1u);
    const Json* rain = t.ref((*Tree::component(*loaders[0], "UpgradeLoader"))["rain"]);
    ASSERT_NE(rain, nullptr) << "the loader's rain refers to an object of the truck";
    EXPECT_NE(Tree::component(*rain, "ParticleSystem"), nullptr);
    const Json* sound = Tree::component(*rain, "AudioSource");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->value("loop", false));
    EXPECT_TRUE(std::ifstream(std::string(MP_CONTENT_DIR) + "/" + (*sound)["clip"].get<std::string>()).good());
  }
}

// By day the light shafts (with their flare) and a glare ahead of the routes
// stand in the truck level, and the camera button hands the shafts' manager a
// camera of the scene; at night there is none of them.
TEST(ContentPlacement, TheTruckLevelByDayHasTheFlareAndBindsTheShaftsTarget) {
  Tree shafts(load("templates/settings/light_shafts.json"));
  EXPECT_EQ(shafts.with("LightManager").size(), 1u);
  EXPECT_EQ(shafts.with("CenterLensFlare").size(), 1u);
  EXPECT_FALSE(shafts.with("LightShaft").empty());
  for (bool night : {false, true}) {
    SCOPED_TRACE(night ? "night" : "day");
    Tree t(load(night ? "scenes/MainLevelNight.json" : "scenes/MainLevel.json"));
    int instances = 0;
    for (const Json* o : t.all)
      if (o->value("template", "") == "templates/settings/light_shafts.json") ++instances;
    auto targets = t.calls("SetTarget");
    EXPECT_EQ(t.with("CenterLensFlare").size(), night ? 0u : 1u) << "the glare ahead of the routes";
    if (night) {
      EXPECT_EQ(instances, 0);
      EXPECT_TRUE(targets.empty());
      continue;
    }
    EXPECT_EQ(instances, 1);
    ASSERT_EQ(targets.size(), 1u);
    const Json& b = *targets[0];
    EXPECT_EQ(b["type"], "LightManager");
    const Json* manager = t.ref(b["target"]);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->value("template", ""), "templates/settings/light_shafts.json");
    const Json* camera = t.ref(b["arg"]);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(Tree::component(*camera, "Camera"), nullptr);
  }
}

// Four layers, four distances: no entry overwrites another, each is nearer
// than the far plane, and each layer is one the level's scenery really uses.
TEST(ContentPlacement, EachCulledLayerHasItsOwnDistanceAndItsOwnScenery) {
  for (const char* scene : {"scenes/MainLevel.json", "scenes/MainLevelNight.json"}) {
    SCOPED_TRACE(scene);
    Tree t(load(scene));
    auto cams = t.with("CameraCulling");
    ASSERT_EQ(cams.size(), 1u);
    const Json& c = *Tree::component(*cams[0], "CameraCulling");
    std::set<int> used;
    for (const Json* o : t.all)
      if (o->contains("layer")) used.insert((*o)["layer"].get<int>());
    std::set<int> ids;
    for (int i = 1; i <= 4; ++i) {
      const std::string k = std::to_string(i);
      ASSERT_TRUE(c.contains("LayerID" + k) && c.contains("LayerDistance" + k)) << k;
      int id = c["LayerID" + k];
      double d = c["LayerDistance" + k];
      EXPECT_TRUE(ids.insert(id).second) << "layer " << id << " has two entries, and the last would win";
      EXPECT_TRUE(id >= 0 && id < 32);
      EXPECT_LT(d, c.value("defaultDistance", 1000.0)) << "layer " << id;
      EXPECT_TRUE(used.count(id)) << "no object is on layer " << id;
    }
  }
}

// The main menu's list of games scrolls and snaps: the menu holds the strip and
// its row, every entry has a dot that snaps it, and every game of the
// cross-promotion opens its own link from its entry.
TEST(ContentPlacement, TheMainMenuListOfGamesSnapsAndOpensTheirLinks) {
  Tree t(load("scenes/MainManu.json"));
  auto menus = t.with("MainMenuManager");
  ASSERT_EQ(menus.size(), 1u);
  const Json& m = *Tree::component(*menus[0], "MainMenuManager");
  const Json* strip = t.ref(m["scrollRect"]);
  const Json* row = t.ref(m["contentPanel"]);
  ASSERT_TRUE(strip && row);
  const Json* scroll = Tree::component(*strip, "ScrollRect");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(t.ref((*scroll)["content"]), row);
  std::set<const Json*> snapped;
  for (const Json* b : t.calls("SnapTo")) snapped.insert(t.ref((*b)["arg"]));
  for (const Json& entry : (*row)["children"]) EXPECT_TRUE(snapped.count(&entry)) << entry["name"] << " has a dot";
  EXPECT_EQ(snapped.size(), (*row)["children"].size());
  std::set<std::string> links;
  for (const Json* b : t.calls("OpenLink")) links.insert((*b)["arg"].get<std::string>());
  for (const Json& p : m["crossPromotions"]) EXPECT_TRUE(links.count(p["url"].get<std::string>())) << p["url"];
}

// The garage's delayed operations are in the menu's flow, each with its delay,
// on the garage itself.
TEST(ContentPlacement, TheGarageFlowCallsTheDelayedShowAndHide) {
  Tree t(load("scenes/MainManu.json"));
  auto garages = t.with("BusSelection");
  ASSERT_EQ(garages.size(), 1u);
  for (const char* op : {"ShowBusInfo", "ShowBus", "HideBus"}) {
    SCOPED_TRACE(op);
    bool delayed = false;
    for (const Json* b : t.calls(op)) {
      EXPECT_EQ(t.ref((*b)["target"]), garages[0]);
      if (b->contains("arg") && (*b)["arg"].is_number_float() && (*b)["arg"].get<double>() > 0) delayed = true;
    }
    EXPECT_TRUE(delayed);
  }
}

// The truck levels show the run's time through the score keeper's own clock
// label, which is why no second clock (TimerUp) is placed there.
TEST(ContentPlacement, TheTruckLevelClockIsTheScoreKeepers) {
  for (const char* scene : {"scenes/MainLevel.json", "scenes/MainLevelNight.json"}) {
    SCOPED_TRACE(scene);
    Tree t(load(scene));
    auto keepers = t.with("ItemManager");
    ASSERT_EQ(keepers.size(), 1u);
    const Json* clock = t.ref((*Tree::component(*keepers[0], "ItemManager"))["timerText"]);
    ASSERT_NE(clock, nullptr);
    EXPECT_NE(Tree::component(*clock, "Text"), nullptr);
    EXPECT_TRUE(t.with("TimerUp").empty()) << "one clock on the HUD";
  }
}

// A boom barrier across the road of a bus level: the animController's trigger
// and the boom it hides are one object, and a post stays.
TEST(ContentPlacement, BusLevelsHaveABarrierThatTheBusOpens) {
  for (const char* scene : {"scenes/Parking Mode city.json", "scenes/PickUP Mode City.json"}) {
    SCOPED_TRACE(scene);
    Tree t(load(scene));
    auto gates = t.with("animController");
    ASSERT_FALSE(gates.empty());
    for (const Json* g : gates) {
      const Json* box = Tree::component(*g, "BoxCollider");
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->value("isTrigger", false));
      bool drawn = false;
      for (const Json& c : (*g)["children"]) drawn |= Tree::component(c, "MeshRenderer") != nullptr;
      EXPECT_TRUE(drawn) << "the boom hides with its trigger";
    }
  }
}

}  // namespace
