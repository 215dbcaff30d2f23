# The browser build (emscripten; scripts/build-web): the libraries come from
# MP_WEB_PREFIX, built from Debian's source packages, and the header-only ones
# from MP_WEB_HEADERS. Stands in for the find_package calls of the desktop.

set(MP_WEB_PREFIX "" CACHE PATH "the browser build's libraries (scripts/build-web)")
set(MP_WEB_HEADERS "" CACHE PATH "the header-only libraries for the browser build")
if(NOT EXISTS "${MP_WEB_PREFIX}/.done")
  message(FATAL_ERROR "MP_WEB_PREFIX: no built libraries in \"${MP_WEB_PREFIX}\"; run scripts/build-web")
endif()

list(APPEND CMAKE_FIND_ROOT_PATH "${MP_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${MP_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${MP_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Threads everywhere (the ad services' worker, content parsing); exceptions as
# on the desktop; tail calls for the routines' symmetric transfer; the C++20
# pieces libc++ 13 lacks.
add_compile_options(-pthread -fexceptions -mtail-call
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/web/compat/compat.h>"
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-isystem ${CMAKE_SOURCE_DIR}/web/compat>"
  "$<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>")
# clang 14's -Wall counts an override that hides a base overload; gcc's, on the desktop, does not.
list(APPEND MP_WARNINGS -Wno-overloaded-virtual)
add_link_options(-pthread -fexceptions -mtail-call)

find_package(PkgConfig REQUIRED)

add_library(Threads::Threads INTERFACE IMPORTED)
target_link_options(Threads::Threads INTERFACE -pthread)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${MP_WEB_HEADERS}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${MP_WEB_HEADERS}")
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE "${MP_WEB_HEADERS}")
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${MP_WEB_PREFIX}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${MP_WEB_PREFIX}/include")

# tinygltf is a header with its implementation behind a macro.
add_library(web_tinygltf STATIC "${CMAKE_SOURCE_DIR}/web/tinygltf.cpp")
target_include_directories(web_tinygltf SYSTEM PUBLIC "${MP_WEB_HEADERS}" "${MP_WEB_HEADERS}/stb")
add_library(TinyGLTF::TinyGLTF ALIAS web_tinygltf)

# Ours, not the SDL2 port that emscripten's own sysroot announces.
set(SDL2_DIR "${MP_WEB_PREFIX}/lib/cmake/SDL2" CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  target_link_libraries(SDL2::SDL2 INTERFACE SDL2::SDL2-static)
endif()
set(TinyGLTF_DIR "${CMAKE_SOURCE_DIR}/web/cmake" CACHE PATH "" FORCE)
