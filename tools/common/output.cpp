/*
 * Runs a generator against an in-memory set of files, then lists that set, compares it with a
 * folder or writes it to disk. The command line is settled first, then the description is parsed,
 * the generator fills an Output, and every path is checked before the chosen mode acts. A throw
 * from the parser or the generator therefore ends the run before the disk is touched. Messages
 * about failures go to stderr, so stdout holds just the usage text, the file list or the closing
 * summary.
 */
#include "tools/common/output.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/common/description.h"
#include "tools/common/raster.h"

namespace tools {

namespace fs = std::filesystem;
using Ordered = nlohmann::ordered_json;

namespace {

// Recurses with one space per depth. An array is broken over lines only if it holds an object or
// array; everything else, empty containers included, takes the compact dump. So {"a":[1,2]}
// becomes an opening brace, a line with one space and "a": [1,2], then the closing brace.
void valueArraysInline(const Ordered& j, int depth, std::string& out) {
  auto pad = [&](int d) { out += "\n" + std::string(size_t(d), ' '); };
  if (j.is_object() && !j.empty()) {
    out += "{";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ",";
      first = false;
      pad(depth + 1);
      // Wrapping the key in a JSON value makes dump add the quotes and escapes.
      out += Ordered(it.key()).dump() + ": ";
      valueArraysInline(it.value(), depth + 1, out);
    }
    pad(depth);
    out += "}";
  } else if (j.is_array() && !j.empty() && std::any_of(j.begin(), j.end(), [](const Ordered& e) { return e.is_structured(); })) {
    out += "[";
    bool first = true;
    for (auto& e : j) {
      if (!first) out += ",";
      first = false;
      pad(depth + 1);
      valueArraysInline(e, depth + 1, out);
    }
    pad(depth);
    out += "]";
  } else {
    out += j.dump();
  }
}

// Binary mode keeps the bytes comparable with those in memory. ok tells whether the file opened,
// which lets the caller tell a missing file from an empty one, as both return an empty string.
std::string slurp(const fs::path& p, bool& ok) {
  std::ifstream in(p, std::ios::binary);
  ok = bool(in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string jsonText(const Ordered& j, JsonLayout layout) {
  if (layout == JsonLayout::Indented) return j.dump(1) + "\n";
  std::string out;
  valueArraysInline(j, 0, out);
  return out + "\n";
}

void Output::png(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& px, int compression) {
  files_[path] = pngBytes(w, h, channels, px, compression);
}

void Output::warn(const std::string& message) {
  std::cerr << message << "\n";
  warned_ = true;
}

// Looks only at paths in the set, so extra files in the folder go unreported.
std::vector<std::pair<std::string, std::string>> staleFiles(const Files& files, const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> stale;
  for (const auto& [path, bytes] : files) {
    bool ok = false;
    std::string have = slurp(dir / path, ok);
    if (!ok) stale.emplace_back(path, "is missing");
    else if (have != bytes) stale.emplace_back(path, "differs");
  }
  return stale;
}

// Stops at the first failure; files earlier in path order stay written.
void writeFiles(const Files& files, const fs::path& dir) {
  for (const auto& [path, bytes] : files) {
    const fs::path p = dir / path;
    std::error_code ec;
    // The error code keeps this call from throwing: if the folder could not be made, opening the
    // file fails and the check below names the path.
    fs::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
  }
}

int runTool(const ToolInfo& tool, int argc, const char* const* argv, const Generator& generate, JsonLayout layout) {
  const bool takesDescription = !tool.descriptionFile.empty();
  const std::string desc = takesDescription ? "DESCRIPTION " : "";
  const std::string usage = "usage: " + tool.name + " " + desc + "CONTENT_DIR [--out DIR] | " + tool.name + " " + desc +
                            "--list | " + tool.name + " " + desc + "--check CONTENT_DIR\n  " + tool.description +
                            (takesDescription ? "\n  DESCRIPTION: " + tool.descriptionFile : "") +
                            "\n  --out DIR: write under DIR instead of CONTENT_DIR\n  --list: name the files it writes"
                            "\n  --check: exit 1 when a file under CONTENT_DIR is not what it writes\n";
  bool list = false, check = false;
  std::string outDir;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << usage;
      return 0;
    } else if (a == "--list") {
      list = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--out") {
      if (i + 1 == argc) {
        std::cerr << tool.name << ": --out needs a folder\n" << usage;
        return 2;
      }
      // Consumes the folder name too, so the loop doesn't take it for a positional argument.
      outDir = argv[++i];
    } else if (a.starts_with("--")) {
      std::cerr << tool.name << ": unknown option " << shown(a) << "\n" << usage;
      return 2;
    } else {
      args.push_back(a);
    }
  }
  // With a description, writing and --check need two arguments and --list needs one; without it,
  // one and none.
  const size_t wanted = (takesDescription ? 1 : 0) + (list ? 0 : 1);
  if (args.size() != wanted || (list && check) || (list && !outDir.empty()) || (check && !outDir.empty())) {
    std::cerr << usage;
    return 2;
  }
  const std::string descPath = takesDescription ? args[0] : "";
  const std::string where = takesDescription ? descPath + ": " : "";
  Ordered description;
  if (takesDescription) {
    try {
      std::ifstream in(descPath);
      if (!in) throw std::runtime_error("cannot be read");
      description = Ordered::parse(in);
    } catch (std::exception& e) {
      std::cerr << tool.name << ": " << where << e.what() << "\n";
      return 1;
    }
  }
  Output out(layout);
  try {
    // The null pointer tells the generator that the tool takes no description.
    generate(takesDescription ? &description : nullptr, out);
  } catch (std::exception& e) {
    std::cerr << tool.name << ": " << where << e.what() << "\n";
    return 1;
  }
  // A name that slipped past its check still writes nothing outside the folder.
  for (const auto& [path, bytes] : out.files())
    if (!staysUnder(path)) {
      std::cerr << tool.name << ": " << where << shown(path) << " would be written outside the content folder\n";
      return 1;
    }
  if (list) {
    for (const auto& [path, bytes] : out.files()) std::cout << path << "\n";
    return 0;
  }
  // The count check guarantees an argument here, because only --list goes without a folder and it
  // has already returned.
  const fs::path content = args.back();
  if (check) {
    auto stale = staleFiles(out.files(), content);
    for (const auto& [path, why] : stale) std::cerr << tool.name << ": " << (content / path).string() << " " << why << "\n";
    if (stale.empty()) return 0;
    std::cerr << tool.name << ": " << stale.size() << " of " << out.files().size() << " files are not what it writes; run "
              << tool.name << " " << (takesDescription ? descPath + " " : "") << content.string() << " again\n";
    return 1;
  }
  const fs::path target = outDir.empty() ? content : fs::path(outDir);
  try {
    writeFiles(out.files(), target);
  } catch (std::exception& e) {
    std::cerr << tool.name << ": " << e.what() << "\n";
    return 1;
  }
  // Warnings change this line but not the exit code.
  std::cout << tool.name << ": wrote " << out.files().size() << " files under " << target.string()
            << (out.warned() ? " (with warnings)" : "") << "\n";
  return 0;
}

}  // namespace tools
