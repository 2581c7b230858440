// The Ada source-file table: 1,000 files of 100 KB loaded (each text one block, its lines
// recorded as a scanner records them) and 1,000,000 random locations turned into file, line
// and column. reads_per_file counts the read system calls of the loads (/proc/self/io).
#include "ada/frontend/namet.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/types.h"
#include "ada/rtl/os_lib.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Files = 1'000;
constexpr int File_Size = 100 * 1024;
constexpr int Queries = 1'000'000;

struct Fixture {
  std::string Root;
  std::vector<std::string> Paths;

  Fixture() {
    char pattern[] = "/tmp/ada-sinput-bench-XXXXXX";
    Root = ::mkdtemp(pattern);
    // Lines of 1 to 79 characters, some with a tab.
    std::mt19937 random(42);
    std::string text;
    while (text.size() < File_Size) {
      std::size_t length = 1 + random() % 79;
      std::string line(length, 'x');
      if (random() % 4 == 0)
        line[random() % length] = '\t';
      text += line + '\n';
    }
    text.resize(File_Size);
    for (int f = 0; f < Files; ++f) {
      Paths.push_back(Root + "/unit_" + std::to_string(f) + ".adb");
      System::OS_Lib::File_Descriptor fd = System::OS_Lib::Create_File(Paths.back());
      System::OS_Lib::Write(fd, text.data(), text.size());
      System::OS_Lib::Close(fd);
    }
  }
  ~Fixture() {
    for (const std::string& path : Paths)
      System::OS_Lib::Delete_File(path);
    ::rmdir(Root.c_str());
  }
};

Fixture& Sources() {
  static Fixture fixture;
  return fixture;
}

void Start() {
  static bool started = false;
  if (started)
    return;
  Types::Initialize();
  Namet::Start();
  Namet::Initialize();
  Sinput::Initialize();
  started = true;
}

uint64_t Read_Calls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "syscr:")
      return value;
  return 0;
}

// The scanner's part: every line terminator passes through Skip_Line_Terminators.
void Record_Lines(Sinput::Source_File_Index x) {
  Sinput::Current_Source_File = x;
  Sinput::Current_Source_Text = Sinput::Source_File[x].Source_Text;
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  for (Types::Source_Ptr p = text.Bounds->First; p < text.Bounds->Last;)
    if (text[p] == '\n')
      Sinput::Skip_Line_Terminators(p);
    else
      ++p;
}

void Load_All() {
  for (const std::string& path : Sources().Paths)
    Record_Lines(Sinput::C::Load_File(path));
}

void BM_Load_Files(benchmark::State& state) {
  Start();
  Sources();
  uint64_t reads = 0;
  int64_t files = 0;
  for (auto _ : state) {
    uint64_t before = Read_Calls();
    Load_All();
    reads += Read_Calls() - before;
    files += Files;
    state.PauseTiming();
    Sinput::Free_Source_Buffers();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(files);
  state.SetBytesProcessed(files * File_Size);
  // The count of /proc/self/io includes its own read of the file: at most a few per pass.
  state.counters["reads_per_file"] = static_cast<double>(reads) / static_cast<double>(files);
}

void BM_File_Line_Column(benchmark::State& state) {
  Start();
  Sources();
  Load_All();
  std::mt19937 random(7);
  std::vector<Types::Source_Ptr> locations;
  locations.reserve(Queries);
  for (int q = 0; q < Queries; ++q) {
    Sinput::Source_File_Index x = 1 + static_cast<Types::Int>(random() % Files);
    locations.push_back(Sinput::First_Source_Ptr(x) +
                        static_cast<Types::Int>(random() % File_Size));
  }
  for (auto _ : state) {
    int64_t sum = 0;
    for (Types::Source_Ptr p : locations)
      sum += Sinput::Source_File_Index_Of(p) + Sinput::Physical_Line_Number(p) +
             Sinput::Column_Number_Of(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Queries);
  Sinput::Free_Source_Buffers();
}

BENCHMARK(BM_Load_Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Line_Column)->Unit(benchmark::kMillisecond);

} // namespace
