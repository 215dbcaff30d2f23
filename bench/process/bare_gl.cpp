// The bare baseline of the whole-process figures: an SDL2 window with an
// OpenGL 3.3 core context that draws one lit mesh (a cube lit by one
// directional light) and swaps, then exits. `--offscreen` uses SDL's offscreen
// driver, as the game's headless runs do; `--screenshot PATH` reads the frame
// back and writes it as a PNG, as the game's screenshots do. Nothing else.

#include <SDL.h>
#include <epoxy/gl.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int gWidth = 1280, gHeight = 720;  // --size WxH sets them

// Attribute locations 0 and 1 must match the glVertexAttribPointer calls in main, which also looks
// up the uniforms by these names.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 mvp;
uniform mat3 normalMatrix;
out vec3 worldNormal;
void main() {
  worldNormal = normalMatrix * normal;
  gl_Position = mvp * vec4(position, 1.0);
})";

// Brightness runs from 0.2 on faces turned away to 1.0 on faces square to the light.
// lightDirection is the way the light travels, hence the minus, and it is not normalised here, so
// it must arrive with unit length.
const char* kFragment = R"(#version 330 core
in vec3 worldNormal;
uniform vec3 lightDirection;
uniform vec3 albedo;
out vec4 colour;
void main() {
  float lambert = max(dot(normalize(worldNormal), -lightDirection), 0.0);
  colour = vec4(albedo * (0.2 + 0.8 * lambert), 1.0);
})";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "bare_gl: shader: %s\n", log);
  }
  return s;
}

// Column-major 4x4 multiply.
void multiply(const float* a, const float* b, float* out) {
  // Computes a * b, so b acts on a point first. Row r of column c sits at c * 4 + r. out must not
  // be a or b, because their elements are still read after the first results are written.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = v;
    }
}

}  // namespace

int main(int argc, char** argv) {
  bool offscreen = false;
  std::string screenshot;
  // The size is parsed inside the condition, so its branch is empty: "640x480" yields two numbers
  // and passes, while "640" yields one and ends in the usage message with exit code 2. An option
  // whose value is absent ends there too.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--offscreen") == 0) offscreen = true;
    else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
    else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &gWidth, &gHeight) == 2 &&
             gWidth > 0 && gHeight > 0) {
    } else {
      std::fprintf(stderr, "usage: bare_gl [--offscreen] [--screenshot PATH] [--size WxH]\n");
      return 2;
    }
  }
  // SDL_Init picks the video driver, so the hint has to come first.
  if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_gl: %s\n", SDL_GetError());
    return 1;
  }
  // These attributes only affect windows and contexts created after them, so they must precede
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, gWidth, gHeight, flags);
  if (!window) {
    std::fprintf(stderr, "bare_gl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "bare_gl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(offscreen ? 0 : 1);  // as the game: vsync in a window

  GLuint program = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);

  // A unit cube, four vertices and a normal per face.
  std::vector<float> vertices;
  std::vector<unsigned> indices;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    float nx = n[f][0], ny = n[f][1], nz = n[f][2];
    // u is an axis lying in the face: x for the y and z faces, z for the x faces. v = n x u
    // completes it, so the corners run counter-clockwise seen from outside. For n = (0, 1, 0), u =
    // (1, 0, 0) and v = (0, 0, -1).
    float ux = ny != 0 ? 1.f : 0.f, uy = 0, uz = ny != 0 ? 0.f : 1.f;
    if (nz != 0) ux = 1, uz = 0;
    float vx = ny * uz - nz * uy, vy = nz * ux - nx * uz, vz = nx * uy - ny * ux;
    // Six floats make one vertex, so this is the index of the face's first corner: 0, 4, up to 20.
    unsigned base = unsigned(vertices.size() / 6);
    for (int k = 0; k < 4; ++k) {
      float su = (k == 1 || k == 2) ? 0.5f : -0.5f, sv = (k >= 2) ? 0.5f : -0.5f;
      vertices.insert(vertices.end(), {nx * 0.5f + ux * su + vx * sv, ny * 0.5f + uy * su + vy * sv,
                                       nz * 0.5f + uz * su + vz * sv, nx, ny, nz});
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  GLuint vao, vbo, ibo;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &ibo);
  // The bound vertex array records this binding, so it has to be bound before the index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned)), indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

  // A perspective camera 3 units back looking at the cube, turned 30 degrees about y.
  const float aspect = float(gWidth) / gHeight, f = 1.0f / std::tan(0.5f * 60.0f * 3.14159265f / 180.0f);
  const float nearZ = 0.1f, farZ = 100.0f;
  // Stored column by column. f is about 1.732 for the 60 degree vertical field of view, and at
  // 1280x720 x is scaled by about 0.974. After the divide by w = -z, distance 0.1 lands at depth
  // -1 and 100 at 1.
  const float projection[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (farZ + nearZ) / (nearZ - farZ), -1,
                                0, 0, 2 * farZ * nearZ / (nearZ - farZ), 0};
  const float c = std::cos(0.52f), s = std::sin(0.52f);
  // The eye stays at the origin and the last column pushes the cube to z = -3, so no separate view
  // matrix is needed.
  const float model[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, -3, 1};
  float mvp[16];
  multiply(projection, model, mvp);
  // The model's rotation alone serves for normals because the model does not scale.
  const float normalMatrix[9] = {c, 0, -s, 0, 1, 0, s, 0, c};

  glViewport(0, 0, gWidth, gHeight);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0.4f, 0.6f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "mvp"), 1, GL_FALSE, mvp);
  glUniformMatrix3fv(glGetUniformLocation(program, "normalMatrix"), 1, GL_FALSE, normalMatrix);
  // Already unit length: 0.2304 + 0.64 + 0.1296 = 1.
  glUniform3f(glGetUniformLocation(program, "lightDirection"), -0.48f, -0.8f, -0.36f);
  glUniform3f(glGetUniformLocation(program, "albedo"), 0.8f, 0.3f, 0.2f);
  glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);

  int rc = 0;
  if (!screenshot.empty()) {
    // Read before the swap, after which the back buffer's contents are undefined. Rows of
    // four-byte pixels meet GL's default pack alignment without padding. GL returns the bottom row
    // first, so the PNG writer flips them.
    std::vector<unsigned char> rgba(size_t(gWidth) * gHeight * 4);
    glReadPixels(0, 0, gWidth, gHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(screenshot.c_str(), gWidth, gHeight, 4, rgba.data(), gWidth * 4)) {
      std::fprintf(stderr, "bare_gl: cannot write %s\n", screenshot.c_str());
      rc = 1;
    }
  }
  if (!offscreen) SDL_GL_SwapWindow(window);
  // Waits until the GPU has finished, so the process's run time includes the drawing even
  // offscreen, where nothing is swapped.
  glFinish();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return rc;
}
