// The Ada file layer on the build driver's hot path: 5,000 units spread over 20 source
// directories, each located once (a first lookup searches the directories in order) and
// then again, with the location cache off and on. The counter status_calls_per_lookup
// comes from the layer's own count: with the cache on, a repeated hit makes none.
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/types.h"
#include "ada/rtl/os_lib.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Units = 5'000;
constexpr int Directories = 20;

struct Fixture {
  std::string Root;
  std::vector<std::string> Files;

  Fixture() {
    char pattern[] = "/tmp/ada-file-layer-bench-XXXXXX";
    Root = ::mkdtemp(pattern);
    for (int d = 0; d < Directories; ++d)
      System::OS_Lib::Make_Dir(Dir(d));
    for (int u = 0; u < Units; ++u) {
      Files.push_back("unit_" + std::to_string(u) + ".ads");
      System::OS_Lib::Close(System::OS_Lib::Create_File(Dir(u % Directories) + "/" + Files.back()));
    }
  }
  ~Fixture() {
    for (int u = 0; u < Units; ++u)
      System::OS_Lib::Delete_File(Dir(u % Directories) + "/" + Files[static_cast<std::size_t>(u)]);
    for (int d = 0; d < Directories; ++d)
      ::rmdir(Dir(d).c_str());
    ::rmdir(Root.c_str());
  }
  std::string Dir(int d) const { return Root + "/d" + std::to_string(d); }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

// A fresh layer with the 20 directories after the primary one; names entered.
std::vector<Types::Name_Id> Set_Up(bool cache) {
  static bool started = false;
  if (!started) {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Fmap::Initialize();
    started = true;
  }
  Osint::Initialize();
  for (int d = 0; d < Directories; ++d)
    Osint::Add_Source_Search_Dir(Files().Dir(d));
  Osint::Enable_File_Cache(cache);
  std::vector<Types::Name_Id> names;
  for (const std::string& file : Files().Files)
    names.push_back(Namet::Lookup_Or_Enter_Name_From_String(file));
  return names;
}

void Lookups(benchmark::State& state, bool cache, bool repeated) {
  std::vector<Types::Name_Id> names = Set_Up(cache);
  uint64_t calls = 0;
  int64_t lookups = 0;
  if (repeated)
    for (Types::Name_Id name : names)
      Osint::Locate_Source_File(name);
  for (auto _ : state) {
    if (!repeated) {
      state.PauseTiming();
      names = Set_Up(cache);
      state.ResumeTiming();
    }
    uint64_t before = Osint::Status_Calls;
    for (Types::Name_Id name : names)
      benchmark::DoNotOptimize(Osint::Locate_Source_File(name));
    calls += Osint::Status_Calls - before;
    lookups += Units;
  }
  state.SetItemsProcessed(lookups);
  state.counters["status_calls_per_lookup"] =
      static_cast<double>(calls) / static_cast<double>(lookups);
}

void BM_First_Lookup_Cache_Off(benchmark::State& state) {
  Lookups(state, false, false);
}
void BM_First_Lookup_Cache_On(benchmark::State& state) {
  Lookups(state, true, false);
}
void BM_Repeated_Lookup_Cache_Off(benchmark::State& state) {
  Lookups(state, false, true);
}
void BM_Repeated_Lookup_Cache_On(benchmark::State& state) {
  Lookups(state, true, true);
}
BENCHMARK(BM_First_Lookup_Cache_Off)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_First_Lookup_Cache_On)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repeated_Lookup_Cache_Off)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repeated_Lookup_Cache_On)->Unit(benchmark::kMillisecond);

} // namespace
