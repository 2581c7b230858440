// The source checksum of 100 MB of Ada-like text (a package body of declarations,
// statements, literals, strings and comments, repeated) as `volemake -m` computes it for a
// touched source: the file found, loaded and scanned by the checksum scanner, a CRC-32 step
// per significant byte. Beside it zlib's crc32 over the same bytes in memory, the upper
// bound of any table-driven CRC over the text. bytes_per_second of the two is the ratio.
#include "ada/frontend/ali_util.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/urealp.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t Text_Size = 100'000'000;

const char Fragment[] =
    "   --  Reads the next record of the table and updates the running totals.\n"
    "   procedure Update_Totals (Table : in out Record_Table; Index : Natural) is\n"
    "      Item  : constant Record_Entry := Table.Items (Index);\n"
    "      Limit : constant := 16#FFFF_FFFF#;\n"
    "   begin\n"
    "      if Item.Count > 1_000 and then Item.Kind /= Empty then\n"
    "         Table.Total := Table.Total + Item.Count * 2;\n"
    "         Table.Ratio := Float (Table.Total) / 3.5E2;\n"
    "      elsif Item.Name = \"default\" then\n"
    "         Put_Line (\"no entry for \" & Item.Name & ':');\n"
    "      end if;\n"
    "      for J in Table.Items'Range loop\n"
    "         exit when Table.Items (J).Count >= Limit;  -- never past the limit\n"
    "      end loop;\n"
    "   end Update_Totals;\n\n";

struct Fixture {
  std::string Path;
  std::string Text;
  Types::Name_Id Name = Types::No_Name;

  Fixture() {
    Text.reserve(Text_Size + sizeof Fragment);
    while (Text.size() < Text_Size)
      Text += Fragment;
    char dir[] = "/tmp/ada_checksum_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr)
      std::abort();
    Path = std::string(dir) + "/big.adb";
    std::ofstream(Path, std::ios::binary).write(Text.data(), static_cast<long>(Text.size()));
    Types::Initialize();
    Namet::Start();
    Snames::Elaborate();
    Stringt::Start();
    Osint::Initialize();
    Sinput::Initialize();
    Scng::Initialize_Tables();
    Name = Namet::Lookup_Or_Enter_Name_From_String(Path);
  }
  ~Fixture() {
    std::remove(Path.c_str());
    rmdir(Path.substr(0, Path.rfind('/')).c_str());
  }
};

Fixture& Source() {
  static Fixture fixture;
  return fixture;
}

void BM_Source_Checksum(benchmark::State& state) {
  Fixture& f = Source();
  for (auto _ : state) {
    Stringt::Mark_Strings();
    Types::Word sum = ALI::Util::Compute_Source_Checksum(f.Name);
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    Stringt::Release_To_Mark();
    Sinput::Free_Source_Buffers();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Text.size()));
}
BENCHMARK(BM_Source_Checksum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Zlib_Crc32(benchmark::State& state) {
  Fixture& f = Source();
  for (auto _ : state) {
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(f.Text.data()), static_cast<uInt>(f.Text.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Text.size()));
}
BENCHMARK(BM_Zlib_Crc32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
