#pragma once
// GL side of the renderer (internal): programs, render targets, uploads and the
// passes of one camera. Needs a current GL 3.3 context for its whole life.
//
// A camera's opaque surfaces are drawn in batches: parts with the same mesh,
// submesh and material within one 32 m cell of the ground are one instanced
// draw, so a street of a thousand repeated pieces costs a few dozen draws. Each
// batch takes the lights with the most effect on it (the level's budget, more
// for large objects such as roads and terrain), lit per pixel. What is drawn and
// in which batches is worked out first, without GL (DrawList, draw_list.h).

#include <array>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace mp {

class Camera;
class MeshRenderer;
class ParticleSystem;
class Light;
class ProgramCache;

namespace detail {

/// Binds a texture to a unit, uploading it when it changed (or the context did).
void bindTextureTo(const Texture& t, int unit, bool allowMips);


/// Vertex data made afresh every frame (instances, particles, UI quads). Writes
/// go one after another into one buffer, never over data a draw may still read,
/// so nothing waits and nothing is reallocated: with persistent mapping (GL 4.4
/// or ARB_buffer_storage) the buffer is mapped once, else each write maps its
/// range unsynchronised. When it is full the storage is replaced and writing
/// starts again at the front (every few hundred frames at a steady load).
class StreamBuffer {
 public:
  StreamBuffer() = default;
  ~StreamBuffer();
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;
  /// Copies `bytes` in, leaves the buffer bound to GL_ARRAY_BUFFER and returns
  /// the data's byte offset in it.
  size_t write(const void* data, size_t bytes);
  unsigned id() const { return id_; }
  /// Times the storage was replaced (tests watch it stay put).
  int renewals() const { return renewals_; }

 private:
  void renew(size_t atLeast);
  void release();
  unsigned id_ = 0;
  void* mapped_ = nullptr;  ///< persistent mapping, when there is one
  size_t capacity_ = 0, head_ = 0;
  uint64_t context_ = 0;
  int renewals_ = 0;
};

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
  unsigned fbo = 0, color = 0, depth = 0;  ///< color: texture (multisample texture when multisampled)
  unsigned colorBuffer = 0;                 ///< WebGL 2: the multisampled colour, a renderbuffer (no texture)
  int width = 0, height = 0, samples = 1;
  void release();
  [[nodiscard]] bool make(int w, int h, int samples, bool withDepth);
};

/// Uniform locations of a lit program.
struct LitLocs {
  int colorLinear, specPower, specNorm, viewProj, shadowViewProj, spotShadowViewProj, uvTransform, worldUv, shadowNormalOffset, color, tex, emissionTex,
      emission, smoothness, metallic, ambient, sunDir, sunColor, skyColor, horizonColor,
      groundColor, lightCount, lightPos, lightColor, lightDir, cameraPos, exposure, fogColor, fogParams,
      shadowMap, shadowTexel, spotShadowMap, spotShadowTexel, farShadowViewProj, farShadowNormalOffset, farShadowMap,
      farShadowTexel;
};

class RenderDevice {
 public:
  static constexpr int kLightSlots = 16;  ///< the most lights one draw takes
  RenderDevice();
  ~RenderDevice();
  [[nodiscard]] bool init(std::string& error);

  /// Sizes the targets for a frame of w x h pixels.
  [[nodiscard]] bool beginFrame(int w, int h);
  /// Draws one camera's view of the given renderers into the frame.
  void drawCamera(const Camera& cam, const std::vector<MeshRenderer*>& visible,
                  const std::vector<ParticleSystem*>& particles);
  /// Resolves multisampling and runs the cameras' image effects, then with
  /// `smooth` the edge smoothing pass; after this the frame's image is in finalTarget().
  void endScene(const std::vector<Camera*>& cameras, bool smooth);
  const Target& finalTarget() const { return *final_; }
  /// Shows the final image in the default framebuffer, scaled to `w` x `h`, with
  /// `smooth` smoothing its edges on the way (the same filter as the pass, at the
  /// cost of this draw alone). Leaves the default framebuffer bound at that size.
  void present(int w, int h, bool smooth = false);
  int drawCalls() const { return drawCalls_; }
  /// Shadow maps drawn since the device was made (still scenes keep theirs).
  int shadowMapsDrawn() const { return shadowMapsDrawn_; }
  /// Times the instance stream's storage was replaced.
  int instanceStreamRenewals() const { return instances_.renewals(); }
  void resetCounters() { drawCalls_ = 0; }

  void bindMesh(const Mesh& m);
  void bindTexture(const Texture& t, int unit);

 private:
  /// What one camera's draws share.
  struct CameraPass {
    Mat4 viewProj{1}, shadowViewProj{1}, spotViewProj{0};
    Vec3 position{0};
    bool shadows() const { return shadowViewProj != Mat4(1); }
  };
  /// Clears the viewport as the camera asks (a skybox: depth only, the sky comes later).
  void clearView(const Camera& cam);
  /// Draws the list's batches with the lit programs; with `sky`, that camera's
  /// sky after the opaque ones, before the blended ones.
  void submit(const DrawList& list, const CameraPass& pass, const Camera* sky);
  /// Sets the camera's uniforms on the lit program in use.
  void cameraUniforms(const CameraPass& pass);
  void drawSky(const Camera& cam, const Mat4& viewProj);
  void shadowPass(const Camera& cam, Mat4& shadowViewProj);
  void spotShadowPass(const Camera& cam, Mat4& spotViewProj);
  /// What a shadow map was last drawn from.
  struct CasterKey {
    const Mesh* mesh;
    uint32_t meshVersion, firstIndex, indexCount;
    bool mirrored;
    bool operator==(const CasterKey&) const = default;
  };
  struct CasterCache {
    unsigned fbo = 0;
    int size = 0;
    Mat4 viewProj{0};
    std::vector<CasterKey> keys;
    std::vector<float> instances;
  };
  /// With `farOnly`, casters that have ever moved and small ones are left out (see farCascade()).
  const Target& drawDepthCasters(Target& map, CasterCache& cache, const Mat4& viewProj, Target* moving,
                                 bool farOnly = false);
  /// The sun's second, coarser map over a box a few times the first one's reach:
  /// shadows of still casters (buildings, trees) beyond where the first map ends.
  void farCascade(const Camera& cam, float nearReach);
  /// The far map's matrix, sampler and offsets for the lit program in use.
  void farCascadeUniforms();
  bool drawCasterSet(Target& map, CasterCache& cache, const Mat4& viewProj, const Target* under);
  void drawParticles(const Camera& cam, const Mat4& viewProj, const std::vector<ParticleSystem*>& systems);
  void collectViewLights(const Camera& cam, const Mat4& viewProj);
  /// Picks the lights with the most effect on `b` into the light slots; returns how many.
  int chooseLights(const Bounds& b, bool large);
  /// Hands the first `n` light slots to the lit program in use.
  void uploadLights(int n);
  void setMaterial(const Material& m);
  /// The model matrices and fades of parts[first, first + count) into instanceData_.
  void fillInstances(const std::vector<DrawPart>& parts, size_t first, size_t count);
  /// Writes instanceData_ to the instance stream; returns its byte offset there.
  size_t streamInstances();
  /// One instanced draw of parts [first, first + count) of the streamed data at
  /// `base`, with the bound mesh; `chunked`: on software GL, split and flushed
  /// every so many indices.
  void drawInstances(const SubMesh& sub, size_t base, size_t first, size_t count, bool chunked = true);
  void edgeSmoothing();
  /// Averages the multisampled frame's samples into scene_.
  void resolve();
  /// Builds a program on first use (start-up compiles only what a frame needs).
  bool ready(Program& p, const char* vs, const char* fs, const char* name);
  struct LitProgram {
    uint32_t key = 0;  ///< the switches it is built with
    Program program;
    LitLocs locs{};
    uint64_t cameraPass = 0;  ///< the camera pass whose uniforms it holds
  };
  /// The lit program built for `key`, built on first use; null if it fails.
  LitProgram* litProgram(uint32_t key);
  bool shadowTarget(Target& t, int size);

  std::vector<std::unique_ptr<LitProgram>> lit_;
  std::array<Vec4, kLightSlots> lightPos_{}, lightColor_{}, lightDir_{};
  uint64_t cameraPass_ = 0;
  Program sky_, depth_, particle_, edgeAa_, resolve_, present_;
  /// Smoothing's neighbourhood, read through the nearest sampler, for the pass and present alike.
  void bindEdgeSmoothing(int w, int h);
  Target ms_, scene_, post_, shadow_, spotShadow_;
  Target movingShadow_;                 ///< the sun's map of still casters with the moving ones drawn over it
  Target farShadow_;                    ///< the sun's far cascade (still casters only)
  Mat4 farViewProj_{0};                 ///< zero when there is none this frame
  const Target* sunMap_ = &shadow_;     ///< the sun's map the frame samples
  Target* final_ = &scene_;
  unsigned emptyVao_ = 0, particleVao_ = 0;
  unsigned pointSampler_ = 0;  ///< nearest, clamped: edge smoothing's neighbourhood
  StreamBuffer instances_, particleStream_;
  CasterCache sunCache_, spotCache_, movingCache_, farCache_;
  std::vector<CasterKey> casterKeys_;
  int frameW_ = 0, frameH_ = 0, samples_ = 1;
  int drawCalls_ = 0;
  int shadowMapsDrawn_ = 0;
  std::unique_ptr<ProgramCache> programCache_;  ///< programs kept between runs, where the driver allows
  bool failed_ = false;
  bool softwareGl_ = false;  ///< llvmpipe or softpipe: work is flushed as it goes (drawInstances)
  size_t unflushed_ = 0;     ///< indices drawn since the last flush
  // Scratch kept between frames, so a steady frame allocates nothing.
  std::vector<float> particleScratch_;
  std::vector<std::pair<float, const void*>> particleOrder_;
  DrawList drawList_;
  std::vector<DrawPart> casters_, movingCasters_;  ///< of a shadow map: still, moved since first drawn
  std::vector<float> instanceData_;
  std::vector<Light*> viewLights_;
  std::vector<std::pair<float, Light*>> lightScores_;
  Light* shadowSpot_ = nullptr;
};

}  // namespace detail
}  // namespace mp
