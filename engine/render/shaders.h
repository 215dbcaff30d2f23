#pragma once
// GLSL sources of the renderer's programs (internal to engine/render).

namespace mp::detail {

extern const char* const kLitVs;
extern const char* const kLitFs;
extern const char* const kFullscreenVs;
extern const char* const kSkyFs;
extern const char* const kDepthVs;
extern const char* const kDepthFs;
extern const char* const kParticleVs;
extern const char* const kParticleFs;
extern const char* const kEdgeAaFs;
extern const char* const kResolveFs;
extern const char* const kPresentFs;

}  // namespace mp::detail
