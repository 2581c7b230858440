// zlib data from a corrupt or hostile debug section: decoding must fail cleanly or fill the
// output exactly, never read or write outside the buffers. Input: the output size (3 bytes,
// little-endian), then the zlib stream. The whole input is also tried as a ".z" section.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "libutil/backtrace/decompress.h"
#include "libutil/backtrace/memory.h"

#include "backtrace_fuzz_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace backtrace;
  static std::vector<uint16_t> scratch(zdebug_scratch_size / 2);
  if (size >= 3) {
    // Up to 1 MiB; the buffer is exactly that size so that an overrun is caught.
    size_t output_size = (data[0] | size_t{data[1]} << 8 | size_t{data[2]} << 16) & 0xFFFFF;
    std::unique_ptr<unsigned char[]> output(new unsigned char[output_size]);
    inflate_zlib_buffer(data + 3, size - 3, scratch.data(), output.get(), output_size);
  }
  backtrace_state* state = fresh_state();
  unsigned char* expanded = nullptr;
  size_t expanded_size = 0;
  if (expand_zdebug_section(state, data, size, scratch.data(), nullptr, nullptr, &expanded,
                            &expanded_size) &&
      expanded != nullptr)
    release_backtrace_memory(state, expanded, expanded_size, nullptr, nullptr);
  return 0;
}
