// The legacy dependency files go mod init reads from checked-out trees: the first byte picks
// one of the nine parsers. A parse either fails or gives entries (without line breaks from
// the line-based formats that take their values as they stand, each a piece of one line;
// JSON strings may hold them, and so may Gopkg.lock's quoted values, unquoted by Go's rules,
// but only through an escape; from Gopkg.lock each with a path and a version, and a
// replacement only of an entry); the entries then go through the whole conversion with a
// resolver that never fails, which must leave one requirement per module and a file that
// formats.
#include "cmd/go/internal/modconv/modconv.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const auto& converters = modconv::Converters();
  const modconv::Converter& c = converters[data[0] % converters.size()];
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string name = std::string("/src/") + c.name;

  auto [parsed, err] = c.parse(name, in);
  if (err)
    return 0;
  std::string_view fileName = c.name;
  bool json = fileName.ends_with(".json") || fileName == "vendor/manifest";
  bool gopkg = fileName == "Gopkg.lock";
  bool escapes = in.find('\\') != std::string_view::npos;
  std::set<std::pair<std::string, std::string>> entries;
  for (const modfile::Require& r : parsed->Require) {
    if (!json && !(gopkg && escapes)) {
      check(r.Mod.Path.find('\n') == std::string::npos);
      check(r.Mod.Version.find('\n') == std::string::npos);
    }
    if (gopkg)
      check(!r.Mod.Path.empty() && !r.Mod.Version.empty());
    entries.insert({r.Mod.Path, r.Mod.Version});
  }
  for (const modfile::Replace& r : parsed->Replace)
    check(entries.count({r.Old.Path, r.Old.Version}) == 1);

  modfile::File f;
  auto resolve = [](const std::string& path,
                    const std::string& rev) -> golib::Result<module::Version> {
    return {{path, rev.size() % 2 ? "v1.0.0" : "v1.1.0"}, nullptr};
  };
  if (modconv::ConvertLegacyConfig(f, name, in, resolve))
    return 0; // a replacement x/mod refuses
  std::set<std::string> paths;
  for (const modfile::Require& r : f.Require)
    check(paths.insert(r.Mod.Path).second);
  (void)f.Format();
  return 0;
}
