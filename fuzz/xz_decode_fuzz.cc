// Mini debug info from a corrupt or hostile ELF file: an xz stream that must be rejected
// cleanly or unpacked into exactly the size its index announces. Random bytes rarely get
// past the container's CRCs, so an input whose first byte is odd is taken as raw LZMA2
// data instead: the next 3 bytes give the uncompressed size (low 20 bits) and the harness
// wraps the rest in a valid container (no check) before decoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "libutil/backtrace/decompress.h"
#include "libutil/backtrace/memory.h"

#include "backtrace_fuzz_state.h"

namespace {

void put_le32(std::vector<unsigned char>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void put_number(std::vector<unsigned char>& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<unsigned char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<unsigned char>(value));
}

void pad4(std::vector<unsigned char>& out, size_t from) {
  while ((out.size() - from) % 4 != 0)
    out.push_back(0);
}

std::vector<unsigned char> wrap_lzma2(const uint8_t* lzma2, size_t size, uint64_t expanded) {
  using backtrace::update_crc32;
  std::vector<unsigned char> out = {0xFD, '7', 'z', 'X', 'Z', 0, 0, 0};
  put_le32(out, update_crc32(out.data() + 6, 2));
  size_t block = out.size();
  out.insert(out.end(), {2, 0, 0x21, 1, 0x16, 0, 0, 0});
  put_le32(out, update_crc32(out.data() + block, 8));
  out.insert(out.end(), lzma2, lzma2 + size);
  size_t unpadded = out.size() - block;
  pad4(out, block);
  size_t index = out.size();
  out.push_back(0);
  put_number(out, 1);
  put_number(out, unpadded);
  put_number(out, expanded);
  pad4(out, index);
  put_le32(out, update_crc32(out.data() + index, out.size() - index));
  size_t footer = out.size();
  put_le32(out, 0);
  put_le32(out, static_cast<uint32_t>((footer - index) / 4 - 1));
  out.insert(out.end(), {0, 0, 'Y', 'Z'});
  uint32_t crc = update_crc32(out.data() + footer + 4, 6);
  for (int i = 0; i < 4; ++i)
    out[footer + i] = static_cast<unsigned char>(crc >> (8 * i));
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace backtrace;
  std::vector<unsigned char> wrapped;
  if (size >= 4 && (data[0] & 1) != 0) {
    uint64_t expanded = (data[1] | uint64_t{data[2]} << 8 | uint64_t{data[3]} << 16) & 0xFFFFF;
    wrapped = wrap_lzma2(data + 4, size - 4, expanded);
    data = wrapped.data();
    size = wrapped.size();
  }
  backtrace_state* state = fresh_state();
  unsigned char* image = nullptr;
  size_t image_size = 0;
  if (unpack_mini_debug_info(state, data, size, nullptr, nullptr, &image, &image_size) &&
      image != nullptr)
    release_backtrace_memory(state, image, image_size, nullptr, nullptr);
  return 0;
}
