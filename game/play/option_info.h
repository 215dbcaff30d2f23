#pragma once
// Customisation option records shared by every bus: name plus the asset that
// dresses the bus (flag and sticker materials, the steering-wheel sprite, the
// horn clip).

#include <string>

#include "engine/core/assets.h"

namespace mp {
class Material;
class Sprite;
class AudioClip;
}  // namespace mp

namespace game {

struct FlagInfo {
  std::string flagName;
  mp::AssetRef<mp::Material> material;
};

struct SteeringInfo {
  std::string steeringName;
  mp::AssetRef<mp::Sprite> image;
};

struct StickerInfo {
  std::string stickerName;
  mp::AssetRef<mp::Material> material;
};

struct HornInfo {
  std::string hornName;
  mp::AssetRef<mp::AudioClip> audio;
};

}  // namespace game
