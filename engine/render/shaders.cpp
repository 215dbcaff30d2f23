/*
 * GLSL sources for the renderer's passes: lit meshes, sky, depth only, particles, and the steps
 * that smooth, resolve and show a finished frame. Stages are joined by the names and types of
 * their outputs and inputs, so a change to one has to be made in its partner as well, and
 * VERTEX_COLOR must have the same value in both lit stages. kFullscreenVs needs no vertex data:
 * vertex ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that covers the screen.
 * The lit shader maps and encodes its own output, so the later passes work on display colours.
 */
#include "engine/render/shaders.h"

namespace mp::detail {

// Per instance: the model matrix (locations 4..7), the fade towards the cull
// distance (8) and the normal matrix (9..11, made on the CPU). UVs: the mesh's or world X/Z in metres, then tiling and offset.
// Without its #version line: VERTEX_COLOR (0 or 1) comes first, as for kLitFs.
const char* const kLitVs = R"(
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNormal; layout(location=2) in vec2 aUv;
layout(location=3) in vec4 aColor; layout(location=4) in mat4 iModel; layout(location=8) in float iFade;
layout(location=9) in mat3 iNormalMatrix;
uniform mat4 uViewProj; uniform mat4 uShadowViewProj; uniform mat4 uSpotShadowViewProj;
uniform vec4 uUvTransform; uniform int uWorldUv; uniform float uShadowNormalOffset;
uniform mat4 uFarShadowViewProj; uniform float uFarShadowNormalOffset;
out vec3 vWorld; out vec3 vNormal; out vec2 vUv; out vec4 vShadow; out vec4 vSpotShadow; out vec4 vFarShadow; out float vFade;
#if VERTEX_COLOR
out vec4 vColor; out vec3 vColorLinear;
#endif
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vec3 n = normalize(iNormalMatrix * aNormal);
  vWorld = w.xyz; vNormal = n;
  vUv = (uWorldUv == 1 ? w.xz : aUv) * uUvTransform.xy + uUvTransform.zw;
  // Normal offset: look shadows up a little off the surface, so it never shadows itself.
  vec4 off = vec4(w.xyz + n * uShadowNormalOffset, 1.0);
  vShadow = uShadowViewProj * off; vSpotShadow = uSpotShadowViewProj * off;
  vFarShadow = uFarShadowViewProj * vec4(w.xyz + n * uFarShadowNormalOffset, 1.0);
#if VERTEX_COLOR
  vColor = aColor; vColorLinear = pow(max(aColor.rgb, vec3(0.0)), vec3(2.2));
#endif
  vFade = iFade;
  gl_Position = uViewProj * w;
})";

// Linear light: colours are decoded from sRGB, lit, exposed, mapped with a soft
// shoulder and encoded again. Unlit kinds keep their colour as painted.
// Without its #version line: each program puts its switches before it (TEXTURED,
// LIT, SHADOW, SOFT_SHADOW, LIGHTS, SPOT_SHADOW, EMISSION_MAP, VERTEX_COLOR, FADE, SOFT_EDGES:
// 0 or 1; FOG_MODE: 0..3). Draws with nothing fading leave the dither out, and
// with it the discard that keeps software GL from writing depth early.
// Software GL runs both sides of every branch a pixel takes, so what a draw does
// not use is compiled out rather than switched off by uniforms.
const char* const kLitFs = R"(
in vec3 vWorld; in vec3 vNormal; in vec2 vUv; in vec4 vShadow; in vec4 vSpotShadow; in vec4 vFarShadow; in float vFade;
// Meshes whose vertices are all white leave the colours out: fewer outputs per
// vertex, which software GL sets up for every triangle.
#if VERTEX_COLOR
in vec4 vColor; in vec3 vColorLinear;
#else
const vec4 vColor = vec4(1.0); const vec3 vColorLinear = vec3(1.0);
#endif
uniform vec4 uColor; uniform vec3 uColorLinear; uniform float uSpecPower; uniform float uSpecNorm;
uniform sampler2D uTex; uniform sampler2D uEmissionTex;
uniform vec3 uEmission; uniform float uSmoothness; uniform float uMetallic;
uniform vec3 uAmbient; uniform vec3 uSunDir; uniform vec3 uSunColor;
uniform vec3 uSkyColor; uniform vec3 uHorizonColor; uniform vec3 uGroundColor;
uniform int uLightCount; uniform vec4 uLightPos[16]; uniform vec4 uLightColor[16]; uniform vec4 uLightDir[16];
uniform vec3 uCameraPos; uniform float uExposure;
uniform vec3 uFogColor; uniform vec3 uFogParams;
uniform sampler2DShadow uShadowMap; uniform float uShadowTexel;
uniform sampler2DShadow uSpotShadowMap; uniform float uSpotShadowTexel;
uniform sampler2DShadow uFarShadowMap; uniform float uFarShadowTexel;
out vec4 frag;
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
float pcf(sampler2DShadow map, vec3 p, float texel, int soft) {
  if (soft == 0) return texture(map, p);
  float s = 0.0;
  for (int x = -1; x <= 1; ++x) for (int y = -1; y <= 1; ++y) s += texture(map, vec3(p.xy + vec2(x, y) * texel * 1.5, p.z));
  return s / 9.0;
}
// The far cascade (w is 0 without one): fades out at the edge of its box.
float farShadow() {
  if (vFarShadow.w <= 0.0) return 1.0;
  vec3 p = vFarShadow.xyz / vFarShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float s = pcf(uFarShadowMap, p, uFarShadowTexel, SOFT_SHADOW);
  vec2 e = min(p.xy, 1.0 - p.xy);
  return mix(1.0, s, clamp(min(e.x, e.y) * 10.0, 0.0, 1.0));
}
float sunShadow() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return farShadow();
  float s = pcf(uShadowMap, p, uShadowTexel, SOFT_SHADOW);
  // Towards the edge of the near map, into the far one instead of cutting off.
  vec2 e = min(p.xy, 1.0 - p.xy);
  float k = clamp(min(e.x, e.y) * 20.0, 0.0, 1.0);
  return k >= 1.0 ? s : mix(farShadow(), s, k);
}
float spotShadow() {
  if (vSpotShadow.w <= 0.0) return 1.0;
  vec3 p = vSpotShadow.xyz / vSpotShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return pcf(uSpotShadowMap, p, uSpotShadowTexel, 1);
}
vec3 skyAlong(vec3 d) {
  // One mix towards the sky or the ground: software GL would work out both.
  return mix(uHorizonColor, d.y >= 0.0 ? uSkyColor : uGroundColor, sqrt(abs(d.y)));
}
vec3 tone(vec3 x) {
  // Identity up to 0.6, then a shoulder that reaches 1 smoothly (same slope at
  // 0.6): darks stay as lit, brights roll off instead of clipping.
  vec3 t = max(x - 0.6, vec3(0.0)) / 0.4;
  return min(x, vec3(0.6)) + 0.4 * t / (1.0 + t);
}
void main() {
#if FADE
  if (vFade < 0.999) {
    // Ordered dither: objects dissolve at their cull distance instead of popping.
    ivec2 q = ivec2(gl_FragCoord.xy) & 3;
    int idx = (q.x ^ q.y) * 4 + q.y;
    float t = (float(((idx * 7) & 15)) + 0.5) / 16.0;
    if (vFade < t) discard;
  }
#endif
  // Untextured surfaces skip the sample: on a software rasteriser it is the dearest step.
  vec4 tex = vec4(1.0);
#if TEXTURED
  tex = texture(uTex, vUv);
#endif
  vec4 base = uColor * vColor * tex;
#if SOFT_EDGES
  {
    // Faint where the surface turns away from the eye (the silhouette), along
    // both ends of V and on the caps: no edge or end of the mesh shows.
    vec3 n = normalize(vNormal);
    float across = abs(dot(n, normalize(uCameraPos - vWorld)));
    float along = sin(3.1415927 * clamp(vUv.y, 0.0, 1.0));
    base.a *= across * across * along * along * (1.0 - abs(n.y));
  }
#endif
  float d = length(vWorld - uCameraPos);
#if !LIT
  {
    vec3 c = base.rgb;
    if (FOG_MODE > 0) {
      float f = FOG_MODE == 1 ? clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0)
              : FOG_MODE == 2 ? exp(-uFogParams.x * d) : exp(-(uFogParams.x * d) * (uFogParams.x * d));
      c = mix(pow(uFogColor, vec3(1.0 / 2.2)), c, f);
    }
    frag = vec4(c, base.a);
    return;
  }
#else
  // Linear colour: the material's and the vertices' are decoded before the pixel, the texture only if there is one.
  vec3 albedo = uColorLinear * vColorLinear;
#if TEXTURED
  albedo *= toLinear(tex.rgb);
#endif
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = (uCameraPos - vWorld) / max(d, 1e-4);
  float nv = max(dot(n, v), 0.0);
  float power = uSpecPower, norm = uSpecNorm;
  vec3 f0 = mix(vec3(0.04), albedo, uMetallic);
  vec3 diffuse = albedo * (1.0 - uMetallic);
  float k = 1.0 - nv, k2 = k * k;
  vec3 fres = f0 + (1.0 - f0) * (k2 * k2 * k) * uSmoothness;

  vec3 c = diffuse * uAmbient;
  // Sun.
  vec3 l = -uSunDir;
  float nl = max(dot(n, l), 0.0);
  if (nl > 0.0) {
    float sh = SHADOW == 1 ? sunShadow() : 1.0;
    vec3 h = normalize(l + v);
    c += (diffuse * nl + f0 * norm * pow(max(dot(n, h), 0.0), power) * nl) * uSunColor * sh;
  }
  // Point and spot lights chosen for this object.
#if LIGHTS
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toL = uLightPos[i].xyz - vWorld; float dist = length(toL);
    float r = uLightPos[i].w;
    if (dist >= r) continue;
    vec3 li = toL / max(dist, 1e-4);
    // Falls off as level editors' lights do, reaching zero at the range.
    float x = dist / r; float w = 1.0 - x * x; float att = w * w / (1.0 + 25.0 * x * x);
    if (uLightColor[i].w > 1.5) {
      // Brightest on the axis, fading out over most of the cone and gently at its rim: a pool of light, not a disc with a hard arc.
      float inner = mix(uLightDir[i].w, 1.0, 0.5);
      float cone = smoothstep(uLightDir[i].w, inner, dot(-li, uLightDir[i].xyz));
      att *= cone * cone;
      if (SPOT_SHADOW == 1 && uLightColor[i].w > 2.5) att *= spotShadow();
    }
    float ndl = max(dot(n, li), 0.0);
    if (att <= 0.0 || ndl <= 0.0) continue;
    vec3 h = normalize(li + v);
    c += (diffuse * ndl + f0 * norm * pow(max(dot(n, h), 0.0), power) * ndl) * uLightColor[i].rgb * att;
  }
#endif
  // A cheap reflection of the sky, strongest at grazing angles on polished surfaces.
  vec3 rdir = reflect(-v, n);
  c += skyAlong(rdir) * fres * uSmoothness;
  vec3 em = uEmission;
#if EMISSION_MAP
  em *= toLinear(texture(uEmissionTex, vUv).rgb);
#endif
  c += em;
  if (FOG_MODE > 0) {
    float f = FOG_MODE == 1 ? clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0)
            : FOG_MODE == 2 ? exp(-uFogParams.x * d) : exp(-(uFogParams.x * d) * (uFogParams.x * d));
    c = mix(toLinear(uFogColor) / max(uExposure, 1e-3), c, f);
  }
  c = tone(c * uExposure);
  frag = vec4(pow(c, vec3(1.0 / 2.2)), base.a);
#endif
})";

// uDepth 1 puts the triangle on the far plane (the sky: the depth test leaves it
// only where nothing was drawn); unset, it is 0.
const char* const kFullscreenVs = R"(#version 330 core
out vec2 vNdc; uniform float uDepth;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vNdc = p; gl_Position = vec4(p, uDepth, 1.0);
})";

const char* const kSkyFs = R"(#version 330 core
in vec2 vNdc; uniform mat4 uInvViewProj;
uniform vec3 uSky; uniform vec3 uHorizon; uniform vec3 uGround; uniform int uTextured; uniform sampler2D uTex;
uniform int uFog; uniform vec3 uFogColor;
uniform float uNight; uniform vec3 uMoonDir; uniform float uPixelAngle;
out vec4 frag;
uint hash(uvec3 v) {
  uint h = v.x * 73856093u ^ v.y * 19349663u ^ v.z * 83492791u;
  h ^= h >> 16; h *= 0x7feb352du; h ^= h >> 15; h *= 0x846ca68bu; h ^= h >> 16;
  return h;
}
// A few thousand stars fixed in the sky: one in some cells of a grid over the
// directions, a soft dot at least a pixel wide so it neither sparkles nor crawls.
vec3 stars(vec3 d) {
  const float cells = 220.0;
  vec3 g = d * cells;
  vec3 cell = floor(g);
  uint h = hash(uvec3(ivec3(cell) + 1024));
  if ((h & 1023u) > 16u) return vec3(0.0);
  vec3 at = cell + 0.25 + 0.5 * vec3(float((h >> 10) & 255u), float((h >> 18) & 255u), float((h >> 26) & 63u) * 4.0) / 255.0;
  float r = length(g - at) / cells;
  float size = max(uPixelAngle * 1.2, 0.0016);
  float glow = exp(-r * r / (size * size));
  float bright = 0.5 + 0.9 * float((h >> 4) & 63u) / 63.0;
  float hidden = smoothstep(cos(0.03), cos(0.024), dot(d, uMoonDir));  // behind the moon's disc
  return vec3(0.85, 0.9, 1.0) * glow * bright * (1.0 - hidden);
}
vec3 moon(vec3 d) {
  float c = dot(d, uMoonDir);
  const float radius = 0.022;
  float edge = max(uPixelAngle * 1.5, 0.002);
  float disc = smoothstep(cos(radius + edge), cos(radius), c);
  float halo = pow(max(c, 0.0), 600.0) * 0.25 + pow(max(c, 0.0), 40.0) * 0.05;
  return vec3(0.95, 0.93, 0.85) * disc + vec3(0.5, 0.6, 0.8) * halo;
}
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0); vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c;
  if (uTextured == 1) {
    vec2 uv = vec2(atan(d.x, d.z) / 6.2831853 + 0.5, asin(clamp(d.y, -1.0, 1.0)) / 3.1415927 + 0.5);
    c = texture(uTex, uv).rgb * uSky;
  } else {
    // Curves with a finite slope at the horizon and none at the zenith, so no
    // line shows where the colours meet or where the gradient ends.
    float t = 1.0 - abs(d.y);
    c = mix(d.y >= 0.0 ? uSky : uGround, uHorizon, t * t * t);
  }
  // The fog band fades in and out with a smooth step: a linear ramp leaves a visible edge where it ends.
  float haze = uFog == 1 ? 1.0 - smoothstep(0.0, 0.3, abs(d.y)) : 0.0;
  c = mix(c, uFogColor, haze);
  // Stars and the moon shine through the haze, dimmed by it, and set at the horizon.
  if (uNight > 0.0 && d.y > 0.0) c += (stars(d) + moon(d)) * (uNight * (1.0 - 0.6 * haze) * smoothstep(0.0, 0.04, d.y));
  frag = vec4(c, 1.0);
})";

// Writes depth for instanced meshes from the position and model matrix alone. The attributes sit
// at the same locations as in kLitVs (the matrix fills 4 to 7), so the same vertex and instance
// data can feed both. For a map that kLitFs looks up, uViewProj has to be the matrix kLitVs gets
// for that map, or the stored depths and the lookups disagree. The normal offset belongs to the
// lookup in kLitVs and is left out here. The instance's fade and the texture are not read either,
// so a dissolving or partly transparent object still writes its full shape.
const char* const kDepthVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=4) in mat4 iModel; uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPos, 1.0)); })";
// The empty body is enough, because the depth comes from the interpolated gl_Position. With no
// discard and no write to gl_FragDepth, the depth test can run before the shader. No colour output
// is declared, so a colour buffer bound during this pass would receive undefined values unless its
// writes are masked off.
const char* const kDepthFs = R"(#version 330 core
void main() {})";

// Takes corners already in world space: there is no model matrix and no step that turns a quad to
// the camera, so size, rotation and facing have to be worked out before the vertices are uploaded.
// The attribute layout is not that of kLitVs, which has the normal at location 1, UVs at 2 and the
// colour at 3; here UVs are at 1 and the colour at 2. Mesh vertex arrays therefore can't be drawn
// with this shader. The colour is passed on as given, without the decoding to linear that kLitVs
// does.
const char* const kParticleVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec2 aUv; layout(location=2) in vec4 aColor;
uniform mat4 uViewProj; out vec2 vUv; out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";
// Texture, vertex colour and uColor multiply, alpha included; uLight then scales only the colour,
// so a dark scene dims a puff without making it more transparent. For example, 0.8 from the
// texture times 0.5 from the vertex and 1 from uColor gives 0.4, and a uLight of 0.5 brings that
// to 0.2 with alpha unchanged. An unset uniform is zero in GL, so uLight has to be set for glowing
// particles too, to 1 in each channel, or they come out black. Fog, exposure and tone mapping are
// not applied here, unlike in kLitFs.
const char* const kParticleFs = R"(#version 330 core
in vec2 vUv; in vec4 vColor; uniform sampler2D uTex; uniform vec4 uColor; uniform vec3 uLight; out vec4 frag;
void main() {
  frag = texture(uTex, vUv) * vColor * uColor;
  // Blended puffs (smoke, dust) take the scene's light, so smoke at night is not
  // brighter than the night around it; glowing (additive) ones keep their colour.
  frag.rgb *= uLight;
})";

// Edge smoothing after the frame is finished: where luma changes sharply,
// blend along the edge (a small form of fast approximate anti-aliasing).
const char* const kEdgeAaFs = R"(#version 330 core
uniform sampler2D uTex; uniform sampler2D uPoint; uniform vec2 uTexel; uniform vec2 uInvSize; out vec4 frag;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  // The neighbourhood lies on texel centres, so it is read through a nearest
  // sampler of the same image (clamped at the border): on software GL that is
  // cheaper than a filtered read and than a fetch clamped by hand. Placed by the
  // pixel's position, with no inputs, so this pass and the resolve share one setup.
  // uInvSize is the drawn-to target's: the image's own size for the pass, the
  // window's when the frame is smoothed as it is shown (then scaled, filtered).
  vec2 uv = gl_FragCoord.xy * uInvSize;
  vec3 m = texture(uTex, uv).rgb;
  vec3 nw = textureOffset(uPoint, uv, ivec2(-1, 1)).rgb, ne = textureOffset(uPoint, uv, ivec2(1, 1)).rgb;
  vec3 sw = textureOffset(uPoint, uv, ivec2(-1, -1)).rgb, se = textureOffset(uPoint, uv, ivec2(1, -1)).rgb;
  float lm = luma(m), lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se);
  float lo = min(lm, min(min(lnw, lne), min(lsw, lse))), hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
  if (hi - lo < max(0.0312, hi * 0.125)) { frag = vec4(m, 1.0); return; }
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
  float inv = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * inv, vec2(-8.0), vec2(8.0)) * uTexel;
  vec3 a = 0.5 * (texture(uTex, uv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uTex, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uTex, uv - dir * 0.5).rgb + texture(uTex, uv + dir * 0.5).rgb);
  float lb = luma(b);
  frag = vec4((lb < lo || lb > hi) ? a : b, 1.0);
})";

// The finished frame shown in the window, drawn rather than blitted: on software
// GL the driver's blit compiles a pipeline of its own, 40 to 50 ms at the first
// frame. Same size: each pixel as it is; scaled: filtered, as a linear blit is.
const char* const kPresentFs = R"(#version 330 core
uniform sampler2D uTex; uniform vec2 uInvSize; uniform int uScaled; out vec4 frag;
void main() {
  if (uScaled == 1) frag = texture(uTex, gl_FragCoord.xy * uInvSize);
  else frag = texelFetch(uTex, ivec2(gl_FragCoord.xy), 0);
})";

// The mean of a multisampled pixel's samples: what a resolving blit gives.
const char* const kResolveFs = R"(#version 330 core
uniform sampler2DMS uTex; uniform int uSamples; out vec4 frag;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = vec4(0.0);
  for (int i = 0; i < uSamples; ++i) c += texelFetch(uTex, p, i);
  frag = c / float(uSamples);
})";

}  // namespace mp::detail
