// libfail-write-preload.so: loaded with LD_PRELOAD, it makes writes to the files whose base
// name matches the pattern FAIL_WRITE_NAME (fnmatch) go wrong the way FAIL_WRITE_HOW says:
// "kill" writes half of the first such write and then kills the process with SIGKILL (a run
// killed in the middle of a write), "enospc" fails every such write with ENOSPC (a full
// disk). Other writes pass through.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fnmatch.h>
#include <unistd.h>

namespace {

template <typename Fn> Fn next_definition(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Whether the file open at fd is one to fail.
bool matches(int fd) {
  const char* pattern = std::getenv("FAIL_WRITE_NAME");
  if (!pattern || !*pattern)
    return false;
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0)
    return false;
  target[n] = '\0';
  const char* slash = std::strrchr(target, '/');
  return fnmatch(pattern, slash ? slash + 1 : target, 0) == 0;
}

// What becomes of a write of count bytes to fd: -1 to pass it through, else the count to
// hand to the real call (the process is then killed after it), or 0 for ENOSPC.
long intercept(int fd, size_t count) {
  if (!matches(fd))
    return -1;
  const char* how = std::getenv("FAIL_WRITE_HOW");
  if (how && std::strcmp(how, "enospc") == 0)
    return 0;
  return static_cast<long>(count / 2);
}

} // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  static auto real = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
  long how = intercept(fd, count);
  if (how < 0)
    return real(fd, buf, count);
  if (how == 0) {
    errno = ENOSPC;
    return -1;
  }
  real(fd, buf, static_cast<size_t>(how));
  kill(getpid(), SIGKILL);
  return -1;
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static auto real = next_definition<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  long how = intercept(fd, count);
  if (how < 0)
    return real(fd, buf, count, offset);
  if (how == 0) {
    errno = ENOSPC;
    return -1;
  }
  real(fd, buf, static_cast<size_t>(how), offset);
  kill(getpid(), SIGKILL);
  return -1;
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  return pwrite(fd, buf, count, offset);
}
