// Any bytes as a file whose build ID is read: archives of both kinds, ELF note segments,
// Mach-O and raw markers. The read gives an ID or an error, never a crash; an error for a
// damaged structure is the "parse" path error. The input is written to a private file
// first, since the reader works on files.
#include "cmd/internal/buildid/buildid.h"

#include "go_objects_fuzz.h"

#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file loses its name at once (a run that ends at its time limit runs no exit
  // handlers, so nothing would remove it later); the reader opens it through /proc.
  static const int fd = [] {
    char tmpl[] = "/tmp/buildid-fuzz-XXXXXX";
    int fd = mkstemp(tmpl);
    go_objects_fuzz::check(fd >= 0);
    unlink(tmpl);
    return fd;
  }();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  go_objects_fuzz::check(ftruncate(fd, 0) == 0);
  go_objects_fuzz::check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
  auto [id, err] = buildid::ReadFile(path);
  if (err) {
    std::string text = err.Error();
    go_objects_fuzz::check(text == "parse " + path + ": malformed object file" ||
                           text == "read " + path + ": EOF");
  }
  // Unquoting turns each invalid byte into U+FFFD, three bytes.
  go_objects_fuzz::check(id.size() <= 3 * size);
  return 0;
}
