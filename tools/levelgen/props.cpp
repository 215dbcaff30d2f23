// The prop templates the levels place: cones, barriers, coins, trees, rocks,
// lamps, shelters, parked cars, passengers and the win particles.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/levelgen/levelgen.h"

namespace levelgen {

/// A cylinder part (primitive 1 wide, 2 high) with diameter d and height h.
ordered cyl(const std::string& name, V3 pos, double d, double h, const std::string& mat, V3 euler = {}) {
  // Height is halved because the primitive is already 2 high: the bale's 1.6 gives a scale of 0.8.
  return part(name, "Cylinder", pos, {d, h / 2, d}, mat, euler);
}

// Writes each template under the path that instance() calls name. Colliders and behaviours sit on
// the root and the visible model is a child, so a model can be scaled or turned without changing
// its collider. Everything must be added to the root before writeTemplate(), which writes what it
// holds at that moment.
void makeProps(tools::Output& out, const Palette& pal) {
  {
    ordered o = object("Cone");
    // The centre is half the height, so the box stands on the ground from 0 to 0.75. The other
    // standing props follow the same rule.
    comp(o, boxCollider({0.5, 0.75, 0.5}, {0, 0.375, 0}));
    comp(o, {{"type", "gamelose"}});
    kid(o, model("Cone Model", "traffic_cone", {}, {}, {1.15, 1.04, 1.15}));
    writeTemplate(out, props::cone, o);
  }
  {
    ordered o = object("Barrier");
    // The 2.4 width is also the spacing addStreets() uses for its row of barriers: a road 8 wide
    // takes 4 pieces, edge to edge. Change both together.
    comp(o, boxCollider({2.4, 1.0, 0.4}, {0, 0.5, 0}));
    comp(o, {{"type", "gamelose"}});
    kid(o, model("Barrier Model", "barrier", {}, {}, {1.2, 1.2, 1}));
    writeTemplate(out, props::barrier, o);
  }
  {
    ordered o = object("Coin", {0, 1.3, 0});
    o["id"] = "coin";
    // Centred on a root 1.3 up, this trigger spans heights 0.4 to 2.2.
    comp(o, boxCollider({1.6, 1.8, 1.6}, {}, true));
    comp(o, {{"type", "rotaer"}, {"speed", 1}, {"der", vec({0, 140, 0})}, {"coin", idRef("face")}});
    // kid() hands back the child held inside the root, so the id set through this reference
    // reaches the written template, where the idRef above needs it.
    ordered& face = kid(o, model("Coin Face", "coin", {}, {}, {1.2, 1.2, 1.2}));
    face["id"] = "face";
    writeTemplate(out, props::coin, o);
  }
  {
    ordered o = object("Tree");
    comp(o, boxCollider({0.5, 3, 0.5}, {0, 1.5, 0}));
    kid(o, model("Tree Model", "tree_broadleaf"));
    writeTemplate(out, props::tree, o);
  }
  {
    ordered o = object("Pine");
    comp(o, boxCollider({0.6, 3, 0.6}, {0, 1.5, 0}));
    kid(o, model("Pine Model", "tree_conifer"));
    writeTemplate(out, props::pine, o);
  }
  {
    ordered o = object("Cactus");
    comp(o, boxCollider({0.6, 3, 0.6}, {0, 1.5, 0}));
    kid(o, model("Cactus Model", "cactus"));
    writeTemplate(out, props::cactus, o);
  }
  {
    ordered o = object("Rock");
    comp(o, boxCollider({1.8, 1.0, 1.5}, {0, 0.5, 0}));
    kid(o, model("Rock Model", "rock", {}, {0, 20, 0}));
    writeTemplate(out, props::rock, o);
  }
  {
    ordered o = object("Hay Bale");
    comp(o, boxCollider({1.6, 1.2, 1.2}, {0, 0.6, 0}));
    // The quarter turn about Z lays the cylinder along X, so its length of 1.6 and diameter of 1.2
    // match the collider, and a centre at 0.6, its radius, rests it on the ground.
    kid(o, cyl("Bale", {0, 0.6, 0}, 1.2, 1.6, pal.hay, {0, 0, 90}));
    writeTemplate(out, props::bale, o);
  }
  // Two templates that differ only in the light: the first pass writes the plain lamp, the second
  // the lit one.
  for (int lit = 0; lit < 2; ++lit) {
    ordered o = object("Street Lamp");
    comp(o, boxCollider({0.3, 6, 0.3}, {0, 3, 0}));
    // The model's arm reaches along its +Z; here it reaches along -Z, over the street.
    kid(o, model("Lamp Model", "street_lamp", {}, {0, 180, 0}));
    if (lit) {
      // Hung on the root rather than on the turned model, so -Z here is already the side the arm
      // reaches to.
      ordered& light = kid(o, object("Lamp Light", {0, 5.3, -1.8}));
      comp(light, {{"type", "Light"}, {"lightType", "Point"}, {"color", col(1, 0.85, 0.6)}, {"intensity", 2.2}, {"range", 16}});
    }
    writeTemplate(out, lit ? props::lampLit : props::lamp, o);
  }
  {
    ordered o = object("Bus Shelter");
    // The parts below carry renderers only, so this single box is the shelter's whole collision
    // shape.
    comp(o, boxCollider({4, 2.6, 1.6}, {0, 1.3, 0}));
    for (double x : {-1.9, 1.9}) kid(o, part("Post", "Box", {x, 1.25, 0.6}, {0.1, 2.5, 0.1}, pal.pole));
    // The roof's underside is at 2.49, just below the post tops at 2.5, so no gap shows.
    kid(o, part("Roof", "Box", {0, 2.55, 0.1}, {4.2, 0.12, 1.8}, pal.shelter));
    kid(o, part("Back Glass", "Box", {0, 1.35, 0.75}, {3.8, 1.9, 0.05}, pal.glass));
    kid(o, part("Bench", "Box", {0, 0.5, 0.45}, {3, 0.08, 0.45}, pal.wood));
    kid(o, part("Sign Pole", "Box", {2.4, 1.5, -0.4}, {0.08, 3, 0.08}, pal.pole));
    kid(o, part("Sign", "Box", {2.4, 2.9, -0.4}, {0.6, 0.6, 0.06}, pal.signBlue));
    writeTemplate(out, props::shelter, o);
  }
  {
    ordered o = object("Win Particles", {0, 1.5, 0});
    // With no steady emission and no looping, all the particles come from the one burst of 120,
    // which must stay within the maximum of 200.
    comp(o, {{"type", "ParticleSystem"}, {"duration", 1.5}, {"looping", false}, {"startLifetime", 1.6},
             {"startSpeed", 7}, {"startSize", 0.35}, {"endSize", 0.1}, {"startColor", col(1, 0.85, 0.2)},
             {"endColor", col(1, 0.3, 0.2, 0)}, {"gravityModifier", 0.6}, {"burstCount", 120},
             {"emissionRate", 0}, {"maxParticles", 200}, {"shapeAngle", 35}, {"shapeRadius", 1.2},
             {"stopAction", "Destroy"}, {"material", pal.particles}});
    writeTemplate(out, props::particles, o);
  }
  // addStreetFurniture() picks a car with rng.pick(5), so this count, that pick and the number of
  // paints have to agree.
  for (int i = 0; i < 5; ++i) {
    ordered o = object("Parked Car");
    comp(o, boxCollider({1.8, 1.5, 4.2}, {0, 0.75, 0}));
    comp(o, {{"type", "gamelose"}});
    // The shared car model, its paint (the model's first material) per template.
    ordered car = model("Car Model", "parked_car");
    car["components"][0]["materials"] = ordered::array({pal.carPaints[size_t(i)]});
    kid(o, car);
    writeTemplate(out, props::car(i), o);
  }
  // Shirts differ per passenger while trousers alternate between two, so 0 and 2 share a pair, as
  // do 1 and 3.
  for (int i = 0; i < 4; ++i) {
    ordered o = object("Passenger");
    o["tag"] = "Char";
    // A floating chest volume (no gravity, clear of the ground), so the bus's boarding volume notices it.
    comp(o, {{"type", "SphereCollider"}, {"radius", 0.3}, {"center", vec({0, 1.15, 0})}});
    comp(o, {{"type", "Rigidbody"}, {"mass", 70}, {"useGravity", false}, {"angularDrag", 10}});
    comp(o, {{"type", "Animator"},
             {"states", ordered::array({{{"name", "idle"}}, {{"name", "walk"}, {"motion", "Walk"}, {"speed", 1.5}}})}});
    // The shared figure in one renderer (a renderer per limb cost every frame), in this passenger's clothes.
    ordered figure = model("Figure", "passenger");
    // Order matters: the shirt fills the model's first material slot and the trousers the second.
    figure["components"][0]["materials"] = ordered::array({pal.shirts[size_t(i)], pal.trousers[size_t(i % 2)]});
    kid(o, figure);
    writeTemplate(out, props::passenger(i), o);
  }
}

}  // namespace levelgen
