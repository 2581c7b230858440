// Reading a whole source file and converting it to UTF-8, without a preprocessor reader:
// failures are not reported, they give the all-zero result.
#include "libpp/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "libpp/charset.h"
#include "libpp/reader.h"
#include "libutil/memory.h"

namespace {

// Closes the descriptor on every path out of the reader.
struct descriptor_guard {
  int fd;
  ~descriptor_guard() {
    if (fd >= 0)
      close(fd);
  }
};

} // namespace

// Reads the open file whole. A regular file is read into a block of its size + 16 bytes
// and reading stops at its size (a file that grows meanwhile is read as it was when
// opened); anything else starts with 8192 (+ 16) bytes and doubles while the block fills.
bool read_whole_file(int fd, const struct stat& st, uint8_t** out_block, size_t* out_capacity,
                     size_t* out_length) {
  bool regular = S_ISREG(st.st_mode);
  size_t size = regular ? static_cast<size_t>(st.st_size) : 8192;
  size_t capacity = size + 16;
  uint8_t* block = static_cast<uint8_t*>(malloc_or_exit(capacity));
  size_t total = 0;
  for (;;) {
    if (regular && total == size)
      break;
    if (!regular && total == size) {
      size *= 2;
      capacity = size + 16;
      block = static_cast<uint8_t*>(realloc_or_exit(block, capacity));
    }
    ssize_t count = read(fd, block + total, size - total);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      int saved = errno;
      free(block);
      errno = saved;
      return false;
    }
    if (count == 0)
      break;
    total += static_cast<size_t>(count);
  }
  *out_block = block;
  *out_capacity = capacity;
  *out_length = total;
  return true;
}

converted_source read_converted_source(const char* path, const char* input_charset) {
  converted_source none{nullptr, nullptr, 0};
  descriptor_guard guard{open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0666)};
  if (guard.fd < 0)
    return none;
  struct stat st;
  if (fstat(guard.fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
    return none;

  uint8_t* block;
  size_t capacity;
  size_t length;
  if (!read_whole_file(guard.fd, st, &block, &capacity, &length))
    return none;

  uint8_t* start;
  size_t size;
  const uint8_t* text =
      convert_input_to_utf8(nullptr, input_charset, block, capacity, length, &start, &size);
  if (text == nullptr)
    return none;
  return converted_source{reinterpret_cast<char*>(start),
                          reinterpret_cast<char*>(const_cast<uint8_t*>(text)), size};
}
