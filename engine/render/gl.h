#pragma once
// OpenGL: 3.3 core through libepoxy on the desktop, WebGL 2 (OpenGL ES 3.0) in
// the browser.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#else
#include <epoxy/gl.h>
#endif
