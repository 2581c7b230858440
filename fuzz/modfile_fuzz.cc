// Any text as go.mod (strict or lax, as the first byte picks) or as go.work: when it
// parses, its canonical text parses to the same directives and formats to itself again;
// sorting the blocks and cleaning up keep a text that parses; ModulePath never fails.
#include "x/mod/modfile/modfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

std::string summary(const modfile::File& f) {
  std::string s;
  if (f.Module)
    s += "module " + f.Module->Mod.Path + "|" + f.Module->Deprecated + "\n";
  if (f.Go)
    s += "go " + f.Go->Version + "\n";
  for (const auto& r : f.Require)
    s += "require " + r.Mod.Path + " " + r.Mod.Version + (r.Indirect ? " i" : "") + "\n";
  for (const auto& x : f.Exclude)
    s += "exclude " + x.Mod.Path + " " + x.Mod.Version + "\n";
  for (const auto& r : f.Replace)
    s += "replace " + r.Old.String() + " " + r.New.String() + "\n";
  for (const auto& r : f.Retract)
    s += "retract " + r.Interval.Low + " " + r.Interval.High + "|" + r.Rationale + "\n";
  return s;
}

std::string summary(const modfile::WorkFile& f) {
  std::string s;
  if (f.Go)
    s += "go " + f.Go->Version + "\n";
  for (const auto& u : f.Use)
    s += "use " + u.Path + "\n";
  for (const auto& r : f.Replace)
    s += "replace " + r.Old.String() + " " + r.New.String() + "\n";
  return s;
}

template <typename F, typename Parser> void roundTrip(std::string_view data, Parser parse) {
  auto [f, err] = parse(data);
  if (err)
    return;
  std::string once = modfile::Format(*f->Syntax);
  auto [g, err2] = parse(once);
  check(!err2);
  check(summary(*g) == summary(*f));
  check(modfile::Format(*g->Syntax) == once);
  f->SortBlocks();
  f->Cleanup();
  auto [h, err3] = parse(modfile::Format(*f->Syntax));
  check(!err3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0)
    return 0;
  std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  (void)modfile::ModulePath(data);
  switch (bytes[0] % 3) {
  case 0:
    roundTrip<modfile::File>(
        data, [](std::string_view d) { return modfile::Parse("go.mod", d, nullptr); });
    break;
  case 1:
    roundTrip<modfile::File>(
        data, [](std::string_view d) { return modfile::ParseLax("go.mod", d, nullptr); });
    break;
  default:
    roundTrip<modfile::WorkFile>(
        data, [](std::string_view d) { return modfile::ParseWork("go.work", d, nullptr); });
  }
  return 0;
}
