// Runs the C library's regcomp/regexec for the oracle test.
#include "libutil/regex/glibc_oracle.h"

#include <regex.h>

namespace oracle {

// Compiles, runs and frees the pattern within one call. A failed compile returns early, with no
// match and no offsets.
result glibc_run(const char* pattern, int cflags, const char* subject, int nranges, int eflags) {
  result r;
  regex_t re;
  r.compile_code = regcomp(&re, pattern, cflags);
  if (r.compile_code != 0)
    return r;
  // At least one element, so data() is not null when no ranges are wanted.
  std::vector<regmatch_t> m(nranges > 0 ? size_t(nranges) : 1);
  r.matched = regexec(&re, subject, size_t(nranges), m.data(), eflags) == 0;
  if (r.matched)
    for (int i = 0; i < nranges; ++i) {
      r.offsets.push_back(int(m[i].rm_so));
      r.offsets.push_back(int(m[i].rm_eo));
    }
  regfree(&re);
  return r;
}

} // namespace oracle
