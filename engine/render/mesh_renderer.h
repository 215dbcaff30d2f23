#pragma once
// Draws a mesh (a file or a generated primitive) with one material per pass.
// The renderer's object is visible while any live camera would draw it (in the
// frustum, its layer in the culling mask, within the layer's cull distance);
// entering and leaving that state calls onBecameVisible / onBecameInvisible on
// the behaviours of the same object, during the render step.
//
// Materials: sharedMaterial() is the asset, shared by every renderer that uses
// it. material() gives this renderer its own copy on first use, as players of
// editor-made games expect, so writes through it change this renderer only.

#include <memory>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"

namespace mp {

class MeshRenderer : public Component {
 public:
  AssetRef<Mesh> mesh;                        ///< a mesh file; takes precedence over `primitive`
  PrimitiveType primitive = PrimitiveType::None;
  std::vector<AssetRef<Material>> materials;  ///< one draw per entry, in order
  bool castShadows = true;
  bool receiveShadows = true;

  /// The mesh drawn: the file, else the primitive; nullptr when neither.
  std::shared_ptr<Mesh> drawnMesh() const;
  void setMesh(std::shared_ptr<Mesh> m);

  /// The first material as shared; nullptr when there is none.
  Material* sharedMaterial() const;
  void setSharedMaterial(std::shared_ptr<Material> m);
  /// This renderer's own instance of the first material (made on first call; a
  /// new default lit material when there is none).
  Material* material();
  /// Replaces the first material (shared; a later material() copies it again).
  void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
  /// Whether material() has made this renderer's own copy.
  bool hasOwnMaterial() const { return ownMaterial_; }

  /// World-space bounds of the drawn mesh (kept until the object moves or the mesh changes).
  const Bounds& worldBounds() const;
  /// Whether the object has moved since a shadow map first drew it (asked by the
  /// shadow passes only): such casters are drawn every frame over a kept map of
  /// the still ones.
  bool movedSinceShadowed() const;
  /// Seen by any camera in the last render step.
  bool isVisible() const { return visible_; }

  static std::vector<MeshRenderer*> allRenderers();
  /// Live renderers without copying (entries may be stale handles): the render path.
  static const std::vector<Ref<MeshRenderer>>& liveRenderers();
  /// Changes whenever a renderer joins or leaves the live list.
  static uint64_t liveChanges();
  void onEnable() override;
  void onDisable() override;

  // Render step bookkeeping (Renderer only).
  void setVisible(bool v) { visible_ = v; }
  /// Moves the renderers switched off while seen into `out` (its old entries dropped).
  static void takeDisabledWhileVisible(std::vector<Ref<MeshRenderer>>& out);

 private:
  static void compactLive();

  size_t liveSlot_ = 0;  ///< index in the live list, so leaving it is O(1)
  bool visible_ = false;
  bool ownMaterial_ = false;
  mutable Bounds bounds_;
  mutable const Mesh* boundsMesh_ = nullptr;
  mutable uint32_t boundsPose_ = 0, boundsMeshVersion_ = 0;
  mutable bool boundsValid_ = false;
  mutable uint32_t shadowPose_ = 0;
  mutable bool shadowSeen_ = false, shadowMoved_ = false;
};

}  // namespace mp
