// Entry point of failed consistency checks; see check.h.
#include "libutil/check.h"

#include <cstdio>
#include <cstdlib>

namespace {
internal_check_handler current_handler = nullptr;
}

void set_internal_check_handler(internal_check_handler handler) { current_handler = handler; }

void internal_check_failed(const char* file, int line, const char* function) {
  if (current_handler)
    current_handler(file, line, function);
  std::fprintf(stderr, "internal compiler error: in %s, at %s:%d\n", function, file, line);
  std::abort();
}
