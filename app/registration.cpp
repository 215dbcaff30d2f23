/*
 * Makes the program's component types known to the type registry and tells the asset system which
 * type each content folder holds. It calls the register function of each module in turn, then maps
 * the folders. A static flag lets repeated calls return without doing anything, so callers need
 * not track whether it has run.
 */
#include "app/registration.h"

#include "app/physics_demo.h"
#include "app/start_menu.h"
#include "engine/anim/anim_types.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_types.h"
#include "engine/core/assets.h"
#include "engine/physics/physics_types.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/register_render_types.h"
#include "engine/render/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/register_ui_types.h"
#include "game/bus/menus/register_menu_types.h"
#include "game/bus/play/register_play_types.h"
#include "game/shared/settings/register_settings_types.h"
#include "game/truck/menus/register_truck_menu_types.h"
#include "game/truck/play/truck_play_types.h"
#include "game/truck/vehicle/truck_vehicle_types.h"
#include "kits/buscar/register_buscar_types.h"
#include "kits/effects/bloom.h"

namespace mp::app {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a nested call would return at once instead of registering twice.
  done = true;
  registerPhysicsTypes();
  registerAnimTypes();
  registerAudioTypes();
  registerRenderTypes();
  registerUiTypes();
  buscar::registerBuscarTypes();
  game::registerPlayTypes();
  Bloom::registerType();
  game::registerSettingsTypes();
  game::registerTruckMenuTypes();
  game::registerMenuTypes();
  DemoDriver::registerType();
  DemoGate::registerType();
  DemoCamera::registerType();
  StartMenu::registerType();
  Turntable::registerType();
  game::registerTruckPlayTypes();
  game::registerTruckVehicleTypes();
  // What the content check loads each file of these folders as.
  Assets::registerFolder<Material>("materials");
  Assets::registerFolder<Texture>("textures");
  // The mapping goes from folder to type, so two folders can share Mesh.
  Assets::registerFolder<Mesh>("meshes");
  Assets::registerFolder<Mesh>("models");
  Assets::registerFolder<AudioClip>("sounds");
  Assets::registerFolder<Font>("fonts");
}

}  // namespace mp::app
