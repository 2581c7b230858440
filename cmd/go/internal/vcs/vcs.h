// Version-control tools and the roots of import paths: which tool and repository hold an
// import path (known hosting sites by pattern, other hosts through go-import meta tags),
// whether GOVCS lets that tool be used for it, and each tool as a table of command lines
// that create, update and tag-sync checkouts, find the checkout enclosing a directory and
// read its state (revision, commit time, uncommitted changes) and its origin.
//
//   auto [root, err] = vcs::RepoRootForImportPath("git.hosting.example/o/r/pkg",
//                                                 vcs::IgnoreMod, web::SecureOnly);
//   // root->Root "git.hosting.example/o/r", root->Repo "https://git.hosting.example/o/r"
#pragma once

#include "cmd/go/internal/web/web.h"
#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/time/time.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcs {

using golib::error;
template <typename T> using Result = golib::Result<T>;

// The state of a checkout.
struct Status {
  std::string Revision;
  golib::time::Time CommitTime;
  bool Uncommitted = false;
};

// A command line of blank-separated words and the pattern whose first group is a tag in
// its output.
struct tagCmd {
  std::string cmd;
  std::string pattern;
};
// The tag of each line of a tag command's output that its pattern matches (the first group).
std::vector<std::string> tagsInOutput(const tagCmd& tc, std::string_view out);
// The tag that a tag lookup command's output names by its pattern, if it names one.
std::optional<std::string> tagLookedUp(const tagCmd& tc, std::string_view out);

// One version-control tool. Command templates are written without the program name;
// "{key}" placeholders are replaced by key/value arguments.
struct Cmd {
  std::string Name;
  std::string Cmd;
  std::vector<std::string> RootNames;
  std::vector<std::string> CreateCmd;
  std::vector<std::string> DownloadCmd;
  std::vector<tagCmd> TagCmd;
  std::vector<tagCmd> TagLookupCmd;
  std::vector<std::string> TagSyncCmd;
  std::vector<std::string> TagSyncDefault;
  std::vector<std::string> Scheme;
  std::string PingCmd;
  std::function<Result<std::string>(const vcs::Cmd&, std::string_view dir)> RemoteRepo;
  std::function<Result<std::string>(const vcs::Cmd&, std::string_view dir, std::string_view remote)>
      ResolveRepo;
  std::function<Result<vcs::Status>(const vcs::Cmd&, std::string_view dir)> Status;

  const std::string& String() const { return Name; }
  // Creates the checkout dir of repo (the commands run in dir's parent).
  error Create(std::string_view dir, std::string_view repo) const;
  // Updates the checkout dir.
  error Download(std::string_view dir) const;
  // The tags and branches of the checkout.
  Result<std::vector<std::string>> Tags(std::string_view dir) const;
  // Switches the checkout to tag, or to the default revision when tag is empty.
  error TagSync(std::string_view dir, std::string_view tag) const;
  // Whether repo answers on scheme.
  error Ping(std::string_view scheme, std::string_view repo) const;
  // Whether the repository URL's scheme is a secure one (GIT_ALLOW_PROTOCOL for git).
  bool IsSecure(std::string_view repo) const;
};

// The tools in the order FromDir tests them, and the pseudo-tool "mod" of meta tags that
// name a module proxy.
const std::vector<const Cmd*>& List();
extern const Cmd& Mod;
// The tool whose program name is cmd, or nullptr.
const Cmd* ByCmd(std::string_view cmd);

// The repository that holds an import path.
struct RepoRoot {
  std::string Repo;      // the repository URL (a proxy URL for the "mod" pseudo-tool)
  std::string Root;      // the import path of the repository root
  bool IsCustom = false; // found through a go-import meta tag
  const Cmd* VCS = nullptr;
};

enum ModuleMode { IgnoreMod = 0, PreferMod = 1 };

Result<std::shared_ptr<RepoRoot>> RepoRootForImportPath(std::string_view importPath, ModuleMode mod,
                                                        web::SecurityMode security);

// Whether GOVCS allows tool for the repository root (private roots are those GOPRIVATE
// matches); the refusal names both and points at "go help vcs".
error CheckGOVCS(const Cmd& tool, std::string_view root);

// The checkout enclosing dir (below srcRoot when that is not empty): its root directory
// and tool. Without nesting, a further checkout above it is an error unless both are git.
struct FromDirResult {
  std::string repoDir;
  const Cmd* cmd = nullptr;
  error err;
};
FromDirResult FromDir(std::string_view dir, std::string_view srcRoot, bool allowNesting);
// That no checkout other than tool's own in dir (or git's above git) encloses dir.
error CheckNested(const Cmd& tool, std::string_view dir, std::string_view srcRoot);

// One go-import meta tag.
struct metaImport {
  std::string Prefix, VCS, RepoRoot;
  friend bool operator==(const metaImport&, const metaImport&) = default;
  // vcs.metaImport{Prefix:"...", VCS:"...", RepoRoot:"..."}
  std::string GoString() const;
};

// No meta tag matched: "meta tag P did not match import path I" for each prefix.
class ImportMismatchError final : public golib::ErrorValue {
public:
  std::string Error() const override;
  std::string_view TypeName() const override { return "vcs.ImportMismatchError"; }
  std::string importPath;
  std::vector<std::string> mismatches;
};

// An error about one import path; its text names the path.
class importError final : public golib::ErrorValue {
public:
  importError(std::string path, error err) : importPath(std::move(path)), err(std::move(err)) {}
  std::string Error() const override { return err.Error(); }
  std::string_view TypeName() const override { return "*vcs.importError"; }
  std::vector<error> Unwraps() const override { return {err}; }
  const std::string& ImportPath() const { return importPath; }
  std::string importPath;
  error err;
};

// "directory %q is not using a known version control system"; counts as not existing.
class vcsNotFoundError final : public golib::ErrorValue {
public:
  explicit vcsNotFoundError(std::string dir) : dir(std::move(dir)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*vcs.vcsNotFoundError"; }
  bool Is(const error& target) const override;
  std::string dir;
};

// The go-import tags of an HTML page read leniently up to its body; exposed for tests and
// fuzzing.
Result<std::vector<metaImport>> parseMetaGoImports(golib::io::Reader& r, ModuleMode mod);
Result<metaImport> matchGoImport(const std::vector<metaImport>& imports,
                                 std::string_view importPath);

// GOVCS rules: a pattern ("private", "public" or a path-prefix glob) and the tools allowed.
struct govcsRule {
  std::string pattern;
  std::vector<std::string> allowed;
};
struct govcsConfig {
  std::vector<govcsRule> rules;
  bool allow(std::string_view path, bool isPrivate, std::string_view vcs) const;
};
Result<govcsConfig> parseGOVCS(std::string_view s);
// CheckGOVCS under an explicit configuration (the process's is GOVCS followed by
// "private:all,public:git|hg").
error checkGOVCS(const govcsConfig& config, const Cmd& tool, std::string_view root,
                 std::string_view goprivate);

// "revision:seconds" as the status commands print it.
struct revTime {
  std::string rev;
  golib::time::Time t;
};
Result<revTime> parseRevTime(std::string_view out);

} // namespace vcs
