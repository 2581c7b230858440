// String concatenation, path and file-name services, unlocked streams and the stack-size
// raise. See strings.h for the contracts; the comments here explain the choices.
#include "libutil/strings.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libutil/argv.h"
#include "libutil/memory.h"

char* concat_buffer = nullptr;

namespace {

size_t va_concat_length(const char* first, va_list args) {
  size_t length = 0;
  for (const char* s = first; s != nullptr; s = va_arg(args, const char*))
    length += std::strlen(s);
  return length;
}

char* va_concat_copy(char* destination, const char* first, va_list args) {
  char* end = destination;
  for (const char* s = first; s != nullptr; s = va_arg(args, const char*)) {
    size_t length = std::strlen(s);
    std::memcpy(end, s, length);
    end += length;
  }
  *end = '\0';
  return destination;
}

} // namespace

size_t concat_length(const char* first, ...) {
  va_list args;
  va_start(args, first);
  size_t length = va_concat_length(first, args);
  va_end(args);
  return length;
}

char* concat_copy(char* destination, const char* first, ...) {
  va_list args;
  va_start(args, first);
  va_concat_copy(destination, first, args);
  va_end(args);
  return destination;
}

char* concat_into_buffer(const char* first, ...) {
  va_list args;
  va_start(args, first);
  va_concat_copy(concat_buffer, first, args);
  va_end(args);
  return concat_buffer;
}

char* concat_strings(const char* first, ...) {
  va_list args;
  va_start(args, first);
  size_t length = va_concat_length(first, args);
  va_end(args);
  char* result = static_cast<char*>(malloc_or_exit(length + 1));
  va_start(args, first);
  va_concat_copy(result, first, args);
  va_end(args);
  return result;
}

char* concat_replacing(char* old, const char* first, ...) {
  va_list args;
  va_start(args, first);
  size_t length = va_concat_length(first, args);
  va_end(args);
  char* result = static_cast<char*>(malloc_or_exit(length + 1));
  va_start(args, first);
  va_concat_copy(result, first, args);
  va_end(args);
  // Freed only now: the old string may have been one of the pieces.
  std::free(old);
  return result;
}

const char* path_basename(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

char* path_basename(char* path) {
  char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

const char* path_basename_any_separator(const char* path) {
  if (((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':')
    path += 2;
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\')
      base = p + 1;
  return base;
}

int filename_compare(const char* a, const char* b) {
  return std::strcmp(a, b);
}

int filename_ncompare(const char* a, const char* b, size_t n) {
  return std::strncmp(a, b, n);
}

char* resolve_real_path(const char* path) {
  char buffer[PATH_MAX];
  static_assert(PATH_MAX == 4096, "realpath writes at most PATH_MAX bytes");
  if (realpath(path, buffer) != nullptr)
    return strdup(buffer);
  return strdup(path);
}

int canonical_filename_equal(const char* a, const char* b) {
  char* real_a = resolve_real_path(a);
  char* real_b = resolve_real_path(b);
  int equal = real_a != nullptr && real_b != nullptr && std::strcmp(real_a, real_b) == 0;
  std::free(real_a);
  std::free(real_b);
  return equal;
}

namespace {

// The working-directory cache: either a directory text (PWD's own string or a kept heap
// block) or the error number of the attempt that failed.
const char* cached_working_directory = nullptr;
int working_directory_error = 0;

} // namespace

const char* get_working_directory() {
  if (cached_working_directory != nullptr)
    return cached_working_directory;
  if (working_directory_error != 0) {
    errno = working_directory_error;
    return nullptr;
  }
  // PWD keeps the spelling the user's shell chose (through symbolic links); trust it only
  // when it names the very directory we are in.
  const char* pwd = std::getenv("PWD");
  struct stat pwd_stat;
  struct stat dot_stat;
  if (pwd != nullptr && pwd[0] == '/' && stat(pwd, &pwd_stat) == 0 && stat(".", &dot_stat) == 0 &&
      pwd_stat.st_ino == dot_stat.st_ino && pwd_stat.st_dev == dot_stat.st_dev) {
    cached_working_directory = pwd;
    return pwd;
  }
  size_t size = PATH_MAX + 1;
  for (;;) {
    char* buffer = static_cast<char*>(malloc_or_exit(size));
    if (getcwd(buffer, size) != nullptr) {
      cached_working_directory = buffer;
      return buffer;
    }
    int error = errno;
    std::free(buffer);
    if (error != ERANGE) {
      working_directory_error = error;
      errno = error;
      return nullptr;
    }
    size *= 2;
  }
}

char** split_path_components(const char* name, int* count) {
  if (name == nullptr || name[0] == '\0')
    return nullptr;
  size_t runs = 0;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '/' && (p == name || p[-1] != '/'))
      ++runs;
  char** components = static_cast<char**>(std::malloc((runs + 2) * sizeof(char*)));
  if (components == nullptr)
    return nullptr;
  int n = 0;
  const char* start = name;
  while (*start != '\0') {
    const char* end = start;
    while (*end != '\0' && *end != '/')
      ++end;
    while (*end == '/')
      ++end;
    char* component = strndup(start, static_cast<size_t>(end - start));
    if (component == nullptr) {
      components[n] = nullptr;
      free_path_components(components);
      return nullptr;
    }
    components[n++] = component;
    start = end;
  }
  components[n] = nullptr;
  if (count != nullptr)
    *count = n;
  return components;
}

// A component list has the layout of an argument vector.
void free_path_components(char** components) { free_argv(components); }

namespace {

// The first PATH entry that holds an executable regular file called name, as a malloc
// block; null when none does or memory runs out (the caller then keeps the name as given).
char* search_path_for_program(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr)
    return nullptr;
  // One buffer fits every candidate: the longest element, "./" or a '/', and the name.
  size_t name_length = std::strlen(name);
  char* candidate = static_cast<char*>(std::malloc(std::strlen(path) + name_length + 3));
  if (candidate == nullptr)
    return nullptr;
  const char* element = path;
  for (;;) {
    const char* end = std::strchr(element, ':');
    size_t length = end != nullptr ? static_cast<size_t>(end - element) : std::strlen(element);
    char* p = candidate;
    if (length == 0) {
      *p++ = '.';
      *p++ = '/';
    } else {
      std::memcpy(p, element, length);
      p += length;
      if (p[-1] != '/')
        *p++ = '/';
    }
    std::memcpy(p, name, name_length + 1);
    struct stat st;
    if (access(candidate, X_OK) == 0 && stat(candidate, &st) == 0 && S_ISREG(st.st_mode))
      return candidate;
    if (end == nullptr)
      break;
    element = end + 1;
  }
  std::free(candidate);
  return nullptr;
}

char* compute_relative_prefix(const char* program_name, const char* binary_prefix,
                              const char* target_prefix, bool resolve_links) {
  if (program_name == nullptr || binary_prefix == nullptr || target_prefix == nullptr)
    return nullptr;

  char* found = nullptr;
  if (std::strchr(program_name, '/') == nullptr) {
    found = search_path_for_program(program_name);
    if (found != nullptr)
      program_name = found;
  }
  char* program_path = resolve_links ? resolve_real_path(program_name) : strdup(program_name);
  std::free(found);
  if (program_path == nullptr)
    return nullptr;

  int program_count = 0;
  int binary_count = 0;
  int target_count = 0;
  char** program_dirs = split_path_components(program_path, &program_count);
  char** binary_dirs = split_path_components(binary_prefix, &binary_count);
  char** target_dirs = split_path_components(target_prefix, &target_count);
  std::free(program_path);

  char* result = nullptr;
  if (program_dirs != nullptr && binary_dirs != nullptr && target_dirs != nullptr) {
    // The last component is the program's own name.
    --program_count;
    std::free(program_dirs[program_count]);
    program_dirs[program_count] = nullptr;

    bool unmoved = program_count == binary_count;
    for (int i = 0; unmoved && i < program_count; ++i)
      unmoved = std::strcmp(program_dirs[i], binary_dirs[i]) == 0;

    int common = 0;
    while (common < binary_count && common < target_count &&
           std::strcmp(binary_dirs[common], target_dirs[common]) == 0)
      ++common;

    if (!unmoved && common > 0) {
      size_t length = 0;
      for (int i = 0; i < program_count; ++i)
        length += std::strlen(program_dirs[i]);
      length += 3 * static_cast<size_t>(binary_count - common);
      for (int i = common; i < target_count; ++i)
        length += std::strlen(target_dirs[i]);
      result = static_cast<char*>(std::malloc(length + 1));
      if (result != nullptr) {
        char* p = result;
        for (int i = 0; i < program_count; ++i)
          p = stpcpy(p, program_dirs[i]);
        for (int i = common; i < binary_count; ++i)
          p = stpcpy(p, "../");
        for (int i = common; i < target_count; ++i)
          p = stpcpy(p, target_dirs[i]);
      }
    }
  }
  free_path_components(program_dirs);
  free_path_components(binary_dirs);
  free_path_components(target_dirs);
  return result;
}

} // namespace

char* relative_prefix(const char* program_name, const char* binary_prefix,
                      const char* target_prefix) {
  return compute_relative_prefix(program_name, binary_prefix, target_prefix, true);
}

char* relative_prefix_keep_links(const char* program_name, const char* binary_prefix,
                                 const char* target_prefix) {
  return compute_relative_prefix(program_name, binary_prefix, target_prefix, false);
}

void stream_disable_locking(FILE* stream) {
  if (stream != nullptr)
    __fsetlocking(stream, FSETLOCKING_BYCALLER);
}

FILE* fopen_nolock(const char* path, const char* mode) {
  FILE* stream = std::fopen(path, mode);
  stream_disable_locking(stream);
  return stream;
}

FILE* fdopen_nolock(int descriptor, const char* mode) {
  FILE* stream = fdopen(descriptor, mode);
  stream_disable_locking(stream);
  return stream;
}

FILE* freopen_nolock(const char* path, const char* mode, FILE* stream) {
  FILE* result = std::freopen(path, mode, stream);
  stream_disable_locking(result);
  return result;
}

void disable_std_stream_locking() {
  stream_disable_locking(stdin);
  stream_disable_locking(stdout);
  stream_disable_locking(stderr);
}

int fd_is_valid(int descriptor) {
  return fcntl(descriptor, F_GETFD) >= 0;
}

int raise_stack_limit(size_t size) {
  struct rlimit limit;
  int status = getrlimit(RLIMIT_STACK, &limit);
  if (status != 0)
    return status;
  rlim_t wanted = static_cast<rlim_t>(size);
  // RLIM_INFINITY is the largest value, so an unlimited soft limit stops here too.
  if (limit.rlim_cur >= wanted)
    return 0;
  if (limit.rlim_max != RLIM_INFINITY) {
    if (limit.rlim_cur >= limit.rlim_max)
      return 0;
    if (wanted > limit.rlim_max)
      wanted = limit.rlim_max;
  }
  limit.rlim_cur = wanted;
  return setrlimit(RLIMIT_STACK, &limit);
}
