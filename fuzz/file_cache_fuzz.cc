// Buffered content through the file cache, checked against a plain line splitter: every
// line must come back with the same bytes whether read forwards, backwards or at random,
// with the line records kept under a small limit (first byte) so that they are halved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "libpp/input/file_cache.h"

namespace {

// "\n", "\r\n" (the "\r" stays in the line) and a lone "\r" end lines.
std::vector<std::string> split_lines(const std::string& s, bool* missing_newline) {
  std::vector<std::string> lines;
  size_t start = 0;
  *missing_newline = true;
  while (start < s.size()) {
    size_t i = start;
    while (i < s.size() && s[i] != '\n' && s[i] != '\r')
      ++i;
    if (i == s.size()) {
      lines.push_back(s.substr(start));
      *missing_newline = true;
      break;
    }
    size_t end = i;
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
      end = i + 1;
    lines.push_back(s.substr(start, end - start));
    *missing_newline = false;
    start = end + 1;
  }
  return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool missing_newline = false;
  std::vector<std::string> lines = split_lines(content, &missing_newline);

  file_cache cache;
  file_cache_init(&cache);
  file_cache_tune(&cache, 2, data[0] % 8);
  add_buffered_content(&cache, "fuzz.c", content.data(), content.size());
  auto check = [&](size_t n) {
    text_span s = read_line_num(&cache, "fuzz.c", n);
    if (n == 0 || n > lines.size()) {
      if (s.data != nullptr)
        abort();
      return;
    }
    if (s.data == nullptr || std::string(s.data, s.length) != lines[n - 1])
      abort();
  };
  for (size_t n = 1; n <= lines.size() + 1; ++n)
    check(n);
  if (!lines.empty() && missing_trailing_newline_p(&cache, "fuzz.c") != missing_newline)
    abort();
  for (size_t n = lines.size(); n > 0; --n)
    check(n);
  for (size_t i = 0; i + 1 < content.size() && i < 64; ++i)
    check(static_cast<unsigned char>(content[i]) % (lines.size() + 2));
  text_span all = file_cache_read_all_lines(&cache, "fuzz.c");
  if (all.length != content.size())
    abort();
  file_cache_release(&cache);
  file_cache_line_record_limit = 0;
  return 0;
}
