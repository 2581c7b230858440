// Package patterns: cleaning, the "..." glob compiled to an anchored regular expression
// (linear matching whatever the pattern), and the GOPATH-mode expansion of patterns over
// the source roots through the file-system overlay.
#include "cmd/go/internal/search/search.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/go/build/build.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/regexp/regexp.h"
#include "golib/strings/strings.h"

#include <set>

namespace search {

using golib::error;
namespace build = golib::build;
namespace filepath = golib::filepath;
namespace fmt = golib::fmt;
namespace strings = golib::strings;

std::shared_ptr<Match> NewMatch(std::string_view pattern) {
  return std::make_shared<Match>(std::string(pattern));
}

// A literal pattern reads as the thing itself, "./x: ...", while a wildcard or meta name is
// introduced as "pattern ./...: ...".
std::string MatchError::Error() const {
  if (literal_)
    return fmt::Sprintf("%s: %v", pattern_, Err);
  return fmt::Sprintf("pattern %s: %v", pattern_, Err);
}

void Match::AddError(error err) {
  Errs.push_back(golib::MakeError<MatchError>(this, std::move(err)));
}

// A literal names one package or directory, so the two matching methods return it as it stands
// without walking the file system.
bool Match::IsLiteral() const {
  return !strings::Contains(pattern_, "...") && !IsMeta();
}

bool Match::IsLocal() const {
  return build::IsLocalImport(pattern_) || filepath::IsAbs(pattern_);
}

bool Match::IsMeta() const {
  return IsMetaPackage(pattern_);
}

bool IsMetaPackage(std::string_view name) {
  return name == "std" || name == "cmd" || name == "all";
}

bool IsRelativePath(std::string_view pattern) {
  return strings::HasPrefix(pattern, "./") || strings::HasPrefix(pattern, "../") ||
         pattern == "." || pattern == "..";
}

// Looks for a dot in the first element only: net/http passes because of "net", example.com/x fails
// because of "example.com". A path with no slash is its own first element, so "cmd" passes too.
bool IsStandardImportPath(std::string_view path) {
  std::string_view elem = path.substr(0, path.find('/'));
  return elem.find('.') == std::string_view::npos;
}

namespace {

// Non-final "vendor" elements stand for this marker, which "..." does not match.
constexpr char kVendorChar = '\0';
constexpr std::string_view kVendorRe = "\\x00"; // the marker in a regular expression

// Replaces every element equal to "vendor" that is not the last one by replacement.
std::string replaceVendor(std::string_view x, std::string_view replacement) {
  // a/vendor/b has its middle element replaced, while a/vendor stays as it is because the element
  // is last.
  std::vector<std::string> elems = strings::Split(x, "/");
  for (size_t i = 0; i + 1 < elems.size(); ++i)
    if (elems[i] == "vendor")
      elems[i] = std::string(replacement);
  return strings::Join(elems, "/");
}

// Compares whole path elements: net/http has the prefix net, or net/, but not ne.
bool hasPathPrefix(std::string_view s, std::string_view prefix) {
  if (s.size() == prefix.size())
    return s == prefix;
  if (s.size() < prefix.size() || !strings::HasPrefix(s, prefix))
    return false;
  return (!prefix.empty() && prefix.back() == '/') || s[prefix.size()] == '/';
}

bool isNoGo(const error& err) {
  std::shared_ptr<const build::NoGoError> nogo;
  return golib::errors::As(err, &nogo);
}

} // namespace

// Builds an anchored expression in which "..." matches any text, slashes included, but does not
// cross into a vendor directory. Pattern and names both have their inner vendor elements turned
// into the marker, so text containing the marker beforehand is refused. As an example, net/...
// matches net, net/http and net/vendor, but neither network nor net/vendor/x.
std::function<bool(std::string_view)> MatchPattern(std::string_view pattern) {
  if (pattern.find(kVendorChar) != std::string_view::npos)
    return [](std::string_view) { return false; };
  // Quoting comes first, so a literal dot stays literal and "..." becomes the escaped form
  // searched for below; the word vendor is unaffected by it.
  std::string re = replaceVendor(golib::regexp::QuoteMeta(pattern), kVendorRe);
  const std::string dots = "\\.\\.\\.";
  const std::string vendorDots = "/" + std::string(kVendorRe) + "/" + dots;
  // For x/vendor/... the name x/vendor must match as well, and there vendor is the last element
  // and so keeps its spelling; hence the two alternatives.
  const std::string vendorAlt = "(/vendor|/" + std::string(kVendorRe) + "/" + dots + ")";
  // The vendor endings are tested before the general one, which would also fit them. The general
  // case makes the final "/..." optional, so that net/... covers net itself.
  if (strings::HasSuffix(re, vendorDots))
    re = re.substr(0, re.size() - vendorDots.size()) + vendorAlt;
  else if (re == std::string(kVendorRe) + "/" + dots)
    re = vendorAlt;
  else if (strings::HasSuffix(re, "/" + dots))
    re = re.substr(0, re.size() - dots.size() - 1) + "(/" + dots + ")?";
  // Done last, since the tests above look for the escaped dots. Excluding the marker is what keeps
  // a wildcard out of vendor trees.
  re = strings::ReplaceAll(re, dots, "[^" + std::string(kVendorRe) + "]*");
  auto [reg, err] = golib::regexp::Compile("^" + re + "$");
  if (err)
    return [](std::string_view) { return false; }; // cannot happen for a quoted pattern
  return [reg = std::move(reg)](std::string_view name) {
    if (name.find(kVendorChar) != std::string_view::npos)
      return false;
    return reg->MatchString(replaceVendor(name, std::string_view(&kVendorChar, 1)));
  };
}

// Tells whether a directory or something below it could match, so that a walk can prune. For
// net/h... the text before the dots is net/h: net passes as a leading part of it, net/http passes
// because it begins with it, and net/url is rejected. Passing is not itself a match.
std::function<bool(std::string_view)> TreeCanMatchPattern(std::string_view pattern) {
  bool wildCard = false;
  std::string cut(pattern);
  if (size_t i = cut.find("..."); i != std::string::npos) {
    wildCard = true;
    cut.resize(i);
  }
  return [cut, wildCard](std::string_view name) {
    return (name.size() <= cut.size() && hasPathPrefix(cut, name)) ||
           (wildCard && strings::HasPrefix(name, cut));
  };
}

std::vector<std::string> CleanPatterns(const std::vector<std::string>& patterns) {
  if (patterns.empty())
    return {"."};
  std::vector<std::string> out;
  for (const std::string& a : patterns) {
    std::string p = a, v;
    // The version suffix is set aside so that cleaning does not touch it: a/b/@v1 becomes a/b@v1.
    // In a local or absolute path an @ is an ordinary character.
    if (!build::IsLocalImport(a) && !filepath::IsAbs(a)) {
      if (size_t at = a.find('@'); at != std::string::npos) {
        p = a.substr(0, at);
        v = a.substr(at);
      }
    }
    if (filepath::IsAbs(p)) {
      p = filepath::Clean(p);
    } else if (strings::HasPrefix(p, "./")) {
      // Cleaning strips the leading "./", without which a directory would read as an import path,
      // so it is put back: ./a/../b gives ./b, and a bare ./ ends up as a single dot.
      p = "./" + golib::path::Clean(p);
      if (p == "./.")
        p = ".";
    } else {
      p = golib::path::Clean(p);
    }
    out.push_back(p + v);
  }
  return out;
}

// Expands a package pattern into Pkgs by walking the source roots. Each directory passes through
// cheap name filters first, then the duplicate check, the pattern itself and finally a look at its
// Go files. Failures are collected in Errs and the remaining roots are still walked.
void Match::MatchPackages() {
  Pkgs.clear();
  if (IsLocal()) {
    AddError(
        fmt::Errorf("internal error: MatchPackages: %s is not a valid package pattern", pattern_));
    return;
  }
  if (IsLiteral()) {
    Pkgs = {pattern_};
    return;
  }
  std::function<bool(std::string_view)> match = [](std::string_view) { return true; };
  std::function<bool(std::string_view)> treeCanMatch = match;
  if (!IsMeta()) {
    match = MatchPattern(pattern_);
    treeCanMatch = TreeCanMatchPattern(pattern_);
  }
  const build::Context& ctx = cfg::BuildContext;
  // Holds the names already dealt with. Names seeded here are never reported by the walk, and a
  // package found in two roots is listed once, for the earlier root.
  std::set<std::string, std::less<>> have{"builtin"}; // documentation only
  if (!ctx.CgoEnabled)
    have.insert("runtime/cgo");
  bool wildcard = strings::Contains(pattern_, "...");
  for (const std::string& srcDir : ctx.SrcDirs()) {
    std::string src = filepath::Clean(srcDir);
    if ((pattern_ == "std" || pattern_ == "cmd") && src != filepath::Clean(cfg::GOROOTsrc))
      continue;
    std::string root = pattern_ == "cmd" ? filepath::Join(src, "cmd") : src;
    // Taken from the source root even when the walk starts in its cmd directory, so names keep
    // their leading "cmd/".
    std::string prefix = src == "/" ? src : src + "/";
    error err = fsys::Walk(
        root, [&](const std::string& p, const golib::os::FileInfo* fi, const error& werr) -> error {
          // Recording the error and returning null lets the walk go on past an unreadable entry.
          if (werr) {
            AddError(werr);
            return nullptr;
          }
          if (filepath::Clean(p) == src)
            return nullptr;
          bool want = true;
          std::string elem = filepath::Base(p);
          if (strings::HasPrefix(elem, ".") || strings::HasPrefix(elem, "_") || elem == "testdata")
            want = false;
          std::string name =
              filepath::ToSlash(strings::HasPrefix(p, prefix) ? p.substr(prefix.size()) : p);
          // The cmd tree lies under the same source root but is a pattern of its own, so std
          // leaves it out.
          if (pattern_ == "std" && (!IsStandardImportPath(name) || name == "cmd"))
            want = false;
          if (!treeCanMatch(name))
            want = false;
          // Files are settled before the pruning test below: by the Walk convention, SkipDir
          // returned for a file would drop the rest of its directory.
          if (!fi->IsDir()) {
            if ((fi->Mode().Type() & golib::os::ModeSymlink) && want && wildcard) {
              // Stat follows the link, which the walk does not, so a linked directory that a
              // wildcard might have covered is reported rather than silently missed.
              auto [target, serr] = golib::os::Stat(p);
              if (!serr && target.IsDir())
                fmt::Fprintf(golib::os::Stderr(), "warning: ignoring symlink %s\n", p);
            }
            return nullptr;
          }
          if (!want)
            return filepath::SkipDir;
          if (!have.insert(name).second)
            return nullptr;
          // The walk still descends: for net/h... the directory net fails here, but net/http below
          // it matches.
          if (!match(name))
            return nullptr;
          auto [pkg, ierr] = ctx.ImportDir(p, build::FirstGoFile);
          // Only a directory without Go files is dropped; one that fails to import for another
          // reason stays in the list.
          if (ierr && isNoGo(ierr))
            return nullptr;
          if (pattern_ == "cmd" && strings::HasPrefix(name, "cmd/vendor") && pkg.Name == "main")
            return nullptr;
          Pkgs.push_back(name);
          return nullptr;
        });
    if (err)
      AddError(err);
  }
}

// Expands a file-system pattern into Dirs by walking from the fixed part before the first "...".
// Unlike MatchPackages it compares directory names, not import paths, and keeps the "./" spelling
// of the pattern in its results.
void Match::MatchDirs(const std::vector<std::string>& modRoots) {
  Dirs.clear();
  if (!IsLocal()) {
    AddError(
        fmt::Errorf("internal error: MatchDirs: %s is not a valid filesystem pattern", pattern_));
    return;
  }
  if (IsLiteral()) {
    Dirs = {pattern_};
    return;
  }
  std::string cleanPattern = filepath::Clean(pattern_);
  std::string prefix;
  // Clean removed the "./"; pattern and names both get it back, so that they compare equal.
  if (cleanPattern != "." && strings::HasPrefix(pattern_, "./")) {
    prefix = "./";
    cleanPattern = "./" + cleanPattern;
  }
  auto match = MatchPattern(filepath::ToSlash(cleanPattern));
  // The walk starts at the directory part before the first "...".
  std::string dir = filepath::Split(cleanPattern.substr(0, cleanPattern.find("..."))).first;
  if (dir.empty())
    dir = ".";
  if (modRoots.size() > 1) {
    auto [abs, aerr] = filepath::Abs(dir);
    if (aerr) {
      AddError(aerr);
      return;
    }
    bool found = false;
    for (const std::string& root : modRoots)
      if (!root.empty() && str::HasFilePathPrefix(abs, root))
        found = true;
    if (!found)
      AddError(fmt::Errorf("directory %s is outside module root%s (%s)", abs, "s",
                           strings::Join(modRoots, ", ")));
  }
  error err = fsys::Walk(
      dir,
      [&](const std::string& walked, const golib::os::FileInfo* fi, const error& werr) -> error {
        // Returning the error ends the walk, and it is recorded once after Walk returns.
        if (werr)
          return werr;
        if (!fi->IsDir())
          return nullptr;
        std::string p = walked;
        bool top = false;
        // The starting path may carry a trailing slash, as in ./io/, and is cleaned to io to form
        // the same kind of name as the paths below it.
        if (p == dir) {
          top = true;
          p = filepath::Clean(p);
        }
        std::string elem = filepath::Base(p);
        bool dot = strings::HasPrefix(elem, ".") && elem != "." && elem != "..";
        if (dot || strings::HasPrefix(elem, "_") || elem == "testdata")
          return filepath::SkipDir;
        // The starting directory is exempt, since it may well be the root of the module being
        // listed.
        if (!top && cfg::ModulesEnabled) {
          auto [gomod, serr] = fsys::Stat(filepath::Join(p, "go.mod"));
          if (!serr && !gomod.IsDir())
            return filepath::SkipDir; // another module
        }
        // The start directory "." keeps its own name rather than "./.".
        std::string name = p == "." ? p : prefix + filepath::ToSlash(p);
        // Deeper directories may still match: under ./.../x the directory ./a fails while ./a/x
        // passes.
        if (!match(name))
          return nullptr;
        auto [pkg, ierr] = cfg::BuildContext.ImportDir(p, build::FirstGoFile);
        if (ierr && isNoGo(ierr))
          return nullptr;
        Dirs.push_back(name);
        return nullptr;
      });
  if (err)
    AddError(err);
}

// Cleans the patterns and gives one Match for each, in order. Local patterns are matched as
// directories and then translated to package paths, the others are matched as packages; both fill
// Pkgs, which WarnUnmatched relies on.
std::vector<std::shared_ptr<Match>> ImportPathsQuiet(const std::vector<std::string>& patterns,
                                                     const std::vector<std::string>& modRoots) {
  std::vector<std::shared_ptr<Match>> out;
  for (const std::string& a : CleanPatterns(patterns)) {
    auto m = NewMatch(a);
    if (m->IsLocal()) {
      m->MatchDirs(modRoots);
      // A directory inside a GOPATH or the Go root has an import path of its own.
      m->Pkgs.clear();
      for (const std::string& dir : m->Dirs) {
        std::string absDir = filepath::IsAbs(dir) ? dir : filepath::Join(base::Cwd(), dir);
        auto [bp, _] = cfg::BuildContext.ImportDir(absDir, build::FindOnly);
        // Keeps Pkgs parallel to Dirs, with the directory itself standing in when no import path
        // is found.
        m->Pkgs.push_back(bp.ImportPath.empty() || bp.ImportPath == "." ? dir : bp.ImportPath);
      }
    } else {
      m->MatchPackages();
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<std::shared_ptr<Match>> ImportPaths(const std::vector<std::string>& patterns,
                                                const std::vector<std::string>& modRoots) {
  auto matches = ImportPathsQuiet(patterns, modRoots);
  WarnUnmatched(matches);
  return matches;
}

// A match that has errors is passed over, because its empty result already has an explanation.
void WarnUnmatched(const std::vector<std::shared_ptr<Match>>& matches) {
  for (const auto& m : matches)
    if (m->Pkgs.empty() && m->Errs.empty())
      fmt::Fprintf(golib::os::Stderr(), "go: warning: %q matched no packages\n", m->Pattern());
}

namespace {

// Compares text only, without touching the file system. Under /a/b, the path /a/b/c gives c, /a/b
// itself gives a dot, and /a/bc gives the empty string, meaning not inside.
std::string inDirLex(std::string_view path, std::string_view dir) {
  if (!strings::EqualFold(filepath::VolumeName(path), filepath::VolumeName(dir)))
    return "";
  if (path == dir)
    return ".";
  if (dir.empty())
    return std::string(path);
  if (path.size() > dir.size() && strings::HasPrefix(path, dir)) {
    // A directory such as / already ends in the separator, so there is none to skip.
    if (dir.back() == filepath::Separator)
      return std::string(path.substr(dir.size()));
    if (path[dir.size()] == filepath::Separator)
      return std::string(path.substr(dir.size() + 1));
  }
  return "";
}

} // namespace

// Tries the paths as written first, then with symbolic links resolved in the path, in the
// directory, and in both. The first hit wins, so the result is relative to whichever spelling
// matched. A path that cannot be resolved merely drops the attempts that need it, and the empty
// string means no attempt succeeded.
std::string InDir(std::string_view path, std::string_view dir) {
  if (std::string rel = inDirLex(path, dir); !rel.empty())
    return rel;
  auto [xpath, perr] = filepath::EvalSymlinks(path);
  if (!perr && xpath != path)
    if (std::string rel = inDirLex(xpath, dir); !rel.empty())
      return rel;
  auto [xdir, derr] = filepath::EvalSymlinks(dir);
  if (!derr && xdir != dir) {
    if (std::string rel = inDirLex(path, xdir); !rel.empty())
      return rel;
    if (!perr)
      if (std::string rel = inDirLex(xpath, xdir); !rel.empty())
        return rel;
  }
  return "";
}

} // namespace search
