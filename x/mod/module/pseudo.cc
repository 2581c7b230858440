// Pseudo-versions: the versions the go command makes up for revisions without a tag, from
// the nearest older tag (if any), the commit time and a short revision name, so that they
// sort after that tag and before the next release.
#include "golib/fmt/fmt.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"

#include <algorithm>

namespace module {

namespace errors = golib::errors;
namespace fmt = golib::fmt;

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A decimal number string plus or minus one ("9" → "10", "10" → "9").
std::string inc_decimal(std::string_view s) {
  std::string out(s);
  size_t i = out.size();
  while (i > 0 && out[i - 1] == '9')
    out[--i] = '0';
  if (i == 0)
    out.insert(out.begin(), '1');
  else
    ++out[i - 1];
  return out;
}

std::string dec_decimal(std::string_view s) {
  std::string out(s);
  size_t i = out.size();
  while (i > 0 && out[i - 1] == '0')
    out[--i] = '9';
  --out[i - 1];
  if (out.size() > 1 && out[0] == '0')
    out.erase(out.begin());
  return out;
}

struct PseudoParts {
  std::string_view base, timestamp, rev, build;
};

error syntax_error(std::string_view v) {
  return golib::MakeError<InvalidVersionError>(std::string(v), true, errors::New("syntax error"));
}

// Takes v apart; false when it is not a pseudo-version.
bool split_pseudo(std::string_view v, PseudoParts& parts) {
  if (std::count(v.begin(), v.end(), '-') < 2 || !semver::IsValid(v))
    return false;
  std::string_view rest = v.substr(0, v.find('+'));
  parts.build = v.substr(rest.size());
  size_t dash = rest.rfind('-');
  parts.rev = rest.substr(dash + 1);
  if (parts.rev.empty() || !std::all_of(parts.rev.begin(), parts.rev.end(), is_alnum))
    return false;
  rest = rest.substr(0, dash);
  if (rest.size() < 14 || !is_digits(rest.substr(rest.size() - 14)))
    return false;
  parts.timestamp = rest.substr(rest.size() - 14);
  std::string_view head = rest.substr(0, rest.size() - 14); // "vX.0.0-", "...-0." or "....0."
  // vMAJOR.
  size_t i = 1;
  while (i < head.size() && head[i] >= '0' && head[i] <= '9')
    ++i;
  if (i == 1 || i >= head.size() || head[i] != '.')
    return false;
  std::string_view tail = head.substr(i + 1);
  if (tail == "0.0-") { // no base tag
    parts.base = head.substr(0, head.size() - 1);
    return true;
  }
  // MINOR.PATCH-, then nothing or a pre-release ending in ".", then "0.".
  size_t j = 0;
  while (j < tail.size() && tail[j] >= '0' && tail[j] <= '9')
    ++j;
  if (j == 0 || j >= tail.size() || tail[j] != '.')
    return false;
  size_t k = j + 1;
  while (k < tail.size() && tail[k] >= '0' && tail[k] <= '9')
    ++k;
  if (k == j + 1 || k >= tail.size() || tail[k] != '-')
    return false;
  std::string_view pre = tail.substr(k + 1);
  if (!pre.ends_with("0.") || (pre.size() > 2 && pre[pre.size() - 3] != '.'))
    return false;
  parts.base = head.substr(0, head.size() - 1); // "vX.Y.Z-pre.0" or "vX.Y.(Z+1)-0"
  return true;
}

} // namespace

bool IsPseudoVersion(std::string_view v) {
  PseudoParts parts;
  return split_pseudo(v, parts);
}

std::string PseudoVersion(std::string_view major, std::string_view older,
                          const golib::time::Time& t, std::string_view rev) {
  if (major.empty())
    major = "v0";
  std::string segment = t.UTC().Format(PseudoVersionTimestampFormat) + "-" + std::string(rev);
  std::string build = semver::Build(older);
  std::string base = semver::Canonical(older);
  if (base.empty())
    return std::string(major) + ".0.0-" + segment;
  if (!semver::Prerelease(base).empty())
    return base + ".0." + segment + build;
  size_t dot = base.rfind('.') + 1;
  return base.substr(0, dot) + inc_decimal(std::string_view(base).substr(dot)) + "-0." + segment +
         build;
}

Result<std::string> PseudoVersionBase(std::string_view v) {
  PseudoParts parts;
  if (!split_pseudo(v, parts))
    return {"", syntax_error(v)};
  std::string pre = semver::Prerelease(parts.base);
  if (pre.empty()) { // vX.0.0-TIME-REV
    if (!parts.build.empty())
      // No base tag, yet a build suffix saying the base tag's major version does not
      // match the path: such a version cannot have been made from a tag.
      return {"", golib::MakeError<InvalidVersionError>(
                      std::string(v), true,
                      fmt::Errorf("lacks base version, but has build metadata %q", parts.build))};
    return {"", nullptr};
  }
  if (pre == "-0") { // vX.Y.(Z+1)-0.TIME-REV after vX.Y.Z
    std::string_view release = parts.base.substr(0, parts.base.size() - 2);
    size_t dot = release.rfind('.') + 1;
    std::string_view patch = release.substr(dot);
    if (patch == "0")
      return {"", golib::MakeError<InvalidVersionError>(
                      std::string(v), true,
                      fmt::Errorf("version before %s would have negative patch number", release))};
    return {std::string(release.substr(0, dot)) + dec_decimal(patch) + std::string(parts.build),
            nullptr};
  }
  // vX.Y.Z-PRE.0.TIME-REV after vX.Y.Z-PRE
  return {std::string(parts.base.substr(0, parts.base.size() - 2)) + std::string(parts.build),
          nullptr};
}

Result<std::string> PseudoVersionRev(std::string_view v) {
  PseudoParts parts;
  if (!split_pseudo(v, parts))
    return {"", syntax_error(v)};
  return {std::string(parts.rev), nullptr};
}

Result<golib::time::Time> PseudoVersionTime(std::string_view v) {
  PseudoParts parts;
  if (!split_pseudo(v, parts))
    return {{}, syntax_error(v)};
  auto [t, err] = golib::time::Parse(PseudoVersionTimestampFormat, parts.timestamp);
  if (err)
    return {{},
            golib::MakeError<InvalidVersionError>(
                std::string(v), true, fmt::Errorf("malformed time %q", parts.timestamp))};
  return {t, nullptr};
}

std::string ZeroPseudoVersion(std::string_view major) {
  return PseudoVersion(major, "", golib::time::Time(), "000000000000");
}

bool IsZeroPseudoVersion(std::string_view v) {
  return v == ZeroPseudoVersion(semver::Major(v));
}

} // namespace module
