// Output of version-control tools and .netrc files, which come from repositories and users
// outside our control. The first byte picks the reader: git log, the statLocal parsers of
// hg, svn, bzr and fossil (with the revision asked for taken from the next line), svn's XML
// file listing, or the .netrc reader. What they accept must be well formed: a name, a
// 12-digit short form of a revision number, a 40-digit fossil hash, listed files that stay
// inside the export directory, complete credentials.
#include "cmd/go/internal/auth/auth.h"
#include "cmd/go/internal/modfetch/codehost/codehost.h"
#include "golib/path/path.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

void checkInfo(std::string_view vcs, const Result<std::shared_ptr<codehost::RevInfo>>& r) {
  if (r.err) {
    check(r.value == nullptr);
    return;
  }
  check(r.value != nullptr);
  const codehost::RevInfo& info = *r.value;
  check(!info.Name.empty());
  check(!info.Short.empty());
  if (vcs == "svn" || vcs == "bzr")
    check(info.Short.size() >= 12);
  if (vcs == "fossil")
    check(info.Name.size() == 40);
  for (size_t i = 1; i < info.Tags.size(); i++)
    check(info.Tags[i - 1] <= info.Tags[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16)
    return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view rev, out = text;
  if (size_t nl = text.find('\n'); nl != std::string_view::npos) {
    rev = text.substr(0, nl);
    out = text.substr(nl + 1);
  }
  static constexpr std::string_view tools[] = {"hg", "svn", "bzr", "fossil"};
  switch (data[0] % 7) {
  case 0:
    checkInfo("git", codehost::parseGitLog(rev, out));
    break;
  case 1:
  case 2:
  case 3:
  case 4: {
    std::string_view vcs = tools[data[0] % 7 - 1];
    checkInfo(vcs, codehost::parseStat(vcs, rev, out));
    break;
  }
  case 5: {
    auto [entries, err] = codehost::parseSvnList(text);
    for (const auto& e : entries)
      if (e.Kind == "file")
        check(!e.Name.empty() && e.Name[0] != '/' && path::Clean(e.Name) == e.Name &&
              e.Name != ".." && e.Name.substr(0, 3) != "../");
    break;
  }
  case 6:
    for (const auto& l : auth::parseNetrc(text))
      check(!l.machine.empty() && !l.login.empty() && !l.password.empty());
    break;
  }
  return 0;
}
