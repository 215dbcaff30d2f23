// tinygltf's implementation for the browser build (the desktop links Debian's
// library). The images go through the stb compiled in engine/render.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
