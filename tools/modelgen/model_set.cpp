/*
 * Builds the models and ground textures in code, from fixed dimensions and fixed hash patterns,
 * and hands them over as file bytes keyed by path. A model function collects its materials in a
 * list, adds shapes to a MeshBuilder under a current transform, material slot and colour, and
 * returns a Model; writeGlb then turns that into bytes. Texture functions compute a colour for a
 * pixel from tiling noise and pack the result as PNG. generate() joins both groups under models/
 * and textures/. Lengths are in metres with Y up, and vehicles face +Z.
 */
#include "tools/modelgen/model_set.h"


#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>

#include <functional>

#include "engine/render/mesh_builder.h"
#include "tools/common/raster.h"

namespace modelgen {

namespace {

using mp::Color;
using mp::Mat4;
using mp::MaterialKind;
using mp::MeshBuilder;
using mp::Quat;
using mp::Vec2;
using mp::Vec3;

constexpr float kPi = 3.14159265358979f;

// Base for the materials here: glow and glass start from it too. A material's place in a model's
// list is its slot number, since submesh i uses material i, so where a function has a slot enum
// its order must match the order of its list; moving one without the other gives parts the wrong
// look.
mp::Material mat(const char* name, Color c, float smooth = 0.2f, float metal = 0) {
  mp::Material m(MaterialKind::Lit, c);
  m.name = name;
  m.smoothness = smooth;
  m.metallic = metal;
  return m;
}
// Starts from mat with smoothness fixed at 0.6 and metallic 0, then stores the emission colour and
// its strength as named properties beside the base colour. A caller who wants another smoothness
// has to set it afterwards, as coin does.
mp::Material glow(const char* name, Color c, Color emission, float intensity) {
  mp::Material m = mat(name, c, 0.6f);
  m.setColor("_EmissionColor", emission);
  m.setFloat("_Intensity", intensity);
  return m;
}
// Stays a Lit material with alpha 1, so by itself it is dark and glossy rather than see-through.
// The cabs get their clear view from one-sided faces, and busStop changes the kind to Transparent
// for its panes.
mp::Material glass(const char* name = "glass", Color c = Color(0.16f, 0.22f, 0.28f, 1)) { return mat(name, c, 0.92f, 0.1f); }

// These four make matrices to be multiplied right to left: at(p) * rotX(a) turns a shape about its
// own origin first and then moves it to p, while rotY(a) * at(p) moves it out first and swings it
// round the Y axis.
Mat4 at(Vec3 p) { return glm::translate(Mat4(1), p); }
Mat4 rotX(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(1, 0, 0)); }
Mat4 rotY(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 1, 0)); }
Mat4 rotZ(float deg) { return glm::rotate(Mat4(1), glm::radians(deg), Vec3(0, 0, 1)); }

// Wraps a finished builder as a model with one root node at the origin. The node takes the same
// name as the model, which is also the file stem, so a new name here means a new file name.
Model single(const char* name, std::vector<mp::Material> mats, const MeshBuilder& b) {
  Model m;
  m.name = name;
  m.materials = std::move(mats);
  m.nodes.push_back({name, -1, Vec3(0), Quat(1, 0, 0, 0), b.build()});
  return m;
}

// A wheel rolling about X, outer face at +X, centred on the origin.
void wheelInto(MeshBuilder& b, float radius, float width, int tyreSlot, int rimSlot, int spokes) {
  // Profile points are (radius, height along the axis), and the turn takes height to X, so
  // positive heights end up on the outer face. For radius 0.5 and width 0.3, hw is 0.15 and the
  // rim starts at 0.31; the tyre's shoulders are cut back by 4 to 5 cm.
  float hw = width * 0.5f, rim = radius * 0.62f;
  b.setTransform(rotZ(-90));  // lathe axis Y onto X
  b.setMaterial(tyreSlot);
  b.addLathe({{rim, -hw}, {radius - 0.04f, -hw}, {radius, -hw + 0.05f}, {radius, hw - 0.05f}, {radius - 0.04f, hw}, {rim, hw}}, 32);
  b.setMaterial(rimSlot);
  // The rim is sunk 3 cm behind the tyre's edges and rises towards a hub that stands 2 cm proud of
  // hw on the outer side. Both ends of the profile lie on the axis, which closes the disc front
  // and back.
  b.addLathe({{0, -hw + 0.03f}, {rim, -hw + 0.03f}, {rim, hw - 0.03f}, {rim * 0.35f, hw - 0.01f}, {0, hw + 0.02f}}, 24);
  // Nuts on the outer face, so a turning wheel is seen turning.
  for (int i = 0; i < spokes; ++i) {
    // Spreads the nuts evenly on a circle at 55 % of the rim's radius. Their centres lie at hw -
    // 0.005 and they are 4 cm deep, so they reach hw + 0.015, clear of the rim, which is at about
    // hw - 0.016 there. With spokes 0 the loop adds none.
    float a = 2 * kPi * float(i) / float(spokes);
    b.setTransform(Mat4(1));
    b.addBox(Vec3(hw - 0.005f, std::cos(a) * rim * 0.55f, std::sin(a) * rim * 0.55f), Vec3(0.04f, 0.05f, 0.05f));
  }
  // Leaves the builder without a transform for the caller, but the material is still rimSlot, so a
  // caller adding more shapes must choose its own.
  b.setTransform(Mat4(1));
}

Model busBody() {
  // Trim is a white material, so the colours set on the builder further down give the bumpers,
  // arches, mirrors and roof unit their different greys from a single slot.
  enum { Paint, Trim, Glass, Head, Tail, Sign, Stripe };
  std::vector<mp::Material> mats = {mat("paint", Color(0.96f, 0.74f, 0.12f, 1), 0.65f), mat("trim", Color(1, 1, 1, 1), 0.35f),
                                    glass(), glow("headlight", Color(1, 1, 0.95f, 1), Color(1, 0.96f, 0.85f, 1), 2.5f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f),
                                    glow("sign", Color(0.1f, 0.1f, 0.1f, 1), Color(1, 0.6f, 0.1f, 1), 1.8f),
                                    mat("stripe", Color(0.15f, 0.25f, 0.6f, 1), 0.6f)};
  MeshBuilder b;
  const float W = 2.55f, L = 12.0f, hl = L * 0.5f;
  b.setMaterial(Paint);
  b.addRoundedBox({0, 1.0f, 0}, {W, 1.3f, L}, 0.12f, 3);   // lower body, 0.35..1.65
  b.addRoundedBox({0, 2.93f, 0}, {W, 0.36f, L}, 0.16f, 3);  // roof, 2.75..3.11
  // Pillars between the windows, and the corners: posts in each side, so the cab sees out.
  for (int i = 0; i <= 8; ++i) {
    // Nine posts a side from z -5.75 to 5.75, 1.4375 m apart. They run from 1.64 to 2.76 high, 1
    // cm into the lower body and the roof so no gap shows, and stand 3 cm proud of the glass band
    // behind them.
    float z = -hl + 0.25f + float(i) * (L - 0.5f) / 8.0f;
    for (float s : {-1.0f, 1.0f}) b.addBox({s * (W * 0.5f - 0.045f), 2.2f, z}, {0.1f, 1.12f, 0.14f});
  }
  b.setMaterial(Glass);
  b.addBox({0, 2.2f, 0}, {W - 0.05f, 1.1f, L - 0.1f});  // window band
  {
    // Windscreen, 0.8..2.7: one face, turned out, so it is glass outside and clear from the cab.
    float x = (W - 0.2f) * 0.5f, z = hl + 0.01f;
    b.addQuad({x, 2.7f, z}, {-x, 2.7f, z}, {-x, 0.8f, z}, {x, 0.8f, z});
  }
  // Doors are thin glass slabs whose outer face is at x 1.285. That is 1 cm outside the body and 4
  // mm outside the stripe added below, so the stripe disappears behind the doors instead of
  // running across them.
  b.addBox({W * 0.5f - 0.01f, 1.45f, hl - 1.3f}, {0.04f, 2.0f, 1.1f});  // front door (right)
  b.addBox({W * 0.5f - 0.01f, 1.45f, 0.3f}, {0.04f, 2.0f, 1.2f});       // middle door
  b.setMaterial(Stripe);
  // The extra 0.012 of width puts the stripe 6 mm outside the paint on both sides; at exactly W
  // the two surfaces would coincide and flicker. It must stay below the doors' 1 cm.
  b.addBox({0, 1.5f, -0.1f}, {W + 0.012f, 0.12f, L - 0.6f});
  b.setMaterial(Trim);
  b.setColor(Color(0.12f, 0.12f, 0.13f, 1));
  b.addRoundedBox({0, 0.48f, hl + 0.02f}, {W - 0.05f, 0.32f, 0.16f}, 0.06f, 2);   // front bumper
  b.addRoundedBox({0, 0.48f, -hl - 0.02f}, {W - 0.05f, 0.32f, 0.16f}, 0.06f, 2);  // rear bumper
  // Wheel arches over the axles of the level buses (3.55 and -2.85 m once fitted to their 11 m body).
  for (float z : {3.87f, -3.11f})
    for (float s : {-1.0f, 1.0f}) b.addBox({s * (W * 0.5f - 0.02f), 0.75f, z}, {0.06f, 0.25f, 1.25f});
  // Mirrors on arms at the front corners.
  for (float s : {-1.0f, 1.0f}) {
    b.addBox({s * 1.42f, 2.55f, hl - 0.25f}, {0.35f, 0.05f, 0.05f});
    b.addRoundedBox({s * 1.6f, 2.25f, hl - 0.25f}, {0.1f, 0.45f, 0.2f}, 0.04f, 2);
  }
  b.setColor(Color(0.75f, 0.76f, 0.78f, 1));
  b.addRoundedBox({0, 3.16f, -1.5f}, {1.7f, 0.1f, 2.6f}, 0.04f, 2);  // roof unit, up to 3.2
  // Back to white, because the builder keeps its colour across material changes and the lamps and
  // sign would otherwise take the roof unit's grey.
  b.setColor(Color(1, 1, 1, 1));
  b.setMaterial(Head);
  for (float s : {-1.0f, 1.0f}) b.addRoundedBox({s * 0.95f, 0.8f, hl + 0.01f}, {0.34f, 0.18f, 0.06f}, 0.03f, 2);
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addRoundedBox({s * 1.0f, 1.0f, -hl - 0.01f}, {0.22f, 0.45f, 0.06f}, 0.03f, 2);
  b.setMaterial(Sign);
  // The destination sign spans z 5.99 to 6.03, so it stands 2 cm in front of the windscreen plane
  // at 6.01 and covers the upper edge of the glass, which reaches 2.7, just under the sign's lower
  // edge at 2.77.
  b.addBox({0, 2.88f, hl + 0.01f}, {1.8f, 0.22f, 0.04f});
  return single("bus_body", mats, b);
}

// Shared by the bus and truck wheels, which differ in size, rim colour and number of nuts. Slot 0
// is the tyre and slot 1 the rim, as passed on to wheelInto. The model is centred on its axle, so
// whoever places it has to raise it by its radius to stand on the ground.
Model wheelModel(const char* name, float radius, float width, Color rimColor, int nuts) {
  std::vector<mp::Material> mats = {mat("tyre", Color(0.08f, 0.08f, 0.09f, 1), 0.15f), mat("rim", rimColor, 0.7f, 0.9f)};
  MeshBuilder b;
  wheelInto(b, radius, width, 0, 1, nuts);
  return single(name, mats, b);
}

Model truckCab() {
  enum { Paint, Trim, Glass, Chrome, Head, Tail, Dash, Liner, Gauge };
  std::vector<mp::Material> mats = {mat("paint", Color(0.78f, 0.1f, 0.08f, 1), 0.7f), mat("trim", Color(1, 1, 1, 1), 0.3f),
                                    glass(), mat("chrome", Color(0.85f, 0.86f, 0.88f, 1), 0.85f, 1.0f),
                                    glow("headlight", Color(1, 1, 0.95f, 1), Color(1, 0.96f, 0.85f, 1), 2.5f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f),
                                    mat("dash", Color(0.16f, 0.17f, 0.19f, 1), 0.25f), mat("liner", Color(0.55f, 0.55f, 0.53f, 1), 0.1f),
                                    glow("gauge", Color(0.9f, 0.75f, 0.4f, 1), Color(1, 0.7f, 0.3f, 1), 0.8f)};
  MeshBuilder b;
  // Chassis: two rails from the rear to the bumper, wheels at z 3.6, -1.6 and -2.9.
  b.setMaterial(Trim);
  b.setColor(Color(0.1f, 0.1f, 0.11f, 1));
  // The rails reach from z -4.3 to 4.9 and so end 5 cm inside the bumper, whose back is at 4.85.
  // Their rear end matches the rear of the bodies built below, which also stop at -4.3.
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 0.45f, 0.85f, 0.3f}, {0.2f, 0.3f, 9.2f});
  for (float z : {-4.0f, -1.0f, 2.0f}) b.addBox({0, 0.85f, z}, {0.9f, 0.2f, 0.15f});
  b.addRoundedBox({0, 0.7f, 5.0f}, {2.45f, 0.4f, 0.3f}, 0.08f, 2);  // bumper
  for (float s : {-1.0f, 1.0f}) {  // mudguards over the front wheels
    b.addRoundedBox({s * 1.05f, 1.12f, 3.6f}, {0.4f, 0.1f, 1.3f}, 0.04f, 2);
    // One long guard covers both rear axles: z -3.5 to -1.0 spans wheels of 0.52 m radius at -1.6
    // and -2.9, which take up -3.42 to -1.08. Its underside at 1.07 leaves 3 cm above such a wheel
    // standing on the ground.
    b.addRoundedBox({s * 1.05f, 1.12f, -2.25f}, {0.4f, 0.1f, 2.5f}, 0.04f, 2);
  }
  b.setMaterial(Chrome);  // fuel tanks, lying along Z
  b.setColor(Color(1, 1, 1, 1));
  for (float s : {-1.0f, 1.0f}) {
    // The builder's cylinders stand along Y; the quarter turn about X lays them along Z before the
    // move. With length 1.4 about z 1.2 the tanks run from 0.5 to 1.9.
    b.setTransform(at({s * 0.85f, 1.0f, 1.2f}) * rotX(90));
    b.addCylinder({0, 0, 0}, 0.3f, 1.4f, 20);
  }
  b.setTransform(Mat4(1));
  // Cab: rounded block over the front axle, 1.1..3.7 high.
  b.setMaterial(Paint);
  // The block's front is at z 4.9 and its sides at x 1.25, which sets the planes of the glass
  // below: the windscreen at 4.91 and the side windows at 1.261 lie about 1 cm outside. If the
  // cab's size changes, those numbers have to move with it.
  b.addRoundedBox({0, 2.4f, 3.7f}, {2.5f, 2.6f, 2.4f}, 0.25f, 3);
  b.addRoundedBox({0, 3.85f, 3.4f}, {2.3f, 0.35f, 1.6f}, 0.15f, 3);  // roof fairing
  // Windscreen (2.45..3.45 high) and side windows: one face each, turned out, so they
  // are glass from outside and clear from the driver's seat.
  b.setMaterial(Glass);
  {
    const float x = 1.1f, z = 4.91f;
    b.addQuad({x, 3.45f, z}, {-x, 3.45f, z}, {-x, 2.45f, z}, {x, 2.45f, z});
    for (float s : {-1.0f, 1.0f}) {
      const float sx = s * 1.261f, z0 = 3.45f, z1 = 4.55f;
      // The order of the corners decides which way the quad faces. The left window lists its z
      // values the other way round from the right one, so both look outwards; with one order for
      // both sides, one window would face into the cab.
      if (s > 0) b.addQuad({sx, 3.4f, z0}, {sx, 3.4f, z1}, {sx, 2.5f, z1}, {sx, 2.5f, z0});
      else b.addQuad({sx, 3.4f, z1}, {sx, 3.4f, z0}, {sx, 2.5f, z0}, {sx, 2.5f, z1});
    }
  }
  // The cab from inside, as the driver sees it: floor, door panels under the side
  // windows, back wall, roof lining, the pillars either side of the windscreen and a
  // dashboard under it with the instruments in front of the driver's seat (x -0.6).
  b.setMaterial(Liner);
  // The painted block faces outwards like the glass, so the driver would see nothing of it from
  // within. These panels form the inner surfaces and stay inside the block: the lining's top is at
  // 3.63, below the roof at 3.7.
  b.addBox({0, 3.6f, 3.7f}, {2.4f, 0.06f, 2.3f});    // roof lining
  b.addBox({0, 2.4f, 2.6f}, {2.4f, 2.4f, 0.06f});    // back wall
  b.setMaterial(Dash);
  b.addBox({0, 1.2f, 3.7f}, {2.4f, 0.06f, 2.3f});    // floor
  for (float s : {-1.0f, 1.0f}) {
    // The panel's top at 2.5 meets the lower edge of the side window, and the wall behind ends at
    // z 3.5, 5 cm past the window's rear edge at 3.45, so inside and outside openings agree. Move
    // the window and both need to follow.
    b.addBox({s * 1.2f, 1.85f, 3.7f}, {0.06f, 1.3f, 2.3f});     // door panel
    b.addBox({s * 1.2f, 3.0f, 3.0f}, {0.06f, 1.1f, 1.0f});      // wall behind the side window
    // Inner edge at x 1.115, just beyond the windscreen's edge at 1.1, so the pillar frames the
    // glass without narrowing the view.
    b.addBox({s * 1.16f, 2.95f, 4.84f}, {0.09f, 1.05f, 0.1f});  // windscreen pillar
  }
  // The top comes to 2.45, exactly the lower edge of the windscreen; a higher dashboard would cut
  // into the driver's view of the road.
  b.addRoundedBox({0, 2.2f, 4.62f}, {2.36f, 0.5f, 0.5f}, 0.08f, 2);    // dashboard
  b.addRoundedBox({-0.6f, 2.47f, 4.5f}, {0.72f, 0.12f, 0.3f}, 0.05f, 2);  // instrument hood
  b.setMaterial(Gauge);
  // Turning by -70 degrees points the dials' axis mostly towards -Z and a little upwards, that is
  // back at the driver's eyes. The turn is about X, so the offsets of 0.16 stay sideways and the
  // dials sit at x -0.76 and -0.44.
  b.setTransform(at({-0.6f, 2.36f, 4.36f}) * rotX(-70));
  for (float gx : {-0.16f, 0.16f}) b.addCylinder({gx, 0, 0}, 0.09f, 0.02f, 20);
  b.setTransform(Mat4(1));
  b.setMaterial(Chrome);
  b.addBox({0, 1.75f, 4.92f}, {1.5f, 0.9f, 0.04f});  // grille
  for (float s : {-1.0f, 1.0f}) {
    b.addCylinder({s * 1.05f, 3.5f, 2.35f}, 0.08f, 2.6f, 12);  // exhaust stacks
    b.addBox({s * 1.45f, 2.9f, 4.7f}, {0.35f, 0.05f, 0.05f});  // mirror arms
    b.addRoundedBox({s * 1.65f, 2.7f, 4.7f}, {0.1f, 0.5f, 0.22f}, 0.04f, 2);
  }
  b.setMaterial(Head);
  for (float s : {-1.0f, 1.0f}) b.addRoundedBox({s * 0.95f, 1.35f, 4.93f}, {0.35f, 0.2f, 0.06f}, 0.04f, 2);
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 0.9f, 0.9f, -4.32f}, {0.25f, 0.15f, 0.06f});
  return single("truck_cab", mats, b);
}

// The cab's steering wheel: a rim with three spokes and a hub, its axis along Y.
Model truckSteeringWheel() {
  enum { Rubber, Hub };
  std::vector<mp::Material> mats = {mat("rubber", Color(0.1f, 0.1f, 0.11f, 1), 0.35f), mat("hub", Color(0.3f, 0.31f, 0.33f, 1), 0.5f, 0.4f)};
  MeshBuilder b;
  b.setMaterial(Rubber);
  std::vector<Vec2> tube;  // a circle of 2.5 cm about the rim's line, 21 cm out
  // Thirteen points for twelve segments: the last repeats the first angle, which closes the
  // circle. Swept about Y it becomes a ring with an outer radius of 0.235.
  for (int i = 0; i <= 12; ++i) {
    float a = 2 * kPi * float(i) / 12;
    tube.push_back({0.21f + 0.025f * std::cos(a), 0.025f * std::sin(a)});
  }
  b.addLathe(tube, 32);
  b.setMaterial(Hub);
  b.addCylinder({0, 0, 0}, 0.06f, 0.06f, 16);
  for (float deg : {90.0f, 210.0f, 330.0f}) {
    // The spoke is moved out along X first and then swung about Y, which gives three directions
    // 120 degrees apart. Being 0.2 long about 0.11, it runs from 0.01, inside the hub, to 0.21,
    // the middle of the rim's tube, so both ends are buried.
    b.setTransform(rotY(deg) * at({0.11f, 0, 0}));
    b.addBox({0, 0, 0}, {0.2f, 0.02f, 0.05f});
  }
  b.setTransform(Mat4(1));
  return single("truck_steering_wheel", mats, b);
}

// The backs of the open trucks, fitting the cab's chassis at the same origin as the box
// body (1.1 up, z -4.3..2.3). Slot 0 is the truck's paint, which the truck overrides.
Model truckFlatbed() {
  enum { Paint, Board, Frame, Crate, Tail };
  std::vector<mp::Material> mats = {mat("paint", Color(0.78f, 0.1f, 0.08f, 1), 0.6f), mat("board", Color(0.5f, 0.36f, 0.22f, 1), 0.2f),
                                    mat("frame", Color(0.2f, 0.2f, 0.22f, 1), 0.5f, 0.6f), mat("crate", Color(0.66f, 0.48f, 0.26f, 1), 0.15f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f)};
  MeshBuilder b;
  b.setMaterial(Paint);
  // Deck from 1.1 to 1.3 high; the crates' centres below are chosen so that their undersides rest
  // on 1.3, for example 1.75 - 0.45. Raising the deck means raising the boards and the load as
  // well.
  b.addBox({0, 1.2f, -1.0f}, {2.5f, 0.2f, 6.6f});  // deck
  // Boards all round, so the load rides inside them: sides, the headboard and the tailgate.
  b.setMaterial(Board);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.22f, 1.78f, -1.0f}, {0.06f, 0.95f, 6.6f});
  b.addBox({0, 1.95f, 2.27f}, {2.5f, 1.3f, 0.06f});
  b.addBox({0, 1.78f, -4.27f}, {2.5f, 0.95f, 0.06f});
  b.setMaterial(Frame);
  // Stakes at -4.2, -2.9, -1.6, -0.3 and 1.0; the next step, 2.3, is past the limit. They reach x
  // 1.29, 4 cm outside the side boards, so they show from the side.
  for (float z = -4.2f; z <= 2.25f; z += 1.3f)
    for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.26f, 1.78f, z}, {0.06f, 0.98f, 0.1f});  // stakes
  b.setMaterial(Crate);  // the load, below the boards' top (2.25)
  b.addBox({0.3f, 1.75f, 0.9f}, {1.5f, 0.9f, 1.9f});
  b.addBox({-0.35f, 1.7f, -1.4f}, {1.4f, 0.8f, 1.6f});
  b.addBox({0.25f, 1.68f, -3.2f}, {1.5f, 0.76f, 1.3f});
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.1f, 1.0f, -4.31f}, {0.2f, 0.2f, 0.04f});
  return single("truck_flatbed", mats, b);
}

Model truckTipper() {
  enum { Paint, Frame, Dirt, Tail };
  std::vector<mp::Material> mats = {mat("paint", Color(0.9f, 0.66f, 0.08f, 1), 0.6f), mat("frame", Color(0.2f, 0.2f, 0.22f, 1), 0.5f, 0.6f),
                                    mat("dirt", Color(0.46f, 0.36f, 0.24f, 1), 0.05f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f)};
  MeshBuilder b;
  b.setMaterial(Paint);
  b.addBox({0, 1.25f, -1.0f}, {2.5f, 0.15f, 6.4f});                 // floor
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.2f, 1.95f, -1.0f}, {0.1f, 1.3f, 6.4f});  // sides
  b.addBox({0, 2.1f, 2.17f}, {2.5f, 1.6f, 0.1f});                   // front wall
  b.addBox({0, 2.92f, 2.55f}, {2.5f, 0.08f, 0.8f});                 // guard over the cab
  b.addBox({0, 1.95f, -4.17f}, {2.5f, 1.3f, 0.1f});                 // tailgate
  b.setMaterial(Frame);
  for (float z = -3.6f; z <= 1.8f; z += 1.35f)
    for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.27f, 1.95f, z}, {0.06f, 1.32f, 0.12f});  // ribs
  b.addBox({0, 1.12f, -1.0f}, {1.2f, 0.12f, 6.2f});                 // subframe
  b.setTransform(at({0, 1.6f, 2.35f}) * rotX(20));
  b.addCylinder({0, 0, 0}, 0.09f, 0.9f, 12);                        // tipping ram
  b.setTransform(Mat4(1));
  b.setMaterial(Dirt);
  // Only the top half metre of the load is modelled, from 2.1 to 2.6, as the walls hide the space
  // underneath. Its crown is level with the walls' upper edge, and at half width 1.14 it stays 1
  // cm inside them; the rounded edge makes the heap.
  b.addRoundedBox({0, 2.35f, -1.0f}, {2.28f, 0.5f, 6.1f}, 0.2f, 2);  // the load, heaped inside
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.1f, 1.0f, -4.25f}, {0.2f, 0.2f, 0.04f});
  return single("truck_tipper", mats, b);
}

Model truckTank() {
  // Paint keeps slot 0 although the steel is added first: slots follow the enum, not the order of
  // drawing, and slot 0 is the one the truck repaints.
  enum { Paint, Steel, Frame, Tail };
  std::vector<mp::Material> mats = {mat("paint", Color(0.15f, 0.45f, 0.2f, 1), 0.6f), mat("steel", Color(0.78f, 0.8f, 0.82f, 1), 0.8f, 0.9f),
                                    mat("frame", Color(0.2f, 0.2f, 0.22f, 1), 0.5f, 0.6f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f)};
  MeshBuilder b;
  const float y = 2.2f, r = 1.0f, z0 = -3.75f, z1 = 1.75f;
  b.setMaterial(Steel);
  b.setTransform(at({0, y, (z0 + z1) / 2}) * rotX(90));
  b.addCylinder({0, 0, 0}, r, z1 - z0, 28);
  b.setTransform(Mat4(1));
  for (float z : {z0, z1}) {  // domed ends
    // The sphere is flattened along Z to 0.35 before it is moved to the tank's end, so the domes
    // add 35 cm each way and the tank spans z -4.1 to 2.1. Scaling after the move would shrink the
    // distance as well.
    b.setTransform(at({0, y, z}) * glm::scale(Mat4(1), Vec3(1, 1, 0.35f)));
    b.addSphere({0, 0, 0}, r, 24, 12);
  }
  b.setMaterial(Paint);
  for (float z : {-3.1f, -1.0f, 1.1f}) {  // bands in the truck's colour
    b.setTransform(at({0, y, z}) * rotX(90));
    // The bands are 3 cm larger in radius than the tank so that the paint shows round the steel.
    b.addCylinder({0, 0, 0}, r + 0.03f, 0.3f, 28);
  }
  b.setTransform(Mat4(1));
  b.setMaterial(Frame);
  b.addBox({0, y + r + 0.05f, -1.0f}, {0.6f, 0.05f, 4.6f});  // walkway
  for (float z : {-3.0f, 1.0f}) b.addBox({0, 1.3f, z}, {1.8f, 0.4f, 0.4f});  // cradles
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 0.3f, y, -4.2f}, {0.05f, 2.0f, 0.05f});  // ladder
  // Six rungs from 1.4 to 3.15, which stay between the ladder's rails, 1.2 to 3.2 high. The
  // ladder's z of -4.2 keeps it clear of the rear dome, which ends at -4.1.
  for (float h = 1.4f; h < 3.2f; h += 0.35f) b.addBox({0, h, -4.2f}, {0.6f, 0.04f, 0.04f});
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.1f, 1.0f, -4.3f}, {0.2f, 0.2f, 0.04f});
  return single("truck_tank", mats, b);
}

Model truckBox() {
  enum { Body, Frame, Tail };
  std::vector<mp::Material> mats = {mat("box", Color(0.92f, 0.93f, 0.95f, 1), 0.45f), mat("frame", Color(0.35f, 0.36f, 0.38f, 1), 0.5f, 0.6f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f)};
  MeshBuilder b;
  // Fits the cab's chassis at the same origin: 1.1..3.8 high, z -4.3..2.3.
  b.setMaterial(Body);
  b.addRoundedBox({0, 2.45f, -1.0f}, {2.5f, 2.7f, 6.6f}, 0.05f, 2);
  b.setMaterial(Frame);
  // Seven frames from z -4.2 to 2.22. Each is a full slab through the body, but being 2 cm larger
  // at the sides and 1 cm at top and bottom, only its edge shows as a rib.
  for (float z = -4.2f; z <= 2.25f; z += 1.07f) b.addBox({0, 2.45f, z}, {2.54f, 2.72f, 0.06f});  // ribs
  b.addBox({0, 1.1f, -1.0f}, {2.52f, 0.12f, 6.62f});
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.1f, 1.3f, -4.31f}, {0.2f, 0.2f, 0.04f});
  return single("truck_box", mats, b);
}

Model trailer() {
  enum { Body, Frame, Tail };
  std::vector<mp::Material> mats = {mat("box", Color(0.2f, 0.35f, 0.65f, 1), 0.55f), mat("frame", Color(0.15f, 0.15f, 0.16f, 1), 0.3f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 1.5f)};
  MeshBuilder b;
  // 12.5 m box on a frame; kingpin at (0, 1.2, 5.4), axles at z -3.8 and -5.1.
  b.setMaterial(Body);
  // Box from 1.3 to 3.9 high and z -6.25 to 6.25. The frame rails below it end at 1.3, so the box
  // rests directly on them; the feet's undersides are at 0, so the trailer's origin is at ground
  // level.
  b.addRoundedBox({0, 2.6f, 0}, {2.5f, 2.6f, 12.5f}, 0.06f, 2);
  b.setMaterial(Frame);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 0.5f, 1.15f, -0.3f}, {0.2f, 0.3f, 11.8f});
  b.addBox({0, 1.28f, 0}, {2.5f, 0.06f, 12.5f});
  for (float s : {-1.0f, 1.0f}) {  // landing legs and feet
    b.addBox({s * 0.9f, 0.6f, 3.5f}, {0.12f, 1.1f, 0.12f});
    b.addBox({s * 0.9f, 0.04f, 3.5f}, {0.3f, 0.08f, 0.3f});
  }
  b.addCylinder({0, 1.05f, 5.4f}, 0.05f, 0.12f, 10);  // kingpin
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 1.05f, 1.15f, -6.27f}, {0.25f, 0.15f, 0.04f});
  return single("trailer", mats, b);
}

// A standing figure 1.75 m tall, in parts that turn about their joints.
Model passenger() {
  enum { Shirt, Trousers, Skin, Hair, Shoes };
  std::vector<mp::Material> mats = {mat("shirt", Color(0.25f, 0.45f, 0.75f, 1)), mat("trousers", Color(0.2f, 0.2f, 0.25f, 1)),
                                    mat("skin", Color(0.87f, 0.68f, 0.55f, 1), 0.3f), mat("hair", Color(0.2f, 0.13f, 0.08f, 1)),
                                    mat("shoes", Color(0.1f, 0.08f, 0.07f, 1), 0.4f)};
  // Filled by hand because single makes just one node. All the parts number their slots by the
  // same enum and share this one material list, even though an arm uses only shirt and skin.
  Model m;
  m.name = "passenger";
  m.materials = mats;
  // An empty root at the feet. The numbers passed as parent below are positions in this list: 0 is
  // this node and 1 the torso, so the order of these pushes matters and a node put in between
  // would shift the joints.
  m.nodes.push_back({"Passenger", -1, Vec3(0), Quat(1, 0, 0, 0), nullptr});
  MeshBuilder torso;  // about the hips, at 0.95 m
  torso.setMaterial(Shirt);
  torso.addRoundedBox({0, 0.28f, 0}, {0.42f, 0.6f, 0.24f}, 0.08f, 2);
  torso.setMaterial(Trousers);
  torso.addRoundedBox({0, 0.0f, 0}, {0.38f, 0.14f, 0.22f}, 0.05f, 2);
  torso.setMaterial(Skin);
  torso.addCylinder({0, 0.6f, 0}, 0.05f, 0.08f, 10);
  torso.addSphere({0, 0.7f, 0.01f}, 0.11f, 14, 10);
  torso.setMaterial(Hair);
  // Slightly smaller than the head but 4 cm higher and 2 cm further back, so the hair comes out on
  // the top and the back while the face stays skin.
  torso.addSphere({0, 0.74f, -0.01f}, 0.107f, 14, 10);
  m.nodes.push_back({"Torso", 0, Vec3(0, 0.95f, 0), Quat(1, 0, 0, 0), torso.build()});
  for (float s : {-1.0f, 1.0f}) {
    MeshBuilder arm;  // hangs from the shoulder
    arm.setMaterial(Shirt);
    arm.addRoundedBox({0, -0.15f, 0}, {0.11f, 0.34f, 0.11f}, 0.04f, 2);
    arm.setMaterial(Skin);
    arm.addRoundedBox({0, -0.45f, 0}, {0.09f, 0.3f, 0.09f}, 0.035f, 2);
    arm.addSphere({0, -0.63f, 0}, 0.055f, 10, 6);
    // Arms belong to the torso and lean with it. Their place is relative to the hips: 0.53 on top
    // of the torso's 0.95 puts the shoulders at 1.48 m. The mesh hangs down from its own origin,
    // so turning the node swings the arm at the shoulder.
    m.nodes.push_back({s < 0 ? "ArmL" : "ArmR", 1, Vec3(s * 0.27f, 0.53f, 0), Quat(1, 0, 0, 0), arm.build()});
  }
  for (float s : {-1.0f, 1.0f}) {
    MeshBuilder leg;  // hangs from the hip
    leg.setMaterial(Trousers);
    leg.addRoundedBox({0, -0.44f, 0}, {0.15f, 0.86f, 0.16f}, 0.05f, 2);
    leg.setMaterial(Shoes);
    leg.addRoundedBox({0, -0.9f, 0.05f}, {0.12f, 0.1f, 0.27f}, 0.04f, 2);
    // Legs hang from the root, not from the torso, so bending the upper body leaves the feet in
    // place. The hip is at 0.95 and the sole at -0.95 below it, which stands the figure on the
    // ground.
    m.nodes.push_back({s < 0 ? "LegL" : "LegR", 0, Vec3(s * 0.1f, 0.95f, 0), Quat(1, 0, 0, 0), leg.build()});
  }
  return m;
}

Model conifer() {
  std::vector<mp::Material> mats = {mat("bark", Color(0.36f, 0.25f, 0.16f, 1)), mat("needles", Color(0.16f, 0.38f, 0.2f, 1), 0.1f)};
  MeshBuilder b;
  b.setMaterial(0);
  b.addCylinder({0, 0.8f, 0}, 0.16f, 1.6f, 10);
  b.setMaterial(1);
  for (int i = 0; i < 3; ++i) {
    // Three cones at heights 1.2, 2.7 and 4.2 with radii 1.7, 1.25 and 0.8. They are 2.4 high but
    // only 1.5 apart, so each upper one starts inside the one below, and the top is at 6.6 m. The
    // tint takes red and blue down by 0.08 a step.
    float y = 1.2f + float(i) * 1.5f, r = 1.7f - float(i) * 0.45f;
    b.setColor(Color(1 - 0.08f * float(i), 1, 1 - 0.08f * float(i), 1));
    b.setTransform(at({0, y, 0}));
    b.addLathe({{0, 0}, {r, 0.1f}, {0, 2.4f}}, 12);
  }
  return single("tree_conifer", mats, b);
}

Model broadleaf() {
  std::vector<mp::Material> mats = {mat("bark", Color(0.4f, 0.29f, 0.19f, 1)), mat("leaves", Color(0.3f, 0.52f, 0.2f, 1), 0.1f)};
  MeshBuilder b;
  b.setMaterial(0);
  b.addCylinder({0, 1.3f, 0}, 0.2f, 2.6f, 10);
  // A side branch leaning towards -X. Its cylinder is centred half its length up, so the lower end
  // sits at the joint on the trunk and the upper end, near (-0.57, 3.12), is hidden in the
  // foliage.
  b.setTransform(at({0, 2.3f, 0}) * rotZ(35));
  b.addCylinder({0, 0.5f, 0}, 0.09f, 1.0f, 8);
  b.setTransform(Mat4(1));
  b.setMaterial(1);
  const Vec3 blobs[] = {{0, 4.1f, 0}, {0.9f, 3.6f, 0.3f}, {-0.8f, 3.5f, -0.4f}, {0.2f, 3.4f, -0.9f}, {-0.2f, 3.7f, 0.9f}};
  const float radii[] = {1.6f, 1.1f, 1.15f, 1.0f, 1.05f};
  // Centres and radii are paired by index, so both arrays must keep as many entries as this loop
  // counts. The tint greens the later blobs a little more, which keeps the crown from looking like
  // one lump.
  for (int i = 0; i < 5; ++i) {
    b.setColor(Color(1 - 0.06f * float(i), 1, 1 - 0.05f * float(i), 1));
    b.addSphere(blobs[i], radii[i], 12, 8);
  }
  return single("tree_broadleaf", mats, b);
}

Model rock() {
  std::vector<mp::Material> mats = {mat("stone", Color(0.52f, 0.5f, 0.47f, 1), 0.15f)};
  MeshBuilder b;
  b.addSphere({0, 0, 0}, 1.0f, 12, 8);
  auto base = b.build();
  // Lumps from a fixed function of direction, squashed and sunk a little.
  std::vector<mp::Vertex> v = base->vertices();
  // On a unit sphere the position is also the direction, so the shift depends on nothing but where
  // a vertex is: vertices doubled at a seam move together and no crack opens. k stays within 0.72
  // to 1.28. At the lowest point (0, -1, 0) k is 1, giving y -0.75 + 0.55 = -0.2, which is 20 cm
  // below the ground.
  for (auto& x : v) {
    Vec3 d = x.position;
    float k = 1.0f + 0.18f * std::sin(d.x * 5.1f + d.z * 2.3f) * std::cos(d.y * 4.2f - d.z * 3.1f) + 0.1f * std::sin(d.z * 7.7f);
    x.position = Vec3(d.x * 1.3f * k, d.y * 0.75f * k + 0.55f, d.z * 1.0f * k);
  }
  std::vector<uint32_t> idx = base->indices();
  auto lumpy = std::make_shared<mp::Mesh>();
  // The sphere's normals no longer fit the moved vertices, so they are worked out anew, but only
  // when the mesh accepted the data.
  if (lumpy->set(std::move(v), std::move(idx))) lumpy->recalculateNormals();
  Model m;
  m.name = "rock";
  m.materials = mats;
  m.nodes.push_back({"rock", -1, Vec3(0), Quat(1, 0, 0, 0), lumpy});
  return m;
}

Model cactus() {
  std::vector<mp::Material> mats = {mat("cactus", Color(0.32f, 0.55f, 0.3f, 1), 0.25f)};
  MeshBuilder b;
  // Adds an upright column with a round top under the builder's current transform: base at the
  // origin, straight up to h - r, then a quarter circle to h. For r 0.28 and h 3.2 the curve
  // begins at 2.92. h has to be at least r, or the profile would turn back below its base.
  auto column = [&](float r, float h) {
    std::vector<Vec2> p{{0, 0}, {r, 0}};
    for (int i = 0; i <= 6; ++i) {
      float a = kPi * 0.5f * float(i) / 6.0f;
      p.push_back({r * std::cos(a), h - r + r * std::sin(a)});
    }
    // The cosine of a rounded quarter turn is not exactly 0, so the last point is put on the axis
    // by hand to close the top without a pinhole.
    p.back().x = 0;
    b.addLathe(p, 12);
  };
  column(0.28f, 3.2f);
  // An arm is two columns: one laid out sideways from the trunk, and an upright one starting at
  // the same height near its end. This one reaches x 0.85, and the upright at 0.8 with radius 0.17
  // swallows the tip, which forms the elbow.
  b.setTransform(at({0.25f, 1.3f, 0}) * rotZ(-90));
  column(0.17f, 0.6f);
  b.setTransform(at({0.8f, 1.3f, 0}));
  column(0.17f, 1.2f);
  b.setTransform(at({-0.25f, 1.8f, 0}) * rotZ(90));
  column(0.15f, 0.5f);
  b.setTransform(at({-0.7f, 1.8f, 0}));
  column(0.15f, 0.9f);
  return single("cactus", mats, b);
}

Model streetLamp() {
  std::vector<mp::Material> mats = {mat("metal", Color(0.3f, 0.32f, 0.34f, 1), 0.55f, 0.8f),
                                    glow("bulb", Color(1, 0.95f, 0.8f, 1), Color(1, 0.85f, 0.6f, 1), 4.0f)};
  MeshBuilder b;
  // Pole at the origin; the arm reaches 1.5 m forward; light at (0, 5.8, 1.45).
  b.addCylinder({0, 0.25f, 0}, 0.14f, 0.5f, 12);
  b.addCylinder({0, 3.1f, 0}, 0.07f, 6.0f, 12);
  // Lays the arm along +Z from the top of the pole. The cylinder is centred 0.75 along its own
  // axis, so it starts at the pole and ends at z 1.5, inside the lamp housing.
  b.setTransform(at({0, 6.0f, 0}) * rotX(90));
  b.addCylinder({0, 0.75f, 0}, 0.045f, 1.5f, 8);
  b.setTransform(Mat4(1));
  b.addRoundedBox({0, 5.95f, 1.45f}, {0.32f, 0.12f, 0.55f}, 0.04f, 2);
  b.setMaterial(1);
  // The bulb's underside is at 5.865, 2.5 cm below the housing's at 5.89, so it can be seen from
  // the street while its upper part stays hidden.
  b.addBox({0, 5.88f, 1.45f}, {0.24f, 0.03f, 0.45f});
  return single("street_lamp", mats, b);
}

Model trafficCone() {
  std::vector<mp::Material> mats = {mat("orange", Color(1, 0.42f, 0.05f, 1), 0.5f), mat("reflector", Color(0.95f, 0.95f, 0.95f, 1), 0.7f),
                                    mat("base", Color(0.1f, 0.1f, 0.1f, 1), 0.3f)};
  MeshBuilder b;
  b.setMaterial(2);
  b.addBox({0, 0.02f, 0}, {0.4f, 0.04f, 0.4f});
  b.setMaterial(0);
  // The cone is cut into three lathes because a material applies to a whole shape. Neighbours
  // share their edge points, radius 0.115 at 0.3 and 0.085 at 0.5, and have to be changed together
  // or a step appears. The outer two close on the axis; the reflector is an open band.
  b.addLathe({{0, 0.04f}, {0.16f, 0.04f}, {0.115f, 0.3f}}, 20);
  b.setMaterial(1);
  b.addLathe({{0.115f, 0.3f}, {0.085f, 0.5f}}, 20);
  b.setMaterial(0);
  b.addLathe({{0.085f, 0.5f}, {0.03f, 0.72f}, {0, 0.72f}}, 20);
  return single("traffic_cone", mats, b);
}

Model barrier() {
  std::vector<mp::Material> mats = {mat("concrete", Color(0.75f, 0.74f, 0.7f, 1), 0.1f),
                                    glow("reflector", Color(0.9f, 0.1f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 0.3f)};
  MeshBuilder b;
  // A 2 m concrete road barrier along X, 0.8 m high.
  b.setTransform(rotY(90));
  b.addExtrusion({{-0.3f, 0}, {0.3f, 0}, {0.3f, 0.08f}, {0.18f, 0.25f}, {0.08f, 0.8f}, {-0.08f, 0.8f}, {-0.18f, 0.25f}, {-0.3f, 0.08f}},
                 -1.0f, 1.0f, 10);
  b.setTransform(Mat4(1));
  b.setMaterial(1);
  // The barrier's sloping side is about 0.125 from the middle at height 0.55, so these 2 cm thick
  // plates are sunk halfway and follow the side. Changing the profile means working out this depth
  // again.
  for (float s : {-1.0f, 1.0f}) b.addBox({0.6f * s, 0.55f, -0.125f}, {0.12f, 0.08f, 0.02f});
  for (float s : {-1.0f, 1.0f}) b.addBox({0.6f * s, 0.55f, 0.125f}, {0.12f, 0.08f, 0.02f});
  return single("barrier", mats, b);
}

Model coin() {
  std::vector<mp::Material> mats = {glow("gold", Color(1, 0.78f, 0.2f, 1), Color(1, 0.7f, 0.1f, 1), 0.35f)};
  // glow sets smoothness 0.6 and no metal, so the coin's metallic shine has to be put in after the
  // material is made.
  mats[0].smoothness = 0.85f;
  mats[0].metallic = 1;
  MeshBuilder b;
  // Radius 0.5, faces towards -Z and +Z, centred (it spins about Y).
  b.setTransform(rotX(90));
  b.addLathe({{0, -0.06f}, {0.42f, -0.06f}, {0.5f, -0.03f}, {0.5f, 0.03f}, {0.42f, 0.06f}, {0, 0.06f}}, 28);
  // A smaller disc, 1 cm higher than the coin on both faces, gives the raised centre.
  b.addLathe({{0, -0.07f}, {0.3f, -0.07f}, {0.3f, 0.07f}, {0, 0.07f}}, 28);
  return single("coin", mats, b);
}

// Windows on a wall facing +Z (at z), rows x columns, lit by a fixed pattern.
void windowGrid(MeshBuilder& b, int litSlot, int darkSlot, Mat4 wall, float width, float y0, int rows, int cols, float floorH,
                float winW, float winH, int seed) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Centres the columns in equal shares of the width. With width 12 and 5 columns they are 2.4
      // apart, starting at -6 + 1.2 = -4.8.
      float x = -width * 0.5f + (float(c) + 0.5f) * width / float(cols);
      float y = y0 + float(r) * floorH;
      // Lights two of every five neighbouring windows in a row, shifted from row to row and by the
      // seed. In row 0 with seed 1 the remainders are 1, 4, 2, 0, 3, so columns 0 and 3 are lit.
      // The seed must not be negative: a negative remainder would count as lit.
      bool lit = ((r * 7 + c * 13 + seed) % 5) < 2;
      b.setMaterial(lit ? litSlot : darkSlot);
      b.setTransform(wall);
      // Half the depth in front of the wall plane puts the window's back on the wall and its front
      // 4 cm out. The last window's material stays selected in the builder, so callers choose
      // theirs again afterwards.
      b.addBox({x, y, 0.02f}, {winW, winH, 0.04f});
    }
  b.setTransform(Mat4(1));
}

// A wall transform: the face at distance d from the centre, turned to face `yaw`.
Mat4 wallAt(float yaw, float d) { return rotY(yaw) * at({0, 0, d}); }

Model apartment() {
  enum { Wall, Roof, Lit, Dark, Door };
  std::vector<mp::Material> mats = {mat("brick", Color(0.66f, 0.42f, 0.33f, 1), 0.1f), mat("roof", Color(0.3f, 0.3f, 0.32f, 1), 0.2f),
                                    glow("window_lit", Color(0.35f, 0.33f, 0.28f, 1), Color(1, 0.8f, 0.5f, 1), 1.2f),
                                    glass("window_dark"), mat("door", Color(0.3f, 0.2f, 0.15f, 1), 0.3f)};
  MeshBuilder b;
  const float W = 12, D = 10, H = 13;
  b.addBox({0, H * 0.5f, 0}, {W, H, D});
  b.setMaterial(Roof);
  b.addBox({0, H + 0.3f, 0}, {W + 0.3f, 0.6f, D + 0.3f});
  b.addBox({0, 0.5f, 0}, {W + 0.1f, 1.0f, D + 0.1f});
  // The front starts one storey higher and has three rows instead of four, which leaves the ground
  // floor to the door and the two shop-sized windows. The seeds 1 to 4 give the walls different
  // lit windows.
  windowGrid(b, Lit, Dark, wallAt(0, D * 0.5f), W, 4.2f, 3, 5, 3.0f, 1.3f, 1.6f, 1);
  windowGrid(b, Lit, Dark, wallAt(180, D * 0.5f), W, 1.6f, 4, 5, 3.0f, 1.3f, 1.6f, 2);
  windowGrid(b, Lit, Dark, wallAt(90, W * 0.5f), D, 1.6f, 4, 4, 3.0f, 1.2f, 1.6f, 3);
  windowGrid(b, Lit, Dark, wallAt(-90, W * 0.5f), D, 1.6f, 4, 4, 3.0f, 1.2f, 1.6f, 4);
  b.setMaterial(Door);
  // The door's face at 5.06 is 1 cm in front of the plinth round the foot of the building, which
  // stands 5 cm out from the wall; a thinner door would vanish in it.
  b.addBox({0, 1.2f, D * 0.5f + 0.03f}, {1.8f, 2.4f, 0.06f});
  b.setMaterial(Lit);
  for (float x : {-3.6f, 3.6f}) b.addBox({x, 1.7f, D * 0.5f + 0.03f}, {2.4f, 1.6f, 0.04f});
  return single("building_apartment", mats, b);
}

Model office() {
  enum { Wall, Band, Lit, Dark };
  std::vector<mp::Material> mats = {mat("concrete", Color(0.78f, 0.78f, 0.76f, 1), 0.2f),
                                    mat("frame", Color(0.25f, 0.27f, 0.3f, 1), 0.6f, 0.5f),
                                    glow("window_lit", Color(0.3f, 0.35f, 0.4f, 1), Color(0.75f, 0.8f, 0.9f, 1), 0.6f),
                                    glass("window_dark", Color(0.2f, 0.3f, 0.4f, 1))};
  MeshBuilder b;
  const float S = 14, H = 30;
  b.addBox({0, H * 0.5f, 0}, {S, H, S});
  b.setMaterial(Band);
  b.addBox({0, H + 0.6f, 0}, {S - 4, 1.2f, S - 4});
  // The plan is square, so the same distance and grid serve all four walls, and yaw / 90 gives the
  // seeds 0 to 3. The top row is centred at 2.0 + 8 * 3.2 = 27.6, so its windows end at 28.7,
  // below the roof at 30.
  for (int yaw : {0, 90, 180, 270}) windowGrid(b, Lit, Dark, wallAt(float(yaw), S * 0.5f), S, 2.0f, 9, 6, 3.2f, 1.9f, 2.2f, yaw / 90);
  return single("building_office", mats, b);
}

Model shop() {
  enum { Wall, Awning, Lit, Sign, Roof };
  std::vector<mp::Material> mats = {mat("plaster", Color(0.92f, 0.87f, 0.76f, 1), 0.1f), mat("awning", Color(0.7f, 0.15f, 0.15f, 1), 0.2f),
                                    glow("window_lit", Color(0.4f, 0.38f, 0.32f, 1), Color(1, 0.9f, 0.7f, 1), 1.4f),
                                    glow("sign", Color(0.15f, 0.3f, 0.6f, 1), Color(0.4f, 0.7f, 1.0f, 1), 2.0f),
                                    mat("roof", Color(0.35f, 0.33f, 0.32f, 1), 0.2f)};
  MeshBuilder b;
  const float W = 10, D = 8, H = 4.5f;
  b.addBox({0, H * 0.5f, 0}, {W, H, D});
  b.setMaterial(Roof);
  b.addBox({0, H + 0.2f, 0}, {W + 0.2f, 0.4f, D + 0.2f});
  b.setMaterial(Lit);
  b.addBox({-2.2f, 1.5f, D * 0.5f + 0.02f}, {4.2f, 2.2f, 0.04f});
  b.addBox({3.0f, 1.3f, D * 0.5f + 0.02f}, {1.6f, 2.6f, 0.04f});
  b.setMaterial(Sign);
  b.addBox({0, 3.75f, D * 0.5f + 0.05f}, {6.0f, 0.7f, 0.1f});
  b.setMaterial(Awning);
  b.setTransform(at({-2.2f, 2.9f, D * 0.5f + 0.6f}) * rotX(-20));
  b.addBox({0, 0, 0}, {4.6f, 0.05f, 1.3f});
  return single("building_shop", mats, b);
}

Model parkedCar() {
  enum { Paint, Glass, Tyre, Head, Tail, Trim };
  std::vector<mp::Material> mats = {mat("paint", Color(0.2f, 0.4f, 0.7f, 1), 0.75f), glass(), mat("tyre", Color(0.08f, 0.08f, 0.09f, 1), 0.15f),
                                    glow("headlight", Color(1, 1, 0.95f, 1), Color(1, 0.96f, 0.85f, 1), 0.6f),
                                    glow("taillight", Color(0.7f, 0.05f, 0.05f, 1), Color(1, 0.1f, 0.05f, 1), 0.4f),
                                    mat("trim", Color(0.12f, 0.12f, 0.13f, 1), 0.3f)};
  MeshBuilder b;
  // 4.3 m long, 1.8 m wide, 1.45 m high; wheels part of the model.
  b.setTransform(rotY(90));
  // Side profile (Z forward is X of the profile after the turn), extruded across.
  b.addExtrusion({{-2.15f, 0.3f}, {2.15f, 0.3f}, {2.15f, 0.75f}, {1.1f, 0.9f}, {0.5f, 1.4f}, {-1.1f, 1.42f}, {-1.9f, 1.0f}, {-2.15f, 0.85f}},
                 -0.9f, 0.9f, 25);
  b.setTransform(Mat4(1));
  b.setMaterial(Glass);
  b.setTransform(rotY(90));
  // This outline lies wholly inside the body's, so its slanted faces are hidden in the paint. Only
  // the two flat ends show, 1 cm outside the body's sides, and they make the side windows.
  b.addExtrusion({{1.0f, 0.93f}, {0.48f, 1.34f}, {-1.05f, 1.36f}, {-1.75f, 1.0f}}, -0.91f, 0.91f, 5);
  b.setTransform(Mat4(1));
  b.setMaterial(Trim);
  b.addBox({0, 0.42f, 2.17f}, {1.7f, 0.18f, 0.06f});
  b.addBox({0, 0.42f, -2.17f}, {1.7f, 0.18f, 0.06f});
  b.setMaterial(Head);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 0.65f, 0.66f, 2.16f}, {0.3f, 0.12f, 0.04f});
  b.setMaterial(Tail);
  for (float s : {-1.0f, 1.0f}) b.addBox({s * 0.7f, 0.75f, -2.16f}, {0.3f, 0.12f, 0.04f});
  for (float z : {1.35f, -1.35f})
    for (float s : {-1.0f, 1.0f}) {
      // Mirroring X for the left wheels turns the side with the nuts outwards there as well. The
      // mirror is applied before the move; the other way round it would send the left wheels over
      // to the right. Height 0.32 equals the radius, so the tyres touch the ground.
      Mat4 w = at({s * 0.82f, 0.32f, z}) * glm::scale(Mat4(1), Vec3(s, 1, 1));
      MeshBuilder wheel;
      // Tyre and rim both go into slot 0 of the small mesh, so a parked car's wheel is a single
      // dark piece and the model needs no rim material.
      wheelInto(wheel, 0.32f, 0.2f, 0, 0, 5);
      b.setTransform(w);
      b.setMaterial(Tyre);
      b.addMesh(*wheel.build());
    }
  b.setTransform(Mat4(1));
  return single("parked_car", mats, b);
}

Model fence() {
  std::vector<mp::Material> mats = {mat("wood", Color(0.55f, 0.4f, 0.26f, 1), 0.1f)};
  MeshBuilder b;
  // 2 m along X, posts at both ends (shared with the neighbour when placed every 2 m).
  for (float x : {-1.0f, 1.0f}) b.addBox({x, 0.6f, 0}, {0.1f, 1.2f, 0.1f});
  for (float y : {0.4f, 0.95f}) b.addBox({0, y, 0.06f}, {2.0f, 0.14f, 0.03f});
  return single("fence", mats, b);
}

Model fuelStation() {
  enum { Canopy, Pillar, Light, Pump, Screen, Sign };
  std::vector<mp::Material> mats = {mat("canopy", Color(0.95f, 0.95f, 0.95f, 1), 0.3f), mat("pillar", Color(0.8f, 0.2f, 0.15f, 1), 0.4f),
                                    glow("canopy_light", Color(1, 1, 1, 1), Color(1, 0.98f, 0.92f, 1), 3.0f),
                                    mat("pump", Color(0.85f, 0.85f, 0.82f, 1), 0.4f),
                                    glow("pump_screen", Color(0.1f, 0.2f, 0.1f, 1), Color(0.3f, 1.0f, 0.4f, 1), 1.0f),
                                    glow("sign", Color(0.8f, 0.2f, 0.15f, 1), Color(1, 0.3f, 0.2f, 1), 1.5f)};
  MeshBuilder b;
  // Canopy 10 x 7 m at 4.6 m over two pumps on an island; sign post at x 7.
  b.addBox({0, 4.9f, 0}, {10, 0.6f, 7});
  b.setMaterial(Light);
  // The light panels reach 1 cm below the canopy's underside at 4.6, just enough to be seen from
  // beneath.
  for (float x : {-3.0f, 0.0f, 3.0f}) b.addBox({x, 4.59f, 0}, {1.8f, 0.02f, 4.5f});
  b.setMaterial(Pillar);
  for (float x : {-4.0f, 4.0f}) b.addBox({x, 2.3f, 0}, {0.4f, 4.6f, 0.4f});
  b.setMaterial(Pump);
  b.addBox({0, 0.1f, 0}, {7.0f, 0.2f, 1.4f});
  for (float x : {-2.0f, 2.0f}) b.addRoundedBox({x, 0.95f, 0}, {0.8f, 1.5f, 0.5f}, 0.06f, 2);
  b.setMaterial(Screen);
  for (float x : {-2.0f, 2.0f})
    for (float s : {-1.0f, 1.0f}) b.addBox({x, 1.3f, s * 0.26f}, {0.4f, 0.25f, 0.02f});
  b.setMaterial(Pillar);
  b.addBox({7.0f, 2.5f, 0}, {0.25f, 5.0f, 0.25f});
  b.setMaterial(Sign);
  b.addBox({7.0f, 5.3f, 0}, {0.3f, 1.6f, 2.0f});
  return single("fuel_station", mats, b);
}

Model finishArch() {
  enum { Pillar, Banner, Lamp };
  std::vector<mp::Material> mats = {mat("pillar", Color(0.9f, 0.9f, 0.92f, 1), 0.4f), mat("banner", Color(1, 1, 1, 1), 0.2f),
                                    glow("lamp", Color(1, 1, 0.9f, 1), Color(1, 0.95f, 0.8f, 1), 2.5f)};
  MeshBuilder b;
  // 12 m clear span, 6 m to the banner; the road runs along Z through it.
  for (float x : {-6.5f, 6.5f}) b.addRoundedBox({x, 3.5f, 0}, {1.0f, 7.0f, 1.0f}, 0.2f, 3);
  b.setMaterial(Banner);
  for (int i = 0; i < 14; ++i)
    for (int j = 0; j < 2; ++j) {
      // Checks come from the builder's colour on a white material, not from a texture: neighbours
      // differ because i + j changes by one. Fourteen squares of 12/14 m fill the span between the
      // pillars' inner faces, the first one centred at about -5.57.
      b.setColor((i + j) % 2 ? Color(0.05f, 0.05f, 0.05f, 1) : Color(1, 1, 1, 1));
      b.addBox({-6.0f + 12.0f * (float(i) + 0.5f) / 14.0f, 6.25f + 0.5f * float(j), 0}, {12.0f / 14.0f, 0.5f, 0.3f});
    }
  // The last square may have left the builder black, so the colour is put back before the lamps.
  b.setColor(Color(1, 1, 1, 1));
  b.setMaterial(Lamp);
  for (int i = 0; i < 6; ++i) b.addSphere({-5.0f + 2.0f * float(i), 5.9f, 0.2f}, 0.12f, 8, 6);
  return single("finish_arch", mats, b);
}

Model busStop() {
  enum { Frame, Glass, Roof, Bench, Sign };
  mp::Material g = glass("glass", Color(0.7f, 0.8f, 0.85f, 0.35f));
  // Here the panes are seen from both sides and the people behind them should show, so the alpha
  // of 0.35 needs the Transparent kind; glass() alone gives Lit.
  g.kind = MaterialKind::Transparent;
  std::vector<mp::Material> mats = {mat("frame", Color(0.25f, 0.27f, 0.3f, 1), 0.6f, 0.7f), g, mat("roof", Color(0.35f, 0.37f, 0.4f, 1), 0.4f),
                                    mat("bench", Color(0.5f, 0.35f, 0.22f, 1), 0.2f),
                                    glow("sign", Color(0.95f, 0.95f, 0.9f, 1), Color(1, 0.95f, 0.8f, 1), 1.2f)};
  MeshBuilder b;
  // 4 m wide shelter open towards +Z (the road), back wall at z -0.7.
  for (float x : {-2.0f, 2.0f})
    for (float z : {-0.7f, 0.7f}) b.addBox({x, 1.25f, z}, {0.08f, 2.5f, 0.08f});
  b.setMaterial(Roof);
  b.addRoundedBox({0, 2.55f, 0}, {4.4f, 0.12f, 1.8f}, 0.04f, 2);
  b.setMaterial(Bench);
  b.addBox({0, 0.45f, -0.45f}, {3.0f, 0.06f, 0.4f});
  for (float x : {-1.3f, 1.3f}) b.addBox({x, 0.22f, -0.45f}, {0.06f, 0.44f, 0.3f});
  b.setMaterial(Sign);
  b.addBox({2.2f, 2.0f, 0.7f}, {0.05f, 0.6f, 0.5f});
  b.setMaterial(Glass);
  // Panes fit between the 8 cm posts: 4.0 - 0.08 = 3.92 across the back and 1.4 - 0.08 = 1.32 at
  // the sides, so glass and posts touch without overlapping.
  b.addBox({0, 1.3f, -0.7f}, {3.92f, 2.1f, 0.02f});
  for (float x : {-2.0f, 2.0f}) b.addBox({x, 1.3f, 0}, {0.02f, 2.1f, 1.32f});
  return single("bus_stop", mats, b);
}

}  // namespace

// A new model has to be added here to be written. Its name must differ from the others, since
// generate() uses it as the key and a second model of the same name would replace the first.
std::vector<Model> buildModelSet() {
  std::vector<Model> set;
  set.push_back(busBody());
  set.push_back(wheelModel("bus_wheel", 0.5f, 0.3f, Color(0.75f, 0.76f, 0.78f, 1), 8));
  set.push_back(truckCab());
  set.push_back(truckSteeringWheel());
  set.push_back(truckFlatbed());
  set.push_back(truckTipper());
  set.push_back(truckTank());
  set.push_back(truckBox());
  set.push_back(wheelModel("truck_wheel", 0.52f, 0.36f, Color(0.8f, 0.8f, 0.82f, 1), 10));
  set.push_back(trailer());
  set.push_back(passenger());
  set.push_back(conifer());
  set.push_back(broadleaf());
  set.push_back(rock());
  set.push_back(cactus());
  set.push_back(streetLamp());
  set.push_back(trafficCone());
  set.push_back(barrier());
  set.push_back(coin());
  set.push_back(apartment());
  set.push_back(office());
  set.push_back(shop());
  set.push_back(parkedCar());
  set.push_back(fence());
  set.push_back(fuelStation());
  set.push_back(finishArch());
  set.push_back(busStop());
  return set;
}

namespace {

// Value noise that tiles over `period` cells, from a fixed hash.
float hashAt(int x, int y, int period) {
  // Brings a coordinate into 0 to period - 1 even when it is negative, where % alone would give a
  // negative result: -1 with period 128 becomes 127. period must be above zero.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  // Unsigned arithmetic wraps in a defined way, so the same cell gives the same value on every
  // platform. The lowest 16 bits of the mix become a number from 0 to 1, both included.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}
// Blends the hashes of a cell's four corners. The curve 3f² - 2f³ is flat at both ends, so no
// creases show at cell borders. The right neighbour of the last cell wraps to the first: with
// period 8, u 7.5 mixes cells 7 and 0 equally, which makes the pattern tile.
float noise(float u, float v, int period) {
  int x = int(std::floor(u)), y = int(std::floor(v));
  float fx = u - float(x), fy = v - float(y);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hashAt(x, y, period), b = hashAt(x + 1, y, period), c = hashAt(x, y + 1, period), d = hashAt(x + 1, y + 1, period);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Asks the callback for a colour once per pixel, row by row, and packs it as three bytes; alpha is
// dropped. The parameter at hides the transform helper of the same name in here.
std::string png(int size, const std::function<Color(int, int)>& at) {
  std::vector<unsigned char> px(size_t(size * size * 3));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color c = at(x, y);
      unsigned char* p = &px[size_t((y * size + x) * 3)];
      // Clamped first, because a bright asphalt speck can exceed 1 and would not fit a byte.
      // Adding 0.5 rounds to the nearest step: 0.5 becomes 128.
      p[0] = (unsigned char)(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = (unsigned char)(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = (unsigned char)(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
    }
  return tools::pngBytes(size, size, 3, px);
}

}  // namespace

std::vector<GeneratedFile> generateTextures() {
  const int n = 128;
  // Sums four layers of noise, each with twice the cells and half the strength of the one before.
  // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, so the result stays just below 1.
  // Every layer has a whole number of cells across the image, so the sum tiles too. With base 8
  // the finest cells are 2 pixels wide.
  auto fbm = [&](int x, int y, int base) {
    float u = float(x) / float(n), v = float(y) / float(n), s = 0, amp = 0.5f;
    for (int o = 0; o < 4; ++o) {
      int per = base << o;
      s += amp * noise(u * float(per), v * float(per), per);
      amp *= 0.5f;
    }
    return s;
  };
  std::vector<GeneratedFile> out;
  // Near white with a grain, so materials tint it: asphalt grey, grass green.
  out.push_back({"asphalt.png", png(n, [&](int x, int y) {
                   // The grain lies between 0.78 and about 0.99; on top of it roughly 3 pixels in
                   // 100, those whose hash is above 0.97, get a bright speck.
                   float g = 0.78f + 0.22f * fbm(x, y, 8) + (hashAt(x, y, n) > 0.97f ? 0.15f : 0.0f);
                   return Color(g, g, g, 1);
                 })});
  out.push_back({"pavement.png", png(n, [&](int x, int y) {
                   // Joints are the first 2 of every 64 pixels. As 64 divides the image size of
                   // 128, the grid carries on unbroken where tiles meet.
                   bool joint = x % 64 < 2 || y % 64 < 2;  // 0.5 m slabs
                   float g = joint ? 0.6f : 0.85f + 0.15f * fbm(x, y, 4);
                   return Color(g, g, g, 1);
                 })});
  out.push_back({"grass.png", png(n, [&](int x, int y) {
                   float g = 0.7f + 0.3f * fbm(x, y, 8);
                   float blade = hashAt(x, y * 3, n);
                   // Green keeps the full value while red gets 0.9 to 1.0 of it and blue 0.85 to
                   // 0.95, so the per-pixel variation shifts the hue slightly without leaving near
                   // white.
                   return Color(g * (0.9f + 0.1f * blade), g, g * (0.85f + 0.1f * blade), 1);
                 })});
  return out;
}

// Turns the models into .glb bytes in the order of the set; the model's name alone decides the
// file's name.
std::vector<GeneratedFile> generateFiles() {
  std::vector<GeneratedFile> out;
  for (const Model& m : buildModelSet()) out.push_back({m.name + ".glb", writeGlb(m)});
  return out;
}

// The entry point that main hands to the tool: keys are paths below the content folder. The lists
// are temporaries that live until their loop ends, so the bytes can be moved out of them instead
// of copied.
tools::Files generate() {
  tools::Files files;
  for (auto& f : generateFiles()) files["models/" + f.name] = std::move(f.text);
  for (auto& f : generateTextures()) files["textures/" + f.name] = std::move(f.text);
  return files;
}

}  // namespace modelgen
