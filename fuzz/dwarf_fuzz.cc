// Fuzz target of the backtrace library's DWARF reader over an in-memory image: the input
// holds the nine debug sections (.debug_info, .debug_line, .debug_abbrev, .debug_ranges,
// .debug_str, .debug_addr, .debug_str_offsets, .debug_line_str, .debug_rnglists), each as a
// 4-byte little-endian length followed by that many bytes (cut short where the input ends).
// The reader indexes the units, then looks up pcs in and around every unit range, which
// reads the line programs and function tables. Each section is copied into its own heap
// block of exactly its size, so that a read past a section's end is caught.
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "libutil/backtrace/dwarf_lines.h"

// The reader keeps everything it reads for the life of the process and its allocator never
// gives small blocks back to the system, so a long fuzzing run would run out of memory. The
// target is linked with --wrap=mmap,--wrap=munmap: the library's anonymous maps made while
// one input runs are recorded and unmapped when it ends, together with its state.
extern "C" void* __real_mmap(void* address, size_t length, int protection, int flags, int fd,
                             off_t offset);
extern "C" int __real_munmap(void* address, size_t length);

namespace {

struct mapping {
  uintptr_t start;
  uintptr_t end;
};
std::vector<mapping>* live_mappings;

void forget(uintptr_t start, uintptr_t end) {
  std::vector<mapping> kept;
  for (const mapping& m : *live_mappings) {
    if (m.end <= start || m.start >= end) {
      kept.push_back(m);
      continue;
    }
    if (m.start < start)
      kept.push_back(mapping{m.start, start});
    if (m.end > end)
      kept.push_back(mapping{end, m.end});
  }
  live_mappings->swap(kept);
}

void ignore_error(void*, const char*, int) {}
int ignore_frame(void*, uintptr_t, const char*, int, const char*) {
  return 0;
}

} // namespace

extern "C" void* __wrap_mmap(void* address, size_t length, int protection, int flags, int fd,
                             off_t offset) {
  void* result = __real_mmap(address, length, protection, flags, fd, offset);
  if (result != MAP_FAILED && live_mappings != nullptr) {
    auto start = reinterpret_cast<uintptr_t>(result);
    live_mappings->push_back(mapping{start, start + length});
  }
  return result;
}

extern "C" int __wrap_munmap(void* address, size_t length) {
  int result = __real_munmap(address, length);
  if (result == 0 && live_mappings != nullptr) {
    auto start = reinterpret_cast<uintptr_t>(address);
    forget(start, start + length);
  }
  return result;
}

static int run_one(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<mapping> mappings;
  live_mappings = &mappings;
  run_one(data, size);
  live_mappings = nullptr;
  for (const mapping& m : mappings)
    __real_munmap(reinterpret_cast<void*>(m.start), m.end - m.start);
  mappings.clear();
  return 0;
}

static int run_one(const uint8_t* data, size_t size) {
  using namespace backtrace;
  backtrace_state* state = create_backtrace_state(nullptr, 0, ignore_error, nullptr);
  if (state == nullptr)
    return 0;

  std::vector<std::vector<unsigned char>> parts(section_count);
  size_t pos = 0;
  for (int i = 0; i < section_count && pos < size; ++i) {
    uint32_t length = 0;
    size_t have = size - pos < 4 ? size - pos : 4;
    std::memcpy(&length, data + pos, have);
    pos += have;
    size_t take = length < size - pos ? length : size - pos;
    parts[i].assign(data + pos, data + pos + take);
    pos += take;
  }
  dwarf_sections sections{};
  for (int i = 0; i < section_count; ++i) {
    sections.data[i] = parts[i].empty() ? nullptr : parts[i].data();
    sections.size[i] = parts[i].size();
  }
  file_line_function fn = nullptr;
  dwarf_module* module = nullptr;
  if (!add_dwarf_module(state, 0x10000, &sections, 0, nullptr, ignore_error, nullptr, &fn, &module))
    return 0;
  size_t probes = module->addrs_count < 32 ? module->addrs_count : 32;
  for (size_t i = 0; i < probes; ++i) {
    const unit_range& range = module->addrs[i];
    uint64_t pcs[] = {range.low, range.low + (range.high - range.low) / 2, range.high - 1,
                      range.high};
    for (uint64_t pc : pcs)
      fn(state, static_cast<uintptr_t>(pc), ignore_frame, ignore_error, nullptr);
  }
  fn(state, 0, ignore_frame, ignore_error, nullptr);
  return 0;
}
