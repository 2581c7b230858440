/*
 * Holds the naming rules for packages, source paths, symbols and target systems. For source paths,
 * AbsFile makes the name absolute, hands it to ApplyRewrites and falls back to the goroot
 * shorthand only if no rewrite applied. The target system names live in one table that is searched
 * in both directions. The functions keep no state between calls.
 */
#include "cmd/internal/objabi/objabi.h"

#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"

namespace objabi {

bool IsRuntimePackagePath(std::string_view pkgpath) {
  // The last test has no trailing slash, so "runtime/internalx" matches as well, while
  // "runtime/debug" does not.
  return pkgpath == "runtime" || pkgpath == "reflect" || pkgpath == "syscall" ||
         pkgpath == "internal/bytealg" || pkgpath.starts_with("runtime/internal");
}

std::pair<std::string, bool> ApplyRewrites(std::string_view file, std::string_view rewrites) {
  size_t start = 0;
  while (start <= rewrites.size()) {
    size_t semi = rewrites.find(';', start);
    std::string_view entry = rewrites.substr(
        start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    // One past the end stops the loop after the last entry; a trailing ";" still yields one empty
    // entry, which is skipped below.
    start = semi == std::string_view::npos ? rewrites.size() + 1 : semi + 1;
    std::string_view prefix = entry, replace;
    // Splitting at the last arrow lets a prefix contain one: "/a=>=>y" means prefix "/a=>" and
    // replacement "y". Without an arrow the replacement stays empty.
    if (size_t arrow = entry.rfind("=>"); arrow != std::string_view::npos) {
      prefix = entry.substr(0, arrow);
      replace = entry.substr(arrow + 2);
    }
    if (prefix.empty() || !str::HasFilePathPrefix(file, prefix))
      continue;
    if (file.size() == prefix.size())
      return {std::string(replace), true};
    // With nothing put in front, the separator has to go too: "/a/b/c.go" under "/a" becomes
    // "b/c.go", not "/b/c.go".
    if (replace.empty())
      return {str::TrimFilePathPrefix(file, prefix), true};
    // The remainder keeps its leading slash, so "/x" and "/b/c.go" join without adding one.
    return {std::string(replace) + std::string(file.substr(prefix.size())), true};
  }
  return {std::string(file), false};
}

std::string AbsFile(std::string_view dir, std::string_view file, std::string_view rewrites,
                    std::string_view goroot) {
  std::string abs(file);
  if (!abs.starts_with("/"))
    abs = golib::filepath::Join({std::string(dir), abs});
  auto [out, rewritten] = ApplyRewrites(abs, rewrites);
  if (!rewritten && !goroot.empty() && str::HasFilePathPrefix(out, goroot))
    out = "$GOROOT" + out.substr(goroot.size());
  return out.empty() ? "??" : out;
}

std::string PathToPrefix(std::string_view s) {
  size_t slash = s.rfind('/');
  size_t dotsFrom = slash == std::string_view::npos ? 0 : slash;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    // Unsigned, so that bytes from 0x80 up compare as large values and give valid indexes into
    // hex.
    auto c = static_cast<unsigned char>(s[i]);
    // Dots are escaped only in the last path element: "a.b/c.d" becomes "a.b/c%2ed". Without a
    // slash the whole string is that element, and the second dot test covers a dot at index 0.
    if (c <= ' ' || c == '%' || c == '"' || c >= 0x7F || (c == '.' && i > dotsFrom) ||
        (c == '.' && slash == std::string_view::npos)) {
      static constexpr char hex[] = "0123456789abcdef";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string WorkingDir() {
  auto [dir, err] = golib::os::Getwd();
  if (err)
    return "/???";
  return dir;
}

namespace {
struct headName {
  std::string_view name;
  HeadType type;
};
// Order matters where two names share a type: HeadTypeString returns the first, so "darwin" must
// precede "ios", "linux" precede "android" and "solaris" precede "illumos".
constexpr headName headNames[] = {
    {"aix", HeadType::Haix},         {"darwin", HeadType::Hdarwin},
    {"ios", HeadType::Hdarwin},      {"dragonfly", HeadType::Hdragonfly},
    {"freebsd", HeadType::Hfreebsd}, {"js", HeadType::Hjs},
    {"linux", HeadType::Hlinux},     {"android", HeadType::Hlinux},
    {"netbsd", HeadType::Hnetbsd},   {"openbsd", HeadType::Hopenbsd},
    {"plan9", HeadType::Hplan9},     {"solaris", HeadType::Hsolaris},
    {"illumos", HeadType::Hsolaris}, {"windows", HeadType::Hwindows},
};
} // namespace

golib::Result<HeadType> ParseHeadType(std::string_view name) {
  for (const auto& h : headNames)
    if (h.name == name)
      return {h.type, nullptr};
  return {HeadType::Hunknown, golib::fmt::Errorf("invalid headtype: %q", name)};
}

std::string HeadTypeString(HeadType h) {
  for (const auto& n : headNames)
    if (n.type == h)
      return std::string(n.name);
  return golib::fmt::Sprintf("HeadType(%d)", static_cast<int>(h));
}

} // namespace objabi
