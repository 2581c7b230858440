// What a package argument on the command line means: an import path, an import-path
// pattern with "..." wildcards, a file-system path or pattern ("./", "../" or "/"), or one
// of the meta-patterns "std", "cmd" and "all". Cleans arguments, compiles "..." patterns
// into predicates, and in GOPATH mode expands patterns by walking GOROOT/src and each
// GOPATH/src; module mode walks by itself with the same predicates.
#pragma once

#include "golib/errors/errors.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// One pattern with what it matched. A well-formed pattern that matched nothing has no
// directories, no packages and no errors.
class Match {
public:
  explicit Match(std::string pattern) : pattern_(std::move(pattern)) {}

  std::vector<std::string> Dirs;  // file-system patterns: directories that may hold packages
  std::vector<std::string> Pkgs;  // matching import paths
  std::vector<golib::error> Errs; // errors met while matching (not while loading)

  const std::string& Pattern() const { return pattern_; }
  // Wraps err in a MatchError and appends it.
  void AddError(golib::error err);
  bool IsLiteral() const; // no "..." and not a meta-pattern
  bool IsLocal() const;   // a local import path or an absolute path
  bool IsMeta() const;    // "std", "cmd" or "all"

  // GOPATH mode: fills Pkgs by walking the source roots of the build context.
  void MatchPackages();
  // File-system patterns: fills Dirs; modRoots are the roots of the main modules.
  void MatchDirs(const std::vector<std::string>& modRoots);

private:
  std::string pattern_;
};

std::shared_ptr<Match> NewMatch(std::string_view pattern);

// An error met while matching a pattern: "PATTERN: ERR" for a literal pattern, else
// "pattern PATTERN: ERR".
class MatchError : public golib::ErrorValue {
public:
  MatchError(const Match* m, golib::error err)
      : match(m), Err(std::move(err)), pattern_(m->Pattern()), literal_(m->IsLiteral()) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*search.MatchError"; }
  std::vector<golib::error> Unwraps() const override { return {Err}; }

  const Match* match;
  golib::error Err;

private:
  std::string pattern_;
  bool literal_;
};

bool IsMetaPackage(std::string_view name);
// "./" or "../" at the start, or "." or "..".
bool IsRelativePath(std::string_view pattern);
// The first element holds no dot.
bool IsStandardImportPath(std::string_view path);

// A predicate for the limited glob in which "..." matches any string; "..." never crosses
// a vendor element that is not the last, and x/... also matches x.
std::function<bool(std::string_view)> MatchPattern(std::string_view pattern);
// Whether a path, or anything below it, can match the pattern.
std::function<bool(std::string_view)> TreeCanMatchPattern(std::string_view pattern);

// Cleans the patterns (none means "."), keeping a leading "./" and a version suffix
// ("@latest") untouched.
std::vector<std::string> CleanPatterns(const std::vector<std::string>& patterns);
// The matches of the cleaned patterns; ImportPaths also warns about patterns that matched
// nothing.
std::vector<std::shared_ptr<Match>> ImportPaths(const std::vector<std::string>& patterns,
                                                const std::vector<std::string>& modRoots);
std::vector<std::shared_ptr<Match>> ImportPathsQuiet(const std::vector<std::string>& patterns,
                                                     const std::vector<std::string>& modRoots);
// Prints "go: warning: "PATTERN" matched no packages" for each match without packages and
// without errors.
void WarnUnmatched(const std::vector<std::shared_ptr<Match>>& matches);

// path relative to dir ("." for dir itself), or "" when it is not inside, also after
// resolving the symbolic links of either.
std::string InDir(std::string_view path, std::string_view dir);

} // namespace search
