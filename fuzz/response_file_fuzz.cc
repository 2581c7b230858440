// Response-file text from outside: splitting it must never crash or overrun, and whatever it
// splits into must come back unchanged through writing and splitting again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libutil/argv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Response files are read as NUL-terminated text.
  char* text = static_cast<char*>(std::malloc(size + 1));
  std::memcpy(text, data, size);
  text[size] = '\0';
  char** argv = split_into_argv(text);
  std::free(text);

  char* written = nullptr;
  size_t written_size = 0;
  FILE* stream = open_memstream(&written, &written_size);
  if (stream == nullptr || write_argv_to_file(argv, stream) != 0)
    std::abort();
  std::fclose(stream);

  char** again = split_into_argv(written);
  int count = count_argv(argv);
  if (count_argv(again) != count)
    std::abort();
  for (int i = 0; i < count; ++i)
    if (std::strcmp(argv[i], again[i]) != 0)
      std::abort();
  free_argv(again);
  free_argv(argv);
  std::free(written);
  return 0;
}
