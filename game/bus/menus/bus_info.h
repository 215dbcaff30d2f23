#pragma once
// One bus of the garage catalogue, as the menu scene describes it.

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/render/mesh_renderer.h"
#include "game/shared/play/option_info.h"

namespace game {

struct BusInfo {
  std::string busName;                             ///< identity and key of its unlock state
  mp::Ref<mp::SceneObject> busModel;               ///< its display model, hidden unless shown
  int price = 0;                                   ///< coins; below 1 is free
  int watchAdToUnlock = 0;                         ///< rewarded ads that unlock it
  std::vector<mp::Ref<mp::MeshRenderer>> flagsRenders;
  std::vector<mp::Ref<mp::MeshRenderer>> stickerRenders;
  std::vector<FlagInfo> flags;
  std::vector<SteeringInfo> steerings;
  std::vector<StickerInfo> stickers;
  std::vector<HornInfo> horns;

  static void describe(mp::RecordFields<BusInfo>& f) {
    f.field("busName", &BusInfo::busName)
        .field("busModel", &BusInfo::busModel)
        .field("price", &BusInfo::price)
        .field("watchAdToUnlock", &BusInfo::watchAdToUnlock)
        .field("flagsRenders", &BusInfo::flagsRenders)
        .field("stickerRenders", &BusInfo::stickerRenders)
        .field("flags", &BusInfo::flags)
        .field("steerings", &BusInfo::steerings)
        .field("stickers", &BusInfo::stickers)
        .field("horns", &BusInfo::horns);
  }
};

}  // namespace game
