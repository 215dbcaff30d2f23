#pragma once
// GL side of the renderer (internal): programs, render targets, uploads and the
// passes of one camera. Needs a current GL 3.3 context for its whole life.

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace mp {

class Camera;
class MeshRenderer;
class ParticleSystem;
class Light;

namespace detail {

/// Binds a texture to a unit, uploading it when it changed (or the context did).
void bindTextureTo(const Texture& t, int unit, bool allowMips);


class Program {
 public:
  Program() = default;
  ~Program();
  [[nodiscard]] bool build(const char* vs, const char* fs, const char* name);
  void use() const;
  int loc(const char* name) const;
  unsigned id() const { return id_; }
  bool built() const { return id_ != 0; }
  /// Hands the program over to the caller, who deletes it.
  unsigned take() {
    unsigned i = id_;
    id_ = 0;
    return i;
  }

 private:
  unsigned id_ = 0;
};

struct Target {
  unsigned fbo = 0, color = 0, depth = 0;  ///< color: texture (or renderbuffer when multisampled)
  int width = 0, height = 0, samples = 1;
  void release();
  [[nodiscard]] bool make(int w, int h, int samples, bool withDepth);
};

class RenderDevice {
 public:
  RenderDevice();
  ~RenderDevice();
  [[nodiscard]] bool init(std::string& error);

  /// Sizes the targets for a frame of w x h pixels.
  [[nodiscard]] bool beginFrame(int w, int h);
  /// Draws one camera's view of the given renderers into the frame.
  void drawCamera(const Camera& cam, const std::vector<MeshRenderer*>& visible,
                  const std::vector<ParticleSystem*>& particles);
  /// Resolves multisampling and runs the cameras' image effects; after this the
  /// frame's image is in finalTarget().
  void endScene(const std::vector<Camera*>& cameras);
  const Target& finalTarget() const { return *final_; }
  /// Shows the final image in the default framebuffer, scaled to `w` x `h`.
  void present(int w, int h);
  int drawCalls() const { return drawCalls_; }
  void resetCounters() { drawCalls_ = 0; }

  void bindMesh(const Mesh& m);
  void bindTexture(const Texture& t, int unit);

 private:
  void drawSky(const Camera& cam, const Mat4& viewProj);
  void shadowPass(const Camera& cam, const std::vector<MeshRenderer*>& visible, Mat4& shadowViewProj);
  void drawParticles(const Camera& cam, const Mat4& viewProj, const std::vector<ParticleSystem*>& systems);
  void setLights(const MeshRenderer& r);
  /// Builds a program on first use (start-up compiles only what a frame needs).
  bool ready(Program& p, const char* vs, const char* fs, const char* name);
  bool litReady();

  Program lit_, sky_, depth_, particle_;
  Target ms_, scene_, post_, shadow_;
  Target* final_ = &scene_;
  unsigned emptyVao_ = 0, particleVao_ = 0, particleVbo_ = 0;
  int frameW_ = 0, frameH_ = 0, samples_ = 1;
  int drawCalls_ = 0;
  bool failed_ = false;
  std::vector<float> particleScratch_;
};

}  // namespace detail
}  // namespace mp
