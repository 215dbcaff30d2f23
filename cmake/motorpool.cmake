# Shared build helpers: one library per folder, warnings on everywhere.

set(MP_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# Shared by default: some forty test, bench and tool programs link the whole
# game, and static copies of it (with debug info) fill a small disk.
option(MP_SHARED_LIBS "Build the folder libraries as shared libraries" ON)
if(MP_SHARED_LIBS)
  set(MP_LIBRARY_KIND SHARED)
  # Calls inside a library stay direct and inlinable, as in a static build.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-semantic-interposition>)
else()
  set(MP_LIBRARY_KIND STATIC)
endif()

# mp_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# The target is named after its folder with '/' replaced by '_' (engine_core).
function(mp_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} ${MP_LIBRARY_KIND} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${MP_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# mp_test(<name> [GL] SOURCES ... DEPS ...): a GoogleTest program registered with CTest.
# GL marks programs that open an OpenGL context. Under the leak checker they run
# with it like every other program: the GL driver's own allocations are listed
# in cmake/lsan.supp, which the asan test preset hands to LeakSanitizer.
function(mp_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MP_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    MP_CONTENT_DIR="${MP_CONTENT_DIR}"
    MP_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    MP_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_GL AND CMAKE_CXX_FLAGS MATCHES "sanitize=address")
    target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/asan_keep_gl.cpp")
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# mp_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program. Every one is
# listed in build/bench/programs.txt, which bench/run reads to run them all.
function(mp_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MP_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE MP_CONTENT_DIR="${MP_CONTENT_DIR}")
  set_property(GLOBAL APPEND PROPERTY MP_BENCH_PROGRAMS "$<TARGET_FILE:${name}>")
endfunction()
