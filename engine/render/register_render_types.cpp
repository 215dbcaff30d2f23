/*
 * Fills the global type registry with the names content uses for render enums, components, fields
 * and operations, then gives the asset system its loaders. Each component is one chained call, in
 * which a limit or rule follows the field it concerns. The strings are the outward names and the
 * member pointers the C++ side, so a member can be renamed without touching content, while
 * changing a string breaks content that uses it.
 */
#include "engine/render/register_render_types.h"

#include <fmt/format.h>

#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/render/portrait_pose.h"
#include "engine/render/image_effect.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_render_settings.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace mp {

void registerRenderTypes() {
  auto& r = TypeRegistry::global();
  // The numbers are written by hand, so an enumerator that is moved or inserted needs its row
  // changed here as well.
  r.addEnum<CameraClear>("CameraClear", {{"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}});
  r.addEnum<LightType>("LightType", {{"Directional", 0}, {"Point", 1}, {"Spot", 2}});
  r.addEnum<LightShadows>("LightShadows", {{"None", 0}, {"Hard", 1}, {"Soft", 2}});
  // Matches the declaration order in primitives.h, from None at 0 to Cone at 7. A new kind needs a
  // row here to have a name in content.
  r.addEnum<PrimitiveType>("PrimitiveType", {{"None", 0}, {"Box", 1}, {"Plane", 2}, {"Quad", 3}, {"Cylinder", 4},
                                             {"Sphere", 5}, {"Capsule", 6}, {"Cone", 7}});
  r.addEnum<ParticleSpace>("ParticleSpace", {{"Local", 0}, {"World", 1}});
  r.addEnum<ParticleStopAction>("ParticleStopAction", {{"None", 0}, {"Disable", 1}, {"Destroy", 2}});
  r.addEnum<FogMode>("FogMode", {{"Linear", 0}, {"Exponential", 1}, {"ExponentialSquared", 2}});

  // Only the portrait framing is listed; the landscape one is private and taken from the object
  // while running. The field of view has the same limits as the camera's, because
  // PortraitPose::apply() writes it straight into the camera.
  r.add<PortraitPose>("PortraitPose")
      .single()
      .field("position", &PortraitPose::position)
      .field("rotation", &PortraitPose::rotation)
      .field("fieldOfView", &PortraitPose::fieldOfView).above(0, 180);

  // The near plane has to be above 0, not merely at least 0, since a perspective projection breaks
  // down with a near distance of zero.
  r.add<Camera>("Camera")
      .single()
      .field("fieldOfView", &Camera::fieldOfView).above(0, 180)
      .field("nearClipPlane", &Camera::nearClipPlane).above(0)
      .field("farClipPlane", &Camera::farClipPlane)
      .rule("farClipPlane",
            [](const Camera& c) -> std::optional<std::string> {
              // A rule rather than a plain limit, as it compares two fields. An empty result
              // accepts the camera and a text refuses it: near 0.5 with far 0.5 is refused,
              // because equal planes enclose no depth, and so is a far plane that is not a number.
              if (c.farClipPlane > c.nearClipPlane) return std::nullopt;
              return fmt::format("far clip plane {} must lie beyond the near one, {}", c.farClipPlane, c.nearClipPlane);
            })
      .field("depth", &Camera::depth)
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("cullingMask", &Camera::cullingMask)
      .field("rect", &Camera::rect)
      .field("layerCullDistances", &Camera::layerCullDistances)
      .field("layerCullSpherical", &Camera::layerCullSpherical)
      .op("ResetAspect", &Camera::resetAspect);

  // Zero is allowed for intensity and range and works as off for point and spot lights:
  // RenderDevice::collectViewLights() skips them. Negative values would be skipped there too, but
  // are ruled out here already.
  r.add<Light>("Light")
      .field("lightType", &Light::type)  // "type" names the component in content
      .field("color", &Light::color)
      .field("intensity", &Light::intensity).atLeast(0)
      .field("range", &Light::range).atLeast(0)
      .field("spotAngle", &Light::spotAngle).above(0, 180)
      .field("shadows", &Light::shadows);

  // The two shadow switches are independent: castShadows decides whether the object is drawn into
  // the shadow maps, receiveShadows whether its own surfaces are shaded by the sun's.
  r.add<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .field("primitive", &MeshRenderer::primitive)
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("receiveShadows", &MeshRenderer::receiveShadows);

  // No fields of its own, but the device finds effects on a camera's object by this base type and
  // runs them in component order.
  r.add<ImageEffect>("ImageEffect");

  // The start and end pairs of size and colour are separate fields, so content can set one without
  // the other. A maxParticles of 0 is valid and a negative one is not.
  r.add<ParticleSystem>("ParticleSystem")
      .field("duration", &ParticleSystem::duration)
      .field("looping", &ParticleSystem::looping)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("startDelay", &ParticleSystem::startDelay)
      .field("startLifetime", &ParticleSystem::startLifetime).atLeast(0)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endSize", &ParticleSystem::endSize)
      .field("endColor", &ParticleSystem::endColor)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("emissionEnabled", &ParticleSystem::emissionEnabled)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("burstCount", &ParticleSystem::burstCount)
      .field("maxParticles", &ParticleSystem::maxParticles).atLeast(0)
      .field("shapeAngle", &ParticleSystem::shapeAngle)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("simulationSpace", &ParticleSystem::simulationSpace)
      .field("stopAction", &ParticleSystem::stopAction)
      .field("randomSeed", &ParticleSystem::randomSeed)
      .field("material", &ParticleSystem::material)
      .op("Play", &ParticleSystem::play)
      .op("Stop", ArgKind::None, [](ParticleSystem& p, const Arg&) { p.stop(); })
      .op("Clear", &ParticleSystem::clear)
      .op("Emit", &ParticleSystem::emit);

  // Exposure has no limit here; RenderDevice::cameraUniforms() clamps the value it uses to 0.1..8.
  // Fog density is held to 0..1, while the start and end distances are not checked against each
  // other.
  r.add<SceneRenderSettings>("SceneRenderSettings")
      .field("skybox", &SceneRenderSettings::skybox)
      .field("ambientLight", &SceneRenderSettings::ambientLight)
      .field("exposure", &SceneRenderSettings::exposure)
      .field("fog", &SceneRenderSettings::fog)
      .field("fogColor", &SceneRenderSettings::fogColor)
      .field("fogMode", &SceneRenderSettings::fogMode)
      .field("fogDensity", &SceneRenderSettings::fogDensity).range(0, 1)
      .field("fogStartDistance", &SceneRenderSettings::fogStartDistance)
      .field("fogEndDistance", &SceneRenderSettings::fogEndDistance)
      .field("sun", &SceneRenderSettings::sun);

  // Loaders are keyed by asset type and take the path as a string. Textures and meshes also get a
  // verifier, which works on an object already made; materials and sprites have none.
  Assets::registerLoader<Material>([](const std::string& p) { return Material::load(p); });
  Assets::registerLoader<Texture>([](const std::string& p) { return Texture::load(p); });
  Assets::registerVerifier<Texture>([](Texture& t) { t.verify(); });
  Assets::registerLoader<Sprite>([](const std::string& p) { return Sprite::load(p); });
  Assets::registerLoader<Mesh>([](const std::string& p) { return Mesh::load(p); });
  Assets::registerVerifier<Mesh>([](Mesh& m) { m.verify(); });
}

}  // namespace mp
