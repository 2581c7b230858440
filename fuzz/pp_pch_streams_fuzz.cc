// Arbitrary streams as a precompiled header's dependency list and file table. The first
// byte picks the reader; a corrupt count or length must fail the read, never ask for the
// memory it names.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "libpp/deps.h"
#include "libpp/file_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  FILE* stream = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (stream == nullptr)
    return 0;
  if (data[0] & 1) {
    deps_collector* deps = deps_new();
    deps_read_from_pch(deps, stream, (data[0] & 2) ? "own.c" : nullptr);
    deps_delete(deps);
  } else {
    load_file_table(nullptr, stream);
  }
  std::fclose(stream);
  return 0;
}
