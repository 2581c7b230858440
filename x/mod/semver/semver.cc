// Parsing and ordering of semantic versions. A version is taken apart into views of its
// text, so comparing and sorting allocate nothing.
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <initializer_list>

namespace semver {
namespace {

struct Parsed {
  std::string_view major, minor, patch;
  std::string_view short_tail; // what a shorthand lacks: ".0.0", ".0" or nothing
  std::string_view prerelease; // "-..." or empty
  std::string_view build;      // "+..." or empty
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_number(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// A decimal number without leading zeros, taken from the front of s.
bool take_number(std::string_view& s, std::string_view& out) {
  size_t n = 0;
  while (n < s.size() && is_digit(s[n]))
    ++n;
  if (n == 0 || (s[0] == '0' && n > 1))
    return false;
  out = s.substr(0, n);
  s.remove_prefix(n);
  return true;
}

// Dot-separated identifiers after the lead character ('-' or '+'), up to the end or to
// stop; numeric identifiers of a pre-release may not have leading zeros.
bool take_identifiers(std::string_view& s, char stop, bool prerelease, std::string_view& out) {
  size_t i = 1, start = 1;
  for (;; ++i) {
    if (i == s.size() || s[i] == '.' || s[i] == stop) {
      std::string_view ident = s.substr(start, i - start);
      if (ident.empty())
        return false;
      if (prerelease && ident.size() > 1 && ident[0] == '0' && is_number(ident))
        return false;
      if (i == s.size() || s[i] == stop)
        break;
      start = i + 1;
    } else if (!is_ident_char(s[i])) {
      return false;
    }
  }
  out = s.substr(0, i);
  s.remove_prefix(i);
  return true;
}

bool parse(std::string_view v, Parsed& p) {
  if (v.empty() || v[0] != 'v')
    return false;
  std::string_view s = v.substr(1);
  if (!take_number(s, p.major))
    return false;
  // ".MINOR" and ".PATCH"; the shorthands leave them out from the end.
  for (std::string_view* part : {&p.minor, &p.patch}) {
    if (s.empty()) {
      p.short_tail = part == &p.minor ? ".0.0" : ".0";
      p.patch = "0";
      if (part == &p.minor)
        p.minor = "0";
      return true;
    }
    if (s[0] != '.')
      return false;
    s.remove_prefix(1);
    if (!take_number(s, *part))
      return false;
  }
  if (!s.empty() && s[0] == '-' && !take_identifiers(s, '+', true, p.prerelease))
    return false;
  if (!s.empty() && s[0] == '+' && !take_identifiers(s, '\0', false, p.build))
    return false;
  return s.empty();
}

int compare_number(std::string_view x, std::string_view y) {
  if (x.size() != y.size())
    return x.size() < y.size() ? -1 : 1;
  return x == y ? 0 : (x < y ? -1 : 1);
}

// Pre-release precedence: none is highest; identifiers compare numerically when both are
// numbers, numbers below words, words by their bytes; a longer list wins a tie.
int compare_prerelease(std::string_view x, std::string_view y) {
  if (x == y)
    return 0;
  if (x.empty())
    return 1;
  if (y.empty())
    return -1;
  while (!x.empty() && !y.empty()) {
    x.remove_prefix(1); // the '-' or '.'
    y.remove_prefix(1);
    std::string_view dx = x.substr(0, std::min(x.find('.'), x.size()));
    std::string_view dy = y.substr(0, std::min(y.find('.'), y.size()));
    x.remove_prefix(dx.size());
    y.remove_prefix(dy.size());
    if (dx == dy)
      continue;
    bool nx = is_number(dx), ny = is_number(dy);
    if (nx != ny)
      return nx ? -1 : 1;
    if (nx)
      return compare_number(dx, dy);
    return dx < dy ? -1 : 1;
  }
  return x.empty() ? -1 : 1;
}

} // namespace

bool IsValid(std::string_view v) {
  Parsed p;
  return parse(v, p);
}

std::string Canonical(std::string_view v) {
  Parsed p;
  if (!parse(v, p))
    return "";
  std::string out(v.substr(0, v.size() - p.build.size()));
  out += p.short_tail;
  return out;
}

int Compare(std::string_view v, std::string_view w) {
  Parsed pv, pw;
  bool ok_v = parse(v, pv), ok_w = parse(w, pw);
  if (!ok_v || !ok_w)
    return ok_v == ok_w ? 0 : (ok_v ? 1 : -1);
  if (int c = compare_number(pv.major, pw.major))
    return c;
  if (int c = compare_number(pv.minor, pw.minor))
    return c;
  if (int c = compare_number(pv.patch, pw.patch))
    return c;
  return compare_prerelease(pv.prerelease, pw.prerelease);
}

std::string Major(std::string_view v) {
  Parsed p;
  if (!parse(v, p))
    return "";
  return "v" + std::string(p.major);
}

std::string MajorMinor(std::string_view v) {
  Parsed p;
  if (!parse(v, p))
    return "";
  return "v" + std::string(p.major) + "." + std::string(p.minor);
}

std::string Prerelease(std::string_view v) {
  Parsed p;
  return parse(v, p) ? std::string(p.prerelease) : "";
}

std::string Build(std::string_view v) {
  Parsed p;
  return parse(v, p) ? std::string(p.build) : "";
}

std::string Max(std::string_view v, std::string_view w) {
  std::string cv = Canonical(v), cw = Canonical(w);
  return Compare(cv, cw) > 0 ? cv : cw;
}

void Sort(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    int c = Compare(a, b);
    return c != 0 ? c < 0 : a < b;
  });
}

} // namespace semver
