/*
 * Drives the version control tools and maps import paths to repositories. Each tool is a table
 * entry of command templates, and run1 fills in and runs them for creating, updating, tagging,
 * pinging and status alike. A path is resolved in stages: RepoRootForImportPath tries the patterns
 * of known sites, then the go-import meta tag served at the path, then a late pattern table. GOVCS
 * rules are checked before a root is returned, and for known patterns before a tool is run on the
 * repository. Other functions walk up from a directory to find the checkout that encloses it.
 */
#include "cmd/go/internal/vcs/vcs.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/str/str.h"
#include "golib/encoding/xml/xml.h"
#include "golib/fmt/fmt.h"
#include "golib/net/url/url.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/regexp/regexp.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"

#include <map>
#include <mutex>

namespace vcs {

using namespace golib;
namespace strs = golib::strings;

namespace {

// What a tool command gave: its standard output (ran is false when it never started).
struct runResult {
  std::string out;
  bool ran = false;
  error err;
};

// Replaces each "{key}" of the given keys once; values are not expanded again.
std::string expand(const std::map<std::string, std::string>& m, std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '{') {
      size_t end = s.find('}', i);
      if (end != std::string_view::npos) {
        // An unknown key, or a "{" without its "}", is copied as it stands, one character at a
        // time. With dir = "/a", "{dir}/x{y}" becomes "/a/x{y}".
        auto it = m.find(std::string(s.substr(i + 1, end - i - 1)));
        if (it != m.end()) {
          out += it->second;
          i = end + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return out;
}

std::string missingToolLink() {
  return std::string(cfg::settings::DocURL) + "/get-tools";
}

runResult run1(const Cmd& v, std::string dir, std::string_view cmdline,
               const std::vector<std::string>& keyval, bool verbose) {
  std::map<std::string, std::string> m;
  // keyval is a flat list of key, value, key, value; a last key without a value is ignored.
  for (size_t i = 0; i + 1 < keyval.size(); i += 2)
    m[keyval[i]] = keyval[i + 1];
  // The template is split into words before the keys are filled in, so a dir like "/a b" stays one
  // argument.
  std::vector<std::string> args = strs::Fields(cmdline);
  for (auto& a : args)
    a = expand(m, a);
  auto relative = [&](const std::string& p) {
    return filepath::IsAbs(p) ? p : filepath::Join(dir.empty() ? "." : dir, p);
  };
  // The two "-go-internal-" words are carried out here and removed, so the tool doesn't see them.
  // For Fossil, "-go-internal-mkdir {dir} clone -- ..." makes the directory and leaves "clone --
  // ..." as arguments. If the directory can't be made, for instance because it exists, the tool
  // isn't run.
  if (args.size() >= 2 && args[0] == "-go-internal-mkdir") {
    if (error err = os::Mkdir(relative(args[1]), os::FileMode(0777)))
      return {"", false, err};
    args.erase(args.begin(), args.begin() + 2);
  }
  // Changes the directory for this one command; the process's own working directory stays as it
  // was. Git's submodule step after a clone needs this, since Create runs its commands from the
  // parent.
  if (args.size() >= 2 && args[0] == "-go-internal-cd") {
    dir = relative(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  // This message is printed whatever verbose says: a tool that isn't installed would otherwise
  // look like a failed lookup.
  if (auto [_, err] = exec::LookPath(v.Cmd); err) {
    fmt::Fprintf(os::Stderr(), "go: missing %s command. See %s\n", v.Name, missingToolLink());
    return {"", false, err};
  }
  auto cmd = exec::Command(v.Cmd, args);
  cmd->Dir = dir;
  cmd->Env = base::AppendPWD(os::Environ(), dir.empty() ? std::string(".") : dir);
  // What is printed of the command: a repository URL's password stays hidden.
  auto shown = [&] {
    std::vector<std::string> words;
    for (const auto& a : args)
      words.push_back(web::RedactedText(a));
    return strs::Join(words, " ");
  };
  if (cfg::BuildX) {
    fmt::Fprintf(os::Stderr(), "cd %s\n", dir);
    fmt::Fprintf(os::Stderr(), "%s %s\n", v.Cmd, shown());
  }
  auto [out, err] = cmd->Output();
  // A quiet command still reports its failure with -v. The tool's own error output is preferred,
  // and the error's text is used when the tool wrote nothing or the failure wasn't an exit status.
  if (err && (verbose || cfg::BuildV)) {
    fmt::Fprintf(os::Stderr(), "# cd %s; %s %s\n", dir, v.Cmd, shown());
    std::shared_ptr<const exec::ExitError> ee;
    if (errors::As(err, &ee) && !ee->Stderr.empty())
      os::Stderr().Write(ee->Stderr);
    else
      fmt::Fprintf(os::Stderr(), "%s\n", err.Error());
  }
  // Output and error are returned together, and ran is true even for a failing exit: gitRemoteRepo
  // needs all three to tell an unset remote from other failures.
  return {out, true, err};
}

// Output of a command whose failure is always printed, and of one printed only with -v.
Result<std::string> runOutput(const Cmd& v, std::string_view dir, std::string_view cmdline,
                              const std::vector<std::string>& kv = {}) {
  auto r = run1(v, std::string(dir), cmdline, kv, true);
  return {r.out, r.err};
}
Result<std::string> runOutputVerboseOnly(const Cmd& v, std::string_view dir,
                                         std::string_view cmdline,
                                         const std::vector<std::string>& kv = {}) {
  auto r = run1(v, std::string(dir), cmdline, kv, false);
  return {r.out, r.err};
}

// ---- Checkout state.

Result<Status> gitStatus(const Cmd& v, std::string_view dir) {
  auto [porcelain, err] = runOutputVerboseOnly(v, dir, "status --porcelain");
  if (err)
    return {{}, err};
  Status st;
  // Any line counts as a change, and git lists untracked files here too, so a new file that was
  // not added makes the checkout uncommitted.
  st.Uncommitted = !porcelain.empty();
  // %H:%ct prints the hash and the commit time in seconds, the form parseRevTime reads. With
  // log.showsignature on, git would add signature text to the output and the parse would fail, so
  // it is switched off for this call.
  auto [out, serr] =
      runOutputVerboseOnly(v, dir, "-c log.showsignature=false show -s --format=%H:%ct");
  // In a repository without commits "show" fails. If there are uncommitted files, the status is
  // still returned, with Revision and CommitTime left unset; with nothing uncommitted the error
  // goes to the caller.
  if (serr && !st.Uncommitted)
    return {{}, serr};
  if (!serr) {
    auto [rt, perr] = parseRevTime(out);
    if (perr)
      return {{}, perr};
    st.Revision = rt.rev;
    st.CommitTime = rt.t;
  }
  return {st, nullptr};
}

Result<Status> hgStatus(const Cmd& v, std::string_view dir) {
  auto [out, err] = runOutputVerboseOnly(v, dir, "log -l1 -T {node}:{date|hgdate}");
  if (err)
    return {{}, err};
  Status st;
  // An empty log leaves the revision unset and is no error. Otherwise "abc:1600000000 -3600" is
  // cut to "abc:1600000000" before the parse, since ParseInt would refuse the offset.
  if (!out.empty()) {
    // hgdate is "SECONDS OFFSET": the offset goes.
    if (size_t i = out.find(' '); i != std::string::npos && i > 0)
      out.resize(i);
    auto [rt, perr] = parseRevTime(out);
    if (perr)
      return {{}, perr};
    st.Revision = rt.rev;
    st.CommitTime = rt.t;
  }
  auto [status, serr] = runOutputVerboseOnly(v, dir, "status");
  if (serr)
    return {{}, serr};
  st.Uncommitted = !status.empty();
  return {st, nullptr};
}

Result<Status> bzrStatus(const Cmd& v, std::string_view dir) {
  auto [out, err] = runOutputVerboseOnly(v, dir, "version-info");
  if (err)
    return {{}, err};
  std::string rev, commitTime;
  for (const auto& line : strs::Split(out, "\n")) {
    // Cuts at the first colon, so the colons inside the date's time of day stay in the value.
    // Lines without a colon are skipped.
    size_t i = line.find(':');
    if (i == std::string::npos)
      continue;
    std::string key = line.substr(0, i);
    std::string value(strs::TrimSpace(std::string_view(line).substr(i + 1)));
    if (key == "revision-id")
      rev = value;
    else if (key == "date")
      commitTime = value;
  }
  auto [status, serr] = runOutputVerboseOnly(v, dir, "status");
  if (serr)
    return {{}, serr};
  // A checkout at an older revision says so first; that alone is no change.
  if (strs::HasPrefix(status, "working tree is out of date")) {
    size_t i = status.find('\n');
    status = i == std::string::npos ? "" : status.substr(i + 1);
  }
  Status st;
  st.Uncommitted = !status.empty();
  auto [t, terr] = time::Parse("2006-01-02 15:04:05 -0700", commitTime);
  // With both fields empty there is nothing to parse, and the status is returned without revision
  // or time. A revision without a readable date, or a date that doesn't parse, is an error.
  if (terr && (!commitTime.empty() || !rev.empty()))
    return {{}, errors::New("unable to parse output of bzr version-info")};
  st.Revision = rev;
  if (!terr)
    st.CommitTime = t;
  return {st, nullptr};
}

Result<Status> fossilStatus(const Cmd& v, std::string_view dir) {
  auto [out, err] = runOutputVerboseOnly(v, dir, "info");
  if (err)
    return {{}, err};
  const error statusErr = errors::New("unable to parse output of fossil info");
  // The newline before "checkout:" ties the match to the start of a line. From "checkout:   HASH
  // DAY TIME UTC" the steps below keep "HASH DAY TIME" and then split it at its first space into
  // the revision and the time.
  size_t i = out.find("\ncheckout:");
  if (i == std::string::npos)
    return {{}, statusErr};
  std::string checkout = out.substr(i + std::string_view("\ncheckout:").size());
  i = checkout.find(" UTC");
  if (i == std::string::npos)
    return {{}, statusErr};
  checkout = std::string(strs::TrimSpace(std::string_view(checkout).substr(0, i)));
  i = checkout.find(' ');
  if (i == std::string::npos)
    return {{}, statusErr};
  Status st;
  st.Revision = checkout.substr(0, i);
  auto [t, terr] = time::ParseInLocation("2006-01-02 15:04:05", checkout.substr(i + 1), time::UTC);
  if (terr)
    return {{}, fmt::Errorf("%v: %v", statusErr, terr)};
  st.CommitTime = t;
  auto [changes, cerr] = runOutputVerboseOnly(v, dir, "changes --differ");
  if (cerr)
    return {{}, cerr};
  st.Uncommitted = !changes.empty();
  return {st, nullptr};
}

// ---- Remotes of checkouts.

Result<std::string> gitRemoteRepo(const Cmd& v, std::string_view dir) {
  const std::string cmd = "config remote.origin.url";
  auto r = run1(v, std::string(dir), cmd, {}, false);
  if (r.err) {
    // When the key isn't set, git config fails and prints nothing. That case gets a clear message
    // of its own; a missing tool, or a failure with output, keeps its original error.
    if (r.ran && r.out.empty())
      return {"", errors::New("remote origin not found")};
    return {"", r.err};
  }
  std::string out(strs::TrimSpace(r.out));
  static const auto scpSyntax = regexp::MustCompile("^([a-zA-Z0-9_]+)@([a-zA-Z0-9._-]+):(.*)$");
  url::URL u;
  // The short form "git@host:a/b.git" isn't a URL, so its parts are taken by hand: scheme ssh,
  // user "git", host "host", path "a/b.git". Anything else has to parse as a URL.
  if (auto m = scpSyntax->FindStringSubmatch(out); !m.empty()) {
    u.Scheme = "ssh";
    u.User = url::User(m[1]);
    u.Host = m[2];
    u.Path = m[3];
  } else {
    auto [pu, perr] = url::Parse(out);
    if (perr)
      return {"", perr};
    u = pu;
  }
  // The remote has to use a scheme of the tool's own list. A remote that is a local path such as
  // "/src/x" has none and is refused.
  for (const auto& s : v.Scheme)
    if (u.Scheme == s)
      return {u.String(), nullptr};
  return {"", errors::New("unable to parse output of git " + cmd)};
}

Result<std::string> trimmedOutput(const Cmd& v, std::string_view dir, std::string_view cmd) {
  auto [out, err] = runOutput(v, dir, cmd);
  if (err)
    return {"", err};
  return {std::string(strs::TrimSpace(out)), nullptr};
}

Result<std::string> bzrResolveRepo(const Cmd& v, std::string_view dir, std::string_view remote) {
  auto [out, err] = runOutput(v, dir, "info " + std::string(remote));
  if (err)
    return {"", err};
  const error parseErr = errors::New("unable to parse output of bzr info");
  bool found = false;
  // The first prefix that is found wins, so a branch root is preferred to a repository branch. out
  // is cut to start at the value, and the search for the end of the line below then works from
  // there.
  for (std::string_view prefix : {"\n  branch root: ", "\n  repository branch: "}) {
    if (size_t i = out.find(prefix); i != std::string::npos) {
      out = out.substr(i + prefix.size());
      found = true;
      break;
    }
  }
  size_t end = out.find('\n');
  if (!found || end == std::string::npos)
    return {"", parseErr};
  return {std::string(strs::TrimSpace(std::string_view(out).substr(0, end))), nullptr};
}

Result<std::string> svnRemoteRepo(const Cmd& v, std::string_view dir) {
  auto [out, err] = runOutput(v, dir, "info");
  if (err)
    return {"", err};
  const error parseErr = errors::New("unable to parse output of svn info");
  // The leading newline matters: without it the search could hit the end of svn's "Relative URL: "
  // line. The 6 below is the length of this string, newline and space included.
  size_t i = out.find("\nURL: ");
  if (i == std::string::npos)
    return {"", parseErr};
  out = out.substr(i + 6);
  size_t end = out.find('\n');
  if (end == std::string::npos)
    return {"", parseErr};
  return {std::string(strs::TrimSpace(std::string_view(out).substr(0, end))), nullptr};
}

// The "-U" leaves the new clone without a working tree, so files appear once TagSync runs
// "update". In the clone line "--" ends the options, which keeps a repository name that begins
// with "-" from being read as one. Both tags and branches are listed, with the first word of each
// line as the name.
const Cmd vcsHg{
    .Name = "Mercurial",
    .Cmd = "hg",
    .RootNames = {".hg"},
    .CreateCmd = {"clone -U -- {repo} {dir}"},
    .DownloadCmd = {"pull"},
    .TagCmd = {{"tags", R"(^(\S+))"}, {"branches", R"(^(\S+))"}},
    .TagSyncCmd = {"update -r {tag}"},
    .TagSyncDefault = {"update default"},
    .Scheme = {"https", "http", "ssh"},
    .PingCmd = "identify -- {scheme}://{repo}",
    .RemoteRepo = [](const Cmd& v,
                     std::string_view dir) { return trimmedOutput(v, dir, "paths default"); },
    .Status = hgStatus,
};

// The two patterns differ on purpose. From "HASH refs/tags/v1", TagCmd takes "v1" for listing,
// while TagLookupCmd takes "tags/v1", so the checkout gets a name that says whether a tag or a
// branch of origin is meant. The submodule update is repeated after a clone, a pull and a
// checkout, because each can change which submodule commits are wanted.
const Cmd vcsGit{
    .Name = "Git",
    .Cmd = "git",
    .RootNames = {".git"},
    .CreateCmd = {"clone -- {repo} {dir}",
                  "-go-internal-cd {dir} submodule update --init --recursive"},
    .DownloadCmd = {"pull --ff-only", "submodule update --init --recursive"},
    .TagCmd = {{"show-ref", R"((?:tags|origin)/(\S+)$)"}},
    .TagLookupCmd = {{"show-ref tags/{tag} origin/{tag}", R"(((?:tags|origin)/\S+)$)"}},
    .TagSyncCmd = {"checkout {tag}", "submodule update --init --recursive"},
    .TagSyncDefault = {"submodule update --init --recursive"},
    .Scheme = {"git", "https", "http", "git+ssh", "ssh"},
    .PingCmd = "ls-remote {scheme}://{repo}",
    .RemoteRepo = gitRemoteRepo,
    .Status = gitStatus,
};

// Has no tag commands and no Status: Tags gives an empty list and TagSync returns success without
// running anything. Code that calls Status has to check that it is set.
const Cmd vcsSvn{
    .Name = "Subversion",
    .Cmd = "svn",
    .RootNames = {".svn"},
    .CreateCmd = {"checkout -- {repo} {dir}"},
    .DownloadCmd = {"update"},
    .Scheme = {"https", "http", "svn", "svn+ssh"},
    .PingCmd = "info -- {scheme}://{repo}",
    .RemoteRepo = svnRemoteRepo,
};

// The one tool with a ResolveRepo function, which asks "bzr info" for the branch behind a remote.
// An empty tag moves the checkout to "revno:-1", the last revision.
const Cmd vcsBzr{
    .Name = "Bazaar",
    .Cmd = "bzr",
    .RootNames = {".bzr"},
    .CreateCmd = {"branch -- {repo} {dir}"},
    .DownloadCmd = {"pull --overwrite"},
    .TagCmd = {{"tags", R"(^(\S+))"}},
    .TagSyncCmd = {"update -r {tag}"},
    .TagSyncDefault = {"update -r revno:-1"},
    .Scheme = {"https", "http", "bzr", "bzr+ssh"},
    .PingCmd = "info -- {scheme}://{repo}",
    .RemoteRepo =
        [](const Cmd& v, std::string_view dir) {
          return trimmedOutput(v, dir, "config parent_location");
        },
    .ResolveRepo = bzrResolveRepo,
    .Status = bzrStatus,
};

// Creation takes two steps: clone the repository into a single file, {dir}/.fossil, then open it
// inside {dir} to get the files. Either of the two root names marks a checkout. There is no
// PingCmd, so a repository without a scheme gets the first one listed, https.
const Cmd vcsFossil{
    .Name = "Fossil",
    .Cmd = "fossil",
    .RootNames = {".fslckout", "_FOSSIL_"},
    .CreateCmd = {"-go-internal-mkdir {dir} clone -- {repo} {dir}/.fossil",
                  "-go-internal-cd {dir} open .fossil"},
    .DownloadCmd = {"up"},
    .TagCmd = {{"tag ls", "(.*)"}},
    .TagSyncCmd = {"up tag:{tag}"},
    .TagSyncDefault = {"up trunk"},
    .Scheme = {"https", "http"},
    .RemoteRepo = [](const Cmd& v,
                     std::string_view dir) { return trimmedOutput(v, dir, "remote-url"); },
    .Status = fossilStatus,
};

// Stands for repositories served by the module protocol, so it has no tool and no commands. It is
// recognised by its address, not its name, and it isn't in List, so ByCmd("mod") returns null.
const Cmd vcsMod{.Name = "mod"};

const std::vector<std::string> defaultSecureScheme = {"https", "git+ssh", "bzr+ssh", "svn+ssh",
                                                      "ssh"};

bool isSecureScheme(const Cmd& v, std::string_view scheme) {
  if (v.Cmd == "git") {
    // GIT_ALLOW_PROTOCOL, when set, is the list of protocols git itself will use.
    if (std::string allow = os::Getenv("GIT_ALLOW_PROTOCOL"); !allow.empty()) {
      // The variable replaces the default list instead of adding to it. With "https:git" the plain
      // git scheme counts as secure and ssh doesn't.
      for (const auto& s : strs::Split(allow, ":"))
        if (s == scheme)
          return true;
      return false;
    }
  }
  for (const auto& s : defaultSecureScheme)
    if (s == scheme)
      return true;
  return false;
}

} // namespace

// ---- Tool commands.

error Cmd::Create(std::string_view dir, std::string_view repo) const {
  // Commands run from the parent because dir doesn't exist before the first of them. The first
  // failure ends the sequence, and what earlier commands made is left on disk.
  std::string parent = filepath::Dir(dir);
  for (const auto& c : CreateCmd)
    if (auto r = run1(*this, parent, c, {"dir", std::string(dir), "repo", std::string(repo)}, true);
        r.err)
      return r.err;
  return nullptr;
}

error Cmd::Download(std::string_view dir) const {
  for (const auto& c : DownloadCmd)
    if (auto r = run1(*this, std::string(dir), c, {}, true); r.err)
      return r.err;
  return nullptr;
}

std::vector<std::string> tagsInOutput(const tagCmd& tc, std::string_view out) {
  std::vector<std::string> tags;
  // "(?m-s)" lets ^ and $ match at each line and keeps "." from crossing a newline, so Fossil's
  // "(.*)" gives one match per line. Each pattern needs a first group, which holds the tag.
  for (const auto& m : regexp::MustCompile("(?m-s)" + tc.pattern)->FindAllStringSubmatch(out, -1))
    tags.push_back(m[1]);
  return tags;
}

std::optional<std::string> tagLookedUp(const tagCmd& tc, std::string_view out) {
  auto m = regexp::MustCompile("(?m-s)" + tc.pattern)->FindStringSubmatch(out);
  if (m.size() > 1)
    return m[1];
  return std::nullopt;
}

Result<std::vector<std::string>> Cmd::Tags(std::string_view dir) const {
  std::vector<std::string> tags;
  // The lists of several commands are joined without removing duplicates: a Mercurial tag and
  // branch of the same name both appear.
  for (const auto& tc : TagCmd) {
    auto [out, err] = runOutputVerboseOnly(*this, dir, tc.cmd);
    if (err)
      return {{}, err};
    for (std::string& tag : tagsInOutput(tc, out))
      tags.push_back(std::move(tag));
  }
  return {tags, nullptr};
}

error Cmd::TagSync(std::string_view dir, std::string_view tagIn) const {
  // A tool without sync commands, such as Subversion, reports success and leaves the checkout
  // where it is.
  if (TagSyncCmd.empty())
    return nullptr;
  // The tools would take such a tag for an option ("checkout --orphan=x").
  if (strs::HasPrefix(tagIn, "-"))
    return fmt::Errorf("invalid tag %q: begins with \"-\"", tagIn);
  std::string tag(tagIn);
  if (!tag.empty()) {
    // The first lookup that finds the tag replaces it by the fuller name: for git "v1" becomes
    // "tags/v1" or "origin/v1". If the output holds no match, the tag is used as given; if the
    // command fails, nothing is synced.
    for (const auto& tc : TagLookupCmd) {
      auto [out, err] = runOutput(*this, dir, tc.cmd, {"tag", tag});
      if (err)
        return err;
      if (auto found = tagLookedUp(tc, out)) {
        tag = *found;
        break;
      }
    }
  }
  // An empty tag means the tool's default position. The sync commands below are then skipped,
  // since "{tag}" would be filled with nothing.
  if (tag.empty() && !TagSyncDefault.empty()) {
    for (const auto& c : TagSyncDefault)
      if (auto r = run1(*this, std::string(dir), c, {}, true); r.err)
        return r.err;
    return nullptr;
  }
  for (const auto& c : TagSyncCmd)
    if (auto r = run1(*this, std::string(dir), c, {"tag", tag}, true); r.err)
      return r.err;
  return nullptr;
}

error Cmd::Ping(std::string_view scheme, std::string_view repo) const {
  // Success is a null error. The directory doesn't matter for a remote query, so "." is used, and
  // failures stay quiet without -v because trying several schemes makes them normal.
  return run1(*this, ".", PingCmd, {"scheme", std::string(scheme), "repo", std::string(repo)},
              false)
      .err;
}

bool Cmd::IsSecure(std::string_view repo) const {
  // A repository that doesn't parse, or that has no scheme, counts as insecure.
  auto [u, err] = url::Parse(repo);
  if (err)
    return false;
  return isSecureScheme(*this, u.Scheme);
}

const std::vector<const Cmd*>& List() {
  // ByCmd, the directory walks and the suffix check all go through this list, so a tool left out
  // of it is unknown to them. The entries are pointers to the single table objects; code elsewhere
  // compares those addresses, so a Cmd must not be copied to stand for its tool.
  static const std::vector<const Cmd*> list = {&vcsHg, &vcsGit, &vcsSvn, &vcsBzr, &vcsFossil};
  return list;
}
const Cmd& Mod = vcsMod;

const Cmd* ByCmd(std::string_view cmd) {
  for (const Cmd* c : List())
    if (c->Cmd == cmd)
      return c;
  return nullptr;
}

Result<revTime> parseRevTime(std::string_view out) {
  std::string_view buf = strs::TrimSpace(out);
  // Splits "abc:1600000000" into revision "abc" and a time in seconds. A missing colon, or one at
  // the start, is an error, so empty output from a tool is refused here and callers that accept it
  // have to test for it first.
  size_t i = buf.find(':');
  if (i == std::string_view::npos || i < 1)
    return {{}, errors::New("unrecognized VCS tool output")};
  auto [secs, err] = strconv::ParseInt(buf.substr(i + 1), 10, 64);
  if (err)
    return {{}, fmt::Errorf("unrecognized VCS tool output: %v", err)};
  return {{std::string(buf.substr(0, i)), time::Unix(secs, 0)}, nullptr};
}

// ---- Checkouts enclosing a directory.

std::string vcsNotFoundError::Error() const {
  return fmt::Sprintf("directory %q is not using a known version control system", dir);
}
// Lets a caller test for "no checkout here" as it would for a missing file, by comparing with
// os::ErrNotExist.
bool vcsNotFoundError::Is(const error& target) const {
  return target == os::ErrNotExist;
}

namespace {

Result<bool> isVCSRoot(std::string_view dir, const std::vector<std::string>& rootNames) {
  if (rootNames.empty())
    return {false, errors::New("invalid argument: no filenames provided")};
  // One existing name is enough, and it may be a file or a directory: git uses a .git file in
  // submodules and linked worktrees. An error from Stat counts as absent.
  for (const auto& name : rootNames)
    if (auto [_, err] = os::Stat(filepath::Join(dir, name)); !err)
      return {true, nullptr};
  return {false, nullptr};
}

bool strictlyInside(std::string_view dir, std::string_view root) {
  // The "/" test keeps "/srcx/a" from counting as inside "/src". A directory isn't inside itself,
  // so "/src" fails as well. Both paths have to be clean, without a trailing slash on root.
  return dir.size() > root.size() && dir[root.size()] == '/' && dir.substr(0, root.size()) == root;
}

} // namespace

FromDirResult FromDir(std::string_view dirIn, std::string_view srcRootIn, bool allowNesting) {
  std::string dir = filepath::Clean(dirIn);
  std::string srcRoot;
  if (!srcRootIn.empty()) {
    srcRoot = filepath::Clean(srcRootIn);
    if (!strictlyInside(dir, srcRoot))
      return {"", nullptr, fmt::Errorf("directory %q is outside source root %q", dir, srcRoot)};
  }
  const std::string origDir = dir;
  FromDirResult res;
  // Walks up from dir and stops before srcRoot itself, which is not looked at. Without a source
  // root srcRoot is empty, and the walk ends when Dir no longer shortens the path, at the file
  // system's root.
  while (dir.size() > srcRoot.size()) {
    for (const Cmd* v : List()) {
      auto [is, err] = isVCSRoot(dir, v->RootNames);
      if (err)
        return {"", nullptr, err};
      if (!is)
        continue;
      if (!res.cmd) {
        res.cmd = v;
        res.repoDir = dir;
        // The innermost checkout is the result. With nesting allowed the walk can stop there;
        // without it, the walk goes on so that a second checkout is noticed, including another
        // tool's marker in the same directory.
        if (allowNesting)
          return res;
        continue;
      }
      // Submodules: git inside git.
      if (res.cmd == &vcsGit && v == &vcsGit)
        continue;
      return {"", nullptr,
              fmt::Errorf("directory %q uses %s, but parent %q uses %s", res.repoDir, res.cmd->Cmd,
                          dir, v->Cmd)};
    }
    std::string parent = filepath::Dir(dir);
    if (parent.size() >= dir.size())
      break;
    dir = parent;
  }
  if (!res.cmd)
    return {"", nullptr, MakeError<vcsNotFoundError>(origDir)};
  return res;
}

error CheckNested(const Cmd& tool, std::string_view dir, std::string_view srcRoot) {
  if (!strictlyInside(dir, srcRoot))
    return fmt::Errorf("directory %q is outside source root %q", dir, srcRoot);
  std::string other(dir);
  while (other.size() > srcRoot.size()) {
    for (const Cmd* v : List()) {
      auto [is, err] = isVCSRoot(other, v->RootNames);
      if (err)
        return err;
      if (!is)
        continue;
      // dir may already hold a checkout of this tool, and git may sit inside git as a submodule
      // does. Any other checkout from dir up to below srcRoot is a conflict. Unlike FromDir, the
      // tool is given, so dir need not be a checkout yet.
      if (other == dir && v == &tool)
        continue;
      if (v == &tool && tool.Cmd == "git")
        continue;
      return fmt::Errorf("directory %q uses %s, but parent %q uses %s", dir, tool.Cmd, other,
                         v->Cmd);
    }
    std::string parent = filepath::Dir(other);
    if (parent.size() >= other.size())
      break;
    other = parent;
  }
  return nullptr;
}

// ---- GOVCS.

Result<govcsConfig> parseGOVCS(std::string_view sIn) {
  std::string_view s = strs::TrimSpace(sIn);
  govcsConfig cfg;
  // An unset GOVCS gives no rules and no error; CheckGOVCS appends the defaults afterwards.
  if (s.empty())
    return {cfg, nullptr};
  std::map<std::string, std::string, std::less<>> have;
  for (const auto& rawItem : strs::Split(s, ",")) {
    std::string item(strs::TrimSpace(rawItem));
    if (item.empty())
      return {{}, errors::New("empty entry in GOVCS")};
    auto [pat, list, found] = strs::Cut(item, ":");
    if (!found)
      return {{}, fmt::Errorf("malformed entry in GOVCS (missing colon): %q", item)};
    std::string pattern(strs::TrimSpace(pat));
    std::string_view l = strs::TrimSpace(list);
    if (pattern.empty())
      return {{}, fmt::Errorf("empty pattern in GOVCS: %q", item)};
    if (l.empty())
      return {{}, fmt::Errorf("empty VCS list in GOVCS: %q", item)};
    if (search::IsRelativePath(pattern))
      return {{}, fmt::Errorf("relative pattern not allowed in GOVCS: %q", pattern)};
    // Rules are tried in order and the first match decides, so a repeated pattern could not take
    // effect. It is refused here, and the message shows both entries.
    if (auto it = have.find(pattern); it != have.end())
      return {{}, fmt::Errorf("unreachable pattern in GOVCS: %q after %q", item, it->second)};
    have[pattern] = item;
    govcsRule rule{pattern, {}};
    for (const auto& a : strs::Split(l, "|")) {
      std::string name(strs::TrimSpace(a));
      if (name.empty())
        return {{}, fmt::Errorf("empty VCS name in GOVCS: %q", item)};
      rule.allowed.push_back(name);
    }
    cfg.rules.push_back(std::move(rule));
  }
  return {cfg, nullptr};
}

bool govcsConfig::allow(std::string_view path, bool isPrivate, std::string_view vcs) const {
  // The first rule that matches decides, even when its answer is no. With "corp:hg,public:git",
  // git for the public path "corp/x" is refused at the first rule, although the second would allow
  // it. A path that no rule matches is refused too.
  for (const auto& rule : rules) {
    bool match;
    if (rule.pattern == "private")
      match = isPrivate;
    else if (rule.pattern == "public")
      match = !isPrivate;
    else
      match = module::MatchPrefixPatterns(rule.pattern, path);
    if (!match)
      continue;
    for (const auto& a : rule.allowed)
      if (a == vcs || a == "all")
        return true;
    return false;
  }
  return false;
}

error checkGOVCS(const govcsConfig& config, const Cmd& tool, std::string_view root,
                 std::string_view goprivate) {
  if (&tool == &vcsMod)
    return nullptr;
  // A root is private when it matches one of the patterns in goprivate; otherwise it is public.
  // There is no third case, so "private" and "public" rules together cover every path.
  bool isPrivate = module::MatchPrefixPatterns(goprivate, root);
  if (!config.allow(root, isPrivate, tool.Cmd))
    return fmt::Errorf("GOVCS disallows using %s for %s %s; see 'go help vcs'", tool.Cmd,
                       isPrivate ? "private" : "public", root);
  return nullptr;
}

error CheckGOVCS(const Cmd& tool, std::string_view root) {
  if (&tool == &vcsMod)
    return nullptr;
  // Parsed once per process, on first use, so later changes to cfg::GOVCS have no effect. A parse
  // error is kept as well and returned by each call for a real tool.
  static const Result<govcsConfig> govcs = [] {
    auto r = parseGOVCS(cfg::GOVCS);
    if (!r.err) {
      // The defaults go last, so the user's rules are tried before them. With GOVCS unset, a
      // private path may use any tool and a public one git or hg; Subversion for a public path is
      // then refused.
      r.value.rules.push_back({"private", {"all"}});
      r.value.rules.push_back({"public", {"git", "hg"}});
    }
    return r;
  }();
  if (govcs.err)
    return govcs.err;
  return checkGOVCS(govcs.value, tool, root, cfg::GOPRIVATE);
}

// ---- Meta tags.

std::string metaImport::GoString() const {
  return fmt::Sprintf("vcs.metaImport{Prefix:%q, VCS:%q, RepoRoot:%q}", Prefix, VCS, RepoRoot);
}

std::string ImportMismatchError::Error() const {
  std::vector<std::string> formatted;
  for (const auto& m : mismatches)
    // The prefix is the page's own text.
    formatted.push_back(
        fmt::Sprintf("meta tag %s did not match import path %s", str::Printable(m), importPath));
  return strs::Join(formatted, ", ");
}

namespace {
std::string attrValue(const std::vector<xml::Attr>& attrs, std::string_view name) {
  // Names compare without regard to case, as in HTML. A missing attribute and an empty one look
  // the same to the caller.
  for (const auto& a : attrs)
    if (strs::EqualFold(a.Name.Local, name))
      return a.Value;
  return "";
}
} // namespace

Result<std::vector<metaImport>> parseMetaGoImports(io::Reader& r, ModuleMode mod) {
  xml::Decoder d(r);
  // Pages are HTML, which seldom is well-formed XML. Non-strict mode and raw tokens let the scan
  // go past unclosed or mismatched tags.
  d.Strict = false;
  d.CharsetReader = [](std::string_view charset) -> error {
    std::string lower = strs::ToLower(charset);
    if (lower == "utf-8" || lower == "ascii")
      return nullptr;
    return fmt::Errorf("can't decode XML document using charset %q", charset);
  };
  std::vector<metaImport> imports;
  for (;;) {
    auto [tok, err] = d.RawToken();
    if (err) {
      // Broken markup after the first useful tag is ignored and what was found is used. Reaching
      // the end without any tag is no error here: the caller gets an empty list and has to handle
      // it.
      if (err != io::ErrEOF && imports.empty())
        return {{}, err};
      break;
    }
    if (auto* e = std::get_if<xml::EndElement>(&tok)) {
      // The scan ends at the close of the head or the start of the body, so a go-import tag in the
      // page's text, perhaps written by a visitor, isn't read.
      if (strs::EqualFold(e->Name.Local, "head"))
        break;
      continue;
    }
    auto* e = std::get_if<xml::StartElement>(&tok);
    if (!e)
      continue;
    if (strs::EqualFold(e->Name.Local, "body"))
      break;
    if (!strs::EqualFold(e->Name.Local, "meta") || attrValue(e->Attr, "name") != "go-import")
      continue;
    // The content has to be exactly three words: prefix, tool and repository root. A tag with more
    // or fewer is skipped without a message.
    if (auto f = strs::Fields(attrValue(e->Attr, "content")); f.size() == 3)
      imports.push_back({f[0], f[1], f[2]});
  }
  std::vector<metaImport> list;
  std::map<std::string, bool> have;
  // Under PreferMod, "mod" tags go to the front and hide other tags of the same prefix. For tags
  // "p mod" and "p git" the list is just the mod tag; in the other mode mod tags are dropped and
  // the list is the git tag. matchGoImport relies on this order.
  if (mod == PreferMod) {
    for (const auto& m : imports)
      if (m.VCS == "mod") {
        have[m.Prefix] = true;
        list.push_back(m);
      }
  }
  for (const auto& m : imports)
    if (m.VCS != "mod" && !have.count(m.Prefix))
      list.push_back(m);
  return {list, nullptr};
}

Result<metaImport> matchGoImport(const std::vector<metaImport>& imports,
                                 std::string_view importPath) {
  int match = -1;
  auto mismatch = std::make_shared<ImportMismatchError>();
  mismatch->importPath = importPath;
  for (size_t i = 0; i < imports.size(); i++) {
    const auto& im = imports[i];
    if (!str::HasPathPrefix(importPath, im.Prefix)) {
      mismatch->mismatches.push_back(im.Prefix);
      continue;
    }
    // Two matching tags are ambiguous and an error, even if they agree, unless the earlier one is
    // "mod" and the later isn't. So "code.host/a mod" followed by "code.host git" picks the first
    // for the path "code.host/a/b".
    if (match >= 0) {
      // "mod" tags come first: a matching one settles it.
      if (imports[match].VCS == "mod" && im.VCS != "mod")
        break;
      return {{}, fmt::Errorf("multiple meta tags match import path %q", importPath)};
    }
    match = int(i);
  }
  // The collected prefixes matter in this case alone; once a tag matches, the mismatches are
  // dropped.
  if (match < 0)
    return {{}, error(mismatch)};
  return {imports[match], nullptr};
}

// ---- Import paths to repository roots.

namespace {

using Groups = std::map<std::string, std::string>;

// repo and vcs are templates filled from the expression's named groups. check runs after that and
// may still change the groups. With schemelessRepo set, the repository has no scheme yet and one
// is found by pinging. An empty pathPrefix lets the entry be tried for paths of any site.
struct vcsPath {
  std::string pathPrefix;
  std::shared_ptr<regexp::Regexp> regexp;
  std::string repo;
  std::string vcs;
  std::function<error(Groups&)> check;
  bool schemelessRepo = false;
};

std::string expandGroups(const Groups& m, std::string_view s) {
  return expand(m, s);
}

// A repository name that ends in a tool's suffix ("x.git") is refused: the suffix belongs
// to the general pattern, not to a known site.
error noVCSSuffix(Groups& m) {
  const std::string& repo = m["repo"];
  for (const Cmd* v : List())
    if (strs::HasSuffix(repo, "." + v->Cmd))
      return fmt::Errorf("invalid version control suffix in %s path", m["prefix"]);
  return nullptr;
}

const std::string elem = R"([A-Za-z0-9_.\-]+)";

std::string quoted(std::string_view host) {
  return regexp::QuoteMeta(host);
}

const std::vector<vcsPath>& vcsPaths() {
  namespace s = cfg::settings;
  // Order matters: entries are tried from the top, and the general pattern stands last because it
  // has no prefix of its own and would take paths meant for a known site. Each expression has to
  // define the "root" group, which becomes the root of the repository.
  static const std::vector<vcsPath> paths = [] {
    std::vector<vcsPath> p;
    p.push_back({std::string(s::GitHostingSite),
                 regexp::MustCompile("^(?P<root>" + quoted(s::GitHostingSite) + "/" + elem + "/" +
                                     elem + ")(/" + elem + ")*$"),
                 "https://{root}", "git", noVCSSuffix});
    p.push_back({std::string(s::HgHostingSite),
                 regexp::MustCompile("^(?P<root>" + quoted(s::HgHostingSite) + "/(?P<bitname>" +
                                     elem + "/" + elem + "))(/" + elem + ")*$"),
                 "https://{root}", "git", noVCSSuffix});
    p.push_back({std::string(s::HubHostingSite),
                 regexp::MustCompile("^(?P<root>" + quoted(s::HubHostingSite) + "/git/[a-z0-9]+/" +
                                     elem + ")(/" + elem + ")*$"),
                 "https://{root}", "git", noVCSSuffix});
    // The expression itself demands ".git" at the end of the root, so noVCSSuffix can't be used
    // here: it would refuse every path that matches.
    p.push_back({std::string(s::ApacheHostingSite),
                 regexp::MustCompile("^(?P<root>" + quoted(s::ApacheHostingSite) +
                                     R"(/[a-z0-9_.\-]+\.git)(/)" + elem + ")*$"),
                 "https://{root}", "git", nullptr});
    p.push_back({std::string(s::ReviewHostingSite),
                 regexp::MustCompile("^(?P<root>" + quoted(s::ReviewHostingSite) + "/" + elem +
                                     "/" + elem + R"()(\.git)?(/)" + elem + ")*$"),
                 "https://{root}", "git", nullptr});
    p.push_back({std::string(s::FossilHostingSite),
                 regexp::MustCompile("^(?P<root>" + quoted(s::FossilHostingSite) +
                                     "/user/[A-Za-z0-9]+/repository/" + elem + ")$"),
                 "https://{root}", "fossil", nullptr});
    // For "code.host/a/x.git/sub" the root is "code.host/a/x.git", the repo "code.host/a/x" and
    // the tool git. The lazy "+?" makes the first suffix count: "code.host/a.git/b.git" has the
    // root "code.host/a.git".
    vcsPath general;
    general.regexp = regexp::MustCompile(
        R"(^(?P<root>(?P<repo>([a-z0-9.\-]+\.)+[a-z0-9.\-]+(:[0-9]+)?(/~?[A-Za-z0-9_.\-]+)+?)\.(?P<vcs>bzr|fossil|git|hg|svn))(/~?[A-Za-z0-9_.\-]+)*$)");
    general.schemelessRepo = true;
    general.repo = "{repo}";
    general.vcs = "{vcs}";
    p.push_back(general);
    return p;
  }();
  return paths;
}

error bzrSiteCheck(Groups& m);

const std::vector<vcsPath>& vcsPathsAfterDynamic() {
  namespace s = cfg::settings;
  // Kept apart from the first table because these patterns are tried after the meta tag lookup has
  // failed, so a tag served by the site has precedence.
  static const std::vector<vcsPath> paths = {
      {std::string(s::BzrHostingSite),
       regexp::MustCompile("^(?P<root>" + quoted(s::BzrHostingSite) + "/((?P<project>" + elem +
                           ")(?P<series>/" + elem + ")?|~" + elem + R"(/(\+junk|)" + elem + ")/" +
                           elem + "))(/" + elem + ")*$"),
       "https://{root}", "bzr", bzrSiteCheck}};
  return paths;
}

// A project path with a series part may name the project alone: the code host says
// whether the series branch exists.
error bzrSiteCheck(Groups& m) {
  // Paths of the "~" form have no project group, and a path without a series has nothing to ask
  // about; both keep the root from the expression.
  if (m["project"].empty() || m["series"].empty())
    return nullptr;
  url::URL u;
  u.Scheme = "https";
  u.Host = cfg::settings::BzrCodeHost;
  u.Path = "/" + m["project"] + m["series"] + "/.bzr/branch-format";
  if (auto [_, err] = web::GetBytes(u); err) {
    // Any failed fetch is taken to mean that the series doesn't exist. For project "p" and series
    // "/s" the root shrinks from prefix plus "p/s" to prefix plus "p". repo was expanded from the
    // old root, so it has to be set again.
    m["root"] = expandGroups(m, "{prefix}{project}");
    m["repo"] = "https://" + m["root"];
  }
  return nullptr;
}

// Compared by identity in RepoRootForImportPath to decide on the network lookup, so it has to be
// returned as it is, not wrapped in another error.
const error errUnknownSite = errors::New("dynamic lookup required to find mapping");

std::string_view httpPrefix(std::string_view s) {
  size_t i = s.find(':');
  if (i == std::string_view::npos)
    return "";
  std::string_view p = s.substr(0, i + 1);
  if (p == "http:" || p == "https:")
    return p;
  return "";
}

Result<std::shared_ptr<RepoRoot>> repoRootFromVCSPaths(std::string_view importPath,
                                                       web::SecurityMode security,
                                                       const std::vector<vcsPath>& paths) {
  namespace s = cfg::settings;
  if (str::HasPathPrefix(importPath, s::ReservedTestDomain))
    return {nullptr, errors::New(std::string(s::ReservedTestDomainMessage))};
  if (importPath == s::ReservedTestHost)
    return {nullptr, errors::New(std::string(s::ReservedTestHostMessage))};
  if (auto p = httpPrefix(importPath); !p.empty())
    return {nullptr, fmt::Errorf("%q not allowed in import path", std::string(p) + "//")};
  for (const auto& srv : paths) {
    if (!str::HasPathPrefix(importPath, srv.pathPrefix))
      continue;
    auto m = srv.regexp->FindStringSubmatch(importPath);
    if (m.empty()) {
      // A path under a known site that doesn't fit its pattern is a final error, so a mistyped
      // path isn't looked up elsewhere. The general entry has no prefix and just passes the path
      // on.
      if (!srv.pathPrefix.empty())
        return {nullptr, MakeError<importError>(
                             std::string(importPath),
                             fmt::Errorf("invalid %s import path %q", srv.pathPrefix, importPath))};
      continue;
    }
    Groups match;
    match["prefix"] = srv.pathPrefix + "/";
    match["import"] = importPath;
    const auto& names = srv.regexp->SubexpNames();
    // Names already present are kept, so a group can't replace "prefix" or "import". The order
    // from here on matters: vcs and repo are expanded from these groups, and check then sees both.
    for (size_t i = 0; i < names.size() && i < m.size(); i++)
      if (!names[i].empty() && match.find(names[i]) == match.end())
        match[names[i]] = m[i];
    if (!srv.vcs.empty())
      match["vcs"] = expandGroups(match, srv.vcs);
    if (!srv.repo.empty())
      match["repo"] = expandGroups(match, srv.repo);
    if (srv.check)
      if (error err = srv.check(match))
        return {nullptr, err};
    const Cmd* v = ByCmd(match["vcs"]);
    if (!v)
      return {nullptr, fmt::Errorf("unknown version control system %q", match["vcs"])};
    // Checked before the pings below, so a tool that GOVCS forbids for this root is not run at
    // all.
    if (error err = CheckGOVCS(*v, match["root"]))
      return {nullptr, err};
    std::string repoURL;
    if (!srv.schemelessRepo) {
      repoURL = match["repo"];
    } else {
      const std::string& repo = match["repo"];
      std::string scheme = v->Scheme.front();
      bool answered = false;
      if (!v->PingCmd.empty()) {
        // The first scheme that answers is taken. For git under SecureOnly and with
        // GIT_ALLOW_PROTOCOL unset, the list git, https, http, git+ssh, ssh is tried as https,
        // git+ssh, ssh. If none answers, the tool's first scheme is used, subject to the test
        // below: for hg that is https, so the failure shows up later, when the repository is
        // cloned.
        for (const auto& sc : v->Scheme) {
          if (security == web::SecureOnly && !isSecureScheme(*v, sc))
            continue;
          if (!v->Ping(sc, repo)) {
            scheme = sc;
            answered = true;
            break;
          }
        }
      }
      repoURL = scheme + "://" + repo;
      // When no secure scheme answered, the tool's first one may be plaintext (git's
      // "git://"): never fall back to it unless insecure access was asked for.
      if (!answered && security == web::SecureOnly && !isSecureScheme(*v, scheme))
        return {nullptr, fmt::Errorf("cannot download, %v uses insecure protocol", repoURL)};
    }
    auto rr = std::make_shared<RepoRoot>();
    rr->Repo = repoURL;
    rr->Root = match["root"];
    rr->VCS = v;
    return {rr, nullptr};
  }
  return {nullptr, errUnknownSite};
}

Result<url::URL> urlForImportPath(std::string_view importPath) {
  auto [host, path, found] = strs::Cut(importPath, "/");
  // A dot in the first element is what tells a host from a standard library path such as
  // "net/http", which ends here without a network request. "code.host/a/b" becomes host
  // "code.host", path "/a/b" and the query "go-get=1".
  if (host.find('.') == std::string_view::npos)
    return {{}, errors::New("import path does not begin with hostname")};
  url::URL u;
  u.Host = host;
  u.Path = found ? "/" + std::string(path) : "/";
  u.RawQuery = "go-get=1";
  return {u, nullptr};
}

struct fetchResult {
  url::URL url;
  std::vector<metaImport> imports;
  error err;
};

fetchResult fetchMetaImports(const std::string& importPrefix, ModuleMode mod,
                             web::SecurityMode security) {
  auto [u, uerr] = urlForImportPath(importPrefix);
  if (uerr)
    return {{}, {}, uerr};
  auto [resp, err] = web::Get(security, u);
  if (err)
    return {u, {}, fmt::Errorf("fetching %s: %v", importPrefix, err)};
  auto [imports, perr] = parseMetaGoImports(*resp->Body, mod);
  // The HTTP status matters if the page has no tags: an error page that still carries go-import
  // tags is accepted. The status also goes before a parse error, as it explains the failure
  // better.
  if (imports.empty())
    if (error respErr = resp->Err())
      return {u, {}, respErr};
  if (perr)
    return {u, {}, fmt::Errorf("parsing %s: %v", resp->URL, perr)};
  if (imports.empty())
    return {u,
            {},
            fmt::Errorf("fetching %s: no go-import meta tag found in %s", importPrefix, resp->URL)};
  return {u, imports, nullptr};
}

// The tags of one prefix, fetched once per process however many ask at once.
fetchResult metaImportsForPrefix(const std::string& importPrefix, ModuleMode mod,
                                 web::SecurityMode security) {
  static par::Cache<std::string, fetchResult> cache;
  return cache.Do(importPrefix, [&] { return fetchMetaImports(importPrefix, mod, security); });
}

error validateRepoRoot(std::string_view repoRoot) {
  auto [u, err] = url::Parse(repoRoot);
  if (err)
    return err;
  // The text comes from a web page, so it has to name a scheme, and "file" is refused because a
  // remote page must not point the tool at the local disk. Other schemes pass here.
  if (u.Scheme.empty())
    return errors::New("no scheme");
  if (u.Scheme == "file")
    return errors::New("file scheme disallowed");
  return nullptr;
}

Result<std::shared_ptr<RepoRoot>>
repoRootForImportDynamic(std::string_view importPath, ModuleMode mod, web::SecurityMode security) {
  auto [u, uerr] = urlForImportPath(importPath);
  if (uerr)
    return {nullptr, uerr};
  auto [resp, err] = web::Get(security, u);
  if (err)
    return {
        nullptr,
        fmt::Errorf(security == web::Insecure ? "http/https fetch: %v" : "https fetch: %v", err)};
  auto [imports, perr] = parseMetaGoImports(*resp->Body, mod);
  if (imports.empty())
    if (error respErr = resp->Err())
      return {nullptr, respErr};
  if (perr)
    return {nullptr, fmt::Errorf("parsing %s: %v", importPath, perr)};
  auto [mmi, merr] = matchGoImport(imports, importPath);
  if (merr) {
    std::shared_ptr<const ImportMismatchError> mismatch;
    if (!errors::As(merr, &mismatch))
      return {nullptr, fmt::Errorf("parse %s: %v", u.String(), merr)};
    return {nullptr, fmt::Errorf("parse %s: no go-import meta tags (%s)", resp->URL, merr)};
  }
  if (cfg::BuildV) {
    // A copy is changed for printing, so mmi keeps the full repository root that is used below.
    metaImport shownTag = mmi;
    shownTag.RepoRoot = web::RedactedText(mmi.RepoRoot);
    fmt::Fprintf(os::Stderr(), "get %q: found meta tag %#v at %s\n", importPath, shownTag,
                 u.String());
  }
  // A page deep in the tree may claim a shorter prefix. If "code.host/a/b" names "code.host/a",
  // the page at "code.host/a" is fetched as well and has to give the same prefix, tool and
  // repository; otherwise one user's page could speak for a whole site.
  if (mmi.Prefix != importPath) {
    if (cfg::BuildV)
      fmt::Fprintf(os::Stderr(), "get %q: verifying non-authoritative meta tag\n", importPath);
    auto res = metaImportsForPrefix(mmi.Prefix, mod, security);
    if (res.err)
      return {nullptr, res.err};
    auto [mmi2, err2] = matchGoImport(res.imports, importPath);
    if (err2 || !(mmi == mmi2))
      return {nullptr, fmt::Errorf("%s and %s disagree about go-import for %s", resp->URL,
                                   res.url.String(), mmi.Prefix)};
  }
  if (error verr = validateRepoRoot(mmi.RepoRoot))
    return {nullptr, fmt::Errorf("%s: invalid repo root %q: %v", resp->URL,
                                 web::RedactedText(mmi.RepoRoot), web::RedactedParseError(verr))};
  // "mod" is handled apart because its entry isn't in List and ByCmd would not find it.
  const Cmd* v = mmi.VCS == "mod" ? &vcsMod : ByCmd(mmi.VCS);
  if (!v)
    return {nullptr, fmt::Errorf("%s: unknown vcs %q", resp->URL, mmi.VCS)};
  if (error gerr = CheckGOVCS(*v, mmi.Prefix))
    return {nullptr, gerr};
  auto rr = std::make_shared<RepoRoot>();
  rr->Repo = mmi.RepoRoot;
  rr->Root = mmi.Prefix;
  rr->IsCustom = true;
  rr->VCS = v;
  return {rr, nullptr};
}

} // namespace

Result<std::shared_ptr<RepoRoot>> RepoRootForImportPath(std::string_view importPath, ModuleMode mod,
                                                        web::SecurityMode security) {
  auto [rr, err] = repoRootFromVCSPaths(importPath, security, vcsPaths());
  // Other errors from the first table, such as a GOVCS refusal or a malformed path of a known
  // site, don't lead to a web lookup.
  if (err == errUnknownSite) {
    auto dyn = repoRootForImportDynamic(importPath, mod, security);
    rr = dyn.value;
    err = dyn.err;
    if (err)
      err = MakeError<importError>(std::string(importPath),
                                   fmt::Errorf("unrecognized import path %q: %v", importPath, err));
  }
  if (err) {
    // Tried after any failure so far. If this table has no answer either, the earlier error is
    // kept, since it tells the user more than "dynamic lookup required".
    if (auto [rr1, err1] = repoRootFromVCSPaths(importPath, security, vcsPathsAfterDynamic());
        !err1) {
      rr = rr1;
      err = nullptr;
    }
  }
  // A "..." wildcard may range over packages inside one repository, not over repositories: it is
  // refused once it falls within the root. rr is set whenever err is null, so the access is valid.
  if (!err && importPath.find("...") != std::string_view::npos &&
      rr->Root.find("...") != std::string::npos)
    return {nullptr, fmt::Errorf("cannot expand ... in %q", importPath)};
  if (err)
    return {nullptr, err};
  return {rr, nullptr};
}

} // namespace vcs
