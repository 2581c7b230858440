// What the format engine and the diagnostics need of the compiler driver, which sits above
// them: the running program's name and the urlifier that turns quoted option text into
// documentation addresses. The driver fills both at start-up.
#pragma once

#include <cstddef>

// The last component of the running driver's argv[0]; "" until the driver sets it. Read
// only by the diagnostics; never freed here.
extern const char* driver_program_name;

class urlifier {
public:
  virtual ~urlifier() = default;
  // A new malloc'd address for the quoted text (length bytes, not NUL-terminated), or
  // null; null for a length of 0. The caller frees the result.
  virtual char* url_for_quoted_text(const char* text, size_t length) const = 0;
};
