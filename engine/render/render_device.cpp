#include "engine/render/render_device.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/image_effect.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/mip_chain.h"
#include "engine/render/particle_system.h"
#include "engine/render/program_cache.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/shaders.h"

namespace mp::detail {

namespace {
// Largest anisotropy the context filters with; 1 without the extension.
float gMaxAnisotropy = 1;

constexpr int kMaxLights = QualitySettings::kMaxLargeObjectLights;
constexpr int kInstanceFloats = 28;    ///< model matrix, fade, normal matrix, padding
constexpr int kFadeAt = 16, kNormalAt = 17;
constexpr int kSpotShadowSize = 512;   ///< texels
constexpr float kFarCasterRadius = 1;  ///< metres: smaller casters (cones, signs) stay out of the far cascade
constexpr size_t kFlushIndices = size_t(1) << 16;  ///< software GL: indices drawn between flushes
constexpr uint32_t kDepthFirstIndices = 2048;      ///< most indices of a mesh part drawn in the depth pre-pass

// drawCamera copies the bound program's locations here, and setMaterial and uploadLights write
// through them. It must change together with the program in use, or values land in the wrong
// uniforms.
LitLocs L;  // of the lit program in use

// What a lit program is built for (the switches of kLitFs), as bits.
constexpr uint32_t kLitTextured = 1, kLitLit = 2, kLitShadow = 4, kLitSoftShadow = 8, kLitSpotShadow = 16,
                   kLitEmissionMap = 32, kLitLights = 64, kLitFogShift = 7, kLitVertexColor = 512, kLitFade = 1024,
                   kLitSoftEdges = 2048;
// Ties the largest budget chooseLights may use to the device's number of light slots, so changing
// one alone stops the build.
static_assert(kMaxLights == RenderDevice::kLightSlots);

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }
// Approximates display colour to linear light with a power of 2.2: a channel of 0.5 becomes about
// 0.218. Negative channels are raised to zero first, because pow is undefined for a negative base
// with such an exponent.
Vec3 linear(Color c) { return glm::pow(glm::max(rgb(c), Vec3(0)), Vec3(2.2f)); }
float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// How much a light adds to a box: its colour and intensity, falling off with
// the distance to the nearest point of the box, zero outside a spot's cone.
float effectOn(const Light& l, Vec3 lp, Vec3 dir, const Bounds& b) {
  // A light inside the box is its own nearest point, giving distance 0 and full strength.
  Vec3 nearest = glm::clamp(lp, b.min, b.max);
  float d = glm::length(nearest - lp);
  // Also covers a range of zero, which would otherwise divide by zero on the next line.
  if (d >= l.range) return 0;
  float x = d / l.range, w = 1 - x * x;
  // The squared window reaches exactly zero at the range, so a light does not pop when it drops
  // out. At half the range x is 0.5 and w is 0.75, giving 0.5625 / 7.25, or about 0.078 of full
  // strength. The luminance floor keeps very dark or deep blue lights in the ranking.
  float e = l.intensity * std::max(luminance(l.color), 0.05f) * w * w / (1 + 25 * x * x);
  if (l.type == LightType::Spot && d > 0) {
    Vec3 to = b.center() - lp;
    float dist = glm::length(to);
    float radius = glm::length(b.extents());
    // The box is treated as a sphere, and the angle it spans is taken off the angle to its centre.
    // A radius of 5 at distance 10 spans 30 degrees each way, so a 60 degree spot still reaches a
    // centre up to 60 degrees off its axis. A light within the sphere skips the test, as any
    // direction may hit the box.
    if (dist > radius) {
      float angle = std::acos(std::clamp(glm::dot(to / dist, dir), -1.0f, 1.0f));
      float spread = std::asin(std::clamp(radius / dist, 0.0f, 1.0f));
      if (angle - spread > glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f)) return 0;
    }
  }
  return e;
}

bool sphereInFrustum(const Mat4& m, Vec3 c, float r) {
  // The clip planes are read from the matrix: its last row plus or minus each of the first three
  // gives six planes, positive on the inside. Dividing by the normal's length makes the result a
  // distance, so a sphere is rejected only when it lies wholly behind one plane. A sphere near a
  // corner may be kept although it is outside, which costs a draw but changes no pixel.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r3 = row(3);
  for (int i = 0; i < 3; ++i)
    for (float s : {1.0f, -1.0f}) {
      Vec4 p = r3 + row(i) * s;
      float len = glm::length(Vec3(p));
      if (len > 0 && (glm::dot(Vec3(p), c) + p.w) / len < -r) return false;
    }
  return true;
}

}  // namespace

// --- StreamBuffer ----------------------------------------------------------

namespace {
constexpr size_t kStreamAlign = 256;
constexpr size_t kStreamMinBytes = size_t(1) << 20;
#ifdef __EMSCRIPTEN__
[[maybe_unused]] bool persistentMapping() { return false; }  // WebGL 2 maps no buffers
#else
bool persistentMapping() { return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage"); }
#endif
}  // namespace

StreamBuffer::~StreamBuffer() {
  // Buffer names mean something only in the context that made them, so storage is deleted only
  // while that same context is current.
  if (context_ && context_ == currentContextSerial()) release();
}

void StreamBuffer::release() {
  if (!id_) return;
#ifndef __EMSCRIPTEN__
  if (mapped_) {
    glBindBuffer(GL_ARRAY_BUFFER, id_);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
#endif
  glDeleteBuffers(1, &id_);  // draws already made from it keep its storage until they are done
  id_ = 0;
  mapped_ = nullptr;
}

void StreamBuffer::renew(size_t atLeast) {
  // Room for many writes of this size, so renewals stay rare.
  size_t cap = std::max(capacity_, kStreamMinBytes);
  while (cap < atLeast * 16) cap *= 2;
  release();
  glGenBuffers(1, &id_);
  glBindBuffer(GL_ARRAY_BUFFER, id_);
#ifndef __EMSCRIPTEN__
  if (persistentMapping()) {
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBufferStorage(GL_ARRAY_BUFFER, GLsizeiptr(cap), nullptr, flags);
    mapped_ = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(cap), flags);
  }
#endif
  if (!mapped_) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cap), nullptr, GL_STREAM_DRAW);
  capacity_ = cap;
  head_ = 0;
  ++renewals_;
}

size_t StreamBuffer::write(const void* data, size_t bytes) {
  uint64_t ctx = currentContextSerial();
  if (context_ != ctx) {  // names of a context that is gone
    id_ = 0;
    mapped_ = nullptr;
    capacity_ = head_ = 0;
    context_ = ctx;
  }
  size_t need = (bytes + kStreamAlign - 1) / kStreamAlign * kStreamAlign;
  if (!id_ || head_ + need > capacity_) renew(need);
  else glBindBuffer(GL_ARRAY_BUFFER, id_);
  size_t at = head_;
  head_ += need;
  if (!bytes) return at;
  if (mapped_) {
    std::memcpy(static_cast<char*>(mapped_) + at, data, bytes);
    return at;
  }
#ifdef __EMSCRIPTEN__
  // WebGL 2 maps no buffers.
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(bytes), data);
#else
  // Never over data of this storage a draw may still read: unsynchronised is safe.
  void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(bytes),
                             GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (p) {
    std::memcpy(p, data, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  } else {
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(bytes), data);
  }
#endif
  return at;
}

// --- Program ---------------------------------------------------------------

Program::~Program() {
  if (id_ && currentContextSerial()) glDeleteProgram(id_);
}

#ifdef __EMSCRIPTEN__
namespace {
constexpr const char* kGlslEsPrelude =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";
}
#endif

bool Program::build(const char* vs, const char* fs, const char* name) {
  auto compile = [&](GLenum type, const char* src) -> GLuint {
    GLuint s = glCreateShader(type);
#ifdef __EMSCRIPTEN__
    // One set of shaders: WebGL 2 takes them under GLSL ES 3.00's prelude.
    std::string es = src;
    if (es.starts_with("#version 330 core\n"))
      es = std::string(kGlslEsPrelude) + es.substr(std::strlen("#version 330 core\n"));
    src = es.c_str();
#endif
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      Log::errorf("shader {} ({}): {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
#ifndef __EMSCRIPTEN__
  // A program this driver linked in an earlier run, handed back as it was.
  ProgramCache* cache = ProgramCache::active();
  const uint64_t key = cache ? ProgramCache::key(vs, fs) : 0;
  if (const ProgramCache::Binary* b = cache ? cache->find(key) : nullptr) {
    id_ = glCreateProgram();
    glProgramBinary(id_, b->format, b->bytes.data(), GLsizei(b->bytes.size()));
    GLint linked = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &linked);
    if (linked) return true;
    glDeleteProgram(id_);  // refused (the driver changed underneath): built from source below
    id_ = 0;
    cache->forget(key);
  }
#endif
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) return false;
  id_ = glCreateProgram();
  glAttachShader(id_, v);
  glAttachShader(id_, f);
#ifndef __EMSCRIPTEN__
  if (cache) glProgramParameteri(id_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glLinkProgram(id_);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    Log::errorf("shader {} (link): {}", name, log);
    return false;
  }
#ifndef __EMSCRIPTEN__
  if (cache) {
    GLint length = 0;
    glGetProgramiv(id_, GL_PROGRAM_BINARY_LENGTH, &length);
    ProgramCache::Binary b;
    b.bytes.resize(size_t(std::max(length, 0)));
    GLenum format = 0;
    GLsizei written = 0;
    if (length > 0) glGetProgramBinary(id_, length, &written, &format, b.bytes.data());
    b.bytes.resize(size_t(std::max(written, 0)));
    b.format = format;
    cache->put(key, std::move(b));
  }
#endif
  return true;
}

void Program::use() const { glUseProgram(id_); }
// Gives -1 for a uniform the linker dropped as unused. The glUniform calls ignore -1, so callers
// need not know which switches kept a uniform alive.
int Program::loc(const char* n) const { return glGetUniformLocation(id_, n); }

// --- Target ----------------------------------------------------------------

void Target::release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
  fbo = color = depth = colorBuffer = 0;
  width = height = 0;
}

bool Target::make(int w, int h, int s, bool withDepth) {
  release();
  width = w;
  height = h;
  samples = s;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenTextures(1, &color);
#ifdef __EMSCRIPTEN__
  if (s > 1) {
    // WebGL 2 has no multisampled textures: a multisampled renderbuffer, resolved by a blit.
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
  } else
#else
  if (s > 1) {
    // A texture, so the frame resolves through our own pass: the driver's
    // resolving blit costs tens of milliseconds to set up on software GL.
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, color);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, s, GL_RGBA8, w, h, GL_TRUE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, color, 0);
  } else
#endif
  {
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  }
  if (withDepth) {
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    if (s > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
    else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  }
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!ok) Log::errorf("render target {} x {} ({} samples) is incomplete", w, h, s);
  return ok;
}

// --- RenderDevice ------------------------------------------------------------

RenderDevice::RenderDevice() = default;

RenderDevice::~RenderDevice() {
  if (programCache_) {
    (void)programCache_->save();  // warned if it fails; the next start only builds again
    if (ProgramCache::active() == programCache_.get()) ProgramCache::setActive(nullptr);
  }
  if (!currentContextSerial()) return;
  ms_.release();
  scene_.release();
  post_.release();
  for (Target* t : {&shadow_, &movingShadow_, &spotShadow_, &farShadow_}) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t->depth) glDeleteTextures(1, &t->depth);
  }
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &particleVao_);
  if (pointSampler_) glDeleteSamplers(1, &pointSampler_);
}

// Builds a program on first use and reports whether it can draw. One failed_ flag serves them all:
// after a failure, programs already built go on working, but no further one is tried, which keeps
// a broken shader from being compiled and logged every frame.
bool RenderDevice::ready(Program& p, const char* vs, const char* fs, const char* name) {
  if (p.built()) return true;
  if (failed_) return false;
  if (!p.build(vs, fs, name)) {
    failed_ = true;  // logged once; nothing of that kind draws from now on
    return false;
  }
  return true;
}

RenderDevice::LitProgram* RenderDevice::litProgram(uint32_t key) {
  for (auto& p : lit_)
    if (p->key == key) return p.get();
  if (failed_) return nullptr;
  auto p = std::make_unique<LitProgram>();
  p->key = key;
  auto on = [&](uint32_t bit) { return key & bit ? "1" : "0"; };
  std::string fs = fmt::format(
      "#version 330 core\n#define TEXTURED {}\n#define LIT {}\n#define SHADOW {}\n#define SOFT_SHADOW {}\n"
      "#define LIGHTS {}\n#define SPOT_SHADOW {}\n#define EMISSION_MAP {}\n#define FOG_MODE {}\n#define VERTEX_COLOR {}\n"
      "#define FADE {}\n#define SOFT_EDGES {}\n",
      on(kLitTextured), on(kLitLit), on(kLitShadow), on(kLitSoftShadow), on(kLitLights), on(kLitSpotShadow),
      on(kLitEmissionMap), (key >> kLitFogShift) & 3, on(kLitVertexColor), on(kLitFade), on(kLitSoftEdges));
  fs += kLitFs;
  std::string vs = fmt::format("#version 330 core\n#define VERTEX_COLOR {}\n", on(kLitVertexColor)) + kLitVs;
  if (!ready(p->program, vs.c_str(), fs.c_str(), "lit")) return nullptr;
  auto u = [&](const char* n) { return p->program.loc(n); };
  p->locs = {u("uColorLinear"), u("uSpecPower"), u("uSpecNorm"), u("uViewProj"), u("uShadowViewProj"), u("uSpotShadowViewProj"), u("uUvTransform"), u("uWorldUv"),
             u("uShadowNormalOffset"), u("uColor"), u("uTex"), u("uEmissionTex"),
             u("uEmission"), u("uSmoothness"), u("uMetallic"), u("uAmbient"), u("uSunDir"), u("uSunColor"), u("uSkyColor"),
             u("uHorizonColor"), u("uGroundColor"), u("uLightCount"), u("uLightPos"), u("uLightColor"), u("uLightDir"),
             u("uCameraPos"), u("uExposure"), u("uFogColor"), u("uFogParams"), u("uShadowMap"),
             u("uShadowTexel"), u("uSpotShadowMap"), u("uSpotShadowTexel"), u("uFarShadowViewProj"),
             u("uFarShadowNormalOffset"), u("uFarShadowMap"), u("uFarShadowTexel")};
  lit_.push_back(std::move(p));
  return lit_.back().get();
}

bool RenderDevice::init(std::string& error) {
  (void)error;  // programs are built when first needed; a failure is logged then
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  softwareGl_ = r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe"));
#ifndef __EMSCRIPTEN__
  if (!ProgramCache::file().empty() && (epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary"))) {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats > 0) {
      auto text = [](GLenum what) {
        const char* t = reinterpret_cast<const char*>(glGetString(what));
        return std::string(t ? t : "?");
      };
      programCache_ = std::make_unique<ProgramCache>(
          ProgramCache::file(), text(GL_VENDOR) + " | " + text(GL_RENDERER) + " | " + text(GL_VERSION));
      ProgramCache::setActive(programCache_.get());
    }
  }
#endif
  gMaxAnisotropy = 1;
  // Not on software GL: llvmpipe's anisotropic sampling can spend seconds on one
  // tile (a terrain chunk at a grazing angle held a driving frame for 80 s).
  if (!softwareGl_ &&
      (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))) {
    GLfloat most = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    gMaxAnisotropy = std::max(1.0f, float(most));
  }
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  for (GLuint k = 0; k < 3; ++k) glEnableVertexAttribArray(k);  // pointed at the particle stream per draw
  glBindVertexArray(0);
  return true;
}

bool RenderDevice::beginFrame(int w, int h) {
  // The count comes from antiAliasing(), not from the level, so a level set without its expensive
  // changes does not rebuild the targets. It is then cut to what the driver supports: a level
  // asking for 8 on hardware with 4 draws with 4.
  int samples = std::clamp(QualitySettings::antiAliasing(), 1, 8);
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::min(samples, int(maxSamples));
  // Targets are remade only when the size or the sample count changes, or when none exist yet.
  if (w != frameW_ || h != frameH_ || samples != samples_ || !scene_.fbo) {
    frameW_ = w;
    frameH_ = h;
    samples_ = samples;
    post_.release();  // made when an image effect first needs it
    if (!scene_.make(w, h, 1, true)) return false;
    if (samples > 1) {
      if (!ms_.make(w, h, samples, true)) return false;
    } else {
      // Its framebuffer must be zero when multisampling is off, because drawCamera and endScene
      // test ms_.fbo to tell which target is drawn to and whether to resolve.
      ms_.release();
    }
  }
  final_ = &scene_;
  unflushed_ = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, ms_.fbo ? ms_.fbo : scene_.fbo);
  glViewport(0, 0, w, h);
  // glClear obeys the scissor box and the depth mask, and earlier passes may have changed both, so
  // they are reset before clearing.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

// Leaves the mesh's vertex array bound, which drawInstances needs, and uploads the mesh only when
// its version has changed. The GPU names live in the mesh itself, so all renderers of a mesh share
// one copy.
void RenderDevice::bindMesh(const Mesh& m) {
  uint64_t ctx = currentContextSerial();
  if (m.gpu.context != ctx) m.gpu = {};  // names of a context that is gone
  if (!m.gpu.id) {
    glGenVertexArrays(1, &m.gpu.id);
    glGenBuffers(2, m.gpu.buffers);
    m.gpu.context = ctx;
    // Per-instance model matrix, fade and normal matrix, pointed at the instance stream per draw.
    glBindVertexArray(m.gpu.id);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Slots 4 to 7 are the matrix columns, 8 the fade, 9 to 11 the normal matrix columns. A
    // divisor of 1 moves them on once per instance instead of once per vertex.
    for (GLuint k = 4; k <= 11; ++k) {
      glEnableVertexAttribArray(k);
      glVertexAttribPointer(k, k == 8 ? 1 : k > 8 ? 3 : 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float), nullptr);
      glVertexAttribDivisor(k, 1);
    }
  }
  glBindVertexArray(m.gpu.id);
  if (m.gpu.version != m.version()) {
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices().size() * sizeof(Vertex)), m.vertices().data(), GL_STATIC_DRAW);
    // White throughout means vertex colours change nothing, so drawCamera can pick a program
    // without them. One differing vertex is enough to need the other program.
    m.gpu.plain = std::all_of(m.vertices().begin(), m.vertices().end(),
                              [](const Vertex& v) { return v.color.r == 1 && v.color.g == 1 && v.color.b == 1 && v.color.a == 1; });
    // The index buffer binding is stored in the vertex array, so this must happen while the mesh's
    // own array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu.buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices().size() * sizeof(uint32_t)), m.indices().data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    m.gpu.version = m.version();
  }
}

namespace {
// The levels below the bound texture's first, made here rather than by
// glGenerateMipmap (see mip_chain.h).
void uploadMipChain(const Texture& t) {
  static std::vector<uint8_t> levels[2];
  int w = t.width(), h = t.height();
  const uint8_t* src = t.pixels().data();
  for (int level = 1; w > 1 || h > 1; ++level) {
    std::vector<uint8_t>& dst = levels[level & 1];
    halveRgba8(src, w, h, dst);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst.data());
    src = dst.data();
  }
}

// An alpha-only texture, read as white with its alpha as an RGBA one is.
void uploadAlpha(const Texture& t) {
#ifdef __EMSCRIPTEN__
  // WebGL 2 swizzles no texture: the alpha goes up as luminance (white) and alpha.
  static std::vector<uint8_t> la;
  la.resize(t.pixels().size() * 2);
  for (size_t i = 0; i < t.pixels().size(); ++i) la[2 * i] = 255, la[2 * i + 1] = t.pixels()[i];
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, t.width(), t.height(), 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, la.data());
#else
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t.width(), t.height(), 0, GL_RED, GL_UNSIGNED_BYTE, t.pixels().data());
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
}
}  // namespace

void bindTextureTo(const Texture& t, int unit, bool allowMips) {
  uint64_t ctx = currentContextSerial();
  if (t.gpu.context != ctx) t.gpu = {};
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  if (!t.gpu.id) {
    glGenTextures(1, &t.gpu.id);
    t.gpu.context = ctx;
  }
  glBindTexture(GL_TEXTURE_2D, t.gpu.id);
  if (t.gpu.version != t.version()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool alpha = t.format() == TextureFormat::Alpha8;
    if (alpha) uploadAlpha(t);
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
    bool mips = !alpha && allowMips && t.filter == TextureFilter::Linear && t.wrap == TextureWrap::Repeat;
    if (mips) uploadMipChain(t);
    GLint mag = t.filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.gpu.version = t.version();
    t.gpu.mipped = mips;
    t.gpu.anisotropy = 0;
  }
  // Surfaces seen at a grazing angle (facades along a street, the road ahead)
  // stay sharp; the quality level sets how much, and a change applies at the next bind.
  if (t.gpu.mipped && gMaxAnisotropy > 1) {
    const float a = std::clamp(float(QualitySettings::current().anisotropy), 1.0f, gMaxAnisotropy);
    if (t.gpu.anisotropy != a) {
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
      t.gpu.anisotropy = a;
    }
  }
}

void RenderDevice::bindTexture(const Texture& t, int unit) { bindTextureTo(t, unit, true); }

void RenderDevice::drawSky(const Camera& cam, const Mat4& viewProj) {
  Material* sky = RenderSettings::skybox.get();
  if (!ready(sky_, kFullscreenVs, kSkyFs, "sky")) return;
  sky_.use();
  glUniform1f(sky_.loc("uDepth"), 1);
  glUniformMatrix4fv(sky_.loc("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
  Color skyC = sky->getColor("_SkyColor", sky->color());
  Color ground = sky->getColor("_GroundColor", Color(0.37f, 0.35f, 0.33f, 1));
  Color horizon = sky->getColor("_HorizonColor", Color((skyC.r + ground.r) * 0.5f + 0.2f, (skyC.g + ground.g) * 0.5f + 0.2f,
                                                         (skyC.b + ground.b) * 0.5f + 0.2f, 1));
  glUniform3fv(sky_.loc("uSky"), 1, glm::value_ptr(rgb(skyC)));
  glUniform3fv(sky_.loc("uHorizon"), 1, glm::value_ptr(rgb(horizon)));
  glUniform3fv(sky_.loc("uGround"), 1, glm::value_ptr(rgb(ground)));
  bool textured = bool(sky->mainTexture());
  glUniform1i(sky_.loc("uTextured"), textured ? 1 : 0);
  // Untextured, the sampler still needs a colour texture on its unit: WebGL
  // refuses the draw when a shadow map was left there.
  bindTexture(textured ? *sky->mainTexture() : *Texture::white(), 0);
  glUniform1i(sky_.loc("uTex"), 0);
  glUniform1i(sky_.loc("uFog"), RenderSettings::fog ? 1 : 0);
  glUniform3fv(sky_.loc("uFogColor"), 1, glm::value_ptr(rgb(RenderSettings::fogColor)));
  // A dark sky is night: it gets a moon and stars, fading in as the sky darkens.
  glUniform1f(sky_.loc("uNight"), RenderSettings::nightAmount());
  glUniform3fv(sky_.loc("uMoonDir"), 1, glm::value_ptr(glm::normalize(Vec3(-0.3f, 0.16f, 0.94f))));
  const float pixels = std::max(1.0f, cam.pixelRect().w);
  glUniform1f(sky_.loc("uPixelAngle"), glm::radians(cam.verticalFieldOfView()) / pixels);
  // On the far plane, behind what is drawn: only the pixels nothing covers are shaded.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);  // the covering triangle must not be culled
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glEnable(GL_CULL_FACE);
}


bool RenderDevice::shadowTarget(Target& t, int size) {
  if (t.fbo && t.width == size) return true;
  // A new map has nothing in it yet.
  (&t == &shadow_ ? sunCache_ : &t == &movingShadow_ ? movingCache_ : &t == &farShadow_ ? farCache_ : spotCache_) = {};
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.depth) glDeleteTextures(1, &t.depth);
  glGenTextures(1, &t.depth);
  glBindTexture(GL_TEXTURE_2D, t.depth);
  // 16 bits: over the few hundred metres a light's box spans that is steps of
  // millimetres, and half the memory of 24 bits (stored in 32) for every map.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  t.width = t.height = size;
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Every opaque caster whose bounds reach the light's view volume, whether or not
// the camera sees it (a building behind the camera still shades the road).
// Anything outside that volume is clipped away whole, so leaving it out draws
// the same map.
// The map is kept when the same casters stand where they stood for the same
// view of the light: a still scene, a menu or a pause redraws nothing. With
// `moving`, casters that have moved since they were first drawn are left out of
// `map` and drawn each frame over a copy of it in `moving`: while driving, the
// street's map stays and only the vehicles' shadows are drawn again. Returns
// the map the frame samples.
const Target& RenderDevice::drawDepthCasters(Target& map, CasterCache& cache, const Mat4& viewProj, Target* moving,
                                             bool farOnly) {
  if (!ready(depth_, kDepthVs, kDepthFs, "depth")) return map;
  casters_.clear();
  movingCasters_.clear();
  for (auto& ref : MeshRenderer::liveRenderers()) {
    MeshRenderer* r = ref.get();
    if (!r || !r->castShadows) continue;
    const Mesh* mesh = drawnMeshOf(*r);
    if (!mesh || mesh->indices().empty()) continue;
    const Bounds& b = r->worldBounds();
    float radius = glm::length(b.extents());
    if (!sphereInFrustum(viewProj, b.center(), radius) || (farOnly && radius < kFarCasterRadius)) continue;
    bool moved = (moving || farOnly) && r->movedSinceShadowed();
    if (moved && farOnly) continue;
    auto& into = moved ? movingCasters_ : casters_;
    forEachPart(*r, *mesh, [&](Material* m, SubMesh sub) {
      if (m->blended() || m->kind == MaterialKind::Skybox) return;
      bool mirrored = glm::determinant(glm::mat3(r->object().localToWorld())) < 0;
      into.push_back({r, nullptr, const_cast<Mesh*>(mesh), sub, 0, 0, 1, mirrored, false, uint32_t(into.size())});
    });
  }
  bool stillDrawn = drawCasterSet(map, cache, viewProj, nullptr);
  shadowMapsDrawn_ += stillDrawn;
  if (!moving || (movingCasters_.empty() && !moving->fbo)) return map;
  if ((!moving->fbo || moving->width != map.width) && !shadowTarget(*moving, map.width)) return map;
  casters_.swap(movingCasters_);
  if (stillDrawn) movingCache_ = {};  // what it was copied from has changed
  bool movingDrawn = drawCasterSet(*moving, movingCache_, viewProj, &map);
  casters_.swap(movingCasters_);
  shadowMapsDrawn_ += movingDrawn && !stillDrawn;
  return *moving;
}

// Draws casters_ into `map` unless it holds them already (cache); with `under`,
// onto a copy of that map's depth rather than a cleared one. Returns whether it drew.
bool RenderDevice::drawCasterSet(Target& map, CasterCache& cache, const Mat4& viewProj, const Target* under) {
  std::sort(casters_.begin(), casters_.end(), [](const DrawPart& a, const DrawPart& b) {
    if (a.mesh != b.mesh) return a.mesh->serial() < b.mesh->serial();
    if (a.sub.firstIndex != b.sub.firstIndex) return a.sub.firstIndex < b.sub.firstIndex;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    return a.order < b.order;
  });
  fillInstances(casters_, 0, casters_.size());
  casterKeys_.clear();
  for (const DrawPart& p : casters_) casterKeys_.push_back({p.mesh, p.mesh->version(), p.sub.firstIndex, p.sub.indexCount, p.mirrored});
  if (cache.fbo == map.fbo && cache.size == map.width && cache.viewProj == viewProj && cache.keys == casterKeys_ &&
      cache.instances == instanceData_)
    return false;
  glDisable(GL_SCISSOR_TEST);
  if (under) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, under->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, map.fbo);
    glBlitFramebuffer(0, 0, under->width, under->height, 0, 0, map.width, map.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
  glViewport(0, 0, map.width, map.height);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  if (!under) glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);  // faces turned to the light are the ones that shade; half the raster work
  glCullFace(GL_BACK);
  // Slope-scaled bias: surfaces seen edge-on from the light get pushed further.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 2.0f);
  depth_.use();
  glUniformMatrix4fv(depth_.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  size_t base = casters_.empty() ? 0 : streamInstances();
  for (size_t i = 0; i < casters_.size();) {
    size_t j = i + 1;
    while (j < casters_.size() && casters_[j].mesh == casters_[i].mesh && casters_[j].sub.firstIndex == casters_[i].sub.firstIndex &&
           casters_[j].mirrored == casters_[i].mirrored)
      ++j;
    bindMesh(*casters_[i].mesh);
    glFrontFace(casters_[i].mirrored ? GL_CCW : GL_CW);
    drawInstances(casters_[i].sub, base, i, j - i);
    i = j;
  }
  glFrontFace(GL_CW);
  glDisable(GL_POLYGON_OFFSET_FILL);
  cache.fbo = map.fbo;
  cache.size = map.width;
  cache.viewProj = viewProj;
  cache.keys.swap(casterKeys_);
  cache.instances = instanceData_;
  return true;
}

namespace {
// An orthographic box along the sun over `reach` metres of the view, in a map
// of `size` texels. Its centre moves in steps of an eighth of the box (whole
// texels, so edges hold still instead of crawling), and the box is that much
// larger than the part it must cover: a moving camera keeps the map for
// several metres. The centre steps along the sun too, so the light's view holds
// still as a whole.
Mat4 sunBox(const Camera& cam, Vec3 dir, float reach, int size) {
  float radius = reach * 16.0f / 15.0f;
  float texel = 2 * radius / float(size);
  float step = float(std::max(size / 16, 2) / 2 * 2) * texel;
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 orient = glm::lookAtLH(Vec3(0), dir, up);
  Vec3 focus = cam.object().position() + cam.object().forward() * (reach * 0.8f);
  Vec3 f = Vec3(orient * Vec4(focus, 1));
  f = (glm::floor(f / step) + 0.5f) * step;
  focus = Vec3(glm::inverse(orient) * Vec4(f, 1));
  // Reach far towards the sun, so tall casters outside the box still shade it.
  float back = radius + 120 + step;
  Mat4 view = glm::lookAtLH(focus - dir * back, focus, up);
  Mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, back + radius);
  return proj * view;
}
}  // namespace

void RenderDevice::shadowPass(const Camera& cam, Mat4& shadowViewProj) {
  const QualityLevel& q = QualitySettings::current();
  Light* sun = Light::sun();
  shadowViewProj = Mat4(1);
  farViewProj_ = Mat4(0);
  sunMap_ = &shadow_;
  if (!q.shadows || !sun || sun->shadows == LightShadows::None || sun->intensity <= 0) return;
  int size = q.shadowMapSize;
  if (!shadowTarget(shadow_, size)) return;
  float reach = std::min(q.shadowDistance, cam.farClipPlane) * 0.5f;
  shadowViewProj = sunBox(cam, glm::normalize(sun->object().forward()), reach, size);

  // Casters anywhere along the sun's ray through the box, up to `back` metres out.
  sunMap_ = &drawDepthCasters(shadow_, sunCache_, shadowViewProj, &movingShadow_);
  farCascade(cam, reach);
}

namespace {
constexpr float kFarReach = 2.5f;  ///< the far cascade's reach, in reaches of the first map
}

void RenderDevice::farCascade(const Camera& cam, float nearReach) {
  // Half the first map's texels over a box of two and a half times its reach:
  // a tree a hundred metres out shades the grass under it. Only what has never
  // moved and has a radius of a metre or more is drawn (a cone out there shades a
  // pixel or two), so the map stays as it is while vehicles drive, and is drawn
  // again only when the camera has gone an eighth of the box.
  const QualityLevel& q = QualitySettings::current();
  farViewProj_ = Mat4(0);
  float reach = std::min(nearReach * kFarReach, cam.farClipPlane * 0.5f);
  int size = std::max(q.shadowMapSize / 2, 256);
  if (reach <= nearReach * 1.1f || !shadowTarget(farShadow_, size)) return;
  farViewProj_ = sunBox(cam, glm::normalize(Light::sun()->object().forward()), reach, size);
  drawDepthCasters(farShadow_, farCache_, farViewProj_, nullptr, true);
}

void RenderDevice::farCascadeUniforms() {
  const QualityLevel& q = QualitySettings::current();
  bool on = farViewProj_ != Mat4(0);
  glUniformMatrix4fv(L.farShadowViewProj, 1, GL_FALSE, glm::value_ptr(farViewProj_));
  glUniform1i(L.farShadowMap, 4);
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, on ? farShadow_.depth : sunMap_->depth);
  glUniform1f(L.farShadowTexel, on ? 1.0f / float(farShadow_.width) : 0.0f);
  // As the first map's: about two of its texels, in metres.
  float reach = q.shadowDistance * kFarReach;
  glUniform1f(L.farShadowNormalOffset, on ? reach / float(std::max(farShadow_.width, 1)) * 1.5f : 0.0f);
}

void RenderDevice::spotShadowPass(const Camera& cam, Mat4& spotViewProj) {
  (void)cam;
  spotViewProj = Mat4(0);
  shadowSpot_ = nullptr;
  if (!QualitySettings::current().spotShadows) return;
  for (Light* l : viewLights_)  // strongest first
    if (l->type == LightType::Spot && l->shadows != LightShadows::None) {
      shadowSpot_ = l;
      break;
    }
  if (!shadowSpot_ || !shadowTarget(spotShadow_, kSpotShadowSize)) {
    shadowSpot_ = nullptr;
    return;
  }
  Light& l = *shadowSpot_;
  Vec3 pos = l.object().position(), dir = glm::normalize(l.object().forward());
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  float range = std::max(l.range, 0.5f);
  Mat4 proj = glm::perspectiveLH_NO(glm::radians(std::clamp(l.spotAngle, 1.0f, 170.0f)), 1.0f, 0.1f, range);
  spotViewProj = proj * glm::lookAtLH(pos, pos + dir, up);
  drawDepthCasters(spotShadow_, spotCache_, spotViewProj, nullptr);
}

// The point and spot lights that reach the view, strongest first.
void RenderDevice::collectViewLights(const Camera& cam, const Mat4& viewProj) {
  viewLights_.clear();
  lightScores_.clear();
  int budget = QualitySettings::current().pixelLights;
  // A level without pixel lights leaves the list empty, which also rules out a spot shadow.
  if (budget <= 0) return;
  Vec3 camPos = cam.object().position();
  for (auto& ref : Light::liveLights()) {
    Light* l = ref.get();
    if (!l || !l->isActiveAndEnabled() || l->type == LightType::Directional || l->intensity <= 0 || l->range <= 0) continue;
    Vec3 p = l->object().position();
    if (!sphereInFrustum(viewProj, p, l->range)) continue;
    float dist = glm::length(p - camPos);
    // Within its range a light counts in full, and beyond that falls off with distance. White at
    // intensity 2 and range 10 scores 20 at 40 m divided by 40, which is 0.5, and 2 anywhere
    // within 10 m.
    lightScores_.push_back({l->intensity * std::max(luminance(l->color), 0.05f) * l->range / std::max(dist, l->range), l});
  }
  std::sort(lightScores_.begin(), lightScores_.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [s, l] : lightScores_) viewLights_.push_back(l);
}

// Picks the lights that affect a batch's box most, writes them to the light arrays and returns
// their number. uploadLights must send them before the next call overwrites the arrays. A large
// object gets 16 slots whatever the level's budget, unless that budget is zero.
int RenderDevice::chooseLights(const Bounds& b, bool large) {
  int budget = std::clamp(QualitySettings::current().pixelLights, 0, QualitySettings::kMaxPixelLights);
  if (large && budget > 0) budget = kMaxLights;
  Vec4* pos = lightPos_.data();
  Vec4* col = lightColor_.data();
  Vec4* dir = lightDir_.data();
  // Reuses the list collectViewLights sorted with, which is free again because its result was
  // copied to viewLights_.
  lightScores_.clear();
  for (Light* l : viewLights_) {
    Vec3 d = glm::normalize(l->object().forward());
    float e = effectOn(*l, l->object().position(), d, b);
    if (e > 0) lightScores_.push_back({e, l});
  }
  int n = std::min(budget, int(lightScores_.size()));
  // Only the first n need to be in order, so the rest is left unsorted.
  std::partial_sort(lightScores_.begin(), lightScores_.begin() + n, lightScores_.end(),
                    [](auto& a, auto& x) { return a.first > x.first; });
  for (int i = 0; i < n; ++i) {
    Light* l = lightScores_[size_t(i)].second;
    // The fourth colour component tells the shader the kind of light: 1 for a point, 2 for a spot,
    // 3 for the one spot that owns the shadow map.
    float kind = l->type == LightType::Spot ? (l == shadowSpot_ ? 3.0f : 2.0f) : 1.0f;
    pos[i] = Vec4(l->object().position(), std::max(l->range, 1e-3f));
    col[i] = Vec4(linear(l->color) * l->intensity, kind);
    // Stores the cosine of half the cone angle, so the shader can compare it with a dot product: a
    // 60 degree spot stores cos 30, about 0.866.
    dir[i] = Vec4(glm::normalize(l->object().forward()), std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f)));
  }
  return n;
}

void RenderDevice::uploadLights(int n) {
  glUniform1i(L.lightCount, n);
  // With no lights the arrays are left as they are; the count of zero is what matters.
  if (n) {
    glUniform4fv(L.lightPos, n, glm::value_ptr(lightPos_[0]));
    glUniform4fv(L.lightColor, n, glm::value_ptr(lightColor_[0]));
    glUniform4fv(L.lightDir, n, glm::value_ptr(lightDir_[0]));
  }
}

void RenderDevice::setMaterial(const Material& m) {
  Color tint = m.getColor("_TintColor", Color(1, 1, 1, 1));
  Color c = m.color();
  // Colour is sent twice, as given and in linear light. The tint, white unless the material sets
  // one, is multiplied in before the conversion.
  glUniform4f(L.color, c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
  glUniform3fv(L.colorLinear, 1, glm::value_ptr(linear(Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, 1))));
  // Blinn-Phong lobe from smoothness: sharper and, normalised, brighter on polished surfaces.
  float power = std::exp2(10 * std::clamp(m.smoothness, 0.0f, 1.0f) + 1);
  // The power doubles with every tenth of smoothness: 0 gives 2, 0.5 gives 64 and 1 gives 2048.
  // The factor below keeps pace, 72 / 25 = 2.88 at 64, so a tighter highlight is also a brighter
  // one.
  glUniform1f(L.specPower, power);
  glUniform1f(L.specNorm, (power + 8) / 25);
  glUniform3fv(L.emission, 1, glm::value_ptr(m.emission()));
  glUniform1f(L.smoothness, std::clamp(m.smoothness, 0.0f, 1.0f));
  glUniform1f(L.metallic, std::clamp(m.metallic, 0.0f, 1.0f));
  glUniform4f(L.uvTransform, m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
  glUniform1i(L.worldUv, m.worldSpaceUv ? 1 : 0);
  // Unit 0 always gets a texture, plain white if the material has none. Unit 2 is touched only
  // when there is an emission map, and only then does the key ask for it.
  bindTexture(m.mainTexture() ? *m.mainTexture() : *Texture::white(), 0);
  if (m.emissionMap()) bindTexture(*m.emissionMap(), 2);
}

void RenderDevice::fillInstances(const std::vector<DrawPart>& parts, size_t first, size_t count) {
  instanceData_.resize(count * kInstanceFloats);
  for (size_t i = 0; i < count; ++i) {
    const DrawPart& p = parts[first + i];
    float* dst = &instanceData_[i * kInstanceFloats];
    const Mat4& m = p.renderer->object().localToWorld();
    std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, dst);
    dst[kFadeAt] = p.fade;
    // Made here once per object, not by the vertex shader once per vertex.
    glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
    std::copy(glm::value_ptr(n), glm::value_ptr(n) + 9, dst + kNormalAt);
    std::fill(dst + kNormalAt + 9, dst + kInstanceFloats, 0.0f);
  }
}

size_t RenderDevice::streamInstances() { return instances_.write(instanceData_.data(), instanceData_.size() * sizeof(float)); }

void RenderDevice::drawInstances(const SubMesh& sub, size_t base, size_t first, size_t count, bool chunked) {
  glBindBuffer(GL_ARRAY_BUFFER, instances_.id());
  const GLsizei stride = kInstanceFloats * sizeof(float);
  // A software rasteriser shades vertices on this thread and rasterises only
  // what has been flushed: handing over every so many indices lets its threads
  // fill pixels while this one goes on with the next vertices.
  size_t chunk = softwareGl_ && chunked ? std::clamp<size_t>(kFlushIndices / std::max<size_t>(sub.indexCount, 1), 1, count) : count;
  for (size_t done = 0; done < count;) {
    size_t n = std::min(chunk, count - done);
    size_t offset = base + (first + done) * size_t(stride);
    for (int k = 0; k < 4; ++k)
      glVertexAttribPointer(GLuint(4 + k), 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + size_t(k) * 4 * sizeof(float)));
    glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + kFadeAt * sizeof(float)));
    for (int k = 0; k < 3; ++k)
      glVertexAttribPointer(GLuint(9 + k), 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offset + size_t(kNormalAt + 3 * k) * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sub.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(sub.firstIndex) * sizeof(uint32_t)), GLsizei(n));
    ++drawCalls_;
    done += n;
    if (softwareGl_ && (unflushed_ += size_t(sub.indexCount) * n) >= kFlushIndices) {
      glFlush();
      unflushed_ = 0;
    }
  }
}

void RenderDevice::drawCamera(const Camera& cam, const std::vector<MeshRenderer*>& visible,
                              const std::vector<ParticleSystem*>& particles) {
  Vec4 px = cam.pixelRect();
  int vx = int(px.x), vy = int(px.y), vw = std::max(int(px.z), 1), vh = std::max(int(px.w), 1);
  CameraPass pass;
  pass.viewProj = cam.projectionMatrix() * cam.viewMatrix();
  pass.position = cam.object().position();
  collectViewLights(cam, pass.viewProj);
  shadowPass(cam, pass.shadowViewProj);
  spotShadowPass(cam, pass.spotViewProj);

  glBindFramebuffer(GL_FRAMEBUFFER, ms_.fbo ? ms_.fbo : scene_.fbo);
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  clearView(cam);

  // The sky is drawn after the opaque surfaces, where they left the far plane.
  const Camera* sky = cam.clearFlags == CameraClear::Skybox && RenderSettings::skybox ? &cam : nullptr;
  drawList_.build(DrawView::of(cam, !viewLights_.empty()), visible);
  if (!drawList_.empty()) submit(drawList_, pass, sky);
  else if (sky) drawSky(cam, pass.viewProj);
  drawParticles(cam, pass.viewProj, particles);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

void RenderDevice::clearView(const Camera& cam) {
  switch (cam.clearFlags) {
    case CameraClear::Skybox:
      if (RenderSettings::skybox) {  // the sky covers the rest later (drawCamera)
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      }
      [[fallthrough]];
    case CameraClear::SolidColor: {
      Color c = cam.backgroundColor;
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClear::Nothing: break;
  }
}

void RenderDevice::cameraUniforms(const CameraPass& pass) {
  const QualityLevel& q = QualitySettings::current();
  Light* sun = Light::sun();
  glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProj));
  glUniformMatrix4fv(L.shadowViewProj, 1, GL_FALSE, glm::value_ptr(pass.shadowViewProj));
  glUniformMatrix4fv(L.spotShadowViewProj, 1, GL_FALSE, glm::value_ptr(pass.spotViewProj));
  glUniform3fv(L.cameraPos, 1, glm::value_ptr(pass.position));
  glUniform3fv(L.ambient, 1, glm::value_ptr(linear(RenderSettings::ambientLight)));
  glUniform1f(L.exposure, std::clamp(RenderSettings::exposure, 0.1f, 8.0f));
  Vec3 sunDir = sun ? glm::normalize(sun->object().forward()) : Vec3(0, -1, 0);
  Vec3 sunCol = sun ? linear(sun->color) * sun->intensity : Vec3(0);
  glUniform3fv(L.sunDir, 1, glm::value_ptr(sunDir));
  glUniform3fv(L.sunColor, 1, glm::value_ptr(sunCol));
  // What polished surfaces reflect: the sky's colours, or the ambient light without a sky.
  Material* sky = RenderSettings::skybox.get();
  Color amb = RenderSettings::ambientLight;
  Color skyC = sky ? sky->getColor("_SkyColor", sky->color()) : amb;
  Color ground = sky ? sky->getColor("_GroundColor", Color(0.37f, 0.35f, 0.33f, 1)) : amb;
  Color horizon = sky ? sky->getColor("_HorizonColor", Color((skyC.r + ground.r) * 0.5f + 0.2f, (skyC.g + ground.g) * 0.5f + 0.2f,
                                                             (skyC.b + ground.b) * 0.5f + 0.2f, 1))
                      : amb;
  glUniform3fv(L.skyColor, 1, glm::value_ptr(linear(skyC)));
  glUniform3fv(L.horizonColor, 1, glm::value_ptr(linear(horizon)));
  glUniform3fv(L.groundColor, 1, glm::value_ptr(linear(ground)));
  glUniform3fv(L.fogColor, 1, glm::value_ptr(rgb(RenderSettings::fogColor)));
  glUniform3f(L.fogParams, RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
  glUniform1i(L.tex, 0);
  glUniform1i(L.shadowMap, 1);
  glUniform1i(L.emissionTex, 2);
  glUniform1i(L.spotShadowMap, 3);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, sunMap_->depth);  // a sampler of each kind is always bound
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, spotShadow_.depth ? spotShadow_.depth : sunMap_->depth);
  float sunTexel = sunMap_->width ? 1.0f / float(sunMap_->width) : 0;
  glUniform1f(L.shadowTexel, sunTexel);
  // Normal offset of about two texels of the sun's map, in metres.
  glUniform1f(L.shadowNormalOffset, pass.shadows() ? q.shadowDistance / float(std::max(q.shadowMapSize, 1)) * 1.5f : 0.0f);
  glUniform1f(L.spotShadowTexel, 1.0f / float(kSpotShadowSize));
  farCascadeUniforms();
}

void RenderDevice::submit(const DrawList& list, const CameraPass& pass, const Camera* sky) {
  const std::vector<DrawPart>& parts = list.parts();
  fillInstances(parts, 0, parts.size());
  size_t instanceBase = streamInstances();
  // What every lit program takes from this camera, set as each is first used in it.
  ++cameraPass_;
  const QualityLevel& q = QualitySettings::current();
  Light* sun = Light::sun();
  int fogMode = !RenderSettings::fog ? 0 : RenderSettings::fogMode == FogMode::Linear ? 1
                : RenderSettings::fogMode == FogMode::Exponential ? 2 : 3;
  bool softShadows = q.softShadows && sun && sun->shadows == LightShadows::Soft;
  bool shadows = pass.shadows();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);

  // Depth first: the lit shading then runs about once per pixel rather than
  // once for each surface drawn over another. Fading parts dissolve (discard),
  // so they keep to the lit pass; so do detailed meshes, whose vertices cost
  // software GL more to transform twice than the pixels they hide save. Depth
  // comes out the same in any order: runs of one mesh part are drawn across
  // cells and batches, in the list's sorted order.
  if (ready(depth_, kDepthVs, kDepthFs, "depth")) {
    depth_.use();
    glUniformMatrix4fv(depth_.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(pass.viewProj));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    auto occludes = [](const DrawPart& p) { return !p.fading() && p.sub.indexCount <= kDepthFirstIndices; };
    for (size_t i = 0, opaque = list.opaqueCount(); i < opaque;) {
      const DrawPart& p = parts[i];
      size_t j = i + 1;
      if (!occludes(p)) {
        i = j;
        continue;
      }
      while (j < opaque && parts[j].mesh == p.mesh && parts[j].sub.firstIndex == p.sub.firstIndex &&
             parts[j].mirrored == p.mirrored && occludes(parts[j]))
        ++j;
      bindMesh(*p.mesh);
      glFrontFace(p.mirrored ? GL_CCW : GL_CW);
      drawInstances(p.sub, instanceBase, i, j - i, false);  // depth alone is quick to fill: one draw a run
      i = j;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

  const Material* boundMat = nullptr;
  uint32_t boundVersion = 0;
  LitProgram* bound = nullptr;
  bool blending = false;
  for (const DrawBatch& b : list.batches()) {
    const DrawPart& p = parts[b.first];
    if (b.blended && !blending) {  // opaque batches all come first
      blending = true;
      if (sky) {
        drawSky(*sky, pass.viewProj);
        sky = nullptr;
        bound = nullptr;
      }
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      boundMat = nullptr;
    }
    const Material& m = *p.material;
    bindMesh(*p.mesh);  // first: it tells whether the mesh has vertex colours
    uint32_t key = uint32_t(fogMode) << kLitFogShift;
    if (!p.mesh->gpu.plain) key |= kLitVertexColor;
    if (b.fades) key |= kLitFade;
    if (m.mainTexture()) key |= kLitTextured;
    if (m.softEdges && m.blended()) key |= kLitSoftEdges;
    int lights = 0;
    if (m.kind == MaterialKind::Lit || m.kind == MaterialKind::Transparent) {  // unlit kinds take nothing else
      key |= kLitLit;
      if (shadows && p.renderer->receiveShadows && !b.blended) key |= kLitShadow | (softShadows ? kLitSoftShadow : 0);
      lights = chooseLights(b.bounds, p.large);
      if (lights > 0) key |= kLitLights | (shadowSpot_ ? kLitSpotShadow : 0);
      if (m.emissionMap()) key |= kLitEmissionMap;
    }
    if (!bound || bound->key != key) {
      bound = litProgram(key);
      if (!bound) break;
      bound->program.use();
      L = bound->locs;
      if (bound->cameraPass != cameraPass_) {
        bound->cameraPass = cameraPass_;
        cameraUniforms(pass);
      }
      boundMat = nullptr;  // the material's uniforms are the program's own
    }
    if (p.material != boundMat || p.material->version() != boundVersion) {
      setMaterial(*p.material);
      if (b.blended) glBlendFunc(GL_SRC_ALPHA, p.material->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      boundMat = p.material;
      boundVersion = p.material->version();
    }
    uploadLights(lights);
    // A mirrored object turns its triangles around; front faces wind clockwise in the left-handed world.
    glFrontFace(p.mirrored ? GL_CCW : GL_CW);
    drawInstances(p.sub, instanceBase, b.first, b.count);
  }
  glFrontFace(GL_CW);
  if (sky) drawSky(*sky, pass.viewProj);
}

void RenderDevice::drawParticles(const Camera& cam, const Mat4& viewProj, const std::vector<ParticleSystem*>& systems) {
  bool any = false;
  for (ParticleSystem* ps : systems) any |= ps->particleCount() > 0;
  if (!any || !ready(particle_, kParticleVs, kParticleFs, "particle")) return;
  Vec3 right = cam.object().right(), up = cam.object().up();
  Vec3 camPos = cam.object().position(), camFwd = cam.object().forward();
  particle_.use();
  glUniformMatrix4fv(particle_.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(particle_.loc("uTex"), 0);
  int uColor = particle_.loc("uColor"), uLight = particle_.loc("uLight");
  // What lights a puff: the ambient light and the sun, as a painter sees them; a
  // sunlit scene reaches 1 and leaves puffs as painted.
  Vec3 light = rgb(RenderSettings::ambientLight);
  if (const Light* sun = Light::sun()) light += rgb(sun->color) * sun->intensity * 0.6f;
  light = glm::min(light, Vec3(1));
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBindVertexArray(particleVao_);
  for (ParticleSystem* ps : systems) {
    if (ps->particleCount() == 0) continue;
    if (!((cam.cullingMask >> (ps->object().layer() & 31)) & 1)) continue;
    // Far to near, so blended billboards overlap correctly.
    auto& order = particleOrder_;
    order.clear();
    for (auto& p : ps->particles()) order.push_back({glm::dot(ps->worldPosition(p) - camPos, camFwd), &p});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    particleScratch_.clear();
    for (auto& [d, pv] : order) {
      const Particle* p = static_cast<const Particle*>(pv);
      if (d < cam.nearClipPlane) continue;
      Vec3 c = ps->worldPosition(*p);
      float h = ps->sizeOf(*p) * 0.5f;
      Color col = ps->colorOf(*p);
      Vec3 corner[4] = {c - (right + up) * h, c + (right - up) * h, c + (right + up) * h, c - (right - up) * h};
      Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      int tri[6] = {0, 1, 2, 0, 2, 3};
      for (int k : tri)
        particleScratch_.insert(particleScratch_.end(), {corner[k].x, corner[k].y, corner[k].z, uv[k].x, uv[k].y, col.r,
                                                         col.g, col.b, col.a});
    }
    if (particleScratch_.empty()) continue;
    Material* m = ps->material.get();
    Color mc = m ? m->color() : Color(1, 1, 1, 1);
    Color tint = m ? m->getColor("_TintColor", Color(1, 1, 1, 1)) : Color(1, 1, 1, 1);
    glUniform4f(uColor, mc.r * tint.r, mc.g * tint.g, mc.b * tint.b, mc.a * tint.a);
    bindTexture(m && m->mainTexture() ? *m->mainTexture() : *Texture::white(), 0);
    if (m && m->additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Vec3 lit = m && m->additive ? Vec3(1) : light;
    glUniform3f(uLight, lit.x, lit.y, lit.z);
    size_t at = particleStream_.write(particleScratch_.data(), particleScratch_.size() * sizeof(float));
    const GLsizei stride = 9 * sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + 3 * sizeof(float)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + 5 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(particleScratch_.size() / 9));
    ++drawCalls_;
  }
  glEnable(GL_CULL_FACE);
}

void RenderDevice::endScene(const std::vector<Camera*>& cameras, bool smooth) {
  if (ms_.fbo) resolve();
  final_ = &scene_;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  for (Camera* cam : cameras)
    for (auto& c : cam->object().components()) {
      auto* fx = dynamic_cast<ImageEffect*>(c.get());
      if (!fx || !fx->isActiveAndEnabled()) continue;
      if (!post_.fbo && !post_.make(frameW_, frameH_, 1, false)) return;
      Target* dst = final_ == &scene_ ? &post_ : &scene_;
      glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
      glViewport(0, 0, frameW_, frameH_);
      glBindVertexArray(emptyVao_);
      fx->renderImage({final_->color, dst->fbo, frameW_, frameH_});
      final_ = dst;
    }
  if (smooth) edgeSmoothing();
  glBindFramebuffer(GL_FRAMEBUFFER, final_->fbo);
  glViewport(0, 0, frameW_, frameH_);
}

void RenderDevice::resolve() {
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  glViewport(0, 0, frameW_, frameH_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
#ifdef __EMSCRIPTEN__
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ms_.fbo);
  glBlitFramebuffer(0, 0, frameW_, frameH_, 0, 0, frameW_, frameH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  return;
#endif
  if (!ready(resolve_, kFullscreenVs, kResolveFs, "resolve")) return;
  resolve_.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, ms_.color);
  glUniform1i(resolve_.loc("uTex"), 0);
  glUniform1i(resolve_.loc("uSamples"), ms_.samples);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
}

void RenderDevice::edgeSmoothing() {
  if (!post_.fbo && !post_.make(frameW_, frameH_, 1, false)) return;
  if (!ready(edgeAa_, kFullscreenVs, kEdgeAaFs, "edge smoothing")) return;
  Target* dst = final_ == &scene_ ? &post_ : &scene_;
  glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
  glViewport(0, 0, frameW_, frameH_);
  bindEdgeSmoothing(frameW_, frameH_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindSampler(1, 0);  // unit 1 is the sun's shadow map for the lit passes
  ++drawCalls_;
  final_ = dst;
}

void RenderDevice::bindEdgeSmoothing(int w, int h) {
  if (!pointSampler_) {
    glGenSamplers(1, &pointSampler_);
    glSamplerParameteri(pointSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(pointSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(pointSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(pointSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  edgeAa_.use();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, final_->color);
  glBindSampler(1, pointSampler_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, final_->color);
  glUniform1i(edgeAa_.loc("uTex"), 0);
  glUniform1i(edgeAa_.loc("uPoint"), 1);
  glUniform2f(edgeAa_.loc("uTexel"), 1.0f / float(frameW_), 1.0f / float(frameH_));
  glUniform2f(edgeAa_.loc("uInvSize"), 1.0f / float(std::max(w, 1)), 1.0f / float(std::max(h, 1)));
  glBindVertexArray(emptyVao_);
}

void RenderDevice::present(int w, int h, bool smooth) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  if (smooth && ready(edgeAa_, kFullscreenVs, kEdgeAaFs, "edge smoothing")) {
    bindEdgeSmoothing(w, h);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindSampler(1, 0);
    glBindVertexArray(0);
    return;
  }
  if (!ready(present_, kFullscreenVs, kPresentFs, "present")) return;
  present_.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, final_->color);
  glUniform1i(present_.loc("uTex"), 0);
  glUniform1i(present_.loc("uScaled"), w == frameW_ && h == frameH_ ? 0 : 1);
  glUniform2f(present_.loc("uInvSize"), 1.0f / float(std::max(w, 1)), 1.0f / float(std::max(h, 1)));
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

}  // namespace mp::detail
