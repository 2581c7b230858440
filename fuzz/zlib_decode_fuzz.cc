// zlib data from a corrupt or hostile debug section: decoding must fail cleanly or fill the
// output exactly, never read or write outside the buffers. Input: the output size (3 bytes,
// little-endian), then the zlib stream. The whole input is also tried as a ".z" section.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "libutil/backtrace/decompress.h"
#include "libutil/backtrace/memory.h"

namespace {

// A fresh state per run whose free list is one reused arena (see xz_decode_fuzz.cc): the
// allocator keeps small blocks for good, so a fuzzer's memory would otherwise only grow.
backtrace::backtrace_state* fresh_state() {
  constexpr size_t arena_size = 32u << 20;
  static void* arena =
      mmap(nullptr, arena_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  static backtrace::backtrace_state state;
  // Blocks the last run freed outside the arena (outputs too large for it) are mapped
  // memory no one else uses: give their whole pages back before forgetting them.
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  auto* arena_begin = static_cast<char*>(arena);
  for (backtrace::free_block* b = state.freelist; b != nullptr;) {
    backtrace::free_block* next = b->next;
    auto* begin = reinterpret_cast<char*>(b);
    if (arena == MAP_FAILED || begin < arena_begin || begin >= arena_begin + arena_size) {
      uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
      uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + b->length) & ~(page - 1);
      if (last > first)
        munmap(reinterpret_cast<void*>(first), last - first);
    }
    b = next;
  }
  state = {};
  if (arena != MAP_FAILED) {
    // Starting 8 bytes in keeps the run's first block (the image or the output) off a page
    // boundary, so that releasing it never unmaps part of the arena.
    auto* block = reinterpret_cast<backtrace::free_block*>(static_cast<char*>(arena) + 8);
    block->next = nullptr;
    block->length = arena_size - 8;
    state.freelist = block;
  }
  return &state;
}

} // namespace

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
