// The C library's POSIX regular expressions, reached through a translation unit of their
// own because <regex.h> and our regex.h define the same names. Test oracle only.
#pragma once

#include <vector>

namespace oracle {

struct result {
  int compile_code = 0; // 0 or the library's error code
  bool matched = false;
  std::vector<int> offsets; // start, end for each range asked for
};

// cflags and eflags use the POSIX values (which ours share).
result glibc_run(const char* pattern, int cflags, const char* subject, int nranges, int eflags);

} // namespace oracle
