// A Zstandard frame from a corrupt or hostile debug section: decoding must fail cleanly or
// fill the output exactly, never read or write outside the buffers. Input: the output size
// (low 20 bits of 3 bytes, little-endian), then the frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "libutil/backtrace/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace backtrace;
  if (size < 3)
    return 0;
  static std::vector<uint64_t> scratch(compressed_section_scratch_size / 8);
  // Up to 1 MiB; the buffer is exactly that size so that an overrun is caught.
  size_t output_size = (data[0] | size_t{data[1]} << 8 | size_t{data[2]} << 16) & 0xFFFFF;
  std::unique_ptr<unsigned char[]> output(new unsigned char[output_size]);
  decompress_zstd_frame(data + 3, size - 3, reinterpret_cast<unsigned char*>(scratch.data()),
                        output.get(), output_size);
  return 0;
}
