// Files from outside are read only when they are regular files within a size
// limit: a FIFO, a device or a folder is refused at once (never a hang or an
// endless read), and a file one byte over the limit is refused whole.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/core/input_file.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

std::string refusal(const std::string& path, size_t limit, bool readWhole) {
  try {
    if (readWhole) (void)readInputFile(path, limit);
    else requireInputFile(path, limit);
  } catch (const InputFileError& e) {
    return e.what();
  }
  return "";
}

TEST(InputFile, OnlyRegularFilesWithinTheLimitAreRead) {
  const fs::path dir = fs::path(MP_BINARY_DIR) / "input_file_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "ten.txt", std::ios::binary) << "0123456789";
  std::ofstream(dir / "empty.txt", std::ios::binary);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "ten.txt", dir / "link.txt");

  EXPECT_EQ(readInputFile((dir / "ten.txt").string(), 10), "0123456789") << "the limit itself is allowed";
  EXPECT_EQ(readInputFile((dir / "link.txt").string(), 10), "0123456789") << "a link to a regular file is that file";
  EXPECT_EQ(readInputFile((dir / "empty.txt").string(), 10), "");
  struct Case {
    std::string path;
    size_t limit;
    std::string says;
  };
  const Case cases[] = {
      {(dir / "ten.txt").string(), 9, "is larger than 9 bytes"},
      {(dir / "fifo").string(), 100, "is a FIFO, not a regular file"},
      {"/dev/zero", 100, "is a device, not a regular file"},
      {dir.string(), 100, "is a folder, not a regular file"},
      {(dir / "missing.txt").string(), 100, "cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(refusal(c.path, c.limit, true), c.says);
    EXPECT_EQ(refusal(c.path, c.limit, false), c.says) << "the check alone says the same";
  }
}

}  // namespace
}  // namespace mp
