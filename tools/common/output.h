#pragma once
// What every content tool shares around its generator: the files it makes,
// held in memory until all of them are made (so a fault writes nothing), and
// one command line that writes them, lists them or checks a content folder
// against them.
//
//   TOOL [DESCRIPTION] CONTENT_DIR            write the files under CONTENT_DIR
//   TOOL [DESCRIPTION] CONTENT_DIR --out DIR  write them under DIR instead
//   TOOL [DESCRIPTION] --list                 name the files, one a line
//   TOOL [DESCRIPTION] --check CONTENT_DIR    exit 1 naming each file that differs or is missing
//   TOOL --help                               what the tool makes
//
// Exit codes: 0 done, 1 a bad description, a file that cannot be written or
// stale content, 2 a command line it does not understand.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tools {

/// Path under the content folder -> file bytes, in path order.
using Files = std::map<std::string, std::string>;

/// How a tool lays out the JSON files it writes; each keeps the one its committed content has.
enum class JsonLayout {
  Indented,            ///< one space per level, every value on its own line
  ValueArraysInline,   ///< objects one key a line; arrays of plain values on one line
};

/// JSON text in the given layout, ending in a newline.
std::string jsonText(const nlohmann::ordered_json& j, JsonLayout layout = JsonLayout::Indented);

/// The files a generator makes. A file made twice keeps its last bytes.
class Output {
 public:
  explicit Output(JsonLayout layout = JsonLayout::Indented) : layout_(layout) {}
  void bytes(const std::string& path, std::string data) { files_[path] = std::move(data); }
  void json(const std::string& path, const nlohmann::ordered_json& j) { files_[path] = jsonText(j, layout_); }
  /// A PNG of `channels` 8-bit channels a pixel, rows from the top; see raster.h.
  void png(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& px, int compression = 8);
  /// A warning about the description: printed, and the run says it had warnings.
  void warn(const std::string& message);

  const Files& files() const { return files_; }
  bool warned() const { return warned_; }

 private:
  JsonLayout layout_;
  Files files_;
  bool warned_ = false;
};

/// The files of `files` whose bytes under `dir` differ or are missing, each
/// with why ("differs", "is missing").
std::vector<std::pair<std::string, std::string>> staleFiles(const Files& files, const std::filesystem::path& dir);

/// Writes `files` under `dir`; throws naming the file that cannot be written.
void writeFiles(const Files& files, const std::filesystem::path& dir);

struct ToolInfo {
  std::string name;          ///< as messages start: "levelgen"
  std::string description;   ///< what it makes, for --help and the usage text
  std::string descriptionFile;  ///< what DESCRIPTION is ("tools/levelgen/levels/bus_levels.json"); empty: it takes none
};

/// Makes the files from the description (null when the tool takes none), its
/// keys in the file's order. Throws
/// std::exception on a bad description, whose what() says where and what.
using Generator = std::function<void(const nlohmann::ordered_json* description, Output& out)>;

/// The command line above; returns the exit code.
int runTool(const ToolInfo& tool, int argc, const char* const* argv, const Generator& generate,
            JsonLayout layout = JsonLayout::Indented);

}  // namespace tools
