#pragma once
// OpenGL: 3.3 core through libepoxy on the desktop, WebGL 2 (OpenGL ES 3.0) in
// the browser.

#ifdef __EMSCRIPTEN__
// clang-format off: the extensions' header needs the core one first
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// clang-format on

#include <cstring>

// epoxy's extension query, over the extensions the page's WebGL 2 context enabled.
inline bool epoxy_has_gl_extension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i)
    if (const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))); e && std::strcmp(e, name) == 0)
      return true;
  return false;
}
#else
#include <epoxy/gl.h>
#endif
