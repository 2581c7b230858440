// The queries of go get: how arguments become queries, the checks of each one, and the texts
// of query errors, conflicts and chosen versions.
#include "cmd/go/internal/modget/modget.h"

#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/search/search.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/regexp/regexp.h"
#include "golib/strings/strings.h"

namespace modget {

namespace fmt = golib::fmt;
namespace strings = golib::strings;
using golib::error;
template <typename T> using Result = golib::Result<T>;

// Both fields are written in every branch, so a later -u fully replaces an earlier one. A bare -u
// leaves rawVersion empty and sets version to "upgrade", while -u=patch stores "patch" in both.
error upgradeFlag::Set(std::string_view s) {
  if (s == "false") {
    rawVersion.clear();
    version.clear();
  } else if (s == "true") {
    rawVersion.clear();
    version = "upgrade";
  } else {
    rawVersion = s;
    version = s;
  }
  return nullptr;
}

namespace {

// Judges by spelling alone and never touches the file system: "./x", ".." and "/x" are local,
// while "x/y" and "..." are not.
bool isLocalPattern(std::string_view p) {
  return strings::HasPrefix(p, "/") || p == "." || p == ".." || strings::HasPrefix(p, "./") ||
         strings::HasPrefix(p, "../");
}

Result<std::unique_ptr<query>> newQuery(const std::string& raw, const upgradeFlag& u) {
  auto q = std::make_unique<query>();
  q->raw = raw;
  q->pattern = raw;
  // The split is at the first '@', so a second one ends up in rawVersion and is refused like an
  // empty version: "m@" and "m@v1@v2" both fail.
  if (size_t at = raw.find('@'); at != std::string::npos) {
    q->pattern = raw.substr(0, at);
    q->rawVersion = raw.substr(at + 1);
    if (q->rawVersion.empty() || q->rawVersion.find('@') != std::string::npos)
      return {nullptr, fmt::Errorf("invalid module version syntax %q", raw)};
  }
  q->patternIsLocal = isLocalPattern(q->pattern);
  q->version = !q->rawVersion.empty() ? q->rawVersion : !u.version.empty() ? u.version : "upgrade";
  // The matchers stay empty for a literal pattern, and matchesPath and canMatchInModule take that
  // as the sign to compare paths directly.
  if (strings::Contains(q->pattern, "...")) {
    q->matchWildcard = search::MatchPattern(q->pattern);
    q->canMatchWildcardInModule = search::TreeCanMatchPattern(q->pattern);
  }
  if (error err = q->validate())
    return {nullptr, err};
  return {std::move(q), nullptr};
}

Result<bool> mentions(std::string_view text, const std::string& expr) {
  return golib::regexp::MatchString(expr, text);
}

} // namespace

std::vector<std::unique_ptr<query>> parseArgs(const std::vector<std::string>& rawArgs,
                                              const upgradeFlag& u) {
  std::vector<std::unique_ptr<query>> queries;
  for (const std::string& arg : search::CleanPatterns(rawArgs)) {
    auto [q, err] = newQuery(arg, u);
    if (err) {
      // A bad argument is recorded and skipped, so one run reports the problems of all arguments
      // before ExitIfErrors ends the command.
      base::Errorf("go: %v", err);
      continue;
    }
    // A package path may itself end in ".go", so with a slash the argument is refused only if a
    // non-directory of that name exists. Without a slash it is refused outright.
    if (q->rawVersion.empty() && strings::HasSuffix(arg, ".go")) {
      if (arg.find('/') == std::string::npos) {
        base::Errorf("go: %s: arguments must be package or module paths", arg);
        continue;
      }
      auto [fi, serr] = golib::os::Stat(arg);
      if (!serr && !fi.IsDir()) {
        base::Errorf("go: %s exists as a file, but 'go get' requires package arguments", arg);
        continue;
      }
    }
    queries.push_back(std::move(q));
  }
  // With no arguments the query is the current directory, and has no text of its own.
  if (rawArgs.empty() && queries.size() == 1)
    queries[0]->raw.clear();
  base::ExitIfErrors();
  return queries;
}

error query::validate() const {
  if (patternIsLocal) {
    if (!rawVersion.empty())
      return fmt::Errorf("can't request explicit version %q of path %q in main module", rawVersion,
                         pattern);
    return nullptr;
  }
  if (pattern == "all") {
    if (!modload::HasModRoot())
      return fmt::Errorf("cannot match \"all\": %v", modload::ErrNoModRoot);
    if (version != "upgrade" && version != "patch")
      return golib::MakeError<modload::QueryUpgradesAllError>(modload::MainModules->Versions(),
                                                              version);
    return nullptr;
  }
  if (search::IsMetaPackage(pattern) && !rawVersion.empty())
    return fmt::Errorf("can't request explicit version of standard-library pattern %q", pattern);
  return nullptr;
}

bool query::isWildcard() const {
  return matchWildcard || (patternIsLocal && strings::Contains(pattern, "..."));
}

bool query::matchesPath(std::string_view path) const {
  return matchWildcard ? matchWildcard(path) : path == pattern;
}

// Without a wildcard, the module path must equal the pattern or be a prefix of it that ends at a
// slash: "a/b/c" can be in module "a/b", but "a/bc" cannot.
bool query::canMatchInModule(std::string_view mpath) const {
  if (canMatchWildcardInModule)
    return canMatchWildcardInModule(mpath);
  return pattern == mpath || (strings::HasPrefix(pattern, mpath) && pattern.size() > mpath.size() &&
                              pattern[mpath.size()] == '/');
}

// The path is claimed under the lock before f runs, so a second caller returns at once, perhaps
// before the candidate is stored. f runs unlocked, letting different paths be looked up in
// parallel; candidates are therefore in order of completion.
void query::pathOnce(const std::string& path, const std::function<pathSet()>& f) {
  {
    std::lock_guard lock(candidatesMu);
    if (!pathSeen.insert(path).second)
      return;
  }
  pathSet cs = f();
  std::lock_guard lock(candidatesMu);
  candidates.push_back(std::move(cs));
}

std::string query::ResolvedString(const module::Version& m) const {
  if (m.Path != pattern) {
    if (m.Version != version)
      return fmt::Sprintf("%v (matching %s@%s)", m, pattern, version);
    return fmt::Sprintf("%v (matching %s)", m, raw);
  }
  if (m.Version != version)
    return fmt::Sprintf("%s@%s (%s)", m.Path, m.Version, version);
  return raw;
}

// Both reasons are dereferenced, so they must be non-null and the queries must outlive the error.
std::string conflictError::Error() const {
  auto side = [](const versionReason& vr) {
    if (vr.version != vr.reason->version)
      return fmt::Sprintf("%s@%s (%s)", vr.reason->pattern, vr.version, vr.reason->version);
    return vr.reason->raw;
  };
  std::string prefix;
  if (mPath != proposed.reason->pattern)
    prefix = fmt::Sprintf("for module %s, ", mPath);
  return fmt::Sprintf("%s%s conflicts with %s", prefix, side(proposed), side(conflict));
}

void reportError(const query& q, const error& err) {
  std::string text = err.Error();
  // The pattern must stand between delimiters or line ends, so "example.com/m" is not found inside
  // "example.com/mod". QuoteMeta keeps its dots literal.
  std::string patternRE =
      "(?m)(?:[ \t(\"`]|^)" + golib::regexp::QuoteMeta(q.pattern) + "(?:[ @:;)\"`]|$)";
  if (auto [ok, _] = mentions(text, patternRE); ok) {
    std::string versionRE =
        "(?m)(?:[ @(\"`]|^)" + golib::regexp::QuoteMeta(q.version) + "(?:[ :;)\"`]|$)";
    auto [vok, _2] = mentions(text, versionRE);
    // A version the user did not type need not appear in the text; a typed one must, or the
    // argument is put in front.
    if (q.rawVersion.empty() || vok) {
      base::Errorf("go: %s", text);
      return;
    }
  }
  if (q.raw.empty())
    base::Errorf("go: %s", text);
  else
    base::Errorf("go: %s: %s", q.raw, text);
}

} // namespace modget
