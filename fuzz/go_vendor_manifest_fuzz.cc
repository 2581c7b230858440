// vendor/modules.txt as the module loader reads it from the working tree. Every package
// named passes the import-path check and belongs to a module line; each listed path's
// recorded version is the highest listed for it and at least that of any of its packages;
// every module on the replaced list has a replacement.
#include "cmd/go/internal/modload/modload.h"
#include "x/mod/semver/semver.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  modload::vendorManifest vm = modload::parseVendorManifest(in);
  for (const auto& [pkg, m] : vm.pkgModule) {
    check(!module::CheckImportPath(pkg));
    check(!m.Path.empty());
    auto it = vm.version.find(m.Path);
    check(it != vm.version.end());
    check(semver::Compare(it->second, m.Version) >= 0);
  }
  for (const module::Version& m : vm.list) {
    auto it = vm.version.find(m.Path);
    check(it != vm.version.end());
    check(semver::Compare(it->second, m.Version) >= 0);
  }
  for (const module::Version& m : vm.replaced) {
    auto it = vm.meta.find(m);
    check(it != vm.meta.end() && !it->second.Replacement.Path.empty());
  }
  return 0;
}
