#pragma once
// Outputs (screenshots, recordings) are written under a temporary name beside
// their path and renamed over it only once every byte is written and closed,
// so a full disk or a file-size limit leaves the old file or none, never a
// partial one. A path that exists and is not a regular file (a device such as
// /dev/full, a FIFO) is written in place: renaming over it would replace the
// device node itself.

#include <string>

namespace mp {

/// Where an output to `path` is written until it is complete.
[[nodiscard]] std::string outputTemporaryPath(const std::string& path);

/// Moves a finished temporary over `path` (nothing to do when they are one);
/// false with the reason in `error`, the temporary removed.
[[nodiscard]] bool commitOutput(const std::string& temporary, const std::string& path, std::string& error);

/// Removes an unfinished temporary (never `path` itself).
void discardOutput(const std::string& temporary, const std::string& path);

}  // namespace mp
