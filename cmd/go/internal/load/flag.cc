// Per-package tool flags and the package patterns they are given for.
#include "cmd/go/internal/load/flag.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/internal/quoted/quoted.h"
#include "golib/errors/errors.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

namespace load {

using golib::error;
namespace filepath = golib::filepath;
namespace strings = golib::strings;

PerPackageFlag BuildAsmflags, BuildGcflags, BuildLdflags, BuildKobgoflags;

error PerPackageFlag::Set(std::string_view v) {
  return set(v, base::Cwd());
}

error PerPackageFlag::set(std::string_view v, std::string_view cwd) {
  raw = std::string(v);
  present = true;
  // The predicate reads the package's marks when For runs, not when the flag is parsed, so the
  // flag can be parsed before the command-line packages are known.
  PackageMatcher match = [](const Package* p) {
    return p->Internal.CmdlinePkg || p->Internal.CmdlineFiles;
  };
  v = strings::TrimSpace(v);
  if (v.empty()) {
    // Switches the flags off for the command-line packages, over any earlier setting.
    values.push_back({match, {}});
    return nullptr;
  }
  // A leading dash means there is no pattern, so the "=" in "-X main.v=1" is left alone. Otherwise
  // the first "=" splits: "all=-X main.v=1" gives the pattern "all" and the flags "-X main.v=1".
  if (v[0] != '-') {
    size_t eq = v.find('=');
    if (eq == std::string_view::npos)
      return golib::errors::New("missing =<value> in <pattern>=<value>");
    if (eq == 0)
      return golib::errors::New("missing <pattern> in <pattern>=<value>");
    match = MatchPackage(strings::TrimSpace(v.substr(0, eq)), cwd);
    v = v.substr(eq + 1);
  }
  // Quotes keep spaces together: "-X 'main.v=a b'" gives two flags. On a quoting error no pair is
  // added.
  auto [flags, err] = quoted::Split(v);
  if (err)
    return err;
  values.push_back({std::move(match), std::move(flags)});
  return nullptr;
}

std::vector<std::string> PerPackageFlag::For(const Package* p) const {
  std::vector<std::string> flags;
  // A later match replaces the flags instead of adding to them: after "all=-N" and "fmt=-l", fmt
  // gets only -l. A matching pair with no flags clears earlier ones.
  for (const ppfValue& v : values)
    if (v.match(p))
      flags = v.flags;
  return flags;
}

void setToolFlags(const std::vector<Package*>& pkgs) {
  for (Package* p : PackageList(pkgs)) {
    p->Internal.Asmflags = BuildAsmflags.For(p);
    p->Internal.Gcflags = BuildGcflags.For(p);
    p->Internal.Ldflags = BuildLdflags.For(p);
    p->Internal.Kobgoflags = BuildKobgoflags.For(p);
  }
}

PackageMatcher MatchPackage(std::string_view pattern, std::string_view cwd) {
  if (search::IsRelativePath(pattern)) {
    std::string dir(pattern), rest;
    // Splits at the last slash before the wildcard. "./cmd/..." gives dir "./cmd" and rest "...";
    // "./foo..." gives "." and "foo...", which also matches a sibling such as foobar.
    if (size_t i = pattern.find("..."); i != std::string_view::npos) {
      size_t j = pattern.substr(0, i).rfind('/');
      if (j == std::string_view::npos) {
        dir = ".";
        rest = std::string(pattern);
      } else {
        dir = std::string(pattern.substr(0, j));
        rest = std::string(pattern.substr(j + 1));
      }
    }
    dir = filepath::Join(cwd, dir);
    if (rest.empty())
      return [dir](const Package* p) { return p->Dir == dir; };
    auto matchPath = search::MatchPattern(rest);
    return [dir, matchPath](const Package* p) {
      auto [rel, err] = filepath::Rel(dir, p->Dir);
      if (err)
        return false;
      rel = filepath::ToSlash(rel);
      // Without this test the rest "..." would also match directories outside dir, whose relative
      // paths begin with "..". A child named "..x" is still accepted.
      if (rel == ".." || strings::HasPrefix(rel, "../"))
        return false;
      return matchPath(rel);
    };
  }
  if (pattern == "all")
    return [](const Package*) { return true; };
  if (pattern == "std")
    return [](const Package* p) { return p->Standard; };
  // Standard is required as well, so a package from elsewhere whose import path starts with "cmd/"
  // does not match.
  if (pattern == "cmd")
    return
        [](const Package* p) { return p->Standard && strings::HasPrefix(p->ImportPath, "cmd/"); };
  auto matchPath = search::MatchPattern(pattern);
  return [matchPath](const Package* p) { return matchPath(p->ImportPath); };
}

} // namespace load
