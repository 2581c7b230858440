// The shared Ada units on their hot paths: the name table entering 100,000 distinct names
// and finding them again, and the text output writing 1,000,000 lines of 80 characters to
// /dev/null (one write per line).
#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"
#include "ada/frontend/types.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Multiplying by 7919 keeps the numbers distinct, and the suffix follows the parity of i: 2 gives
// ada_unit_15838%b, 3 gives ada_unit_23757%s. The product is an int, so count must stay below
// about 271,000.
std::vector<std::string> Distinct_Names(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    names.push_back("ada_unit_" + std::to_string(i * 7919) + (i % 2 ? "%s" : "%b"));
  return names;
}

void BM_Names_Enter_And_Lookup(benchmark::State& state) {
  const std::vector<std::string> names = Distinct_Names(100'000);
  Types::Initialize();
  Namet::Start();
  for (auto _ : state) {
    Namet::Initialize();
    Types::Name_Id last = Types::No_Name;
    for (const std::string& name : names) {
      // Name_Buffer is shared and the next call appends to it, so the length goes back to zero
      // before each name.
      Namet::Name_Buffer.Length = 0;
      Namet::Add_Str_To_Name_Buffer(name);
      last = Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
    }
    // The first pass has entered every one of these strings, so the same call now takes its find
    // path.
    for (const std::string& name : names) {
      Namet::Name_Buffer.Length = 0;
      Namet::Add_Str_To_Name_Buffer(name);
      benchmark::DoNotOptimize(Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer));
    }
    benchmark::DoNotOptimize(last);
  }
  // Each name counts twice, once per pass.
  state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_Names_Enter_And_Lookup)->Unit(benchmark::kMillisecond);

void BM_Output_Lines_To_Dev_Null(benchmark::State& state) {
  int fd = ::open("/dev/null", O_WRONLY);
  const std::string line(80, 'o');
  Output::Use_Output_File(fd);
  for (auto _ : state)
    for (int i = 0; i < 1'000'000; ++i) {
      Output::Write_String(line);
      Output::Write_End_Of_Line();
    }
  // Output is switched back before fd is closed, so that nothing written later goes to a closed
  // descriptor.
  Output::Use_Standard_Output();
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_Output_Lines_To_Dev_Null)->Unit(benchmark::kMillisecond);

} // namespace
