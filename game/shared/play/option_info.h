#pragma once
// Customisation option records shared by every bus: name plus the asset that
// dresses the bus (flag and sticker materials, the steering-wheel sprite, the
// horn clip).

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"

namespace game {

struct FlagInfo {
  std::string flagName;
  mp::AssetRef<mp::Material> material;
  static void describe(mp::RecordFields<FlagInfo>& f) {
    f.field("flagName", &FlagInfo::flagName).field("material", &FlagInfo::material);
  }
};

struct SteeringInfo {
  std::string steeringName;
  mp::AssetRef<mp::Sprite> image;
  static void describe(mp::RecordFields<SteeringInfo>& f) {
    f.field("steeringName", &SteeringInfo::steeringName).field("image", &SteeringInfo::image);
  }
};

struct StickerInfo {
  std::string stickerName;
  mp::AssetRef<mp::Material> material;
  static void describe(mp::RecordFields<StickerInfo>& f) {
    f.field("stickerName", &StickerInfo::stickerName).field("material", &StickerInfo::material);
  }
};

struct HornInfo {
  std::string hornName;
  mp::AssetRef<mp::AudioClip> audio;
  static void describe(mp::RecordFields<HornInfo>& f) {
    f.field("hornName", &HornInfo::hornName).field("audio", &HornInfo::audio);
  }
};

}  // namespace game
