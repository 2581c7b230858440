// The library-file reader over a synthetic closure: N library files (up to 10,000) of two
// units each, with 20 W lines and 50 D lines naming other units of the closure, read one
// after another into the tables after a reset, as the build driver reads a program's
// closure. Time per file (items_per_second) and memory per file should stay flat as N
// grows: the counters give the peak RSS growth over the texts' own memory, and the bytes the
// tables and the name table hold afterwards, each divided by N.
#include "ada/frontend/ali.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/types.h"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Max_Files = 10'000;

long Peak_RSS_KiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string Library_Text(int i) {
  auto unit = [](int u) { return "pkg_" + std::to_string(u); };
  std::string t = "V \"VOLE Lib v16\"\nA -O2\nA -gnatwa\nP ZX\nR ";
  t.append(90, 'n');
  for (int k = 0; k < 10; ++k)
    t += "nn";
  t += "\nU " + unit(i) + "%b " + unit(i) + ".adb 1a2b3c4d PR EB\n";
  for (int k = 0; k < 20; ++k) {
    int w = (i * 7 + k * 131 + 1) % Max_Files;
    t += "W " + unit(w) + "%s " + unit(w) + ".ads " + unit(w) + ".ali\n";
  }
  t += "U " + unit(i) + "%s " + unit(i) + ".ads 5e6f7a8b PR\n";
  for (int k = 0; k < 50; ++k) {
    int d = (i * 13 + k * 197) % Max_Files;
    t += "D " + unit(d) + (k % 2 ? ".adb" : ".ads") + " 20261221093000 0123abcd\n";
  }
  t += Osint::EOF_Character;
  return t;
}

struct Closure {
  std::vector<std::string> Texts;
  std::vector<Types::Name_Id> Names;
  long RSS_After_Texts = 0;
  Closure() {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    ALI::Initialize();
    for (int i = 0; i < Max_Files; ++i) {
      Texts.push_back(Library_Text(i));
      Names.push_back(Namet::Lookup_Or_Enter_Name_From_String("pkg_" + std::to_string(i) + ".ali"));
    }
    RSS_After_Texts = Peak_RSS_KiB();
  }
};

Closure& The_Closure() {
  static Closure closure;
  return closure;
}

template <typename T> double Bytes_Of(const T& table) {
  return static_cast<double>(table.Length) * sizeof(typename T::Component_Type);
}

void BM_Read_Closure(benchmark::State& state) {
  Closure& c = The_Closure();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ALI::Reset_ALI_Tables();
    for (int i = 0; i < n; ++i)
      benchmark::DoNotOptimize(ALI::Scan_ALI(c.Names[static_cast<std::size_t>(i)],
                                             c.Texts[static_cast<std::size_t>(i)], true));
  }
  state.SetItemsProcessed(state.iterations() * n);
  double tables = Bytes_Of(ALI::ALIs) + Bytes_Of(ALI::Unit) + Bytes_Of(ALI::Withs) +
                  Bytes_Of(ALI::Sdep) + Bytes_Of(ALI::Args) + Bytes_Of(Namet::Name_Chars) +
                  Bytes_Of(Namet::Name_Entries);
  state.counters["table_bytes_per_file"] = tables / n;
  state.counters["rss_growth_kib"] = static_cast<double>(Peak_RSS_KiB() - c.RSS_After_Texts);
  state.counters["rss_growth_bytes_per_file"] =
      static_cast<double>(Peak_RSS_KiB() - c.RSS_After_Texts) * 1024 / n;
}
BENCHMARK(BM_Read_Closure)
    ->Arg(1'250)
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
