#include "engine/render/gltf_loader.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <numeric>
#include <set>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/core/input_file.h"
#include "engine/core/text.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace mp {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& ptr, const std::string& what) {
  throw std::runtime_error("mesh \"" + path + "\" at \"" + ptr + "\": " + what);
}

[[noreturn]] void failFile(const std::string& path, const std::string& what) {
  throw std::runtime_error("mesh \"" + path + "\": " + what);
}

/// Deepest chain of nodes (a node, its child, the child's child...) a model may have.
constexpr int kMaxNodeDepth = 64;
/// Most vertices and indices one model may draw with, all its parts together;
/// more is a hostile file, and the build would allocate gigabytes.
constexpr size_t kMaxModelVertices = size_t(1) << 24;
constexpr size_t kMaxModelIndices = size_t(1) << 26;

// The parser reads extras and extensions by recursion: nesting is limited first,
// as in content files (strings skipped, so brackets in names do not count).
void checkJsonDepth(const std::string& path, std::string_view json) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth)
        failFile(path, "the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " at byte " + std::to_string(i));
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

uint32_t littleEndian32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The container of a .glb, checked before the parser sees it: the parser's own
// check of the BIN chunk leaves out the chunk's 8-byte header and reads past
// the end of the file. Returns the JSON chunk.
std::string_view checkGlb(const std::string& path, const std::string& bytes) {
  if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0) failFile(path, "not a binary glTF file (no glTF header)");
  if (uint32_t version = littleEndian32(bytes, 4); version != 2)
    failFile(path, "binary glTF version " + std::to_string(version) + "; only version 2 is read");
  uint64_t length = littleEndian32(bytes, 8);
  if (length > bytes.size())
    failFile(path, "the header says " + std::to_string(length) + " bytes, but the file has " + std::to_string(bytes.size()));
  uint64_t json = littleEndian32(bytes, 12);
  if (littleEndian32(bytes, 16) != 0x4E4F534A) failFile(path, "the first chunk is not JSON");
  if (json == 0 || 20 + json > length)
    failFile(path, "the JSON chunk of " + std::to_string(json) + " bytes runs past the end of the file");
  uint64_t bin = 20 + json;
  if (bin < length) {
    if (bin + 8 > length) failFile(path, "the chunk after the JSON is cut off in its header");
    uint64_t binLength = littleEndian32(bytes, size_t(bin));
    if (bin + 8 + binLength > length)
      failFile(path, "the BIN chunk of " + std::to_string(binLength) + " bytes runs past the end of the file");
  }
  return std::string_view(bytes).substr(20, size_t(json));
}

// Only s is lowered, so tail must already be lower case: "Car.GLTF" ends with ".gltf", but a tail
// of ".GLTF" would never match.
bool endsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  return std::equal(s.end() - long(n), s.end(), tail, [](char a, char b) { return std::tolower(a) == b; });
}

// Images are read through Assets from their files, not decoded by the parser.
bool keepImageUri(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // Reports success without pixels, so the parse goes on and textureOf later works from the
  // image's uri.
  return true;
}

// Standard base64 (RFC 4648), padding optional. Returns false and the offending
// character's offset on a character outside the alphabet or a misplaced '='.
bool decodeBase64(std::string_view in, std::vector<unsigned char>& out, size_t& badAt) {
  // Filled once, on the first call; -1 marks a character outside the alphabet, hence the signed
  // cells.
  static const auto table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[size_t(uint8_t(abc[i]))] = int8_t(i);
    return t;
  }();
  size_t end = in.size();
  // Drops at most two '='. A third one, or one in the middle, is still there for the scan below
  // and is refused as a bad character.
  for (int pad = 0; pad < 2 && end > 0 && in[end - 1] == '='; ++pad) --end;
  for (size_t i = 0; i < end; ++i)
    if (table[uint8_t(in[i])] < 0) {
      badAt = i;
      return false;
    }
  // A single character left over carries 6 bits, too few for a byte.
  if (end % 4 == 1) {
    badAt = end;
    return false;
  }
  // Ten characters give 10 / 4 * 3 = 6 bytes from the full groups and 10 % 4 - 1 = 1 byte from the
  // two left over.
  out.resize(end / 4 * 3 + (end % 4 ? end % 4 - 1 : 0));
  unsigned char* o = out.data();
  auto at = [&](size_t i) { return uint32_t(table[uint8_t(in[i])]); };
  size_t i = 0;
  for (; i + 4 <= end; i += 4) {
    uint32_t acc = at(i) << 18 | at(i + 1) << 12 | at(i + 2) << 6 | at(i + 3);
    *o++ = uint8_t(acc >> 16);
    *o++ = uint8_t(acc >> 8);
    *o++ = uint8_t(acc);
  }
  if (end - i >= 2) {  // 2 or 3 characters left: 1 or 2 bytes
    // Shifted as if the group were four long, so the first byte still sits in bits 16 to 23 and
    // the second in bits 8 to 15.
    uint32_t acc = at(i) << 18 | at(i + 1) << 12 | (end - i == 3 ? at(i + 2) << 6 : 0);
    *o++ = uint8_t(acc >> 16);
    if (end - i == 3) *o++ = uint8_t(acc >> 8);
  }
  return true;
}

// Percent-decoding, as the parser does to a buffer's file name before opening it.
std::string urlDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(uint8_t(s[i + 1])) && std::isxdigit(uint8_t(s[i + 2]))) {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

// Judges the text alone and is strict: ".." is refused anywhere, so "a..b.bin" fails too, and ':'
// rules out drive letters and schemes.
bool staysInFolder(const std::string& rel) {
  return !rel.empty() && rel.front() != '/' && rel.find("..") == std::string::npos && rel.find('\\') == std::string::npos &&
         rel.find(':') == std::string::npos;
}

// What the parser reads for a .gltf: embedded (data URI) buffers decoded here,
// because the parser's own base64 decoder costs a string search per character;
// the parser is handed each as a file of that name, read from memory.
struct GltfFiles {
  // The model's folder with its trailing '/', or empty when the path has no slash; the callbacks
  // cut this prefix off before they test the rest.
  std::string dir;
  std::map<std::string, std::vector<unsigned char>> embedded;  // by full path
};

bool filesExist(const std::string& path, void* user) {
  auto* f = static_cast<GltfFiles*>(user);
  if (f->embedded.count(path)) return true;
  // Looked at, not opened (the parser's own check opens it, and a FIFO would hang
  // there); filesRead says what is wrong with a file that is not a regular one.
  std::error_code ec;
  return path.rfind(f->dir, 0) == 0 && staysInFolder(path.substr(f->dir.size())) && std::filesystem::exists(path, ec);
}

// Nothing is substituted in the path, so the text that filesExist and filesRead test is the text
// that gets opened.
std::string filesExpand(const std::string& path, void*) { return path; }

bool filesRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* f = static_cast<GltfFiles*>(user);
  if (auto it = f->embedded.find(path); it != f->embedded.end()) {
    *out = std::move(it->second);
    f->embedded.erase(it);
    return true;
  }
  if (path.rfind(f->dir, 0) != 0 || !staysInFolder(path.substr(f->dir.size()))) {
    if (err) *err += "\"" + path + "\" lies outside the model's folder\n";
    return false;
  }
  try {
    std::string bytes = readInputFile(path);
    out->assign(bytes.begin(), bytes.end());
    return true;
  } catch (const InputFileError& e) {
    if (err) *err += "buffer file \"" + path + "\" " + e.what() + "\n";
    return false;
  }
}

bool filesWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are not written here\n";
  return false;
}

// Data URIs are lifted out of the text before it is parsed (lexing them a
// character at a time is most of a model's parse) and stand in it as markers.
struct Lifted {
  std::string text;                    // the JSON with markers
  std::vector<std::string_view> uris;  // into the original text
};

// JSON doesn't allow a raw control character in a string, so liftDataUris writes this prefix with
// an escape and it takes this form only after parsing.
const std::string kMarker = "\x01lifted-data:";

Lifted liftDataUris(const std::string& text) {
  Lifted out;
  size_t from = 0;
  for (size_t at = text.find("\"data:"); at != std::string::npos; at = text.find("\"data:", at + 1)) {
    // The first test drops a match on the closing quote of the URI just lifted, the second a quote
    // that is escaped and so lies inside a longer string.
    if (at < from || (at > 0 && text[at - 1] == '\\')) continue;
    size_t close = text.find('"', at + 1);
    if (close == std::string::npos) break;
    std::string_view body(text.data() + at + 1, close - at - 1);
    if (body.find('\\') != std::string_view::npos) continue;  // escapes: left to the JSON parser
    out.text.append(text, from, at - from);
    // The number is the URI's index in uris: the first one lifted gets 0, the next 1.
    out.text += "\"\\u0001lifted-data:" + std::to_string(out.uris.size()) + "\"";
    // Only a view is kept, so the caller must leave text alive and unchanged for as long as the
    // uris are in use.
    out.uris.push_back(body);
    from = close + 1;
  }
  out.text.append(text, from);
  return out;
}

// The URI a marker stands for, or nullptr for any other string.
const std::string_view* liftedUri(const Lifted& l, const std::string& s) {
  if (s.size() <= kMarker.size() || s.compare(0, kMarker.size(), kMarker) != 0) return nullptr;
  size_t n = 0;
  for (size_t i = kMarker.size(); i < s.size(); ++i) {
    // Testing n before each multiplication keeps a long run of digits from overflowing; the exact
    // range test follows the loop.
    if (!std::isdigit(uint8_t(s[i])) || n > l.uris.size()) return nullptr;
    n = n * 10 + size_t(s[i] - '0');
  }
  return n < l.uris.size() ? &l.uris[n] : nullptr;
}

// Puts back the URIs no buffer took (images, extras), so the parser sees them as written.
void restoreLifted(const Lifted& l, nlohmann::json& j, int depth = 0) {
  if (j.is_string()) {
    if (auto* uri = liftedUri(l, j.get_ref<const std::string&>())) j = std::string(*uri);
  } else if (j.is_structured() && depth < 64) {
    // The depth limit bounds the recursion on deeply nested input.
    for (auto& v : j) restoreLifted(l, v, depth + 1);
  }
}

// Reads a .gltf's JSON, checks and decodes its buffers, and returns the JSON for
// the parser with each embedded buffer's URI replaced by the name it is served as.
std::string prepareGltf(const std::string& file, GltfFiles& files) {
  std::string text;
  try {
    text = readInputFile(file);
  } catch (const InputFileError& e) {
    failFile(file, e.what());
  }
  checkJsonDepth(file, text);
  Lifted lifted = liftDataUris(text);
  auto j = nlohmann::json::parse(lifted.text, nullptr, false);
  // Not JSON, or no buffers to look at: the parser reads it as it is and reports what is wrong.
  if (!j.is_object() || !j.contains("buffers") || !j["buffers"].is_array()) return text;
  auto& buffers = j["buffers"];
  for (size_t i = 0; i < buffers.size(); ++i) {
    auto& b = buffers[i];
    if (!b.is_object() || !b.contains("uri") || !b["uri"].is_string()) continue;
    std::string at = "/buffers/" + std::to_string(i) + "/uri";
    const auto* liftedOne = liftedUri(lifted, b["uri"].get_ref<const std::string&>());
    std::string_view uri = liftedOne ? *liftedOne : std::string_view(b["uri"].get_ref<const std::string&>());
    if (uri.substr(0, 5) != "data:") {
      if (!staysInFolder(urlDecoded(std::string(uri))))
        fail(file, at, "buffer \"" + std::string(uri) + "\" must lie in the model's folder");
      continue;
    }
    auto comma = uri.find(',');
    if (comma == std::string::npos || comma < 12 || uri.substr(comma - 7, 7) != ";base64")
      fail(file, at, "an embedded buffer must be a base64 data URI");
    std::vector<unsigned char> data;
    size_t bad = 0;
    if (!decodeBase64(uri.substr(comma + 1), data, bad)) {
      size_t pos = comma + 1 + bad;
      std::string what = pos < uri.size() ? "bad base64 at character " + std::to_string(pos) + " of the URI" +
                                                (std::isprint(uint8_t(uri[pos])) ? " ('" + std::string(1, uri[pos]) + "')" : "")
                                          : "bad base64: the URI's data ends mid-character";
      fail(file, at, what);
    }
    if (auto len = b.find("byteLength"); len != b.end() && len->is_number_unsigned() && len->get<uint64_t>() != data.size())
      fail(file, at, "decodes to " + std::to_string(data.size()) + " bytes, but byteLength says " +
                         std::to_string(len->get<uint64_t>()));
    std::string name = "embedded-buffer-" + std::to_string(i) + ".bin";
    files.embedded[files.dir + name] = std::move(data);
    b["uri"] = name;
  }
  if (lifted.uris.size() > files.embedded.size()) restoreLifted(lifted, j);
  return j.dump();
}

// A plain 2.2 power curve, so 0.5 gives about 0.73; input outside 0..1 is clamped first.
float toSrgb(double linear) { return float(std::pow(std::clamp(linear, 0.0, 1.0), 1.0 / 2.2)); }

// toSrgb for runs of vertex colours, which mostly repeat the one before.
struct SrgbMemo {
  // The starting pair is already a correct entry, since toSrgb(0) is 0.
  float in = 0, out = 0;
  float operator()(float linear) {
    if (linear != in) in = linear, out = toSrgb(linear);
    return out;
  }
};

// Mirrors X: glTF's right-handed axes to the engine's left-handed ones (and back).
const Mat4 kMirrorX = glm::scale(Mat4(1), Vec3(-1, 1, 1));

Mat4 localMatrix(const tinygltf::Node& n) {
  Mat4 m(1);
  // A full matrix wins over separate translation, rotation and scale. glTF and glm both store
  // columns first, so the numbers copy across in order.
  if (n.matrix.size() == 16) {
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = float(n.matrix[size_t(i)]);
  } else {
    Vec3 t(0), s(1);
    Quat q(1, 0, 0, 0);
    if (n.translation.size() == 3) t = Vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
    // glTF writes a rotation as x, y, z, w, while this constructor takes w first.
    if (n.rotation.size() == 4)
      q = Quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
    if (n.scale.size() == 3) s = Vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
    m = glm::translate(Mat4(1), t) * glm::mat4_cast(q) * glm::scale(Mat4(1), s);
  }
  // Mirroring on both sides lets local matrices still be chained, because the two mirrors between
  // neighbours cancel out. A translation of (2, 0, 0) becomes (-2, 0, 0).
  return kMirrorX * m * kMirrorX;
}

MeshNode nodeOf(const tinygltf::Node& n, int parent) {
  Mat4 m = localMatrix(n);
  MeshNode out;
  out.name = n.name;
  out.parent = parent;
  out.position = Vec3(m[3]);
  Vec3 sx(m[0]), sy(m[1]), sz(m[2]);
  out.scale = Vec3(glm::length(sx), glm::length(sy), glm::length(sz));
  // Lengths lose the sign, so a mirroring matrix gets it back on x, whichever axis was negative in
  // the file. Dividing by the signed scale then leaves a proper rotation for quat_cast.
  if (glm::determinant(glm::mat3(m)) < 0) out.scale.x = -out.scale.x;
  glm::mat3 r(sx / out.scale.x, sy / out.scale.y, sz / out.scale.z);
  out.rotation = glm::normalize(glm::quat_cast(r));
  return out;
}

class Reader {
 public:
  Reader(const std::string& path, const tinygltf::Model& model) : path_(path), m_(model) {}

  // Checks that an accessor holds `comps` numbers per element that floats()
  // can read, all inside the buffers; returns its element count.
  size_t check(int accessor, int comps) const {
    std::string at = "/accessors/" + std::to_string(accessor);
    const auto& a = accessorOf(accessor, at);
    int have = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    // An accessor may be wider than asked: with comps at 3 a four-component one passes, and
    // floats() takes the first three numbers of each element.
    if (have < comps || have > 4) fail(path_, at + "/type", "expected " + std::to_string(comps) + " components");
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (size <= 0) fail(path_, at + "/componentType", "unknown component type");
    (void)bytes(a, size_t(have * size), at);
    // An empty accessor may have any known component type, as no element of it is ever converted.
    if (a.count && a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
      fail(path_, at + "/componentType", "expected floats or normalised unsigned bytes or shorts");
    return a.count;
  }

  // Reads `comps` numbers per element of an accessor as floats (normalised
  // integers scaled to 0..1), checking every range against the buffers.
  std::vector<float> floats(int accessor, int comps) const {
    std::string at = "/accessors/" + std::to_string(accessor);
    check(accessor, comps);
    const auto& a = m_.accessors[size_t(accessor)];
    int have = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    const unsigned char* data = bytes(a, size_t(have * size), at);
    size_t stride = strideOf(a, size_t(have * size));
    std::vector<float> out(a.count * size_t(comps));
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      // One copy is enough when elements are packed at exactly the asked width. A wider accessor
      // or an interleaved view, say three floats at a stride of 32, is picked out element by
      // element.
      if (stride == size_t(comps) * 4) std::memcpy(out.data(), data, out.size() * 4);
      else
        for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * size_t(comps)], data + i * stride, size_t(comps) * 4);
      return out;
    }
    for (size_t i = 0; i < a.count; ++i)
      for (int c = 0; c < comps; ++c) {
        const unsigned char* p = data + i * stride + size_t(c * size);
        float v = 0;
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
          // A byte of 51 reads as 0.2 when normalised and as 51 when not.
          v = float(*p) / (a.normalized ? 255.0f : 1.0f);
        } else {
          uint16_t u;
          // Copied out because the address in the buffer need not be aligned for a 16-bit read.
          std::memcpy(&u, p, 2);
          v = float(u) / (a.normalized ? 65535.0f : 1.0f);
        }
        out[i * size_t(comps) + size_t(c)] = v;
      }
    return out;
  }

  // Calls f with each index of an accessor, checking that it addresses one of `vertexCount` vertices.
  template <class F>
  void eachIndex(int accessor, size_t vertexCount, F&& f) const {
    std::string at = "/accessors/" + std::to_string(accessor);
    const auto& a = accessorOf(accessor, at);
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (a.type != TINYGLTF_TYPE_SCALAR ||
        (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
      fail(path_, at, "indices must be unsigned scalars");
    const unsigned char* data = bytes(a, size_t(size), at);
    size_t stride = strideOf(a, size_t(size));
    for (size_t i = 0; i < a.count; ++i) {
      const unsigned char* p = data + i * stride;
      uint32_t v = 0;
      if (size == 1) v = *p;
      else if (size == 2) {
        uint16_t u;
        std::memcpy(&u, p, 2);
        v = u;
      } else std::memcpy(&v, p, 4);
      // Tested before f sees the value, so callers can use it to index count vertices directly.
      if (v >= vertexCount) fail(path_, at, "index " + std::to_string(v) + " addresses no vertex");
      f(v);
    }
  }

  std::vector<uint32_t> indices(int accessor, size_t vertexCount) const {
    std::vector<uint32_t> out;
    // Only sizes the reservation; a bad accessor number is passed over here and reported by
    // eachIndex.
    if (accessor >= 0 && size_t(accessor) < m_.accessors.size()) out.reserve(m_.accessors[size_t(accessor)].count);
    eachIndex(accessor, vertexCount, [&](uint32_t v) { out.push_back(v); });
    return out;
  }

 private:
  const tinygltf::Accessor& accessorOf(int accessor, const std::string& at) const {
    if (accessor < 0 || size_t(accessor) >= m_.accessors.size()) fail(path_, at, "no such accessor");
    return m_.accessors[size_t(accessor)];
  }
  size_t strideOf(const tinygltf::Accessor& a, size_t element) const {
    const auto& v = m_.bufferViews[size_t(a.bufferView)];
    return v.byteStride ? v.byteStride : element;
  }
  // Where an accessor's first element starts, once its elements (`element`
  // bytes each, the view's stride apart) are known to lie in its view and the
  // view in its buffer. Every sum and product is checked against what is left,
  // so no size or offset from the file can wrap around.
  const unsigned char* bytes(const tinygltf::Accessor& a, size_t element, const std::string& at) const {
    if (a.bufferView < 0 || size_t(a.bufferView) >= m_.bufferViews.size()) fail(path_, at + "/bufferView", "no such buffer view");
    const std::string vat = "/bufferViews/" + std::to_string(a.bufferView);
    const auto& v = m_.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= m_.buffers.size()) fail(path_, vat + "/buffer", "no such buffer");
    const auto& b = m_.buffers[size_t(v.buffer)];
    const size_t have = b.data.size();
    if (v.byteOffset > have)
      fail(path_, vat + "/byteOffset", "starts at byte " + std::to_string(v.byteOffset) + ", past the end of its buffer (" +
                                           std::to_string(have) + " bytes)");
    if (v.byteLength > have - v.byteOffset)
      fail(path_, vat + "/byteLength", std::to_string(v.byteLength) + " bytes from byte " + std::to_string(v.byteOffset) +
                                           " reach past the end of its buffer (" + std::to_string(have) + " bytes)");
    if (a.byteOffset > v.byteLength)
      fail(path_, at + "/byteOffset", "starts at byte " + std::to_string(a.byteOffset) + ", past the end of its buffer view (" +
                                          std::to_string(v.byteLength) + " bytes)");
    const size_t room = v.byteLength - a.byteOffset;
    const size_t stride = v.byteStride ? v.byteStride : element;
    if (a.count && (element > room || a.count - 1 > (room - element) / stride))
      fail(path_, at + "/count", std::to_string(a.count) + " elements of " + std::to_string(element) + " bytes, " +
                                     std::to_string(stride) + " apart, do not fit in the " + std::to_string(room) +
                                     " bytes of the buffer view after the accessor's offset");
    return b.data.data() + v.byteOffset + a.byteOffset;
  }
  const std::string& path_;
  const tinygltf::Model& m_;
};

// A primitive as the node walk placed it: what it draws with, and how much.
struct Part {
  // Index among the glTF nodes, which can differ from the node's place in mesh->nodes.
  int node = -1;
  // Points into the parsed model, so a Part is usable only while that model lives; this is why the
  // deferred callback keeps both.
  const tinygltf::Primitive* primitive = nullptr;
  Mat4 world{1};
  size_t slot = 0;
  int position = -1, normal = -1, texcoord = -1, color = -1;  // accessors, -1 for none
  int colorComps = 4;
  size_t vertices = 0, indices = 0;  // indices: whole triangles only
};

// Where a vertex lies in the model's space (X mirrored into the engine's axes).
Vec3 placed(const Mat4& world, const float* p) { return Vec3(world * Vec4(Vec3(-p[0], p[1], p[2]), 1)); }

// The vertices and indices of the parts, each slot's indices in one run, in slot order.
void buildGeometry(const std::string& file, const tinygltf::Model& model, const std::vector<Part>& parts, size_t slots,
                   std::vector<Vertex>& vertices, std::vector<uint32_t>& all) {
  Reader read(file, model);
  size_t vertexCount = 0;
  std::vector<size_t> slotIndices(slots, 0);
  for (const Part& part : parts) {
    vertexCount += part.vertices;
    slotIndices[part.slot] += part.indices;
  }
  vertices.reserve(vertexCount);
  std::vector<std::vector<uint32_t>> bySlot(slots);
  for (size_t s = 0; s < slots; ++s) bySlot[s].reserve(slotIndices[s]);
  // Primitives of one node that read the same attributes (a part split by
  // material) get the same vertices: built once, copied after.
  std::map<std::array<int, 5>, uint32_t> builtAt;
  for (const Part& part : parts) {
    const auto& prim = *part.primitive;
    size_t count = part.vertices;
    uint32_t base = uint32_t(vertices.size());
    // The node belongs in the key because its world matrix is baked into positions and normals.
    std::array<int, 5> key{part.node, part.position, part.normal, part.texcoord, part.color};
    // Parts without normals never share: their flat normals are written into the vertices from
    // their own triangles further down.
    auto same = part.normal >= 0 ? builtAt.find(key) : builtAt.end();
    if (same != builtAt.end()) {
      for (size_t i = 0; i < count; ++i) vertices.push_back(vertices[same->second + i]);
    } else {
      if (part.normal >= 0) builtAt.emplace(key, base);
      // The inverse transpose keeps normals perpendicular under uneven scale: with a scale of (2,
      // 1, 1), a normal along (1, 1, 0) turns to (0.5, 1, 0).
      glm::mat3 normalM = glm::transpose(glm::inverse(glm::mat3(part.world)));
      auto P = read.floats(part.position, 3);
      std::vector<float> N, T, C;
      if (part.normal >= 0) N = read.floats(part.normal, 3);
      if (part.texcoord >= 0) T = read.floats(part.texcoord, 2);
      if (part.color >= 0) C = read.floats(part.color, part.colorComps);
      // The loop indexes all four arrays by the count that load() recorded, so each has to match
      // it.
      if (P.size() != count * 3 || (!N.empty() && N.size() != count * 3) || (!T.empty() && T.size() != count * 2) ||
          (!C.empty() && C.size() != count * size_t(part.colorComps)))
        fail(file, "/accessors", "attributes differ in length from when the model loaded");
      // One memo per channel, as each remembers only its last input and a shared one would miss
      // whenever red, green and blue differ.
      SrgbMemo srgb[3];
      for (size_t i = 0; i < count; ++i) {
        Vertex v;
        v.position = placed(part.world, &P[i * 3]);
        if (!N.empty()) {
          // X is negated just as placed() does for positions, since part.world already works in
          // the mirrored axes.
          Vec3 ln = normalM * Vec3(-N[i * 3], N[i * 3 + 1], N[i * 3 + 2]);
          float l = glm::length(ln);
          // A normal of zero length falls back to straight up instead of dividing by zero.
          v.normal = l > 0 ? ln / l : Vec3(0, 1, 0);
        }
        if (!T.empty()) v.uv = Vec2(T[i * 2], 1.0f - T[i * 2 + 1]);  // glTF's V runs down the image
        if (!C.empty()) {
          const float* c = &C[i * size_t(part.colorComps)];
          // Vertex colours are linear in glTF; materials here take sRGB.
          v.color = Color(srgb[0](c[0]), srgb[1](c[1]), srgb[2](c[2]), part.colorComps == 4 ? c[3] : 1.0f);
        }
        vertices.push_back(v);
      }
    }
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) idx = read.indices(prim.indices, count);
    else
      for (uint32_t i = 0; i < count; ++i) idx.push_back(i);
    // Drops a partial triangle at the end, so 11 indices leave 9. load() rounds its counts the
    // same way, and the submesh ranges fit only while both agree.
    idx.resize(idx.size() / 3 * 3);
    // Mirroring X turns glTF's counter-clockwise fronts into back faces here,
    // unless the node mirrors them once more.
    bool flip = glm::determinant(glm::mat3(part.world)) >= 0;
    if (part.normal < 0) {  // flat normals from the faces
      for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        Vertex &a = vertices[base + idx[t]], &b = vertices[base + idx[t + 1]], &c = vertices[base + idx[t + 2]];
        Vec3 fn = glm::cross(b.position - a.position, c.position - a.position);
        // The cross product follows the file's winding, so it is negated in the same case in which
        // the corners are swapped below.
        if (flip) fn = -fn;
        float l = glm::length(fn);
        // A vertex shared by several faces keeps the normal written last; a face without area
        // writes none.
        if (l > 0) a.normal = b.normal = c.normal = fn / l;
      }
    }
    auto& out = bySlot[part.slot];
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      // Swapping two corners reverses the winding: 0 1 2 goes out as 0 2 1. Adding base moves the
      // primitive's own numbering to where its vertices start.
      if (flip) out.insert(out.end(), {base + idx[t], base + idx[t + 2], base + idx[t + 1]});
      else out.insert(out.end(), {base + idx[t], base + idx[t + 1], base + idx[t + 2]});
    }
  }
  all.clear();
  all.reserve(std::accumulate(slotIndices.begin(), slotIndices.end(), size_t(0)));
  // Joining the slots in order puts each run where load() said its SubMesh begins: counts of 6, 0
  // and 3 start at 0, 6 and 6.
  for (auto& s : bySlot) all.insert(all.end(), s.begin(), s.end());
}

std::shared_ptr<Texture> textureOf(const std::string& file, const tinygltf::Model& m, int index, const std::string& at) {
  // The parser gives a negative index for a texture the material does not name, which is no error.
  if (index < 0) return nullptr;
  if (size_t(index) >= m.textures.size()) fail(file, at, "no such texture");
  int src = m.textures[size_t(index)].source;
  if (src < 0 || size_t(src) >= m.images.size()) fail(file, at, "the texture has no image");
  const auto& img = m.images[size_t(src)];
  // An image without a file name, such as one stored inside a .glb, is refused because no pixels
  // were decoded during the parse.
  if (img.uri.empty() || img.uri.rfind("data:", 0) == 0) fail(file, at, "images must be files next to the model");
  if (img.uri.find("..") != std::string::npos || img.uri.front() == '/')
    fail(file, at, "image \"" + img.uri + "\" must lie in the model's folder");
  auto slash = file.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  try {
    return Texture::load(dir + img.uri);
  } catch (std::exception& e) {
    // Throws again with the model's path and the material's place in it ahead of the original
    // message.
    fail(file, at, e.what());
  }
}

std::shared_ptr<Material> materialOf(const std::string& file, const tinygltf::Model& m, size_t i) {
  const auto& g = m.materials[i];
  std::string at = "/materials/" + std::to_string(i);
  // Only BLEND becomes transparent; OPAQUE and MASK both end up as Lit.
  auto out = std::make_shared<Material>(g.alphaMode == "BLEND" ? MaterialKind::Transparent : MaterialKind::Lit);
  out->name = g.name;
  const auto& pbr = g.pbrMetallicRoughness;
  if (pbr.baseColorFactor.size() == 4)
    out->setColor(Color(toSrgb(pbr.baseColorFactor[0]), toSrgb(pbr.baseColorFactor[1]), toSrgb(pbr.baseColorFactor[2]),
                        float(pbr.baseColorFactor[3])));
  out->metallic = float(std::clamp(pbr.metallicFactor, 0.0, 1.0));
  // Smoothness is the complement of roughness, so a roughness of 0.3 becomes 0.7.
  out->smoothness = float(1.0 - std::clamp(pbr.roughnessFactor, 0.0, 1.0));
  out->setMainTexture(textureOf(file, m, pbr.baseColorTexture.index, at + "/pbrMetallicRoughness/baseColorTexture"));
  out->setEmissionMap(textureOf(file, m, g.emissiveTexture.index, at + "/emissiveTexture"));
  bool glows = g.emissiveFactor.size() == 3 && (g.emissiveFactor[0] > 0 || g.emissiveFactor[1] > 0 || g.emissiveFactor[2] > 0);
  // A map alone is enough to set the emission values, even with a factor of zero, which then gives
  // a black emission colour.
  if (glows || out->emissionMap()) {
    double strength = 1;
    auto ext = g.extensions.find("KHR_materials_emissive_strength");
    if (ext != g.extensions.end() && ext->second.Has("emissiveStrength"))
      strength = ext->second.Get("emissiveStrength").GetNumberAsDouble();
    Color e(1, 1, 1, 1);
    if (g.emissiveFactor.size() == 3)
      e = Color(toSrgb(g.emissiveFactor[0]), toSrgb(g.emissiveFactor[1]), toSrgb(g.emissiveFactor[2]), 1);
    out->setColor("_EmissionColor", e);
    // toSrgb clamps the colour to 0..1, so brightness beyond that travels separately as the
    // intensity; a negative strength reads 0.
    out->setFloat("_Intensity", float(std::max(strength, 0.0)));
  }
  return out;
}

}  // namespace

bool GltfLoader::handles(const std::string& path) {
  // "cars/van.glb#Wheel" is judged by "cars/van.glb"; without a '#', find gives npos and the whole
  // path is taken.
  std::string file = path.substr(0, path.find('#'));
  return endsWith(file, ".gltf") || endsWith(file, ".glb");
}

std::shared_ptr<Mesh> GltfLoader::load(const std::string& path) {
  auto hash = path.find('#');
  std::string file = path.substr(0, hash), only = hash == std::string::npos ? "" : path.substr(hash + 1);
  tinygltf::TinyGLTF parser;
  parser.SetImageLoader(keepImageUri, nullptr);
  GltfFiles files;
  auto slash = file.find_last_of('/');
  files.dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  parser.SetFsCallbacks({filesExist, filesExpand, filesRead, filesWrite, &files});
  auto model = std::make_shared<tinygltf::Model>();
  std::string err, warn;
  bool ok = false;
  if (endsWith(file, ".glb")) {
    std::string bytes;
    try {
      bytes = readInputFile(file);
    } catch (const InputFileError& e) {
      failFile(file, e.what());
    }
    checkJsonDepth(file, checkGlb(file, bytes));
    ok = parser.LoadBinaryFromMemory(model.get(), &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     unsigned(bytes.size()), files.dir);
  } else {
    std::string text = prepareGltf(file, files);
    ok = parser.LoadASCIIFromString(model.get(), &err, &warn, text.data(), unsigned(text.size()), files.dir);
  }
  // The parser's messages end in (and are joined by) line breaks: one line here.
  while (!err.empty() && err.back() == '\n') err.pop_back();
  std::replace(err.begin(), err.end(), '\n', ';');
  if (!ok) throw std::runtime_error("mesh \"" + file + "\": " + (err.empty() ? "cannot be read" : err));

  // Roots: the default scene's (or the first scene's, or every parentless node).
  std::vector<int> roots;
  int scene = model->defaultScene >= 0 ? model->defaultScene : (model->scenes.empty() ? -1 : 0);
  if (scene >= 0 && size_t(scene) < model->scenes.size()) roots = model->scenes[size_t(scene)].nodes;
  if (roots.empty()) {
    std::vector<char> child(model->nodes.size(), 0);
    for (auto& n : model->nodes)
      for (int c : n.children)
        if (c >= 0 && size_t(c) < child.size()) child[size_t(c)] = 1;
    for (size_t i = 0; i < model->nodes.size(); ++i)
      if (!child[i]) roots.push_back(int(i));
  }
  if (!only.empty()) {
    int found = -1;
    for (size_t i = 0; i < model->nodes.size(); ++i)
      if (model->nodes[i].name == only) found = int(i);
    if (found < 0) fail(file, "/nodes", "no node is named \"" + only + "\"");
    roots = {found};
  }

  auto mesh = std::make_shared<Mesh>();
  size_t slots = model->materials.size() + 1;  // the last slot: primitives without a material
  std::vector<Part> parts;
  Reader read(file, *model);
  std::vector<char> visited(model->nodes.size(), 0);
  size_t vertexTotal = 0, indexTotal = 0;

  // The walk checks everything the build will read, so a model that loads builds.
  // Depth first with a list of its own, not by recursion: a chain of nodes
  // thousands deep would take the stack; the order is that of the recursion.
  struct Visit {
    int index;
    Mat4 parentM;
    int parentNode;
    int depth;
  };
  std::vector<Visit> pending;
  for (auto r = roots.rbegin(); r != roots.rend(); ++r) pending.push_back({*r, Mat4(1), -1, 0});
  while (!pending.empty()) {
    const Visit visit = pending.back();
    pending.pop_back();
    const int index = visit.index, parentNode = visit.parentNode;
    const Mat4& parentM = visit.parentM;
    const bool isRoot = visit.depth == 0;
    std::string at = "/nodes/" + std::to_string(index);
    if (index < 0 || size_t(index) >= model->nodes.size()) fail(file, at, "no such node");
    if (visited[size_t(index)]) fail(file, at, "the node is reached twice (a cycle or a shared child)");
    visited[size_t(index)] = 1;
    const auto& n = model->nodes[size_t(index)];
    MeshNode info = nodeOf(n, parentNode);
    // A selected node is the origin of what is loaded.
    Mat4 local = isRoot && !only.empty() ? Mat4(1) : localMatrix(n);
    Mat4 world = parentM * local;
    if (isRoot && !only.empty()) info = MeshNode{n.name, -1, Vec3(0), Quat(1, 0, 0, 0), Vec3(1)};
    mesh->nodes.push_back(info);
    int me = int(mesh->nodes.size()) - 1;
    if (n.mesh >= 0) {
      if (size_t(n.mesh) >= model->meshes.size()) fail(file, at + "/mesh", "no such mesh");
      const auto& gm = model->meshes[size_t(n.mesh)];
      for (size_t p = 0; p < gm.primitives.size(); ++p) {
        const auto& prim = gm.primitives[p];
        std::string pat = "/meshes/" + std::to_string(n.mesh) + "/primitives/" + std::to_string(p);
        if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) fail(file, pat + "/mode", "only triangles are drawn");
        Part part;
        part.node = index;
        part.primitive = &prim;
        part.world = world;
        auto attribute = [&](const char* name) {
          auto a = prim.attributes.find(name);
          return a == prim.attributes.end() ? -1 : a->second;
        };
        if (!prim.attributes.count("POSITION")) fail(file, pat + "/attributes", "POSITION is missing");
        part.position = attribute("POSITION");
        part.normal = attribute("NORMAL");
        part.texcoord = attribute("TEXCOORD_0");
        part.color = attribute("COLOR_0");
        size_t count = read.check(part.position, 3);
        bool differ = false;
        if (prim.attributes.count("NORMAL")) differ |= read.check(part.normal, 3) != count;
        if (prim.attributes.count("TEXCOORD_0")) differ |= read.check(part.texcoord, 2) != count;
        if (prim.attributes.count("COLOR_0")) {
          if (part.color >= 0 && size_t(part.color) < model->accessors.size() &&
              model->accessors[size_t(part.color)].type == TINYGLTF_TYPE_VEC3)
            part.colorComps = 3;
          differ |= read.check(part.color, part.colorComps) != count;
        }
        if (differ) fail(file, pat + "/attributes", "attributes differ in length");
        part.vertices = count;
        size_t indices = count;
        if (prim.indices >= 0) {
          indices = 0;
          read.eachIndex(prim.indices, count, [&](uint32_t) { ++indices; });
        }
        part.indices = indices / 3 * 3;
        vertexTotal += count;
        indexTotal += part.indices;
        if (vertexTotal > kMaxModelVertices) fail(file, pat, "the model has more than " + std::to_string(kMaxModelVertices) + " vertices");
        if (indexTotal > kMaxModelIndices) fail(file, pat, "the model has more than " + std::to_string(kMaxModelIndices) + " indices");
        int mat = prim.material;
        if (mat >= int(model->materials.size())) fail(file, pat + "/material", "no such material");
        part.slot = mat < 0 ? slots - 1 : size_t(mat);
        parts.push_back(part);
      }
    }
    if (!n.children.empty() && visit.depth + 1 >= kMaxNodeDepth)
      fail(file, at + "/children", "nodes nest deeper than " + std::to_string(kMaxNodeDepth));
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) pending.push_back({*c, world, me, visit.depth + 1});
  }

  // Bounds now: visibility and placement need them before anything is drawn.
  size_t vertexCount = 0;
  Bounds bounds;
  std::set<std::pair<int, int>> bounded;  // (node, positions) already counted
  for (const Part& part : parts) {
    vertexCount += part.vertices;
    if (!part.vertices || !bounded.insert({part.node, part.position}).second) continue;
    auto P = read.floats(part.position, 3);
    for (size_t i = 0; i < part.vertices; ++i) {
      Vec3 v = placed(part.world, &P[i * 3]);
      if (bounded.size() == 1 && i == 0) bounds.min = bounds.max = v;
      bounds.min = glm::min(bounds.min, v);
      bounds.max = glm::max(bounds.max, v);
    }
  }
  if (vertexCount == 0) fail(file, only.empty() ? "/nodes" : "/nodes/" + only, "no triangles to draw");

  std::vector<size_t> slotIndices(slots, 0);
  for (const Part& part : parts) slotIndices[part.slot] += part.indices;
  std::vector<SubMesh> subs;
  size_t first = 0;
  for (size_t n : slotIndices) {
    if (first + n > UINT32_MAX) fail(file, "/meshes", "too many indices");
    subs.push_back({uint32_t(first), uint32_t(n)});
    first += n;
  }
  for (size_t i = 0; i < model->materials.size(); ++i) mesh->materials.push_back(materialOf(file, *model, i));
  mesh->materials.push_back(std::make_shared<Material>(MaterialKind::Lit));
  mesh->setDeferred(file, bounds, vertexCount, std::move(subs),
                    [file, model = std::shared_ptr<const tinygltf::Model>(std::move(model)), parts = std::move(parts), slots](std::vector<Vertex>& v, std::vector<uint32_t>& idx) {
                      buildGeometry(file, *model, parts, slots, v, idx);
                    });
  return mesh;
}

}  // namespace mp
