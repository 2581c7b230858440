// Converting a 50 MB Latin-1 source (in memory, and read from a file) to UTF-8, and the
// display width of a 1 MB line. Conversion must stay linear in the input's size: the
// bytes_per_second figure should not fall as the size grows (10 MB and 50 MB are both run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "libpp/charset.h"
#include "libpp/display_width.h"
#include "libpp/files.h"

namespace {

// Latin-1 text with one accented letter in eight, so the UTF-8 output is 12.5% longer.
std::string latin1_text(size_t size) {
  std::string text(size, 'a');
  for (size_t i = 0; i < size; i++) {
    if (i % 80 == 79)
      text[i] = '\n';
    else if (i % 8 == 3)
      text[i] = static_cast<char>(0xE9);
  }
  return text;
}

void BM_convert_latin1_buffer(benchmark::State& state) {
  size_t size = static_cast<size_t>(state.range(0)) << 20;
  std::string text = latin1_text(size);
  for (auto _ : state) {
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size + 16));
    memcpy(buffer, text.data(), size);
    uint8_t* start;
    size_t out_size;
    const uint8_t* out =
        convert_input_to_utf8(nullptr, "ISO-8859-1", buffer, size + 16, size, &start, &out_size);
    benchmark::DoNotOptimize(out);
    free(start);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_convert_latin1_buffer)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_read_converted_latin1_file(benchmark::State& state) {
  size_t size = static_cast<size_t>(state.range(0)) << 20;
  const char* base = getenv("TMPDIR");
  std::string path = std::string(base != nullptr ? base : "/tmp") + "/charset-bench-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0)
    abort();
  std::string text = latin1_text(size);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    abort();
  close(fd);
  for (auto _ : state) {
    converted_source s = read_converted_source(path.c_str(), "ISO-8859-1");
    if (s.to_free == nullptr)
      abort();
    benchmark::DoNotOptimize(s.data);
    free(s.to_free);
  }
  unlink(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_read_converted_latin1_file)->Arg(50)->Unit(benchmark::kMillisecond);

// A 1 MB line mixing ASCII, tabs, accented letters, CJK and emoji.
void BM_display_width_1mb_line(benchmark::State& state) {
  const std::string pieces[] = {"int x = 1;",       "\t",
                                "caf\xC3\xA9",      "\xE4\xB8\x80\xE4\xBA\x8C",
                                "\xF0\x9F\x98\x80", " // \xCE\xB1\xCE\xB2"};
  std::string line;
  for (size_t i = 0; line.size() < (1u << 20); i++)
    line += pieces[i % 6];
  const char_column_policy policy{8, 1, codepoint_display_width};
  for (auto _ : state) {
    int cols = byte_to_display_column(line.data(), static_cast<int>(line.size()),
                                      static_cast<int>(line.size()), policy);
    benchmark::DoNotOptimize(cols);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_display_width_1mb_line)->Unit(benchmark::kMicrosecond);

} // namespace
