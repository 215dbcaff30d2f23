# The browser build makes TinyGLTF::TinyGLTF itself (cmake/web.cmake).
set(TinyGLTF_FOUND TRUE)
