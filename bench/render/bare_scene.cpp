/*
 * Holds the GLSL sources of the single program that BareScene builds and draws its merged meshes
 * with; positions and normals arrive in world space, so only the view-projection is applied.
 */
#include "bench/render/bare_scene.h"

namespace mp::bench {

const char* const kBareVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNormal; layout(location=3) in vec4 aColor;
uniform mat4 uViewProj; out vec3 vN; out vec3 vW; out vec4 vC;
void main() { vN = aNormal; vW = aPos; vC = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";
// Colours are lit in linear space, then c / (1 + c) keeps them below 1. A point light fades to
// zero at its range: halfway, x = 0.5 gives 0.5625 / 7.25, about 0.078.
const char* const kBareFs = R"(#version 330 core
in vec3 vN; in vec3 vW; in vec4 vC; uniform vec4 uColor; uniform vec3 uSun; uniform vec3 uSunColor; uniform vec3 uAmbient;
uniform int uCount; uniform vec4 uPos[16]; uniform vec4 uCol[16]; out vec4 frag;
void main() {
  vec3 n = normalize(vN); if (!gl_FrontFacing) n = -n;
  vec3 a = pow(uColor.rgb * vC.rgb, vec3(2.2));
  vec3 c = a * (uAmbient + uSunColor * max(dot(n, -uSun), 0.0));
  for (int i = 0; i < uCount; ++i) {
    vec3 d = uPos[i].xyz - vW; float dist = length(d); float x = dist / uPos[i].w;
    if (x >= 1.0) continue;
    float w = 1.0 - x * x;
    c += a * uCol[i].rgb * max(dot(n, d / dist), 0.0) * w * w / (1.0 + 25.0 * x * x);
  }
  frag = vec4(pow(c / (1.0 + c), vec3(1.0 / 2.2)), 1.0);
})";


}  // namespace mp::bench
