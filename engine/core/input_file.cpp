/*
 * Checks that a path names a regular file within a size limit, and reads such a file whole. Both
 * entry points pass a stat result through one check that throws on a wrong type or size. The
 * reader takes that result from the open descriptor, so the file checked is the file read. The
 * size found only sets the first buffer; the bytes that arrive are counted against the limit
 * again.
 */
#include "engine/core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace mp {

namespace {

const char* notRegular(mode_t m) {
  if (S_ISDIR(m)) return "is a folder, not a regular file";
  if (S_ISFIFO(m)) return "is a FIFO, not a regular file";
  if (S_ISCHR(m) || S_ISBLK(m)) return "is a device, not a regular file";
  if (S_ISSOCK(m)) return "is a socket, not a regular file";
  return "is not a regular file";
}

void check(const struct stat& st, std::size_t maxBytes) {
  if (!S_ISREG(st.st_mode)) throw InputFileError(notRegular(st.st_mode));
  if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes)
    throw InputFileError("is larger than " + std::to_string(maxBytes) + " bytes");
}

}  // namespace

void requireInputFile(const std::string& path, std::size_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw InputFileError(std::string("cannot be read: ") + std::strerror(errno));
  check(st, maxBytes);
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so a FIFO swapped in after a stat still cannot hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputFileError(std::string("cannot be read: ") + std::strerror(errno));
  // Closes the descriptor on each throw below as well as on return.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw InputFileError(std::string("cannot be read: ") + std::strerror(errno));
  check(st, maxBytes);
  std::string out(std::size_t(st.st_size), '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      // The file may have grown since fstat: read on, within the limit.
      if (out.size() >= maxBytes + 1) break;
      // The extra byte past the limit shows that a file is too large. With a limit of 10000, a
      // full buffer of 4096 grows to 8192, then to 10001.
      out.resize(std::min(maxBytes + 1, std::max<std::size_t>(out.size() * 2, 4096)));
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputFileError(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += std::size_t(n);
  }
  if (got > maxBytes) throw InputFileError("is larger than " + std::to_string(maxBytes) + " bytes");
  out.resize(got);
  return out;
}

}  // namespace mp
