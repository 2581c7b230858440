// Any bytes as a file whose build ID is read: archives of both kinds, ELF note segments,
// Mach-O and raw markers. The read gives an ID or an error, never a crash; an error for a
// damaged structure is the "parse" path error. The input is written to a private file
// first, since the reader works on files.
#include "cmd/internal/buildid/buildid.h"

#include "go_objects_fuzz.h"

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char tmpl[] = "/tmp/buildid-fuzz-XXXXXX";
    int fd = mkstemp(tmpl);
    go_objects_fuzz::check(fd >= 0);
    close(fd);
    std::string p = tmpl;
    std::atexit([] { std::remove(path.c_str()); });
    return p;
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  go_objects_fuzz::check(f != nullptr);
  go_objects_fuzz::check(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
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
