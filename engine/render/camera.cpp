#include "engine/render/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"

namespace mp {

namespace {
std::vector<Ref<Camera>>& live() {
  static std::vector<Ref<Camera>> v;
  return v;
}
uint64_t gOrder = 0;
}  // namespace

void Camera::onEnable() {
  // Enabling again takes a new number, so a re-enabled camera sorts after the others of equal
  // depth.
  order_ = ++gOrder;
  live().emplace_back(this);
}
void Camera::onDisable() {
  std::erase_if(live(), [this](const Ref<Camera>& r) { return r.handle() == handle() || !r; });
}

Camera* Camera::main() {
  for (auto& r : live())
    if (Camera* c = r.get(); c && c->object().compareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  collectCameras(out);
  return out;
}

void Camera::collectCameras(std::vector<Camera*>& out) {
  out.clear();
  for (auto& r : live())
    if (Camera* c = r.get()) out.push_back(c);
  // Depth, then creation order: a total order, so a plain sort (which needs no buffer) is stable enough.
  std::sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->order_ < b->order_;
  });
}

float Camera::aspect() const {
  if (aspectSet_) return aspect_;
  Vec4 r = pixelRect();
  return r.w > 0 ? r.z / r.w : 1.0f;
}

void Camera::setAspect(float a) {
  // Written as a negation so that NaN is refused along with zero and negatives.
  if (!(a > 0)) return;
  aspect_ = a;
  aspectSet_ = true;
}

void Camera::setLayerCullDistances(const std::vector<float>& d) {
  layerCullDistances.fill(0);
  for (size_t i = 0; i < d.size() && i < layerCullDistances.size(); ++i) layerCullDistances[i] = std::max(d[i], 0.0f);
}

float Camera::effectiveCullDistance(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return farClipPlane;
  float d = layerCullDistances[size_t(layer)];
  if (!(d > 0)) return farClipPlane;
  // A distance of 200 with a factor of 0.5 culls at 100; a factor above 1 can't reach past the far
  // plane.
  return std::min(d * QualitySettings::current().drawDistanceFactor, farClipPlane);
}

Mat4 Camera::viewMatrix() const {
  // Scale never reaches the view: only the rigid pose of the object.
  Mat4 pose = glm::translate(Mat4(1), object().position()) * glm::mat4_cast(object().rotation());
  return glm::inverse(pose);
}

float Camera::verticalFieldOfView() const {
  float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  const float a = aspect();
  if (!(a > 0) || a >= kFramedAspect) return fov;
  // Narrower than the frame the scenes are set for (a 4:3 tablet, a phone held
  // upright): widen the view halfway, in log space, between keeping the height
  // and keeping the frame's width, so the vehicle stays in view without the
  // picture bulging.
  const float t = std::tan(glm::radians(fov) * 0.5f) * std::sqrt(kFramedAspect / a);
  return std::min(glm::degrees(2.0f * std::atan(t)), 179.0f);
}

Mat4 Camera::projectionMatrix() const {
  float fov = verticalFieldOfView();
  float n = std::max(nearClipPlane, 1e-4f);
  float f = std::max(farClipPlane, n * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspect(), n, f);
}

Vec4 Camera::pixelRect() const {
  float w = float(Screen::width()), h = float(Screen::height());
  return {rect.x * w, rect.y * h, rect.z * w, rect.w * h};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Vec4 view = viewMatrix() * Vec4(world, 1);
  Vec4 clip = projectionMatrix() * view;
  Vec4 r = pixelRect();
  if (clip.w == 0) return {0, 0, view.z};
  Vec3 ndc = Vec3(clip) / clip.w;
  return {r.x + (ndc.x * 0.5f + 0.5f) * r.z, r.y + (ndc.y * 0.5f + 0.5f) * r.w, view.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  Vec4 r = pixelRect();
  // In a viewport 800 wide starting at 0, x = 600 gives 600 / 800 * 2 - 1 = 0.5.
  float nx = r.z > 0 ? (screen.x - r.x) / r.z * 2 - 1 : 0;
  float ny = r.w > 0 ? (screen.y - r.y) / r.w * 2 - 1 : 0;
  // A point at view depth z: unproject the ray direction and scale it to that depth.
  Mat4 invProj = glm::inverse(projectionMatrix());
  Vec4 p = invProj * Vec4(nx, ny, 1, 1);
  Vec3 dir = Vec3(p) / p.w;
  // Stretches the ray from the eye until its depth equals screen.z.
  Vec3 view = dir * (screen.z / dir.z);
  return Vec3(glm::inverse(viewMatrix()) * Vec4(view, 1));
}

}  // namespace mp
