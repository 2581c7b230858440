// Build constraints of a file head and the suffixes of file names, evaluated against a tag
// set. Under AnyTags ("*") a tag is evaluated with a preference that a negation inverts,
// so that both a tag and its negation count as satisfiable while "ignore" stays false.
#include "cmd/go/internal/imports/imports.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/fmt/fmt.h"
#include "golib/go/build/constraint/constraint.h"
#include "golib/runtime/panic.h"
#include "golib/strings/strings.h"

#include <array>

namespace imports {

namespace constraint = golib::constraint;
namespace strings = golib::strings;

// Decides whether a Go file belongs to a build, from its head and from its name. ShouldBuild has
// parseFileHeader find the constraint lines, parses them and walks the expression with eval;
// MatchFile looks at name suffixes. Both end in matchTag, so a tag means the same in a constraint
// and in a file name. The string views handed around point into the caller's text, which must
// outlive them.
const golib::error errMultipleGoBuild = golib::errors::New("multiple //go:build comments");

namespace {

// The array size must equal the number of names. A spare slot would hold an empty view, and
// KnownOS would then accept the empty string that starts MatchFile's list.
constexpr std::array<std::string_view, 17> kKnownOS = {
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios", "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "windows", "zos"};
constexpr std::array<std::string_view, 23> kKnownArch = {
    "386",     "amd64",   "amd64p32", "arm",    "armbe",    "arm64",     "arm64be",     "ppc64",
    "ppc64le", "mips",    "mipsle",   "mips64", "mips64le", "mips64p32", "mips64p32le", "ppc",
    "riscv",   "riscv64", "s390",     "s390x",  "sparc",    "sparc64",   "wasm"};

// A tag stored as false counts the same as one that is missing.
bool has(const TagSet& tags, std::string_view name) {
  auto it = tags.find(name);
  return it != tags.end() && it->second;
}

bool matchTag(std::string_view name, const TagSet& tags, bool prefer) {
  if (!constraint::IsValidTag(name))
    return false;
  // "ignore" skips this shortcut, so files marked with it stay out even under AnyTags.
  if (has(tags, "*") && name != "ignore")
    return prefer;
  // Some systems imply another: with android set, both android and linux match, but linux alone
  // does not satisfy android.
  bool have = has(tags, name);
  if (name == "linux")
    have = have || has(tags, "android");
  if (name == "solaris")
    have = have || has(tags, "illumos");
  if (name == "darwin")
    have = have || has(tags, "ios");
  return have;
}

bool eval(const constraint::Expr& x, const TagSet& tags, bool prefer) {
  switch (x.kind) {
  case constraint::Expr::Kind::Tag:
    return matchTag(x.Tag, tags, prefer);
  case constraint::Expr::Kind::Not:
    // Flipping prefer makes linux && !linux true under "*": the plain tag yields true, the negated
    // one yields false and is inverted. Under ordinary tags prefer has no effect.
    return !eval(*x.X, tags, !prefer);
  case constraint::Expr::Kind::And:
    return eval(*x.X, tags, prefer) && eval(*x.Y, tags, prefer);
  case constraint::Expr::Kind::Or:
    return eval(*x.X, tags, prefer) || eval(*x.Y, tags, prefer);
  }
  golib::runtime::Panic(golib::fmt::Sprintf("unexpected constraint expression %s", x.GoTypeName()));
}

// The next line of p without its newline and surrounding space; p moves past it.
std::string_view nextLine(std::string_view& p) {
  std::string_view line = p;
  size_t nl = p.find('\n');
  if (nl == std::string_view::npos) {
    p = {};
  } else {
    line = p.substr(0, nl);
    p = p.substr(nl + 1);
  }
  return strings::TrimSpace(line);
}

// The head of a file up to the end of its constraint zone (the last blank line before the
// first non-comment text) and its //go:build line.
struct fileHeader {
  std::string_view zone;
  std::string_view goBuild;
  golib::error err;
};

fileHeader parseFileHeader(std::string_view content) {
  fileHeader h;
  size_t end = 0;
  std::string_view p = content;
  bool ended = false;       // a line not starting with "//" was seen
  bool inSlashStar = false; // inside a /* */ comment
  while (!p.empty()) {
    std::string_view line = nextLine(p);
    if (line.empty() && !ended) {
      // The zone ends just after this blank line. A +build line directly above the package clause,
      // with no blank line between, therefore falls outside it and is ignored.
      end = content.size() - p.size();
      continue;
    }
    if (!strings::HasPrefix(line, "//"))
      ended = true;
    if (!inSlashStar && constraint::IsGoBuild(line)) {
      if (!h.goBuild.empty())
        h.err = errMultipleGoBuild;
      else
        h.goBuild = line;
    }
    bool stop = false;
    while (!line.empty()) {
      if (inSlashStar) {
        size_t i = line.find("*/");
        if (i == std::string_view::npos) {
          line = {};
          break;
        }
        inSlashStar = false;
        line = strings::TrimSpace(line.substr(i + 2));
        continue;
      }
      if (strings::HasPrefix(line, "//"))
        break;
      if (strings::HasPrefix(line, "/*")) {
        inSlashStar = true;
        line = strings::TrimSpace(line.substr(2));
        continue;
      }
      stop = true; // text that is not a comment
      break;
    }
    if (stop)
      break;
  }
  h.zone = content.substr(0, end);
  return h;
}

} // namespace

bool KnownOS(std::string_view name) {
  for (std::string_view os : kKnownOS)
    if (os == name)
      return true;
  return false;
}

bool KnownArch(std::string_view name) {
  for (std::string_view arch : kKnownArch)
    if (arch == name)
      return true;
  return false;
}

bool ShouldBuild(std::string_view content, const TagSet& tags) {
  fileHeader h = parseFileHeader(content);
  if (h.err)
    return false;
  // A //go:build line overrides all +build lines, and one that does not parse excludes the file.
  if (!h.goBuild.empty()) {
    auto [x, err] = constraint::Parse(h.goBuild);
    if (err)
      return false;
    return eval(*x, tags, true);
  }
  std::string_view p = h.zone;
  while (!p.empty()) {
    std::string_view line = nextLine(p);
    if (!strings::HasPrefix(line, "//") || !strings::Contains(line, "+build") ||
        !constraint::IsPlusBuild(line))
      continue;
    auto [x, err] = constraint::Parse(line);
    // Unlike a bad //go:build line, a malformed +build line is skipped. The remaining lines must
    // all hold.
    if (err)
      continue;
    if (!eval(*x, tags, true))
      return false;
  }
  return true;
}

bool MatchFile(std::string_view name, const TagSet& tags) {
  if (has(tags, "*"))
    return true;
  // Cuts at the first dot, so x_linux.pb.go is judged as x_linux.
  if (size_t dot = name.find('.'); dot != std::string_view::npos)
    name = name.substr(0, dot);
  size_t us = name.find('_');
  if (us == std::string_view::npos)
    return true;
  // Starting at the first underscore leaves the leading part out: linux_amd64.go gives "" and
  // "amd64", so only the architecture is checked. x_linux_amd64_test.go gives "", "linux", "amd64"
  // once "test" is dropped, and both must match.
  std::vector<std::string> l = strings::Split(name.substr(us), "_");
  if (!l.empty() && l.back() == "test")
    l.pop_back();
  size_t n = l.size();
  if (n >= 2 && KnownOS(l[n - 2]) && KnownArch(l[n - 1]))
    return matchTag(l[n - 2], tags, true) && matchTag(l[n - 1], tags, true);
  if (n >= 1 && (KnownOS(l[n - 1]) || KnownArch(l[n - 1])))
    return matchTag(l[n - 1], tags, true);
  return true;
}

const TagSet& Tags() {
  // Filled on the first call, so cfg::BuildContext must be final by then; later changes to it are
  // not seen.
  static const TagSet tags = [] {
    const golib::build::Context& ctx = cfg::BuildContext;
    TagSet t;
    t[ctx.GOOS] = true;
    t[ctx.GOARCH] = true;
    t[ctx.Compiler] = true;
    if (ctx.CgoEnabled)
      t["cgo"] = true;
    for (const auto* list : {&ctx.BuildTags, &ctx.ToolTags, &ctx.ReleaseTags})
      for (const std::string& tag : *list)
        t[tag] = true;
    return t;
  }();
  return tags;
}

const TagSet& AnyTags() {
  static const TagSet tags{{"*", true}};
  return tags;
}

} // namespace imports
