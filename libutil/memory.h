// Allocate-or-exit memory. Every allocation of the driver family goes through these
// functions: they return usable memory or print one fixed out-of-memory report and end
// the process with status 1, so no caller ever checks for null. The module also keeps the
// facts that report needs (program name, heap break at start-up), the process exit
// routine, a formatted-string allocator and the text of an error number.
#pragma once

#include <cstdarg>
#include <cstddef>

void* malloc_or_exit(size_t size);
void* calloc_or_exit(size_t count, size_t element_size);
void* realloc_or_exit(void* block, size_t size);
char* strdup_or_exit(const char* text);
char* strndup_or_exit(const char* text, size_t n);
// Allocates block_size bytes, copies copy_size bytes of source and zero-fills the rest.
void* memdup_or_exit(const void* source, size_t copy_size, size_t block_size);

// Formatted strings, sized by estimate_formatted_length (grown if the text needs more).
char* vasprintf_or_exit(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
char* asprintf_or_exit(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Remembers the name printed by the out-of-memory report (the pointer, not a copy). The
// program break against which heap growth is reported is recorded at start-up (and by this
// call if it could not be then).
void set_oom_program_name(const char* name);
[[noreturn]] void report_out_of_memory(size_t requested);
[[noreturn]] void exit_with_status(int status);

// Buffer size for the text that format and args produce, worked out from the format alone.
// Consumes a copy of args.
int estimate_formatted_length(const char* format, va_list args);

// strerror's text, or "undocumented error #N" in a static buffer the next call overwrites.
const char* describe_errno(int error_number);

// Typed helpers over malloc_or_exit for C++ callers.
template <typename T> T* new_array_or_exit(size_t count) {
  return static_cast<T*>(malloc_or_exit(count * sizeof(T)));
}
template <typename T> T* new_zeroed_array_or_exit(size_t count) {
  return static_cast<T*>(calloc_or_exit(count, sizeof(T)));
}
