// libfail-close-preload.so: loaded with LD_PRELOAD, it makes the first close() after a
// successful posix_spawn or posix_spawnp fail with EIO. The descriptor is closed all the same,
// as Linux does; the tests check how the process pipeline reports the parent-side failure.
#include <cerrno>
#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

namespace {

bool armed = false;

template <typename Fn> Fn next_definition(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using spawn_fn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                         const posix_spawnattr_t*, char* const*, char* const*);

int spawn_and_arm(const char* name, pid_t* pid, const char* path,
                  const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attributes,
                  char* const* argv, char* const* envp) {
  static spawn_fn spawn = nullptr;
  static spawn_fn spawnp = nullptr;
  spawn_fn& real = name[11] == 'p' ? spawnp : spawn;
  if (!real)
    real = next_definition<spawn_fn>(name);
  int result = real(pid, path, actions, attributes, argv, envp);
  if (result == 0)
    armed = true;
  return result;
}

} // namespace

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[],
                           char* const envp[]) {
  return spawn_and_arm("posix_spawn", pid, path, actions, attributes, argv, envp);
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attributes, char* const argv[],
                            char* const envp[]) {
  return spawn_and_arm("posix_spawnp", pid, file, actions, attributes, argv, envp);
}

extern "C" int close(int descriptor) {
  static int (*real)(int) = nullptr;
  if (!real)
    real = next_definition<int (*)(int)>("close");
  int result = real(descriptor);
  if (armed) {
    armed = false;
    errno = EIO;
    return -1;
  }
  return result;
}
