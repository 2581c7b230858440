// Decoding cost at start-up: every driver run decodes its whole command line once, so a
// typical build line and a lookup-heavy one are timed here.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "options/decode.h"

namespace {

// Times two levels of option handling under one shared mask: a complete argument vector through
// decode_command_line, and bare option texts through lookup_option_by_text. The decoding loop
// releases what each pass allocated, so memory does not pile up over the iterations.
const unsigned mask = (1u << 5) | class_common | class_target | class_driver;

void BM_DecodeBuildLine(benchmark::State& state) {
  const std::vector<const char*> line = {"olm++",
                                         "-c",
                                         "-O2",
                                         "-g",
                                         "-Wall",
                                         "-Wextra",
                                         "-Wno-unused-parameter",
                                         "-fPIC",
                                         "-std=c++20",
                                         "-DNDEBUG",
                                         "-Iinclude",
                                         "-mcpu=power9",
                                         "-MD",
                                         "-MF",
                                         "a.d",
                                         "-o",
                                         "a.o",
                                         "a.cc"};
  for (auto _ : state) {
    // A fresh copy of the pointers each time, so every pass decodes the same line; the copy is
    // part of the measured time.
    std::vector<const char*> argv = line;
    decoded_option* records;
    size_t count;
    decode_command_line(argv.size(), argv.data(), mask, &records, &count);
    benchmark::DoNotOptimize(records);
    free(records);
    // A null object frees the whole obstack, not just back to some mark.
    obstack_free(&option_obstack, nullptr);
  }
}
BENCHMARK(BM_DecodeBuildLine);

void BM_LookupOptionByText(benchmark::State& state) {
  // The texts come without their leading dash, so "-hel" stands for "--hel". One iteration is six
  // lookups.
  const char* const texts[] = {
      "Wall", "fdiagnostics-color=never", "gdwarf-4", "-hel", "mno-altivec", "zzz"};
  for (auto _ : state)
    for (const char* t : texts)
      benchmark::DoNotOptimize(lookup_option_by_text(t, mask));
}
BENCHMARK(BM_LookupOptionByText);

} // namespace
