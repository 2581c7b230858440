// The repositories of hg, svn, bzr and fossil, driven by one table of command lines and
// output parsers per tool. Only what the table says is asked of a tool; revisions are read
// locally when they can be trusted there and after one fetch otherwise.
#include "cmd/go/internal/modfetch/codehost/internal.h"

#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"
#include "golib/encoding/xml/xml.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/regexp/regexp.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/time/time.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace codehost {

using namespace golib;

namespace {

using Cmdline = std::vector<std::string>;

// Drives four version control tools through one table: each row holds functions that build command
// lines and the patterns that read the listings. newVCSRepo picks the row, makes the local copy if
// the tool has an init command, and returns a vcsRepo that runs the row's commands in its work
// directory. Stat feeds the output to parseStat, which hands it to the parser for that tool, while
// ReadZip leaves a temporary file behind a reader that deletes it on close. The repository methods
// take mu before they run a command or touch the lazily loaded tags and branches, so the private
// helpers expect it to be held.
struct vcsCmd {
  std::string vcs;
  std::function<Cmdline(const std::string& remote)> init; // none when empty
  std::function<Cmdline(const std::string& remote)> tags;
  // Must be set in each row: loadTags and vcsListed use it without a null test. branchRE is needed
  // just where branches is set.
  std::shared_ptr<regexp::Regexp> tagRE;
  std::function<Cmdline(const std::string& remote)> branches; // none when empty
  std::shared_ptr<regexp::Regexp> branchRE;
  std::shared_ptr<regexp::Regexp> badLocalRevRE; // none when null
  std::function<Cmdline(const std::string& rev, const std::string& remote)> statLocal;
  // The tool's own name for the newest revision, put in place of "latest" before a command line is
  // built.
  std::string latest;
  Cmdline fetch; // none when empty
  std::function<Cmdline(const std::string& rev, const std::string& file, const std::string& remote)>
      readFile;
  std::function<Cmdline(const std::string& rev, const std::string& subdir,
                        const std::string& remote, const std::string& target)>
      readZip;
  // Used in preference to readZip when set. It writes the archive itself, which lets ReadZip count
  // the bytes as they come.
  std::function<error(io::Writer& dst, const std::string& workDir, const std::string& rev,
                      const std::string& subdir, const std::string& remote)>
      doReadZip;
};

error svnReadZip(io::Writer& dst, const std::string& workDir, const std::string& rev,
                 const std::string& subdir, const std::string& remote);

// The table is allocated once and not freed, so the vcsCmd pointers that repositories keep stay
// valid until the process ends.
const std::map<std::string, vcsCmd>& vcsCmds() {
  static const auto* table = new std::map<std::string, vcsCmd>{
      {"hg",
       {
           .vcs = "hg",
           .init = [](const std::string& remote) -> Cmdline {
             // -U leaves out the working files; contents are read from the history with "hg cat"
             // and "hg archive".
             return {"hg", "clone", "-U", "--", remote, "."};
           },
           .tags = [](const std::string&) -> Cmdline {
             return {"hg", "tags", "-q"};
           },
           .tagRE = regexp::MustCompile(R"((?m)^[^\n]+$)"),
           .branches = [](const std::string&) -> Cmdline {
             // -c lists closed branches too, so that their names also count as moving in Stat.
             return {"hg", "branches", "-c", "-q"};
           },
           .branchRE = regexp::MustCompile(R"((?m)^[^\n]+$)"),
           .badLocalRevRE = regexp::MustCompile(R"((?m)^(tip)$)"),
           .statLocal = [](const std::string& rev, const std::string&) -> Cmdline {
             // hgdate prints two numbers, the Unix time and the zone offset, so the tags start at
             // the fourth field, where hgParseStat looks for them.
             return {"hg", "log", "-l1", "-r", rev, "--template", "{node} {date|hgdate} {tags}"};
           },
           .latest = "tip",
           .fetch = {"hg", "pull", "-f"},
           .readFile = [](const std::string& rev, const std::string& file,
                          const std::string&) -> Cmdline {
             return {"hg", "cat", "-r", rev, file};
           },
           .readZip = [](const std::string& rev, const std::string& subdir, const std::string&,
                         const std::string& target) -> Cmdline {
             Cmdline c = {"hg",          "archive", "-t", "zip",
                          "--no-decode", "-r",      rev,  "--prefix=prefix/"};
             if (!subdir.empty()) {
               c.push_back("-I");
               c.push_back(subdir + "/**");
             }
             c.push_back("--");
             c.push_back(target);
             return c;
           },
       }},
      {"svn",
       {
           .vcs = "svn",
           .tags = [](const std::string& remote) -> Cmdline {
             // Follows the usual svn layout, where tags sit beside trunk: REPO/trunk is listed at
             // REPO/tags. A remote without that suffix gets /tags added.
             return {"svn", "list", "--",
                     std::string(strings::TrimSuffix(remote, "/trunk")) + "/tags"};
           },
           .tagRE = regexp::MustCompile(R"((?m)^(.*?)/?$)"),
           .statLocal = [](const std::string& rev, const std::string& remote) -> Cmdline {
             // "@5" pins the URL to revision 5. Without a suffix svn reads the newest one. There
             // is no local copy, so this asks the server each time.
             std::string suffix = rev == "latest" ? "" : "@" + rev;
             return {"svn", "log", "-l1", "--xml", "--", remote + suffix};
           },
           .latest = "latest",
           .readFile = [](const std::string& rev, const std::string& file,
                          const std::string& remote) -> Cmdline {
             return {"svn", "cat", "--", remote + "/" + file + "@" + rev};
           },
           .doReadZip = svnReadZip,
       }},
      {"bzr",
       {
           .vcs = "bzr",
           .init = [](const std::string& remote) -> Cmdline {
             // The work directory exists before the command runs in it, which bzr would refuse
             // without --use-existing-dir.
             return {"bzr", "branch", "--use-existing-dir", "--", remote, "."};
           },
           .tags = [](const std::string&) -> Cmdline {
             return {"bzr", "tags"};
           },
           .tagRE = regexp::MustCompile(R"((?m)^\S+)"),
           .badLocalRevRE = regexp::MustCompile(R"(^revno:-)"),
           .statLocal = [](const std::string& rev, const std::string&) -> Cmdline {
             return {"bzr", "log", "-l1", "--long", "--show-ids", "-r", rev};
           },
           .latest = "revno:-1",
           .fetch = {"bzr", "pull", "--overwrite-tags"},
           .readFile = [](const std::string& rev, const std::string& file,
                          const std::string&) -> Cmdline {
             return {"bzr", "cat", "-r", rev, file};
           },
           .readZip = [](const std::string& rev, const std::string& subdir, const std::string&,
                         const std::string& target) -> Cmdline {
             Cmdline c = {"bzr", "export",         "--format=zip", "-r",
                          rev,   "--root=prefix/", "--",           target};
             if (!subdir.empty())
               c.push_back("./" + subdir);
             return c;
           },
       }},
      {"fossil",
       {
           .vcs = "fossil",
           .init = [](const std::string& remote) -> Cmdline {
             // The clone is a single file whose name, "." plus the tool's name, is also what
             // newVCSRepo tests to see whether setup was done.
             return {"fossil", "clone", "--", remote, ".fossil"};
           },
           .tags = [](const std::string&) -> Cmdline {
             return {"fossil", "tag", "-R", ".fossil", "list"};
           },
           // Tags of fossil repositories are not read yet: the pattern matches nothing a
           // tag listing holds.
           .tagRE = regexp::MustCompile("XXXTODO"),
           .statLocal = [](const std::string& rev, const std::string&) -> Cmdline {
             return {"fossil", "info", "-R", ".fossil", rev};
           },
           .latest = "trunk",
           .fetch = {"fossil", "pull", "-R", ".fossil"},
           .readFile = [](const std::string& rev, const std::string& file, const std::string&)
               -> Cmdline { return {"fossil", "cat", "-R", ".fossil", "-r", rev, file}; },
           .readZip = [](const std::string& rev, const std::string& subdir, const std::string&,
                         const std::string& target) -> Cmdline {
             Cmdline c = {"fossil", "zip", "-R", ".fossil", "--name", "prefix"};
             // fossil reads these characters in an include pattern as glob syntax.
             if (!subdir.empty() && subdir.find_first_of("*?[],") == std::string::npos) {
               c.push_back("--include");
               c.push_back(subdir);
             }
             c.push_back("--");
             c.push_back(rev);
             c.push_back(target);
             return c;
           },
       }},
  };
  return *table;
}

// Writes at most N more bytes to W; a write that does not fit writes what fits, then fails.
class limitedWriter final : public io::Writer {
public:
  limitedWriter(io::Writer& w, int64_t n, error limitErr)
      : W(w), N(n), ErrLimitReached(std::move(limitErr)) {}
  io::IOResult Write(std::string_view p) override {
    if (static_cast<int64_t>(p.size()) > N) {
      // With N = 10 a write of 12 bytes passes on 10 and returns ErrLimitReached. The max guards
      // the conversion to size_t, where a negative N would become a huge length. An error of W
      // itself takes precedence over the limit.
      auto [n, err] = W.Write(p.substr(0, static_cast<size_t>(std::max<int64_t>(N, 0))));
      N -= static_cast<int64_t>(n);
      return {n, err ? err : ErrLimitReached};
    }
    auto [n, err] = W.Write(p);
    N -= static_cast<int64_t>(n);
    return {n, err};
  }
  io::Writer& W;
  int64_t N;
  error ErrLimitReached;
};

// An open file removed when it is closed.
class deleteCloser final : public ReadCloser {
public:
  explicit deleteCloser(std::unique_ptr<os::File> f) : f_(std::move(f)) {}
  ~deleteCloser() override {
    if (f_)
      (void)Close();
  }
  io::IOResult Read(std::span<char> p) override { return f_->Read(p); }
  // The file is closed before it is removed, since Windows does not delete an open file. Resetting
  // f_ makes a second Close return ErrClosed and keeps the destructor from closing again.
  error Close() override {
    if (!f_)
      return os::ErrClosed;
    error err = f_->Close();
    os::Remove(f_->Name());
    f_.reset();
    return err;
  }

private:
  std::unique_ptr<os::File> f_;
};

class vcsRepo final : public Repo {
public:
  vcsRepo(std::string remote, const vcsCmd* cmd, std::string dir, std::string lockfile)
      : remote(std::move(remote)), cmd(cmd), dir(std::move(dir)),
        mu(std::move(lockfile), os::NoFollow) {}

  Result<bool> DescendsFrom(std::string_view rev, std::string_view tag) override;
  Result<std::shared_ptr<const RevInfo>> Latest() override { return Stat("latest"); }
  Result<std::string> ReadFile(std::string_view rev, std::string_view file,
                               int64_t maxSize) override;
  Result<std::unique_ptr<ReadCloser>> ReadZip(std::string_view rev, std::string_view subdir,
                                              int64_t maxSize) override;
  Result<std::string> RecentTag(std::string_view rev, std::string_view prefix,
                                const std::function<bool(std::string_view)>& allowed) override;
  Result<std::shared_ptr<const RevInfo>> Stat(std::string_view rev) override;
  Result<std::vector<std::string>> Tags(std::string_view prefix) override;

  std::string remote;
  // Points into the table of vcsCmds and is not owned.
  const vcsCmd* cmd;
  std::string dir;
  lockedfile::Mutex mu;

private:
  // Under mu.
  void loadTags();
  void loadBranches();
  Result<std::shared_ptr<const RevInfo>> statLocal(const std::string& rev);

  std::once_flag tagsOnce;
  std::set<std::string> tags;
  std::once_flag branchesOnce;
  std::set<std::string> branches;
  // One fetch serves the whole life of the object; its error is kept and returned by each later
  // Stat that gets as far as needing it.
  std::once_flag fetchOnce;
  error fetchErr;
};

// Every match of re in out: its first group when it has one, else the whole match.
std::vector<std::string> matches(const regexp::Regexp& re, std::string_view out) {
  std::vector<std::string> found;
  for (const auto& m : re.FindAllStringSubmatch(out, -1)) {
    // The svn pattern has a group that leaves off the trailing slash, so "v1.0/" gives "v1.0"; the
    // hg and bzr patterns have none and give the whole match. The svn pattern also matches blank
    // lines, which the test below drops.
    const std::string& s = m.size() > 1 ? m[1] : m[0];
    if (!s.empty())
      found.push_back(s);
  }
  return found;
}

// The matches of re in a listing of cmd's, less those that must not be read locally.
std::vector<std::string> listed(const vcsCmd& cmd, const regexp::Regexp& re, std::string_view out) {
  std::vector<std::string> names;
  for (std::string& name : matches(re, out))
    if (!(cmd.badLocalRevRE && cmd.badLocalRevRE->MatchString(name)))
      names.push_back(std::move(name));
  return names;
}

// The caller holds mu. A listing that fails leaves the set empty and is not repeated, so Tags then
// answers with an empty list and no error.
void vcsRepo::loadTags() {
  std::call_once(tagsOnce, [&] {
    auto [out, err] = Run(dir, cmd->tags(remote));
    if (err)
      return;
    for (std::string& tag : listed(*cmd, *cmd->tagRE, out))
      tags.insert(std::move(tag));
  });
}

void vcsRepo::loadBranches() {
  std::call_once(branchesOnce, [&] {
    if (!cmd->branches)
      return;
    auto [out, err] = Run(dir, cmd->branches(remote));
    if (err)
      return;
    for (std::string& b : listed(*cmd, *cmd->branchRE, out))
      branches.insert(std::move(b));
  });
}

Result<std::vector<std::string>> vcsRepo::Tags(std::string_view prefix) {
  lockHeld held(mu);
  if (held.Err)
    return {{}, held.Err};
  loadTags();
  std::vector<std::string> list;
  for (const std::string& tag : tags)
    if (strings::HasPrefix(tag, prefix))
      list.push_back(tag);
  return {list, nullptr};
}

// Whatever makes the command fail is reported as an unknown revision, while output that does not
// parse keeps the parser's error.
Result<std::shared_ptr<const RevInfo>> vcsRepo::statLocal(const std::string& rev) {
  auto [out, err] = Run(dir, cmd->statLocal(rev, remote));
  if (err)
    return {nullptr, MakeError<UnknownRevisionError>(rev)};
  auto [info, perr] = parseStat(cmd->vcs, rev, out);
  return {info, perr};
}

// Reads a fixed revision locally first and fetches only if that fails; a moving name is always
// fetched before it is read. Tools without a fetch command simply run the same query again.
Result<std::shared_ptr<const RevInfo>> vcsRepo::Stat(std::string_view revArg) {
  std::string rev(revArg);
  if (looksLikeOption(rev))
    return {nullptr, MakeError<UnknownRevisionError>(rev)};
  lockHeld held(mu);
  if (held.Err)
    return {nullptr, held.Err};
  if (rev == "latest")
    rev = cmd->latest;
  loadBranches();
  // A branch or a moving name ("tip") may have moved on the remote: ask it first.
  bool trusted =
      !(cmd->badLocalRevRE && cmd->badLocalRevRE->MatchString(rev)) && !branches.count(rev);
  if (trusted) {
    auto [info, err] = statLocal(rev);
    if (!err)
      return {info, nullptr};
  }
  // Later calls skip the fetch and read what the first one brought.
  std::call_once(fetchOnce, [&] {
    if (!cmd->fetch.empty())
      fetchErr = Run(dir, cmd->fetch).err;
  });
  if (fetchErr)
    return {nullptr, fetchErr};
  auto [info, err] = statLocal(rev);
  if (err)
    return {nullptr, err};
  if (!trusted) {
    // A moving name must not be recorded as the version, so it is replaced by the revision it
    // stands for now. The change is made on a copy because the result is const.
    auto named = std::make_shared<RevInfo>(*info);
    named->Version = named->Name;
    return {named, nullptr};
  }
  return {info, nullptr};
}

Result<std::string> vcsRepo::ReadFile(std::string_view revArg, std::string_view file, int64_t) {
  std::string rev(revArg);
  // Stat translates "latest" by itself, but the command line below needs the tool's own name too.
  if (rev == "latest")
    rev = cmd->latest;
  // Stat takes mu, so it has to finish before the lock is taken here. Its call also fetches a
  // revision that is not yet in the local copy.
  if (auto [info, err] = Stat(rev); err)
    return {"", err};
  lockHeld held(mu);
  if (held.Err)
    return {"", held.Err};
  auto [out, err] = Run(dir, cmd->readFile(rev, std::string(file), remote));
  if (err)
    return {"", os::ErrNotExist};
  return {std::move(out), nullptr};
}

Result<std::string> vcsRepo::RecentTag(std::string_view, std::string_view,
                                       const std::function<bool(std::string_view)>&) {
  lockHeld held(mu);
  if (held.Err)
    return {"", held.Err};
  return {"", vcsErrorf("RecentTag not implemented")};
}

Result<bool> vcsRepo::DescendsFrom(std::string_view, std::string_view) {
  lockHeld held(mu);
  if (held.Err)
    return {false, held.Err};
  return {false, vcsErrorf("DescendsFrom not implemented")};
}

// Runs the tool on rev as given, without a Stat, so the revision must already be in the local copy
// for tools that keep one.
Result<std::unique_ptr<ReadCloser>> vcsRepo::ReadZip(std::string_view revArg,
                                                     std::string_view subdirArg, int64_t maxSize) {
  if (!cmd->readZip && !cmd->doReadZip)
    return {nullptr, vcsErrorf("ReadZip not implemented for %s", cmd->vcs)};
  std::string rev(revArg), subdir(subdirArg);
  if (looksLikeOption(rev))
    return {nullptr, MakeError<UnknownRevisionError>(rev)};
  lockHeld held(mu);
  if (held.Err)
    return {nullptr, held.Err};
  if (rev == "latest")
    rev = cmd->latest;
  auto [f, terr] = os::CreateTemp("", "go-readzip-*.zip");
  if (terr)
    return {nullptr, terr};
  // Kept apart from f because the tool writes by name and f is closed before the result is opened.
  std::string name = f->Name();
  error err;
  if (cmd->doReadZip) {
    // The limit counts encoded zip bytes as they are written, so an archive that is too large
    // stops early with this error.
    limitedWriter lw(*f, maxSize, errors::New("ReadZip: encoded file exceeds allowed size"));
    err = cmd->doReadZip(lw, dir, rev, subdir, remote);
  } else if (cmd->vcs == "fossil") {
    // fossil writes the zip in the current directory: run it beside the temporary file,
    // with the repository named by its absolute path.
    Cmdline args = cmd->readZip(rev, subdir, remote, filepath::Base(name));
    // The table names the repository relative to the work directory, which is not where this
    // command runs.
    for (std::string& a : args)
      if (a == ".fossil")
        a = filepath::Join(dir, ".fossil");
    err = Run(filepath::Dir(name), args).err;
  } else {
    err = Run(dir, cmd->readZip(rev, subdir, remote, name)).err;
  }
  // The tool may have replaced the file: read what the name holds now.
  f->Close();
  if (!err) {
    auto [opened, oerr] = os::Open(name);
    // From here the returned reader owns the file and removes it; on the other paths the removal
    // below does.
    if (!oerr)
      return {std::make_unique<deleteCloser>(std::move(opened)), nullptr};
    err = oerr;
  }
  os::Remove(name);
  return {nullptr, err};
}

// Builds the zip from two svn commands, since svn has no archive command: a listing says which
// files belong in it and an export supplies their contents. The caller holds the lock, which keeps
// the shared export directory to one call at a time.
error svnReadZip(io::Writer& dst, const std::string& workDir, const std::string& rev,
                 const std::string& subdir, const std::string& remote) {
  std::string remotePath = remote;
  if (!subdir.empty())
    remotePath += "/" + subdir;
  auto [out, err] = Run(workDir, {"svn", "list", "--non-interactive", "--xml", "--incremental",
                                  "--recursive", "--revision", rev, "--", remotePath});
  if (err)
    return err;
  auto [entries, perr] = parseSvnList(out);
  if (perr)
    return perr;

  std::string exportDir = filepath::Join(workDir, "export");
  // svn export refuses a target that exists, so the remains of an interrupted run are cleared
  // first.
  if (error rerr = os::RemoveAll(exportDir))
    return rerr;
  // Removes the export on each way out. It holds a reference to exportDir and is declared after
  // it, so it is destroyed while the string is still there.
  struct cleanup {
    const std::string& d;
    ~cleanup() { os::RemoveAll(d); }
  } removeExport{exportDir};
  // Expanded keywords or the platform's own line endings would alter the contents and could break
  // the size check below. Externals are left out of the export because the listing does not hold
  // them either.
  if (auto [eout, eerr] =
          Run(workDir, {"svn", "export", "--non-interactive", "--quiet", "--native-eol", "LF",
                        "--ignore-externals", "--ignore-keywords", "--revision", rev, "--",
                        remotePath, exportDir});
      eerr)
    return eerr;

  // Zip names start with the last element of the remote: REPO/trunk with subdir "a" and the file
  // "b.go" gives trunk/a/b.go. Listed names are relative to remotePath, hence the subdir in the
  // base.
  std::string basePath = path::Join(path::Base(remote), subdir);
  zip::Writer zw(dst);
  for (const svnListEntry& e : entries) {
    // Directories get no entry of their own; the paths of their files imply them.
    if (e.Kind != "file")
      continue;
    auto [zf, cerr] = zw.Create(path::Join(basePath, e.Name));
    if (cerr)
      return cerr;
    auto [f, oerr] = os::Open(filepath::Join(exportDir, e.Name));
    if (oerr) {
      if (os::IsNotExist(oerr))
        return vcsErrorf("file reported by 'svn list', but not written by 'svn export': %s",
                         e.Name);
      return vcsErrorf("error opening file created by 'svn export': %v", oerr);
    }
    auto [n, copyErr] = io::Copy(*zf, *f);
    f->Close();
    if (copyErr)
      return copyErr;
    // Listing and export are separate commands, so a difference in size shows that they did not
    // deliver the same contents.
    if (n != e.Size)
      return vcsErrorf("file size differs between 'svn list' and 'svn export': file %s listed "
                       "as %v bytes, but exported as %v bytes",
                       e.Name, e.Size, n);
  }
  // Close writes the zip's central directory, without which the archive cannot be read, so its
  // error counts as a failure of the whole.
  return zw.Close();
}

} // namespace

// Applies the same filter as the repository does, without running a tool. An unknown vcs makes
// at() throw, so callers must pass a name from the table.
vcsListing vcsListed(std::string_view vcs, std::string_view tagsOut, std::string_view branchesOut) {
  const vcsCmd& cmd = vcsCmds().at(std::string(vcs));
  vcsListing found;
  found.tags = listed(cmd, *cmd.tagRE, tagsOut);
  if (cmd.branches)
    found.branches = listed(cmd, *cmd.branchRE, branchesOut);
  return found;
}

// The remote goes through redactArg in both messages so that a password in the URL is not shown.
Result<std::shared_ptr<Repo>> newVCSRepo(std::string_view vcs, std::string_view remote) {
  auto it = vcsCmds().find(std::string(vcs));
  if (it == vcsCmds().end())
    return {nullptr, fmt::Errorf("unknown vcs: %s %s", vcs, redactArg(remote))};
  if (remote.find("://") == std::string_view::npos)
    return {nullptr, fmt::Errorf("invalid vcs remote: %s %s", vcs, redactArg(remote))};
  const vcsCmd& cmd = it->second;
  WorkDirResult wd = WorkDir("vcs1." + std::string(vcs), remote);
  if (wd.err)
    return {nullptr, wd.err};
  auto r = std::make_shared<vcsRepo>(std::string(remote), &cmd, wd.dir, wd.lockfile);
  // svn has no init command and keeps no local copy, so neither the lock nor the test is needed
  // for it.
  if (cmd.init) {
    lockHeld held(r->mu);
    if (held.Err)
      return {nullptr, held.Err};
    if (auto [st, serr] = os::Stat(filepath::Join(wd.dir, "." + std::string(vcs))); serr) {
      if (auto [out, err] = Run(wd.dir, cmd.init(r->remote)); err) {
        // A clone that broke off may have left the marker behind, and the next call would then
        // take it for complete.
        os::RemoveAll(wd.dir);
        return {nullptr, err};
      }
    }
  }
  return {r, nullptr};
}

// Output parsers.

namespace {

Result<std::shared_ptr<RevInfo>> hgParseStat(std::string_view rev, std::string_view out) {
  auto [f, info, err] = parseHashTimeLine("hg", out, 3);
  if (err)
    return {nullptr, err};
  // Fields 3 on are the tags; "tip" moves and names no release.
  for (size_t i = 3; i < f.size(); i++)
    if (f[i] != "tip")
      info->Tags.push_back(f[i]);
  std::sort(info->Tags.begin(), info->Tags.end());
  // Version starts as the hash. A request that is a prefix of it keeps the full hash, and anything
  // else, such as the tag v1.0, is kept as asked.
  if (!strings::HasPrefix(info->Name, rev))
    info->Version = std::string(rev);
  return {info, nullptr};
}

// The text inside the current element, up to its end (nested elements' text included).
Result<std::string> elementText(xml::Decoder& d) {
  std::string text;
  // Starts at depth 1 because the caller has already read the opening tag. In "a<b>c</b>d" the
  // depth goes 1, 2, 1 and the text becomes "acd"; the element's own end tag brings it to 0 and is
  // consumed as well.
  for (int depth = 1; depth > 0;) {
    auto [tok, err] = d.Token();
    if (err)
      return {"", err};
    if (std::holds_alternative<xml::StartElement>(tok))
      depth++;
    else if (std::holds_alternative<xml::EndElement>(tok))
      depth--;
    else if (auto* cd = std::get_if<xml::CharData>(&tok))
      text += cd->Data;
  }
  return {text, nullptr};
}

Result<std::shared_ptr<RevInfo>> svnParseStat(std::string_view rev, std::string_view out) {
  auto fail = [&](const error& err) -> Result<std::shared_ptr<RevInfo>> {
    return {nullptr, vcsErrorf("unexpected response from svn log --xml: %v\n%s", err, out)};
  };
  bytes::Buffer r{std::string(out)};
  xml::Decoder d(r);
  std::string revision, date;
  bool inEntry = false, seen = false;
  for (;;) {
    auto [tok, err] = d.Token();
    if (err) {
      if (err == io::ErrEOF)
        break;
      return fail(err);
    }
    if (auto* start = std::get_if<xml::StartElement>(&tok)) {
      // Only the first logentry counts; later ones leave inEntry false, so their dates cannot
      // overwrite the first.
      if (start->Name.Local == "logentry" && !seen) {
        inEntry = seen = true;
        if (const std::string* v = start->Get("revision"))
          revision = *v;
      } else if (inEntry && start->Name.Local == "date") {
        auto [text, terr] = elementText(d);
        if (terr)
          return fail(terr);
        date = text;
      }
    } else if (auto* end = std::get_if<xml::EndElement>(&tok)) {
      if (end->Name.Local == "logentry")
        inEntry = false;
    }
  }
  if (!seen)
    return fail(errors::New("no logentry element"));
  // A missing revision attribute leaves the string empty, which fails here; a missing date fails
  // in the same way at the time parse.
  auto [n, nerr] = strconv::ParseInt(strings::TrimSpace(revision), 10, 64);
  if (nerr)
    return fail(nerr);
  auto [t, terr] = time::Parse(time::RFC3339, date);
  if (terr)
    return fail(terr);
  auto info = std::make_shared<RevInfo>();
  info->Name = std::to_string(n);
  // Revision 42 becomes "000000000042". The fixed width makes text order agree with number order
  // up to twelve digits.
  info->Short = fmt::Sprintf("%012d", n);
  info->Time = t.UTC();
  info->Version = std::string(rev);
  return {info, nullptr};
}

// Reads the header lines "key: value" up to the first line that is not one, and needs both revno
// and timestamp from them.
Result<std::shared_ptr<RevInfo>> bzrParseStat(std::string_view rev, std::string_view out) {
  int64_t revno = 0;
  time::Time tm;
  bool haveTime = false;
  for (const std::string& line : strings::Split(out, "\n")) {
    // The separator line of dashes comes before the header.
    if (!line.empty() && line[0] == '-')
      continue;
    // The commit message is indented below the header, so stopping here keeps a message line such
    // as "revno: 7" from being read as a field.
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line.find(':') == std::string::npos)
      break;
    auto kv = strings::Cut(line, ":");
    std::string_view key = kv.before;
    std::string_view val = strings::TrimSpace(kv.after);
    if (key == "revno") {
      // The number may be followed by a note: "12 [merge]" is cut at the space to "12". Without a
      // space find returns npos and substr takes the whole value.
      std::string_view num = val.substr(0, val.find(' '));
      auto [n, err] = strconv::ParseInt(num, 10, 64);
      if (err)
        return {nullptr, vcsErrorf("unexpected revno from bzr log: %q", line)};
      revno = n;
    } else if (key == "timestamp") {
      // The value starts with a weekday, as in "Wed 2020-01-15 10:00:00 +0100", which the layout
      // below does not cover, so parsing begins after the first space.
      size_t sp = val.find(' ');
      if (sp == std::string_view::npos)
        return {nullptr, vcsErrorf("unexpected timestamp from bzr log: %q", line)};
      auto [t, err] = time::Parse("2006-01-02 15:04:05 -0700", val.substr(sp + 1));
      if (err)
        return {nullptr, vcsErrorf("unexpected timestamp from bzr log: %q", line)};
      tm = t.UTC();
      haveTime = true;
    }
  }
  // Zero stands for "no revno line seen", so a listing that reports revision 0 is refused as well.
  if (revno == 0 || !haveTime)
    return {nullptr, vcsErrorf("unexpected response from bzr log: %q", out)};
  auto info = std::make_shared<RevInfo>();
  info->Name = std::to_string(revno);
  info->Short = fmt::Sprintf("%012d", revno);
  info->Time = tm;
  info->Version = std::string(rev);
  return {info, nullptr};
}

// The first line that starts with "uuid:" or "hash:" decides the result, whether it parses or not.
Result<std::shared_ptr<RevInfo>> fossilParseStat(std::string_view rev, std::string_view out) {
  for (const std::string& line : strings::Split(out, "\n")) {
    if (!strings::HasPrefix(line, "uuid:") && !strings::HasPrefix(line, "hash:"))
      continue;
    std::vector<std::string> f = strings::Fields(line);
    // The five fields are the label, the hash, the date, the time and "UTC". The zone is checked
    // here because the layout below has none and the time is taken as UTC.
    if (f.size() != 5 || f[1].size() != 40 || f[4] != "UTC")
      return {nullptr, vcsErrorf("unexpected response from fossil info: %q", line)};
    auto [t, err] = time::Parse("2006-01-02 15:04:05", f[2] + " " + f[3]);
    if (err)
      return {nullptr, vcsErrorf("unexpected response from fossil info: %q", line)};
    const std::string& hash = f[1];
    auto info = std::make_shared<RevInfo>();
    info->Name = hash;
    info->Short = ShortenSHA1(hash);
    info->Time = t.UTC();
    info->Version = strings::HasPrefix(hash, rev) ? hash : std::string(rev);
    return {info, nullptr};
  }
  return {nullptr, vcsErrorf("unexpected response from fossil info: %q", out)};
}

} // namespace

Result<std::shared_ptr<RevInfo>> parseStat(std::string_view vcs, std::string_view rev,
                                           std::string_view out) {
  if (vcs == "hg")
    return hgParseStat(rev, out);
  if (vcs == "svn")
    return svnParseStat(rev, out);
  if (vcs == "bzr")
    return bzrParseStat(rev, out);
  if (vcs == "fossil")
    return fossilParseStat(rev, out);
  return {nullptr, fmt::Errorf("unknown vcs: %s", vcs)};
}

// Collects entries from the XML listing. Entries that are not files are returned too, and
// svnReadZip passes over them.
Result<std::vector<svnListEntry>> parseSvnList(std::string_view out) {
  auto fail = [&](const error& err) -> Result<std::vector<svnListEntry>> {
    return {{}, vcsErrorf("unexpected response from svn list --xml: %v\n%s", err, out)};
  };
  bytes::Buffer r{std::string(out)};
  xml::Decoder d(r);
  std::vector<svnListEntry> entries;
  std::optional<svnListEntry> cur;
  for (;;) {
    auto [tok, err] = d.Token();
    if (err) {
      if (err == io::ErrEOF)
        break;
      return fail(err);
    }
    if (auto* start = std::get_if<xml::StartElement>(&tok)) {
      if (start->Name.Local == "entry") {
        cur = svnListEntry{};
        if (const std::string* k = start->Get("kind"))
          cur->Kind = *k;
      } else if (cur && (start->Name.Local == "name" || start->Name.Local == "size")) {
        auto [text, terr] = elementText(d);
        if (terr)
          return fail(terr);
        if (start->Name.Local == "name") {
          cur->Name = text;
        } else {
          auto [n, nerr] = strconv::ParseInt(strings::TrimSpace(text), 10, 64);
          if (nerr)
            return fail(nerr);
          cur->Size = n;
        }
      }
    } else if (auto* end = std::get_if<xml::EndElement>(&tok)) {
      if (end->Name.Local == "entry" && cur) {
        // A listed name leads into the export directory: it must stay inside it.
        const std::string& name = cur->Name;
        // Clean turns "a/../b" into "b" and "./b" into "b", so such names differ from their clean
        // form and are refused. "..", "../b" and "/b" are already clean and need tests of their
        // own, while "a/b.go" passes. One bad file name rejects the whole listing.
        if (cur->Kind == "file" &&
            (name.empty() || name.front() == '/' || path::Clean(name) != name || name == ".." ||
             strings::HasPrefix(name, "../")))
          return fail(fmt::Errorf("invalid file name %q", name));
        entries.push_back(std::move(*cur));
        cur.reset();
      }
    }
  }
  return {entries, nullptr};
}

} // namespace codehost
