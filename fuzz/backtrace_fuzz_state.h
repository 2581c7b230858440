// The decoder fuzz targets' backtrace state. The backtrace allocator never returns small
// blocks to the system, which is right for a one-shot report but makes a fuzzer's memory grow
// without end. Each run therefore starts from a fresh state whose free list is one reused
// arena, so that what a run allocates is taken back by the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "libutil/backtrace/memory.h"

inline backtrace::backtrace_state* fresh_state() {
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
