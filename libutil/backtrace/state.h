// The backtrace library's state record and the callback types through which it reports
// frames, symbols and problems. Every other file of the library takes a backtrace_state;
// this header is the one place that fixes its layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace backtrace {

struct backtrace_state;
struct free_block; // defined by the allocator (memory.cc)

// Reports one frame; a non-zero result stops the walk and becomes its result.
using frame_callback = int (*)(void* data, uintptr_t pc, const char* filename, int lineno,
                               const char* function);
// error_number: an errno value when the message names a system call or file, 0 for a
// message that stands alone, -1 when debugging information is missing or unusable.
using error_callback = void (*)(void* data, const char* message, int error_number);
using symbol_callback = void (*)(void* data, uintptr_t pc, const char* symname, uintptr_t symval,
                                 uintptr_t symsize);

// The active way to describe a pc (DWARF lookup or the no-debug-info fallback).
using file_line_function = int (*)(backtrace_state* state, uintptr_t pc, frame_callback callback,
                                   error_callback error, void* data);
// The active way to name the symbol containing an address; calls callback exactly once.
using symbol_info_function = void (*)(backtrace_state* state, uintptr_t pc,
                                      symbol_callback callback, error_callback error, void* data);

// One record per client, allocated from the library's own allocator and never freed.
// Fields shared between threads in threaded mode are accessed with __atomic builtins.
struct backtrace_state {
  const char* filename;                   // executable file name, may be null
  int32_t threaded;                       // non-zero: thread-safe accesses
  file_line_function fileline_fn;         // null until the first successful initialisation
  void* fileline_data;                    // head of the list of dwarf modules
  symbol_info_function syminfo_fn;        // null until initialisation
  void* syminfo_data;                     // head of the list of elf symbol tables
  int32_t fileline_initialization_failed; // set once, never cleared
  int32_t lock;                           // test-and-set lock over the free list
  free_block* freelist;                   // the allocator's free blocks
};

backtrace_state* create_backtrace_state(const char* filename, int threaded, error_callback error,
                                        void* data);

// Walks the current stack, skipping `skip` frames besides collect_backtrace's own, and reports
// every frame (with its inlined calls) through callback. Returns the first non-zero callback
// result, or 0.
int collect_backtrace(backtrace_state* state, int skip, frame_callback callback,
                      error_callback error, void* data);

int describe_pc(backtrace_state* state, uintptr_t pc, frame_callback callback, error_callback error,
                void* data);
int describe_symbol(backtrace_state* state, uintptr_t pc, symbol_callback callback,
                    error_callback error, void* data);

// Makes the lookup machinery ready on first use; 1 when ready.
int init_file_line_lookup(backtrace_state* state, error_callback error, void* data);

// Opens a file read-only with close-on-exec. With does_not_exist given, a missing or
// forbidden file sets it and reports nothing.
int open_backtrace_file(const char* path, error_callback error, void* data, int* does_not_exist);
int close_backtrace_file(int descriptor, error_callback error, void* data);

// Fallbacks installed when a program has no symbol table / no usable debug info.
void report_no_symbols(backtrace_state* state, uintptr_t pc, symbol_callback callback,
                       error_callback error, void* data);
int report_no_debug_info(backtrace_state* state, uintptr_t pc, frame_callback callback,
                         error_callback error, void* data);

} // namespace backtrace
