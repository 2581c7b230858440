// Module versions, their order, the path checks, case escaping, major-version suffixes and
// prefix patterns.
#include "x/mod/module/module.h"

#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"
#include "x/mod/semver/semver.h"

#include <algorithm>

namespace module {

namespace errors = golib::errors;
namespace fmt = golib::fmt;
namespace strings = golib::strings;
namespace utf8 = golib::utf8;
using golib::rune;

bool IsVersionedImportPath(std::string_view path) {
  return path.size() > VersionedImportHost.size() && path.starts_with(VersionedImportHost) &&
         path[VersionedImportHost.size()] == '/';
}

// ---- Versions and their order ----

std::string Version::String() const {
  return Version.empty() ? Path : Path + "@" + Version;
}

std::string Version::GoString() const {
  return "module.Version{Path:" + golib::strconv::Quote(Path) +
         ", Version:" + golib::strconv::Quote(Version) + "}";
}

void Sort(std::vector<struct Version>& list) {
  std::sort(list.begin(), list.end(), [](const struct Version& a, const struct Version& b) {
    if (a.Path != b.Path)
      return a.Path < b.Path;
    std::string_view va = a.Version, vb = b.Version, fa, fb;
    if (size_t k = va.find('/'); k != va.npos) {
      fa = va.substr(k);
      va = va.substr(0, k);
    }
    if (size_t k = vb.find('/'); k != vb.npos) {
      fb = vb.substr(k);
      vb = vb.substr(0, k);
    }
    if (int c = semver::Compare(va, vb))
      return c < 0;
    if (va != vb)
      return va < vb;
    return fa < fb;
  });
}

// ---- Errors ----

std::string ModuleError::Error() const {
  std::shared_ptr<const InvalidVersionError> v;
  if (Err && (v = std::dynamic_pointer_cast<const InvalidVersionError>(Err.shared())))
    return fmt::Sprintf("%s@%s: invalid %s: %v", Path, v->Version, v->Noun(), v->Err);
  if (!Version.empty())
    return fmt::Sprintf("%s@%s: %v", Path, Version, Err);
  return fmt::Sprintf("module %s: %v", Path, Err);
}

std::string InvalidVersionError::Error() const {
  return fmt::Sprintf("%s %q invalid: %v", Noun(), Version, Err);
}

std::string InvalidPathError::Error() const {
  return fmt::Sprintf("malformed %s path %q: %v", Kind, Path, Err);
}

error VersionError(const struct Version& v, error err) {
  std::shared_ptr<const ModuleError> m;
  if (errors::As(err, &m) && m->Path == v.Path && m->Version == v.Version)
    return err;
  return golib::MakeError<ModuleError>(v.Path, v.Version, std::move(err));
}

error Check(std::string_view path, std::string_view version) {
  if (error err = CheckPath(path))
    return err;
  if (!semver::IsValid(version))
    return golib::MakeError<ModuleError>(
        std::string(path), "",
        golib::MakeError<InvalidVersionError>(std::string(version), false,
                                              errors::New("not a semantic version")));
  if (error err = CheckPathMajor(version, SplitPathVersion(path).pathMajor))
    return golib::MakeError<ModuleError>(std::string(path), "", std::move(err));
  return nullptr;
}

// ---- Path checks ----

namespace {

enum class PathKind { Module, Import, File };

bool ascii_alnum(rune r) {
  return (r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
}

bool mod_path_ok(rune r) {
  return ascii_alnum(r) || r == '-' || r == '.' || r == '_' || r == '~';
}

bool import_path_ok(rune r) {
  return mod_path_ok(r) || r == '+';
}

bool file_name_ok(rune r) {
  if (r < 0x80) {
    static constexpr std::string_view allowed = "!#$%&()+,-.=@[]^_{}~ ";
    return ascii_alnum(r) || allowed.find(static_cast<char>(r)) != allowed.npos;
  }
  return golib::unicode::IsLetter(r);
}

bool element_ok(rune r, PathKind kind) {
  switch (kind) {
  case PathKind::Module:
    return mod_path_ok(r);
  case PathKind::Import:
    return import_path_ok(r);
  case PathKind::File:
    return file_name_ok(r);
  }
  return false;
}

// Device names that Windows reserves with any extension.
constexpr std::string_view bad_windows_names[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

error check_element(std::string_view elem, PathKind kind) {
  if (elem.empty())
    return errors::New("empty path element");
  if (elem.find_first_not_of('.') == elem.npos)
    return fmt::Errorf("invalid path element %q", elem);
  if (elem[0] == '.' && kind == PathKind::Module)
    return errors::New("leading dot in path element");
  if (elem.back() == '.')
    return errors::New("trailing dot in path element");
  for (size_t i = 0; i < elem.size();) {
    auto d = utf8::DecodeRuneInString(elem.substr(i));
    if (!element_ok(d.r, kind))
      return fmt::Errorf("invalid char %q", d.r);
    i += static_cast<size_t>(d.size);
  }
  std::string_view short_name = elem.substr(0, std::min(elem.find('.'), elem.size()));
  // The reserved names are three or four ASCII letters and digits without K or S, the only
  // letters whose case folding reaches beyond ASCII: a name of another length never matches,
  // and most elements are longer.
  if (short_name.size() == 3 || short_name.size() == 4)
    for (std::string_view bad : bad_windows_names)
      if (strings::EqualFold(bad, short_name))
        return fmt::Errorf("%q disallowed as path element component on Windows", short_name);
  if (kind == PathKind::File)
    return nullptr;
  // Windows short names end in a tilde and digits ("PROGRA~1"); a path holding one could
  // name the same directory as a longer one.
  size_t tilde = short_name.rfind('~');
  if (tilde != short_name.npos && tilde + 1 < short_name.size() &&
      std::all_of(short_name.begin() + static_cast<ptrdiff_t>(tilde) + 1, short_name.end(),
                  [](char c) { return c >= '0' && c <= '9'; }))
    return errors::New("trailing tilde and digits in path element");
  return nullptr;
}

error check_path(std::string_view path, PathKind kind) {
  if (!utf8::ValidString(path))
    return errors::New("invalid UTF-8");
  if (path.empty())
    return errors::New("empty string");
  if (path[0] == '-' && kind != PathKind::File)
    return errors::New("leading dash");
  if (path.find("//") != path.npos)
    return errors::New("double slash");
  if (path.back() == '/')
    return errors::New("trailing slash");
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (error err = check_element(path.substr(start, slash - start), kind))
      return err;
    if (slash == path.npos)
      return nullptr;
    start = slash + 1;
  }
}

error path_error(std::string_view kind, std::string_view path, error err) {
  return golib::MakeError<InvalidPathError>(std::string(kind), std::string(path), std::move(err));
}

error check_module_path(std::string_view path) {
  if (error err = check_path(path, PathKind::Module))
    return err;
  std::string_view first = path.substr(0, std::min(path.find('/'), path.size()));
  if (first.empty())
    return errors::New("leading slash");
  if (first.find('.') == first.npos)
    return errors::New("missing dot in first path element");
  if (first[0] == '-')
    return errors::New("leading dash in first path element");
  for (char c : first)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      return fmt::Errorf("invalid char %q in first path element", static_cast<rune>(c));
  if (!SplitPathVersion(path).ok)
    return errors::New("invalid version");
  return nullptr;
}

} // namespace

error CheckPath(std::string_view path) {
  if (error err = check_module_path(path))
    return path_error("module", path, std::move(err));
  return nullptr;
}

error CheckImportPath(std::string_view path) {
  if (error err = check_path(path, PathKind::Import))
    return path_error("import", path, std::move(err));
  return nullptr;
}

error CheckFilePath(std::string_view path) {
  if (error err = check_path(path, PathKind::File))
    return path_error("file", path, std::move(err));
  return nullptr;
}

// ---- Case escaping ----

namespace {

// The checks before escaping keep "!" and non-ASCII text out; the escaping depends on it.
Result<std::string> escape_string(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '!' || static_cast<unsigned char>(c) >= 0x80)
      return {"", errors::New("internal error: inconsistency in EscapePath")};
    if (c >= 'A' && c <= 'Z') {
      out += '!';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return {std::move(out), nullptr};
}

bool unescape_string(std::string_view escaped, std::string& out) {
  bool bang = false;
  for (char c : escaped) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
    if (bang) {
      bang = false;
      if (c < 'a' || c > 'z')
        return false;
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c == '!') {
      bang = true;
    } else if (c >= 'A' && c <= 'Z') {
      return false;
    } else {
      out += c;
    }
  }
  return !bang;
}

} // namespace

Result<std::string> EscapePath(std::string_view path) {
  if (error err = CheckPath(path))
    return {"", err};
  return escape_string(path);
}

Result<std::string> EscapeVersion(std::string_view v) {
  if (check_element(v, PathKind::File) || v.find('!') != v.npos)
    return {"", golib::MakeError<InvalidVersionError>(std::string(v), false,
                                                      errors::New("disallowed version string"))};
  return escape_string(v);
}

Result<std::string> UnescapePath(std::string_view escaped) {
  std::string path;
  if (!unescape_string(escaped, path))
    return {"", fmt::Errorf("invalid escaped module path %q", escaped)};
  if (error err = CheckPath(path))
    return {"", fmt::Errorf("invalid escaped module path %q: %v", escaped, err)};
  return {std::move(path), nullptr};
}

Result<std::string> UnescapeVersion(std::string_view escaped) {
  std::string v;
  if (!unescape_string(escaped, v))
    return {"", fmt::Errorf("invalid escaped version %q", escaped)};
  if (error err = check_element(v, PathKind::File))
    return {"", fmt::Errorf("invalid escaped version %q: %v", escaped, err)};
  return {std::move(v), nullptr};
}

// ---- Major-version suffixes ----

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Paths of the versioned-import host end in ".vN" (N may be 0), perhaps followed by the
// unstable marker; every such path needs one.
SplitResult split_versioned_host(std::string_view path) {
  size_t i = path.size();
  if (path.ends_with(VersionedImportUnstable))
    i -= VersionedImportUnstable.size();
  while (i > 0 && is_digit(path[i - 1]))
    --i;
  if (i <= 1 || path[i - 1] != 'v' || path[i - 2] != '.')
    return {path, "", false};
  std::string_view prefix = path.substr(0, i - 2), major = path.substr(i - 2);
  if (major.size() <= 2 || !is_digit(major[2]) || (major[2] == '0' && major != ".v0"))
    return {path, "", false};
  return {prefix, major, true};
}

} // namespace

SplitResult SplitPathVersion(std::string_view path) {
  if (IsVersionedImportPath(path))
    return split_versioned_host(path);
  size_t i = path.size();
  bool dot = false;
  while (i > 0 && (is_digit(path[i - 1]) || path[i - 1] == '.')) {
    dot |= path[i - 1] == '.';
    --i;
  }
  if (i <= 1 || i == path.size() || path[i - 1] != 'v' || path[i - 2] != '/')
    return {path, "", true};
  std::string_view prefix = path.substr(0, i - 2), major = path.substr(i - 2);
  if (dot || major.size() <= 2 || major[2] == '0' || major == "/v1")
    return {path, "", false};
  return {prefix, major, true};
}

error CheckPathMajor(std::string_view v, std::string_view pathMajor) {
  if (pathMajor.starts_with(".v") && pathMajor.ends_with(VersionedImportUnstable))
    pathMajor.remove_suffix(VersionedImportUnstable.size());
  // Early pseudo-versions of ".v1" paths on the versioned-import host were made as
  // v0.0.0-...; go.sum files in the wild still require them.
  if (v.starts_with("v0.0.0-") && pathMajor == ".v1")
    return nullptr;
  std::string m = semver::Major(v);
  std::string want;
  if (pathMajor.empty()) {
    if (m == "v0" || m == "v1" || semver::Build(v) == "+incompatible")
      return nullptr;
    want = "v0 or v1";
  } else if (pathMajor[0] == '/' || pathMajor[0] == '.') {
    if (m == pathMajor.substr(1))
      return nullptr;
    want = pathMajor.substr(1);
  } else {
    want = pathMajor;
  }
  return golib::MakeError<InvalidVersionError>(std::string(v), false,
                                               fmt::Errorf("should be %s, not %s", want, m));
}

bool MatchPathMajor(std::string_view v, std::string_view pathMajor) {
  return !CheckPathMajor(v, pathMajor);
}

std::string PathMajorPrefix(std::string_view pathMajor) {
  if (pathMajor.empty())
    return "";
  if (pathMajor[0] != '/' && pathMajor[0] != '.')
    return "";
  if (pathMajor.starts_with(".v") && pathMajor.ends_with(VersionedImportUnstable))
    pathMajor.remove_suffix(VersionedImportUnstable.size());
  std::string_view m = pathMajor.substr(1);
  return semver::Major(m) == m ? std::string(m) : "";
}

std::string CanonicalVersion(std::string_view v) {
  std::string cv = semver::Canonical(v);
  if (semver::Build(v) == "+incompatible")
    cv += "+incompatible";
  return cv;
}

// ---- Prefix patterns ----

namespace {

// One glob element against one name, as path matching does it: "*" is any run of
// characters but "/", "?" any one character but "/", "[...]" a class (with "^" negating,
// "a-z" ranges and "\" quoting), "\" quotes the next character. A malformed pattern
// matches nothing.
struct Glob {
  std::string_view pattern;
  bool bad = false;

  // Matches one class at pattern[p] (just after the "[") against rune r; advances p past
  // the "]".
  bool match_class(size_t& p, rune r) {
    bool negated = p < pattern.size() && pattern[p] == '^';
    if (negated)
      ++p;
    bool matched = false;
    for (size_t n = 0;; ++n) {
      if (p < pattern.size() && pattern[p] == ']' && n > 0) {
        ++p;
        break;
      }
      rune lo, hi;
      if (!class_char(p, lo))
        return bad = true, false;
      hi = lo;
      if (p < pattern.size() && pattern[p] == '-') {
        ++p;
        if (!class_char(p, hi))
          return bad = true, false;
      }
      if (lo <= r && r <= hi)
        matched = true;
    }
    return matched != negated;
  }

  bool class_char(size_t& p, rune& r) {
    if (p >= pattern.size() || pattern[p] == '-' || pattern[p] == ']')
      return false;
    if (pattern[p] == '\\' && ++p >= pattern.size())
      return false;
    auto d = utf8::DecodeRuneInString(pattern.substr(p));
    if (d.r == utf8::RuneError && d.size == 1)
      return false;
    r = d.r;
    p += static_cast<size_t>(d.size);
    return true;
  }

  // Whether the pattern from p matches the name from n, by backtracking over stars (at
  // most one star is live at a time, so this is linear in pattern times name).
  bool match(size_t p, std::string_view name) {
    size_t n = 0, star_p = std::string_view::npos, star_n = 0;
    while (true) {
      if (p < pattern.size() && pattern[p] == '*') {
        star_p = ++p;
        star_n = n;
        continue;
      }
      if (n == name.size() && p == pattern.size())
        return true;
      if (n < name.size() && p < pattern.size()) {
        auto d = utf8::DecodeRuneInString(name.substr(n));
        size_t q = p;
        bool ok = false;
        char c = pattern[q];
        if (c == '?') {
          ok = d.r != '/';
          ++q;
        } else if (c == '[') {
          ++q;
          ok = match_class(q, d.r) && d.r != '/';
          if (bad)
            return false;
        } else {
          if (c == '\\' && ++q >= pattern.size())
            return bad = true, false;
          auto pd = utf8::DecodeRuneInString(pattern.substr(q));
          ok = pd.r == d.r && pd.size == d.size &&
               pattern.substr(q, static_cast<size_t>(pd.size)) ==
                   name.substr(n, static_cast<size_t>(d.size));
          q += static_cast<size_t>(pd.size);
        }
        if (ok) {
          p = q;
          n += static_cast<size_t>(d.size);
          continue;
        }
      }
      // Let the last star take one more character, unless that would be a slash.
      if (star_p == std::string_view::npos || star_n >= name.size() || name[star_n] == '/')
        return false;
      star_n += static_cast<size_t>(utf8::DecodeRuneInString(name.substr(star_n)).size);
      p = star_p;
      n = star_n;
    }
  }

  // Whether the whole pattern is well formed (so that a bad one matches nothing, wherever
  // the fault lies).
  bool well_formed() {
    for (size_t p = 0; p < pattern.size();) {
      char c = pattern[p];
      if (c == '\\') {
        if (p + 1 >= pattern.size())
          return false;
        p += 2;
      } else if (c == '[') {
        ++p;
        match_class(p, 0);
        if (bad)
          return false;
      } else {
        ++p;
      }
    }
    return true;
  }
};

} // namespace

bool MatchPrefixPatterns(std::string_view globs, std::string_view target) {
  while (!globs.empty()) {
    size_t comma = globs.find(',');
    std::string_view glob = globs.substr(0, comma);
    globs = comma == globs.npos ? std::string_view() : globs.substr(comma + 1);
    if (glob.ends_with('/'))
      glob.remove_suffix(1);
    if (glob.empty())
      continue;
    // A pattern of N+1 elements is matched against the first N+1 elements of target.
    size_t slashes = static_cast<size_t>(std::count(glob.begin(), glob.end(), '/'));
    std::string_view prefix = target;
    for (size_t i = 0; i < target.size(); ++i) {
      if (target[i] != '/')
        continue;
      if (slashes == 0) {
        prefix = target.substr(0, i);
        break;
      }
      --slashes;
    }
    if (slashes > 0)
      continue;
    Glob g{glob};
    if (g.well_formed() && g.match(0, prefix))
      return true;
  }
  return false;
}

} // namespace module
