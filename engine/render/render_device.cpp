#include "engine/render/render_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"

namespace mp::detail {

namespace {

const char* kLitVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNormal; layout(location=2) in vec2 aUv;
uniform mat4 uModel; uniform mat4 uViewProj; uniform mat4 uShadowViewProj; uniform mat3 uNormalMat;
out vec3 vWorld; out vec3 vNormal; out vec2 vUv; out vec4 vShadow;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz; vNormal = uNormalMat * aNormal; vUv = aUv; vShadow = uShadowViewProj * w;
  gl_Position = uViewProj * w;
})";

const char* kLitFs = R"(#version 330 core
in vec3 vWorld; in vec3 vNormal; in vec2 vUv; in vec4 vShadow;
uniform vec4 uColor; uniform sampler2D uTex; uniform int uLit;
uniform vec3 uAmbient; uniform vec3 uSunDir; uniform vec3 uSunColor;
uniform int uLightCount; uniform vec4 uLightPos[4]; uniform vec4 uLightColor[4]; uniform vec4 uLightDir[4];
uniform vec3 uEmission; uniform vec3 uCameraPos;
uniform int uFogMode; uniform vec3 uFogColor; uniform vec3 uFogParams;
uniform int uShadow; uniform sampler2DShadow uShadowMap; uniform float uShadowTexel;
out vec4 frag;
float shadowAt() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  float s = 0.0;
  for (int x = -1; x <= 1; x += 2) for (int y = -1; y <= 1; y += 2)
    s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 0.5, p.z - 0.0015));
  return s * 0.25;
}
void main() {
  vec4 base = uColor * texture(uTex, vUv);
  vec3 c = base.rgb;
  if (uLit == 1) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float sh = uShadow == 1 ? shadowAt() : 1.0;
    vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0) * sh;
    for (int i = 0; i < uLightCount; ++i) {
      vec3 d = uLightPos[i].xyz - vWorld; float dist = length(d); vec3 l = d / max(dist, 1e-4);
      float att = clamp(1.0 - dist / uLightPos[i].w, 0.0, 1.0); att *= att;
      if (uLightColor[i].w > 1.5) att *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.2), dot(-l, uLightDir[i].xyz));
      light += uLightColor[i].rgb * max(dot(n, l), 0.0) * att;
    }
    c = c * light;
  }
  c += uEmission;
  if (uFogMode > 0) {
    float d = length(vWorld - uCameraPos); float f;
    if (uFogMode == 1) f = clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.x * d);
    else { float k = uFogParams.x * d; f = exp(-k * k); }
    c = mix(uFogColor, c, f);
  }
  frag = vec4(c, base.a);
})";

const char* kFullscreenVs = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vNdc = p; gl_Position = vec4(p, 0.0, 1.0);
})";

const char* kSkyFs = R"(#version 330 core
in vec2 vNdc; uniform mat4 uInvViewProj;
uniform vec3 uSky; uniform vec3 uHorizon; uniform vec3 uGround; uniform int uTextured; uniform sampler2D uTex;
uniform int uFog; uniform vec3 uFogColor;
out vec4 frag;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0); vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c;
  if (uTextured == 1) {
    vec2 uv = vec2(atan(d.x, d.z) / 6.2831853 + 0.5, asin(clamp(d.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    c = texture(uTex, uv).rgb * uSky;
  } else {
    c = d.y >= 0.0 ? mix(uHorizon, uSky, pow(d.y, 0.5)) : mix(uHorizon, uGround, pow(-d.y, 0.4));
  }
  if (uFog == 1) c = mix(c, uFogColor, clamp(1.0 - abs(d.y) * 4.0, 0.0, 1.0));
  frag = vec4(c, 1.0);
})";

const char* kDepthVs = R"(#version 330 core
layout(location=0) in vec3 aPos; uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); })";
const char* kDepthFs = R"(#version 330 core
void main() {})";

const char* kParticleVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec2 aUv; layout(location=2) in vec4 aColor;
uniform mat4 uViewProj; out vec2 vUv; out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";
const char* kParticleFs = R"(#version 330 core
in vec2 vUv; in vec4 vColor; uniform sampler2D uTex; uniform vec4 uColor; out vec4 frag;
void main() { frag = texture(uTex, vUv) * vColor * uColor; })";

struct LitLocs {
  int model, viewProj, shadowViewProj, normalMat, color, tex, lit, ambient, sunDir, sunColor, lightCount, lightPos,
      lightColor, lightDir, emission, cameraPos, fogMode, fogColor, fogParams, shadow, shadowMap, shadowTexel;
} L;

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

}  // namespace

// --- Program ---------------------------------------------------------------

Program::~Program() {
  if (id_ && currentContextSerial()) glDeleteProgram(id_);
}

bool Program::build(const char* vs, const char* fs, const char* name) {
  auto compile = [&](GLenum type, const char* src) -> GLuint {
    GLuint s = glCreateShader(type);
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
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) return false;
  id_ = glCreateProgram();
  glAttachShader(id_, v);
  glAttachShader(id_, f);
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
  return true;
}

void Program::use() const { glUseProgram(id_); }
int Program::loc(const char* n) const { return glGetUniformLocation(id_, n); }

// --- Target ----------------------------------------------------------------

void Target::release() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (color) {
    if (samples > 1) glDeleteRenderbuffers(1, &color);
    else glDeleteTextures(1, &color);
  }
  if (depth) glDeleteRenderbuffers(1, &depth);
  fbo = color = depth = 0;
  width = height = 0;
}

bool Target::make(int w, int h, int s, bool withDepth) {
  release();
  width = w;
  height = h;
  samples = s;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (s > 1) {
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  } else {
    glGenTextures(1, &color);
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
  if (!currentContextSerial()) return;
  ms_.release();
  scene_.release();
  post_.release();
  if (shadow_.fbo) glDeleteFramebuffers(1, &shadow_.fbo);
  if (shadow_.depth) glDeleteTextures(1, &shadow_.depth);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
}

bool RenderDevice::ready(Program& p, const char* vs, const char* fs, const char* name) {
  if (p.built()) return true;
  if (failed_) return false;
  if (!p.build(vs, fs, name)) {
    failed_ = true;  // logged once; nothing of that kind draws from now on
    return false;
  }
  return true;
}

bool RenderDevice::litReady() {
  if (lit_.built()) return true;
  if (!ready(lit_, kLitVs, kLitFs, "lit")) return false;
  L = {lit_.loc("uModel"), lit_.loc("uViewProj"), lit_.loc("uShadowViewProj"), lit_.loc("uNormalMat"),
       lit_.loc("uColor"), lit_.loc("uTex"), lit_.loc("uLit"), lit_.loc("uAmbient"), lit_.loc("uSunDir"),
       lit_.loc("uSunColor"), lit_.loc("uLightCount"), lit_.loc("uLightPos"), lit_.loc("uLightColor"),
       lit_.loc("uLightDir"), lit_.loc("uEmission"), lit_.loc("uCameraPos"), lit_.loc("uFogMode"),
       lit_.loc("uFogColor"), lit_.loc("uFogParams"), lit_.loc("uShadow"), lit_.loc("uShadowMap"),
       lit_.loc("uShadowTexel")};
  return true;
}

bool RenderDevice::init(std::string& error) {
  (void)error;  // programs are built when first needed; a failure is logged then
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

bool RenderDevice::beginFrame(int w, int h) {
  int samples = std::clamp(QualitySettings::antiAliasing(), 1, 8);
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::min(samples, int(maxSamples));
  if (w != frameW_ || h != frameH_ || samples != samples_ || !scene_.fbo) {
    frameW_ = w;
    frameH_ = h;
    samples_ = samples;
    post_.release();  // made when an image effect first needs it
    if (!scene_.make(w, h, 1, true)) return false;
    if (samples > 1) {
      if (!ms_.make(w, h, samples, true)) return false;
    } else {
      ms_.release();
    }
  }
  final_ = &scene_;
  glBindFramebuffer(GL_FRAMEBUFFER, ms_.fbo ? ms_.fbo : scene_.fbo);
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

void RenderDevice::bindMesh(const Mesh& m) {
  uint64_t ctx = currentContextSerial();
  if (m.gpu.context != ctx) m.gpu = {};  // names of a context that is gone
  if (!m.gpu.id) {
    glGenVertexArrays(1, &m.gpu.id);
    glGenBuffers(2, m.gpu.buffers);
    m.gpu.context = ctx;
  }
  glBindVertexArray(m.gpu.id);
  if (m.gpu.version != m.version()) {
    glBindBuffer(GL_ARRAY_BUFFER, m.gpu.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices().size() * sizeof(Vertex)), m.vertices().data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpu.buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices().size() * sizeof(uint32_t)), m.indices().data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    m.gpu.version = m.version();
  }
}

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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
    bool mips = allowMips && t.filter == TextureFilter::Linear && t.wrap == TextureWrap::Repeat;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = t.filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_LINEAR : mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.gpu.version = t.version();
  }
}

void RenderDevice::bindTexture(const Texture& t, int unit) { bindTextureTo(t, unit, true); }

void RenderDevice::drawSky(const Camera& cam, const Mat4& viewProj) {
  Material* sky = RenderSettings::skybox.get();
  if (!ready(sky_, kFullscreenVs, kSkyFs, "sky")) return;
  sky_.use();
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
  if (textured) bindTexture(*sky->mainTexture(), 0);
  glUniform1i(sky_.loc("uTex"), 0);
  glUniform1i(sky_.loc("uFog"), RenderSettings::fog ? 1 : 0);
  glUniform3fv(sky_.loc("uFogColor"), 1, glm::value_ptr(rgb(RenderSettings::fogColor)));
  (void)cam;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  // What draws next depends on depth: leave it as the clear left it.
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void RenderDevice::shadowPass(const Camera& cam, const std::vector<MeshRenderer*>& visible, Mat4& shadowViewProj) {
  const QualityLevel& q = QualitySettings::current();
  Light* sun = Light::sun();
  shadowViewProj = Mat4(1);
  if (!q.shadows || !sun || sun->shadows == LightShadows::None) return;
  int size = q.shadowMapSize;
  if (shadow_.width != size) {
    if (shadow_.fbo) glDeleteFramebuffers(1, &shadow_.fbo);
    if (shadow_.depth) glDeleteTextures(1, &shadow_.depth);
    glGenTextures(1, &shadow_.depth);
    glBindTexture(GL_TEXTURE_2D, shadow_.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_.depth, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadow_.width = shadow_.height = size;
  }
  // An orthographic box along the sun around the part of the view shadows cover.
  float radius = std::min(q.shadowDistance, cam.farClipPlane) * 0.5f;
  Vec3 focus = cam.object().position() + cam.object().forward() * radius;
  Vec3 dir = glm::normalize(sun->object().forward());
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 view = glm::lookAtLH(focus - dir * radius * 2.0f, focus, up);
  Mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, radius * 4.0f);
  shadowViewProj = proj * view;

  glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  if (!ready(depth_, kDepthVs, kDepthFs, "depth")) return;
  depth_.use();
  int mvp = depth_.loc("uMvp");
  for (MeshRenderer* r : visible) {
    if (!r->castShadows) continue;
    Material* m = r->sharedMaterial();
    if (m && m->blended()) continue;
    auto mesh = r->drawnMesh();
    if (!mesh || mesh->indices().empty()) continue;
    Mat4 model = r->object().localToWorld();
    glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(shadowViewProj * model));
    bindMesh(*mesh);
    glDrawElements(GL_TRIANGLES, GLsizei(mesh->indices().size()), GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
}

void RenderDevice::setLights(const MeshRenderer& r) {
  int budget = std::clamp(QualitySettings::current().pixelLights, 0, QualitySettings::kMaxPixelLights);
  Vec4 pos[4], col[4], dir[4];
  int n = 0;
  if (budget > 0) {
    Bounds b = r.worldBounds();
    Vec3 c = b.center();
    float reach = glm::length(b.extents());
    for (Light* l : Light::allLights()) {
      if (n >= budget) break;
      if (l->type == LightType::Directional || l->intensity <= 0) continue;
      Vec3 lp = l->object().position();
      if (glm::length(lp - c) > l->range + reach) continue;
      pos[n] = Vec4(lp, std::max(l->range, 1e-3f));
      col[n] = Vec4(rgb(l->color) * l->intensity, l->type == LightType::Spot ? 2.0f : 1.0f);
      dir[n] = Vec4(glm::normalize(l->object().forward()),
                    std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f)));
      ++n;
    }
  }
  glUniform1i(L.lightCount, n);
  if (n) {
    glUniform4fv(L.lightPos, n, glm::value_ptr(pos[0]));
    glUniform4fv(L.lightColor, n, glm::value_ptr(col[0]));
    glUniform4fv(L.lightDir, n, glm::value_ptr(dir[0]));
  }
}

void RenderDevice::drawCamera(const Camera& cam, const std::vector<MeshRenderer*>& visible,
                              const std::vector<ParticleSystem*>& particles) {
  Vec4 px = cam.pixelRect();
  int vx = int(px.x), vy = int(px.y), vw = std::max(int(px.z), 1), vh = std::max(int(px.w), 1);
  Mat4 viewProj = cam.projectionMatrix() * cam.viewMatrix();
  Mat4 shadowViewProj(1);
  shadowPass(cam, visible, shadowViewProj);
  bool shadows = shadowViewProj != Mat4(1);

  glBindFramebuffer(GL_FRAMEBUFFER, ms_.fbo ? ms_.fbo : scene_.fbo);
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  switch (cam.clearFlags) {
    case CameraClear::Skybox:
      if (RenderSettings::skybox) {
        glClear(GL_DEPTH_BUFFER_BIT);
        drawSky(cam, viewProj);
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

  // Opaque first, grouped by material and mesh; blended ones far to near.
  struct Draw {
    MeshRenderer* r;
    Material* m;
    Mesh* mesh;
    float depth;
  };
  std::vector<Draw> opaque, blended;
  opaque.reserve(visible.size());
  Vec3 camPos = cam.object().position(), camFwd = cam.object().forward();
  static Material fallback(MaterialKind::Lit, Color(1, 0, 1, 1));  // no material: magenta, as editors show it
  for (MeshRenderer* r : visible) {
    auto mesh = r->drawnMesh();
    if (!mesh || mesh->indices().empty()) continue;
    if (r->materials.empty()) {
      opaque.push_back({r, &fallback, mesh.get(), 0});
      continue;
    }
    for (auto& slot : r->materials) {
      Material* m = slot.ptr ? slot.ptr.get() : &fallback;
      if (m->kind == MaterialKind::Skybox) continue;
      float d = glm::dot(r->worldBounds().center() - camPos, camFwd);
      (m->blended() ? blended : opaque).push_back({r, m, mesh.get(), d});
    }
  }
  std::sort(opaque.begin(), opaque.end(), [](const Draw& a, const Draw& b) {
    return a.m != b.m ? a.m < b.m : a.mesh < b.mesh;
  });
  std::stable_sort(blended.begin(), blended.end(), [](const Draw& a, const Draw& b) { return a.depth > b.depth; });

  if ((opaque.empty() && blended.empty()) || !litReady()) {
    drawParticles(cam, viewProj, particles);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    return;
  }
  lit_.use();
  glUniformMatrix4fv(L.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(L.shadowViewProj, 1, GL_FALSE, glm::value_ptr(shadowViewProj));
  glUniform3fv(L.cameraPos, 1, glm::value_ptr(camPos));
  glUniform3fv(L.ambient, 1, glm::value_ptr(rgb(RenderSettings::ambientLight)));
  Light* sun = Light::sun();
  Vec3 sunDir = sun ? glm::normalize(sun->object().forward()) : Vec3(0, -1, 0);
  Vec3 sunCol = sun ? rgb(sun->color) * sun->intensity : Vec3(0);
  glUniform3fv(L.sunDir, 1, glm::value_ptr(sunDir));
  glUniform3fv(L.sunColor, 1, glm::value_ptr(sunCol));
  int fogMode = !RenderSettings::fog ? 0 : RenderSettings::fogMode == FogMode::Linear ? 1
                : RenderSettings::fogMode == FogMode::Exponential ? 2 : 3;
  glUniform1i(L.fogMode, fogMode);
  glUniform3fv(L.fogColor, 1, glm::value_ptr(rgb(RenderSettings::fogColor)));
  glUniform3f(L.fogParams, RenderSettings::fogDensity, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
  glUniform1i(L.tex, 0);
  glUniform1i(L.shadowMap, 1);
  glUniform1i(L.shadow, 0);
  if (shadows) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_.depth);
    glUniform1f(L.shadowTexel, 1.0f / float(shadow_.width));
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // front faces wind clockwise in the left-handed world

  Material* boundMat = nullptr;
  uint32_t boundVersion = 0;
  Mesh* boundMesh = nullptr;
  auto drawList = [&](std::vector<Draw>& list, bool blend) {
    for (Draw& d : list) {
      if (d.m != boundMat || d.m->version() != boundVersion) {
        Material& m = *d.m;
        Color tint = m.getColor("_TintColor", Color(1, 1, 1, 1));
        Color c = m.color();
        glUniform4f(L.color, c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
        bool lit = m.kind == MaterialKind::Lit || m.kind == MaterialKind::Transparent;
        glUniform1i(L.lit, lit ? 1 : 0);
        Vec3 em(0);
        if (m.hasProperty("_Intensity"))
          em = rgb(m.getColor("_EmissionColor", m.color())) * std::max(m.getFloat("_Intensity"), 0.0f);
        glUniform3fv(L.emission, 1, glm::value_ptr(em));
        bindTexture(m.mainTexture() ? *m.mainTexture() : *Texture::white(), 0);
        if (blend) {
          glEnable(GL_BLEND);
          if (m.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
          else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        boundMat = d.m;
        boundVersion = m.version();
      }
      glUniform1i(L.shadow, shadows && d.r->receiveShadows && !blend ? 1 : 0);
      Mat4 model = d.r->object().localToWorld();
      glUniformMatrix4fv(L.model, 1, GL_FALSE, glm::value_ptr(model));
      glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
      glUniformMatrix3fv(L.normalMat, 1, GL_FALSE, glm::value_ptr(nm));
      setLights(*d.r);
      if (d.mesh != boundMesh) {
        bindMesh(*d.mesh);
        boundMesh = d.mesh;
      }
      // A mirrored object turns its triangles around.
      glFrontFace(glm::determinant(glm::mat3(model)) < 0 ? GL_CCW : GL_CW);
      glDrawElements(GL_TRIANGLES, GLsizei(d.mesh->indices().size()), GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
  };
  glDisable(GL_BLEND);
  drawList(opaque, false);
  glDepthMask(GL_FALSE);
  boundMat = nullptr;
  drawList(blended, true);
  glFrontFace(GL_CW);
  drawParticles(cam, viewProj, particles);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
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
  int uColor = particle_.loc("uColor");
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  for (ParticleSystem* ps : systems) {
    if (ps->particleCount() == 0) continue;
    if (!((cam.cullingMask >> (ps->object().layer() & 31)) & 1)) continue;
    // Far to near, so blended billboards overlap correctly.
    std::vector<std::pair<float, const Particle*>> order;
    order.reserve(ps->particleCount());
    for (auto& p : ps->particles()) order.push_back({glm::dot(ps->worldPosition(p) - camPos, camFwd), &p});
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    particleScratch_.clear();
    for (auto& [d, p] : order) {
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
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleScratch_.size() * sizeof(float)), particleScratch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(particleScratch_.size() / 9));
    ++drawCalls_;
  }
  glEnable(GL_CULL_FACE);
}

void RenderDevice::endScene(const std::vector<Camera*>& cameras) {
  if (ms_.fbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ms_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
    glBlitFramebuffer(0, 0, frameW_, frameH_, 0, 0, frameW_, frameH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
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
  glBindFramebuffer(GL_FRAMEBUFFER, final_->fbo);
  glViewport(0, 0, frameW_, frameH_);
}

void RenderDevice::present(int w, int h) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, final_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, frameW_, frameH_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, w == frameW_ && h == frameH_ ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace mp::detail
