// The shared half of the code-host repositories: errors, the command runner with its -x
// printing, the work directories in the module cache, and the repository memo.
#include "cmd/go/internal/modfetch/codehost/codehost.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/codehost/internal.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/web/web.h"
#include "golib/bytes/bytes.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/hex/hex.h"
#include "golib/net/url/url.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/time/time.h"

#include <map>
#include <mutex>

namespace codehost {

using namespace golib;

// Runs version-control commands and gives them directories to work in. Run and RunWithStdin take a
// mutex for the directory, pass the command to the current Runner and wrap a failure in a
// RunError, which runStderr can later pick out of an error chain. WorkDir maps a type and name to
// a hashed directory under GOMODCACHE, guarded among processes by a lock file, and NewRepo keeps
// one result per tool and remote. Commands run with their real arguments, while the printed
// command lines and RunError's Cmd get redacted copies.
bool UnknownRevisionError::Is(const error& target) const {
  return target == os::ErrNotExist;
}

namespace {
// Matching os::ErrNotExist lets callers treat a repository without commits like a revision that is
// not there.
class noCommitsError final : public ErrorValue {
public:
  std::string Error() const override { return "no commits"; }
  std::string_view TypeName() const override { return "codehost.noCommitsError"; }
  bool Is(const error& target) const override { return target == os::ErrNotExist; }
};
} // namespace

const error ErrNoCommits = MakeError<noCommitsError>();

bool notExistError::Is(const error& target) const {
  return target == os::ErrNotExist;
}

// With Err "exit status 1" and Stderr "a\nb\n", the text is Cmd, a colon and "exit status 1:",
// then a and b on tab-indented lines of their own.
std::string RunError::Error() const {
  std::string text = Cmd + ": " + Err.Error();
  std::string_view stderr_text = Stderr;
  // Without this trim the indenting below would add an empty tabbed line at the end; output of
  // newlines alone adds nothing.
  while (!stderr_text.empty() && stderr_text.back() == '\n')
    stderr_text.remove_suffix(1);
  if (!stderr_text.empty())
    text += ":\n\t" + strings::ReplaceAll(stderr_text, "\n", "\n\t");
  if (!HelpText.empty())
    text += "\n" + HelpText;
  return text;
}

// Capital digits A to F are refused, and an empty string passes, so a caller that needs a length
// must check it too, as ShortenSHA1 does.
bool AllHex(std::string_view rev) {
  for (char c : rev)
    if (!(('0' <= c && c <= '9') || ('a' <= c && c <= 'f')))
      return false;
  return true;
}

// A full 40-digit hash is cut to 12 digits; a branch name, a short hash or a 64-digit one comes
// back unchanged.
std::string ShortenSHA1(std::string_view rev) {
  if (rev.size() == 40 && AllHex(rev))
    return std::string(rev.substr(0, 12));
  return std::string(rev);
}

// Expects the hash in the first field and Unix seconds in the second; further fields stay in
// l.fields for the caller. minFields must be at least 2, because fields[1] is read with no other
// length check. On failure err is set and info is not filled.
hashTimeLine parseHashTimeLine(std::string_view tool, std::string_view out, size_t minFields) {
  hashTimeLine l;
  l.fields = strings::Fields(out);
  if (l.fields.size() < minFields) {
    l.err = vcsErrorf("unexpected response from %s log: %q", tool, out);
    return l;
  }
  auto [t, err] = strconv::ParseInt(l.fields[1], 10, 64);
  if (err) {
    l.err = vcsErrorf("invalid time from %s log: %q", tool, out);
    return l;
  }
  l.info = std::make_shared<RevInfo>();
  l.info->Name = l.fields[0];
  l.info->Short = ShortenSHA1(l.fields[0]);
  // UTC keeps the record the same whatever the local time zone is.
  l.info->Time = time::Unix(t, 0).UTC();
  l.info->Version = l.fields[0];
  return l;
}

// The runner.

namespace {

class execRunner final : public Runner {
public:
  RunOutput Exec(const std::string& dir, io::Reader* stdin,
                 const std::vector<std::string>& cmdline) override {
    // Needs a non-empty command line, which RunWithStdin makes sure of before it calls Exec.
    std::vector<std::string> args(cmdline.begin() + 1, cmdline.end());
    auto cmd = exec::Command(cmdline[0], std::move(args));
    cmd->Dir = dir;
    cmd->Stdin = stdin;
    // Separate buffers keep warnings out of the output that callers parse.
    bytes::Buffer out, errout;
    cmd->Stdout = &out;
    cmd->Stderr = &errout;
    error err = cmd->Run();
    return {out.String(), errout.String(), err};
  }
};

// Guards the pointer below, where null means the real runner.
std::mutex runnerMu;
Runner* runner = nullptr;

// Commands in one directory never overlap within the process.
std::mutex& dirLock(const std::string& dir) {
  static std::mutex mapMu;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  // Held for the lookup alone; the caller locks the returned mutex afterwards, so a slow command
  // in one directory does not hold up the others. Entries are never erased, which keeps the
  // returned reference valid.
  std::lock_guard hold(mapMu);
  auto& m = locks[dir];
  if (!m)
    m = std::make_unique<std::mutex>();
  return *m;
}

bool needsQuotes(std::string_view arg) {
  static constexpr std::string_view specials = "$`\\*?[\"\t\n\v\f\r ";
  if (arg.find_first_of(specials) != std::string_view::npos)
    return true;
  // U+0085 and U+00A0 in UTF-8.
  return arg.find("\xc2\x85") != std::string_view::npos ||
         arg.find("\xc2\xa0") != std::string_view::npos;
}

} // namespace

// The reference is used after runnerMu is released, so a runner given to SetRunner must outlive
// the commands started with it.
Runner& CurrentRunner() {
  static execRunner real;
  std::lock_guard hold(runnerMu);
  return runner ? *runner : real;
}

void SetRunner(Runner* r) {
  std::lock_guard hold(runnerMu);
  runner = r;
}

std::string redactArg(std::string_view arg) {
  return web::RedactedText(arg);
}

// For display, not for execution, since the argument is redacted first. A single quote cannot
// stand inside single quotes, so such text gets double quotes with escapes: it's $x becomes "it's
// \$x", while a b becomes 'a b'.
std::string quoteArg(std::string_view arg) {
  std::string a = redactArg(arg);
  if (a.find('\'') != std::string::npos) {
    std::string q = "\"";
    for (char c : a) {
      if (c == '"' || c == '$' || c == '`' || c == '\\')
        q += '\\';
      q += c;
    }
    return q + "\"";
  }
  if (needsQuotes(a))
    return "'" + a + "'";
  return a;
}

Result<std::string> Run(std::string_view dir, const std::vector<std::string>& cmdline) {
  return RunWithStdin(dir, nullptr, cmdline);
}

Result<std::string> RunWithStdin(std::string_view dir, io::Reader* stdin,
                                 const std::vector<std::string>& cmdline) {
  std::string d(dir);
  // Stays empty when no directory is given, so such commands may overlap. The mutex is not
  // recursive: a Runner that called Run for the same directory on this thread would deadlock.
  std::unique_lock<std::mutex> hold;
  if (!d.empty())
    hold = std::unique_lock<std::mutex>(dirLock(d));
  if (cmdline.empty())
    runtime::Panic("internal error: codehost.Run of an empty command line");
  if (os::Getenv("TESTGOVCS") == "panic")
    runtime::Panic(fmt::Sprintf("use of vcs: %v", cmdline));

  // Built once and printed twice under -x: before the command, and after it with the elapsed
  // seconds.
  std::string text;
  if (cfg::BuildX) {
    if (!d.empty())
      text = "cd " + d + "; ";
    for (size_t i = 0; i < cmdline.size(); i++) {
      if (i > 0)
        text += ' ';
      text += quoteArg(cmdline[i]);
    }
    (void)fmt::Fprintf(os::Stderr(), "%s\n", text);
  }
  time::Time start = time::Now();
  RunOutput out = CurrentRunner().Exec(d, stdin, cmdline);
  if (cfg::BuildX)
    (void)fmt::Fprintf(os::Stderr(), "%.3fs # %s\n", time::Since(start).Seconds(), text);
  if (out.Err) {
    auto e = std::make_shared<RunError>();
    std::vector<std::string> shown;
    for (const std::string& a : cmdline)
      shown.push_back(redactArg(a));
    e->Cmd = strings::Join(shown, " ") + " in " + d;
    e->Err = out.Err;
    e->Stderr = std::move(out.Stderr);
    // Standard output is returned beside the error, so callers can still use what was printed
    // before the failure.
    return {std::move(out.Stdout), error(std::move(e))};
  }
  return {std::move(out.Stdout), nullptr};
}

// Searches the error chain, so a wrapped exit status is found; an error that holds none gives
// false.
bool exitedWith(const error& err, int code) {
  std::shared_ptr<const exec::ExitError> ee;
  return errors::As(err, &ee) && ee->ExitCode() == code;
}

std::string runStderr(const error& err) {
  std::shared_ptr<const RunError> re;
  return errors::As(err, &re) ? re->Stderr : "";
}

// Work directories.

namespace {

// A work directory's key ("TYPE:NAME") with the password of a URL in it hidden.
std::string redactKey(std::string_view key) {
  // The first colon ends the type, because WorkDir refuses a type that contains one; later colons
  // belong to the name.
  size_t colon = key.find(':');
  if (colon == std::string_view::npos)
    return std::string(key);
  return std::string(key.substr(0, colon + 1)) + redactArg(key.substr(colon + 1));
}

// Writes data to a new file of mode 0600 at name, replacing what stood there (a symbolic
// link is replaced, not followed).
error writePrivate(const std::string& name, std::string_view data) {
  if (error err = os::Remove(name); err && !os::IsNotExist(err))
    return err;
  // O_EXCL makes the open fail if something took the name again after the removal above.
  auto [f, err] = os::OpenFile(name, os::O_WRONLY | os::O_CREATE | os::O_EXCL | os::NoFollow, 0600);
  if (err)
    return err;
  auto [n, werr] = f->Write(data);
  error cerr = f->Close();
  if (!werr && n != data.size())
    werr = io::ErrShortWrite;
  // The write error comes first, but a failed close is reported too, as data may be lost there.
  return werr ? werr : cerr;
}

} // namespace

WorkDirResult WorkDir(std::string_view typ, std::string_view name) {
  if (cfg::GOMODCACHE.empty())
    return {"", "", errors::New("neither GOPATH nor GOMODCACHE are set")};
  // Keeps keys distinct: type "a:b" with name "c" and type "a" with name "b:c" would both give
  // "a:b:c".
  if (typ.find(':') != std::string_view::npos)
    return {"", "", errors::New("codehost.WorkDir: type cannot contain colon")};
  std::string key = std::string(typ) + ":" + std::string(name);
  // Hashing gives a name of 64 hex digits with no path separators, whatever the remote looks like.
  // It cannot be turned back, so the key itself is kept in the ".info" file.
  auto sum = sha256::Sum256(key);
  std::string dir = filepath::Join(
      cfg::GOMODCACHE, "cache/vcs",
      hex::EncodeToString(std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size())));

  std::string parent = filepath::Dir(dir);
  // The name is often a remote's URL, which may carry a password.
  const std::string shown = redactArg(name);
  if (cfg::BuildX)
    (void)fmt::Fprintf(os::Stderr(), "mkdir -p %s # %s %s\n", parent, typ, shown);
  if (error err = os::MkdirAll(parent, 0777))
    return {"", "", err};

  // Lies beside the directory, not in it, so that the RemoveAll below cannot delete a lock that is
  // being held.
  std::string lockfile = dir + ".lock";
  if (cfg::BuildX)
    (void)fmt::Fprintf(os::Stderr(), "# lock %s", lockfile);
  lockedfile::Mutex mu(lockfile, os::NoFollow);
  auto [unlock, lerr] = mu.Lock();
  if (lerr)
    return {"", "", fmt::Errorf("codehost.WorkDir: can't find or create lock file: %v", lerr)};
  // Unlocks on every return from here on; it is set up after the error check, so unlock is not
  // called for a lock that was never taken.
  struct unlocker {
    std::function<void()>& f;
    ~unlocker() { f(); }
  } release{unlock};

  auto [data, rerr] = os::ReadFile(dir + ".info");
  // A symbolic link standing for the directory is not used: the tools would write through it.
  auto [info, serr] = os::Lstat(dir);
  // Reuse needs a readable key file and a real directory; otherwise control falls through and the
  // directory is made afresh.
  if (!rerr && !serr && info.IsDir()) {
    std::string_view have = data;
    if (!have.empty() && have.back() == '\n')
      have.remove_suffix(1);
    // A differing key is reported and the directory left untouched, since it may belong to another
    // repository.
    if (have != key)
      return {"", "",
              fmt::Errorf("%s exists with wrong content (have %q want %q)", dir + ".info",
                          redactKey(have), std::string(typ) + ":" + shown)};
    if (cfg::BuildX)
      (void)fmt::Fprintf(os::Stderr(), "# %s for %s %s\n", dir, typ, shown);
    // One made before these modes were: closed to others now.
    (void)os::Chmod(dir, info.Mode().Perm() & 0700);
    // Chmod follows symbolic links, so the mode is changed just for a regular file.
    if (auto [ii, ierr] = os::Lstat(dir + ".info"); !ierr && ii.Mode().IsRegular())
      (void)os::Chmod(dir + ".info", ii.Mode().Perm() & 0600);
    return {dir, lockfile, nullptr};
  }

  if (cfg::BuildX)
    (void)fmt::Fprintf(os::Stderr(), "mkdir -p %s # %s %s\n", dir, typ, shown);
  if (error err = os::RemoveAll(dir))
    return {"", "", err};
  // The key, and the tool's configuration in the directory, hold the remote's URL, which
  // may carry a password: only the user reads them.
  if (error err = os::Mkdir(dir, 0700))
    return {"", "", err};
  if (error err = writePrivate(dir + ".info", key)) {
    // Without its key file the directory could not be reused, so it is not left behind.
    os::RemoveAll(dir);
    return {"", "", err};
  }
  return {dir, lockfile, nullptr};
}

// The repository memo.

Result<std::shared_ptr<Repo>> NewRepo(std::string_view vcs, std::string_view remote) {
  using Entry = std::pair<std::shared_ptr<Repo>, error>;
  // Lives as long as the process and keeps failures as well: a remote that failed once gives the
  // same error again without another try.
  static par::Cache<std::string, Entry> cache;
  // The zero byte separates the parts, so "ab" with "c" and "a" with "bc" stay different keys.
  std::string key = std::string(vcs) + '\0' + std::string(remote);
  Entry e = cache.Do(key, [&]() -> Entry {
    auto [repo, err] = vcs == "git" ? newGitRepo(remote) : newVCSRepo(vcs, remote);
    if (err)
      return {nullptr, MakeError<VCSError>(err)};
    return {repo, nullptr};
  });
  return {e.first, e.second};
}

} // namespace codehost
