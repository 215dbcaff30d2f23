/*
 * Chooses the name an output is written under, then renames it over the target or unlinks it. A
 * temporary equal to the path means writing in place, and the later calls then touch nothing.
 */
#include "engine/core/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace mp {

std::string outputTemporaryPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return path;
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path p(path);
  // Hidden, and unique per process and output, so two outputs never share one.
  std::string name = "." + p.filename().string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  // Same directory as the target, because rename cannot cross file systems.
  return (p.parent_path() / name).string();
}

bool commitOutput(const std::string& temporary, const std::string& path, std::string& error) {
  if (temporary == path) return true;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Taken before the unlink, which may overwrite errno.
    error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void discardOutput(const std::string& temporary, const std::string& path) {
  if (temporary != path) ::unlink(temporary.c_str());
}

}  // namespace mp
