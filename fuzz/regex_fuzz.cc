// Patterns and subjects from outside: compiling and matching must never crash, overrun or
// hang, whatever the syntax. Input layout: one byte of flags, the pattern up to the first
// NUL byte, then the subject (the rest). With the flags' top bit set, the older interface
// compiles with syntax bits taken from the next three bytes, and searches forwards and
// backwards over two halves of the subject.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libutil/regex/regex.h"

using namespace regex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096)
    return 0;
  uint8_t flags = data[0];
  ++data;
  --size;
  uint64_t syntax = 0;
  bool older = flags & 0x80;
  if (older) {
    if (size < 3)
      return 0;
    syntax = (uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16) & 0x3fffff;
    data += 3;
    size -= 3;
  }
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t pattern_length = nul ? size_t(nul - data) : size;
  std::string pattern(reinterpret_cast<const char*>(data), pattern_length);
  std::string subject;
  if (nul)
    subject.assign(reinterpret_cast<const char*>(nul + 1), size - pattern_length - 1);

  if (!older) {
    regex_pattern re;
    if (regex_compile(&re, pattern.c_str(), flags & 15) != 0)
      return 0;
    regex_match_range ranges[12];
    regex_execute(&re, subject.c_str(), 12, ranges, (flags >> 4) & 3);
    regex_free(&re);
    return 0;
  }
  regex_set_syntax(syntax);
  regex_pattern re;
  re.start_map = static_cast<char*>(std::malloc(256));
  if (flags & 1) {
    re.fold_table = static_cast<unsigned char*>(std::malloc(256));
    for (int c = 0; c < 256; ++c)
      re.fold_table[c] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (!regex_compile_pattern(pattern.data(), pattern.size(), &re)) {
    int n = int(subject.size());
    int half = n / 2;
    regex_registers regs;
    regex_search_2(&re, subject.data(), half, subject.data() + half, n - half, 0, n, &regs, n);
    regex_search(&re, subject.data(), n, n, -n, &regs);
    regex_match_2(&re, subject.data(), half, subject.data() + half, n - half, 0, &regs, half);
    std::free(regs.start);
    std::free(regs.end);
  }
  regex_free(&re);
  return 0;
}
