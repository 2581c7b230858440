// Version-control repositories as the module fetcher sees them: a Repo answers for tags,
// revisions, files and zips of one remote, kept as a bare working copy in the module cache
// (one per remote). git is read with careful, incremental fetching; hg, svn, bzr and fossil
// through a table of command lines. Every command goes through RunWithStdin, which
// serialises commands per directory, prints them under -x and turns failures into RunErrors;
// the process that runs them is a Runner, which tests may replace.
#pragma once

#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/time/time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace codehost {

inline constexpr int64_t MaxGoMod = 16 << 20;
inline constexpr int64_t MaxLICENSE = 16 << 20;
inline constexpr int64_t MaxZipFile = 500 << 20;

// A resolved revision.
struct RevInfo {
  std::string Name;    // complete identifier (the full commit hash)
  std::string Short;   // shortened identifier, as pseudo-versions use it
  std::string Version; // the revision as asked for, or extended to the full hash
  golib::time::Time Time;
  std::vector<std::string> Tags; // tags on this revision, sorted
};

// A reader that must be closed.
class ReadCloser : public golib::io::Reader {
public:
  virtual golib::error Close() = 0;
};

// One file read at one revision.
struct FileRev {
  std::string Rev;
  std::string Data;
  golib::error Err;
};

class Repo {
public:
  virtual ~Repo() = default;
  // Whether rev has the commit of tag as an ancestor.
  virtual golib::Result<bool> DescendsFrom(std::string_view rev, std::string_view tag) = 0;
  // The newest revision on the default branch.
  virtual golib::Result<std::shared_ptr<const RevInfo>> Latest() = 0;
  // A file's content at a revision; a file that cannot be read counts as not existing.
  virtual golib::Result<std::string> ReadFile(std::string_view rev, std::string_view file,
                                              int64_t maxSize) = 0;
  // A zip of the tree at rev (of subdir only when not empty), every entry below one top
  // directory "prefix/".
  virtual golib::Result<std::unique_ptr<ReadCloser>>
  ReadZip(std::string_view rev, std::string_view subdir, int64_t maxSize) = 0;
  // The highest tag with the prefix that is an ancestor of rev and that allowed accepts (it
  // is asked about the semantic version after the prefix; an empty one accepts every tag);
  // "" when none.
  virtual golib::Result<std::string>
  RecentTag(std::string_view rev, std::string_view prefix,
            const std::function<bool(std::string_view tag)>& allowed) = 0;
  virtual golib::Result<std::shared_ptr<const RevInfo>> Stat(std::string_view rev) = 0;
  // The tags that begin with prefix, sorted.
  virtual golib::Result<std::vector<std::string>> Tags(std::string_view prefix) = 0;
};

// "unknown revision REV"; counts as not existing.
class UnknownRevisionError final : public golib::ErrorValue {
public:
  explicit UnknownRevisionError(std::string rev) : Rev(std::move(rev)) {}
  std::string Error() const override { return "unknown revision " + Rev; }
  std::string_view TypeName() const override { return "*codehost.UnknownRevisionError"; }
  bool Is(const golib::error& target) const override;
  std::string Rev;
};

// "no commits"; counts as not existing.
extern const golib::error ErrNoCommits;

// Wraps an error so that it counts as not existing.
class notExistError final : public golib::ErrorValue {
public:
  explicit notExistError(golib::error err) : err(std::move(err)) {}
  std::string Error() const override { return err.Error(); }
  std::string_view TypeName() const override { return "codehost.notExistError"; }
  bool Is(const golib::error& target) const override;
  golib::error err;
};

// A failure to use the version-control system at all.
class VCSError final : public golib::ErrorValue {
public:
  explicit VCSError(golib::error err) : Err(std::move(err)) {}
  std::string Error() const override { return Err.Error(); }
  std::string_view TypeName() const override { return "*codehost.VCSError"; }
  golib::error Err;
};

template <typename... A> golib::error vcsErrorf(std::string_view format, const A&... a) {
  return golib::MakeError<VCSError>(golib::fmt::Errorf(format, a...));
}

// A command that failed: "CMD in DIR: ERR", then its standard error indented below it and
// a help text.
class RunError final : public golib::ErrorValue {
public:
  std::string Error() const override;
  std::string_view TypeName() const override { return "*codehost.RunError"; }
  std::vector<golib::error> Unwraps() const override { return {Err}; }
  std::string Cmd;
  golib::error Err;
  std::string Stderr;
  std::string HelpText;
};

// The process that runs a command line in a directory: its standard output and error, and
// how it failed (an *exec.ExitError for a non-zero status).
struct RunOutput {
  std::string Stdout, Stderr;
  golib::error Err;
};
class Runner {
public:
  virtual ~Runner() = default;
  virtual RunOutput Exec(const std::string& dir, golib::io::Reader* stdin,
                         const std::vector<std::string>& cmdline) = 0;
};
// The runner every command goes through (the real one unless replaced); SetRunner(nullptr)
// restores the real one. Replacing it while commands run is not allowed.
Runner& CurrentRunner();
void SetRunner(Runner* r);

// Runs cmdline (the program searched on PATH) in dir ("" for the current directory);
// standard output whatever happens, and a *RunError on failure.
golib::Result<std::string> Run(std::string_view dir, const std::vector<std::string>& cmdline);
golib::Result<std::string> RunWithStdin(std::string_view dir, golib::io::Reader* stdin,
                                        const std::vector<std::string>& cmdline);

// The working directory in the module cache for a repository of typ (no ":") named name,
// created and recorded on first use, and its lock file.
struct WorkDirResult {
  std::string dir, lockfile;
  golib::error err;
};
WorkDirResult WorkDir(std::string_view typ, std::string_view name);

// Whether every byte is 0-9 or a-f.
bool AllHex(std::string_view rev);
// The first 12 characters of a 40-digit hexadecimal hash; other revisions as they are.
std::string ShortenSHA1(std::string_view rev);

// The repository of remote for vcs ("git", "hg", "svn", "bzr", "fossil"), one per pair per
// process; a failure to create it is a *VCSError.
golib::Result<std::shared_ptr<Repo>> NewRepo(std::string_view vcs, std::string_view remote);

// Parsers of the tools' outputs (exposed for their tests and fuzzing).
golib::Result<std::shared_ptr<RevInfo>> parseGitLog(std::string_view version, std::string_view out);
// vcs is "hg", "svn", "bzr" or "fossil".
golib::Result<std::shared_ptr<RevInfo>> parseStat(std::string_view vcs, std::string_view rev,
                                                  std::string_view out);
struct svnListEntry {
  std::string Kind, Name;
  int64_t Size = 0;
};
golib::Result<std::vector<svnListEntry>> parseSvnList(std::string_view out);

} // namespace codehost
