#pragma once
// Files from outside (content, replays) read with a size limit, and only when
// they are regular files: a FIFO would hang the read, a device such as
// /dev/zero would never end, and a sparse file of terabytes would be read whole.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace mp {

/// Largest content file (scene, template, model, texture, clip) read, in bytes.
inline constexpr std::size_t kMaxContentFileBytes = std::size_t(256) << 20;

/// A file that cannot be read as an input; what() says why, without the path
/// (callers name the file in the form of their own messages).
struct InputFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Throws InputFileError unless `path` is a regular file (after symbolic links)
/// of at most `maxBytes`. Never blocks: a FIFO is refused without opening it.
void requireInputFile(const std::string& path, std::size_t maxBytes = kMaxContentFileBytes);

/// The whole of a regular file of at most `maxBytes`; throws InputFileError
/// ("is not a regular file", "is larger than N bytes", "cannot be read: ...").
[[nodiscard]] std::string readInputFile(const std::string& path, std::size_t maxBytes = kMaxContentFileBytes);

}  // namespace mp
