// Allocate-or-exit memory and error texts; see memory.h.
#include "libutil/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char** environ;

namespace {
const char* oom_program_name = "";

// The program break as sbrk(0) gives it, null when it cannot be had.
void* current_break() {
  void* now = sbrk(0);
  return now == reinterpret_cast<void*>(-1) ? nullptr : now;
}

// Recorded when the program starts, in every program that links this module, so that the
// report gives the heap's growth since then. Reckoned from the address of environ instead,
// the total is nonsense in a static or position-independent program, where environ lies
// above the break.
void* initial_heap_break = current_break();
char errno_buffer[43];

// Reads a run of decimal digits at p, advancing it.
int read_decimal(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9')
    value = value * 10 + (*p++ - '0');
  return value;
}
} // namespace

void set_oom_program_name(const char* name) {
  oom_program_name = name;
  if (!initial_heap_break)
    initial_heap_break = current_break();
}

void exit_with_status(int status) {
  std::exit(status);
}

void report_out_of_memory(size_t requested) {
  const uintptr_t now = reinterpret_cast<uintptr_t>(current_break());
  const uintptr_t start = initial_heap_break ? reinterpret_cast<uintptr_t>(initial_heap_break)
                                             : reinterpret_cast<uintptr_t>(&environ);
  // A break below the start (or none to be had) is no growth, never a wrapped difference.
  const unsigned long grown = now > start ? static_cast<unsigned long>(now - start) : 0;
  std::fprintf(stderr, "\n%s%sout of memory allocating %lu bytes after a total of %lu bytes\n",
               oom_program_name, *oom_program_name ? ": " : "",
               static_cast<unsigned long>(requested), grown);
  exit_with_status(1);
}

void* malloc_or_exit(size_t size) {
  if (size == 0)
    size = 1;
  void* block = std::malloc(size);
  if (!block)
    report_out_of_memory(size);
  return block;
}

void* calloc_or_exit(size_t count, size_t element_size) {
  if (count == 0 || element_size == 0)
    count = element_size = 1;
  void* block = std::calloc(count, element_size);
  if (!block)
    report_out_of_memory(count * element_size);
  return block;
}

void* realloc_or_exit(void* block, size_t size) {
  if (size == 0)
    size = 1;
  void* result = block ? std::realloc(block, size) : std::malloc(size);
  if (!result)
    report_out_of_memory(size);
  return result;
}

char* strdup_or_exit(const char* text) {
  size_t length = std::strlen(text) + 1;
  return static_cast<char*>(std::memcpy(malloc_or_exit(length), text, length));
}

char* strndup_or_exit(const char* text, size_t n) {
  size_t length = strnlen(text, n);
  char* copy = static_cast<char*>(malloc_or_exit(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void* memdup_or_exit(const void* source, size_t copy_size, size_t block_size) {
  void* block = malloc_or_exit(block_size);
  if (block_size > copy_size) {
    std::memcpy(block, source, copy_size);
    std::memset(static_cast<char*>(block) + copy_size, 0, block_size - copy_size);
  } else {
    std::memcpy(block, source, block_size);
  }
  return block;
}

int estimate_formatted_length(const char* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  const char* p = format;
  int total = static_cast<int>(std::strlen(format)) + 1;
  while (*p) {
    if (*p++ != '%')
      continue;
    while (*p && std::strchr("-+ #0", *p))
      ++p;
    if (*p == '*') {
      ++p;
      int width = va_arg(ap, int);
      total += width < 0 ? -width : width;
    } else {
      total += read_decimal(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        int precision = va_arg(ap, int);
        total += precision < 0 ? -precision : precision;
      } else {
        total += read_decimal(p);
      }
    }
    int size_class = 0;
    bool long_double = false;
    for (;; ++p) {
      if (*p == 'h') {
      } else if (*p == 'l') {
        ++size_class;
      } else if (*p == 'L') {
        ++size_class;
        long_double = true;
      } else if (*p == 'z') {
        size_class = 3;
      } else if (*p == 't') {
        size_class = 4;
      } else {
        break;
      }
    }
    total += 30;
    char conversion = *p;
    if (conversion)
      ++p;
    switch (conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    case 'c':
      // Every integer class occupies one argument slot; read it with its own type.
      if (size_class == 0)
        (void)va_arg(ap, int);
      else if (size_class == 1)
        (void)va_arg(ap, long);
      else if (size_class == 2)
        (void)va_arg(ap, long long);
      else if (size_class == 3)
        (void)va_arg(ap, size_t);
      else
        (void)va_arg(ap, ptrdiff_t);
      break;
    case 'p':
    case 'n':
      (void)va_arg(ap, void*);
      break;
    case 's': {
      const char* text = va_arg(ap, const char*);
      total += static_cast<int>(std::strlen(text ? text : "(null)"));
      break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      if (long_double) {
        (void)va_arg(ap, long double);
        total += 4932;
      } else {
        (void)va_arg(ap, double);
        total += 308;
      }
      break;
    default:
      break;
    }
  }
  va_end(ap);
  return total;
}

char* vasprintf_or_exit(const char* format, va_list args) {
  int estimate = estimate_formatted_length(format, args);
  size_t size = estimate > 0 ? static_cast<size_t>(estimate) : 1;
  char* text = static_cast<char*>(malloc_or_exit(size));
  va_list ap;
  va_copy(ap, args);
  int needed = std::vsnprintf(text, size, format, ap);
  va_end(ap);
  // The estimate covers the system's own formats; anything longer is formatted again into
  // a block of the exact size rather than written past the end.
  if (needed >= 0 && static_cast<size_t>(needed) >= size) {
    size = static_cast<size_t>(needed) + 1;
    text = static_cast<char*>(realloc_or_exit(text, size));
    va_copy(ap, args);
    std::vsnprintf(text, size, format, ap);
    va_end(ap);
  }
  return text;
}

char* asprintf_or_exit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vasprintf_or_exit(format, args);
  va_end(args);
  return text;
}

const char* describe_errno(int error_number) {
  const char* text = std::strerror(error_number);
  if (text)
    return text;
  std::snprintf(errno_buffer, sizeof errno_buffer, "undocumented error #%d", error_number);
  return errno_buffer;
}
