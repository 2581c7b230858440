// go-import meta tags, read from pages that any server may send. The page is parsed in both
// modes: every tag found has exactly the three non-empty, blank-free fields of its content,
// the "mod" tags come first when they are preferred and are absent when ignored, and a
// match for an import path lies above that path.
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/vcs/vcs.h"
#include "golib/bytes/bytes.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void check(bool ok) {
  if (!ok)
    std::abort();
}
bool field(const std::string& s) {
  return !s.empty() && s.find_first_of(" \t\n\r\v\f") == std::string::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string page(reinterpret_cast<const char*>(data), size);
  for (vcs::ModuleMode mode : {vcs::PreferMod, vcs::IgnoreMod}) {
    golib::bytes::Buffer b(page);
    auto [list, err] = vcs::parseMetaGoImports(b, mode);
    if (err) {
      check(list.empty());
      continue;
    }
    bool seenOther = false;
    for (const auto& m : list) {
      check(field(m.Prefix) && field(m.VCS) && field(m.RepoRoot));
      if (m.VCS == "mod") {
        check(mode == vcs::PreferMod && !seenOther);
      } else {
        seenOther = true;
      }
    }
    for (const auto& m : list) {
      auto [match, merr] = vcs::matchGoImport(list, m.Prefix + "/x");
      if (!merr)
        check(str::HasPathPrefix(m.Prefix + "/x", match.Prefix));
    }
  }
  return 0;
}
