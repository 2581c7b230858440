// Temporary files; see temp_file.h.
#include "libutil/temp_file.h"

#include "libutil/memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The chosen directory with its trailing '/'. Single-threaded drivers: no lock.
char* temp_dir_cache = nullptr;
temp_file_failure_handler failure_handler = nullptr;

[[noreturn]] void temp_file_failed(const char* dir, int error_number) {
  if (failure_handler)
    failure_handler(dir, error_number);
  std::fprintf(stderr, "Cannot create temporary file in %s: %s\n", dir,
               std::strerror(error_number));
  std::abort();
}

// A candidate qualifies when it is set (and not empty), the process may read, write and
// search it, and it really is a directory.
bool usable_temp_dir(const char* dir) {
  if (!dir || !*dir)
    return false;
  if (access(dir, R_OK | W_OK | X_OK) != 0)
    return false;
  struct stat info;
  return stat(dir, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

const char* choose_temp_dir() {
  if (temp_dir_cache)
    return temp_dir_cache;
  const char* candidates[] = {std::getenv("TMPDIR"), std::getenv("TMP"), std::getenv("TEMP"),
                              "/tmp", "/var/tmp"};
  const char* chosen = ".";
  for (const char* candidate : candidates) {
    if (usable_temp_dir(candidate)) {
      chosen = candidate;
      break;
    }
  }
  // Copy now: the environment's strings may change later, the choice must not.
  size_t length = std::strlen(chosen);
  temp_dir_cache = static_cast<char*>(malloc_or_exit(length + 2));
  std::memcpy(temp_dir_cache, chosen, length);
  temp_dir_cache[length] = '/';
  temp_dir_cache[length + 1] = '\0';
  return temp_dir_cache;
}

char* create_temporary_file(const char* prefix, const char* suffix) {
  if (!prefix)
    prefix = "cc";
  if (!suffix)
    suffix = "";
  const char* dir = choose_temp_dir();
  size_t dir_length = std::strlen(dir);
  size_t prefix_length = std::strlen(prefix);
  size_t suffix_length = std::strlen(suffix);
  static const char kPattern[] = "XXXXXX";
  size_t pattern_length = sizeof kPattern - 1;

  char* name = static_cast<char*>(
      malloc_or_exit(dir_length + prefix_length + pattern_length + suffix_length + 1));
  char* p = name;
  std::memcpy(p, dir, dir_length);
  p += dir_length;
  std::memcpy(p, prefix, prefix_length);
  p += prefix_length;
  std::memcpy(p, kPattern, pattern_length);
  p += pattern_length;
  std::memcpy(p, suffix, suffix_length + 1);

  // mkstemps replaces only the six X characters before the suffix and creates the file
  // with O_EXCL, so an existing file (or a planted link) is never reused.
  int fd = mkstemps(name, static_cast<int>(suffix_length));
  if (fd < 0)
    temp_file_failed(dir, errno);
  if (close(fd) != 0) {
    const int error_number = errno;
    unlink(name);
    temp_file_failed(dir, error_number);
  }
  return name;
}

void set_temp_file_failure_handler(temp_file_failure_handler handler) {
  failure_handler = handler;
}

char* new_temp_file(const char* suffix) {
  return create_temporary_file("cc", suffix);
}
