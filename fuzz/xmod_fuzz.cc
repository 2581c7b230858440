// Versions and module paths from outside (go.mod and go.sum lines, proxy lists, tags,
// GOPRIVATE values) through the module-support library. The input is split into lines;
// each line is taken as a version, a path and a pattern, and the lines are compared with
// each other.
//   - a valid version's canonical form is valid, its own canonical form, of equal
//     precedence, and starts with its major and major.minor forms;
//   - Compare is antisymmetric and transitive over the lines; both sorts give ordered,
//     repeatable results;
//   - a path that escapes unescapes back, and a text that unescapes escapes back; the
//     module check implies the import check, which implies the file check;
//   - a split path is its prefix and suffix, the suffix naming a major version it allows;
//   - a pseudo-version taken apart is built back from its parts, and one built from a
//     valid version and any time is recognised, sorts after that version and gives it back.
#include "golib/time/time.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

bool has_prefix(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}

void check_version(const std::string& v, const golib::time::Time& t) {
  std::string c = semver::Canonical(v);
  check(semver::IsValid(v) == !c.empty());
  if (c.empty()) {
    check(semver::Major(v).empty() && semver::Build(v).empty() && semver::Prerelease(v).empty());
    check(semver::Compare(v, "v0.0.0-0") == -1 && semver::Compare(v, "") == 0);
    check(module::CanonicalVersion(v).empty());
    return;
  }
  check(semver::IsValid(c) && semver::Canonical(c) == c && semver::Compare(v, c) == 0);
  check(has_prefix(c, semver::MajorMinor(v)) && has_prefix(c, semver::Major(v)));
  check(semver::Build(c).empty() && semver::Prerelease(c) == semver::Prerelease(v));
  check(semver::Max(v, v) == c);
  std::string cv = module::CanonicalVersion(v);
  check(cv == c || cv == c + "+incompatible");

  // Taken apart and built back.
  if (module::IsPseudoVersion(v)) {
    auto [rev, err] = module::PseudoVersionRev(v);
    check(!err && !rev.empty());
    auto [when, err2] = module::PseudoVersionTime(v);
    auto [base, err3] = module::PseudoVersionBase(v);
    if (!err2 && !err3)
      check(module::PseudoVersion(semver::Major(v), base, when, rev) == v);
  }

  // Built from v as the older tag.
  std::string pv = module::PseudoVersion("", v, t, "0123456789ab");
  check(module::IsPseudoVersion(pv) && semver::Compare(pv, v) > 0);
  auto [base, err] = module::PseudoVersionBase(pv);
  check(!err && base == c + semver::Build(v));
  auto [when, err2] = module::PseudoVersionTime(pv);
  check(!err2 && when.Equal(t));
}

void check_path(const std::string& p) {
  bool module_ok = !module::CheckPath(p);
  bool import_ok = !module::CheckImportPath(p);
  bool file_ok = !module::CheckFilePath(p);
  check(!module_ok || import_ok);
  check(!import_ok || file_ok);

  auto [escaped, err] = module::EscapePath(p);
  check(!err == module_ok);
  if (!err) {
    auto [back, err2] = module::UnescapePath(escaped);
    check(!err2 && back == p);
  }
  auto [unescaped, err3] = module::UnescapePath(p);
  if (!err3) {
    auto [again, err4] = module::EscapePath(unescaped);
    check(!err4 && again == p);
  }
  auto [ev, err5] = module::EscapeVersion(p);
  if (!err5) {
    auto [back, err6] = module::UnescapeVersion(ev);
    check(!err6 && back == p);
  }

  module::SplitResult s = module::SplitPathVersion(p);
  if (s.pathMajor.empty()) {
    check(s.prefix == p);
  } else {
    check(s.ok && std::string(s.prefix) + std::string(s.pathMajor) == p);
    std::string major = module::PathMajorPrefix(s.pathMajor);
    check(!major.empty() && semver::Major(major) == major);
    check(module::MatchPathMajor(major + ".0.0", s.pathMajor));
  }

  // A plain name matches itself and what lies below it.
  if (!p.empty() && p.back() != '/' && p.find_first_of("*?[\\,") == std::string::npos) {
    check(module::MatchPrefixPatterns(p, p));
    check(module::MatchPrefixPatterns(p, p + "/x"));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096)
    return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= input.size() && lines.size() < 12;) {
    size_t nl = input.find('\n', start);
    if (nl == std::string::npos)
      nl = input.size();
    lines.push_back(input.substr(start, nl - start));
    start = nl + 1;
  }
  // A time from year 1 to 9999 (the pseudo-version timestamp has four year digits).
  uint64_t seed = 0;
  for (size_t i = 0; i < size && i < 8; ++i)
    seed = seed * 131 + data[i];
  const int64_t first = -62135596800, last = 253402300799;
  golib::time::Time t = golib::time::Unix(
      first + static_cast<int64_t>(seed % static_cast<uint64_t>(last - first + 1)), 0);

  for (const std::string& line : lines) {
    check_version(line, t);
    check_path(line);
    module::Check(line, line);
  }
  for (const std::string& a : lines) {
    for (const std::string& b : lines) {
      int ab = semver::Compare(a, b);
      check(ab == -semver::Compare(b, a));
      module::MatchPrefixPatterns(a, b);
      for (const std::string& c : lines)
        if (ab <= 0 && semver::Compare(b, c) <= 0)
          check(semver::Compare(a, c) <= 0);
    }
  }

  std::vector<std::string> sorted = lines;
  semver::Sort(sorted);
  for (size_t i = 1; i < sorted.size(); ++i)
    check(semver::Compare(sorted[i - 1], sorted[i]) <= 0);
  std::vector<std::string> again = sorted;
  std::reverse(again.begin(), again.end());
  semver::Sort(again);
  check(again == sorted);

  // Versions of one path and a few others, with go.sum's "/go.mod" forms.
  std::vector<module::Version> mods;
  for (const std::string& line : lines) {
    mods.push_back({"x.com/a", line});
    mods.push_back({"x.com/a", line + "/go.mod"});
    mods.push_back({line, "v1.0.0"});
  }
  module::Sort(mods);
  std::vector<module::Version> mods_again(mods.rbegin(), mods.rend());
  module::Sort(mods_again);
  check(mods_again == mods);
  for (size_t i = 1; i < mods.size(); ++i)
    check(mods[i - 1].Path <= mods[i].Path);
  return 0;
}
