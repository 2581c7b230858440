// go env -w and -u. Every argument is checked, and the build configuration it would give,
// before the go environment file is read; the new text goes to a temporary file in the
// file's directory that is then renamed over it, so that a failed or interrupted write
// (a full disk, a file-size limit) leaves the old settings as they were.
#include "cmd/go/internal/envcmd/envfile.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/internal/quoted/quoted.h"
#include "golib/fmt/fmt.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <map>
#include <set>

#include <signal.h>

namespace envcmd {

namespace os = golib::os;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using golib::error;
using golib::fmt::Errorf;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The start-up process environment's value of key ("" when unset).
std::string origEnv(std::string_view key) {
  for (const std::string& kv : cfg::OrigEnv)
    if (kv.size() > key.size() && kv[key.size()] == '=' && strings::HasPrefix(kv, key))
      return kv.substr(key.size() + 1);
  return "";
}

// GOOS, GOARCH and GOEXPERIMENT as the change would leave them must still make a target the
// toolchain supports.
error checkBuildConfig(const Settings& add, const std::set<std::string, std::less<>>& del) {
  // The value of key after the change, and whether the change touches it; an unset variable
  // falls back to the process environment, then to def.
  auto get = [&](std::string_view key, std::string_view cur,
                 std::string_view def) -> std::pair<std::string, bool> {
    for (const auto& [k, v] : add)
      if (k == key)
        return {v, true};
    if (del.count(key)) {
      std::string v = origEnv(key);
      return {v.empty() ? std::string(def) : v, true};
    }
    return {std::string(cur), false};
  };
  auto [goos, okGOOS] = get("GOOS", cfg::Goos, golib::buildcfg::DefaultGOOS);
  auto [goarch, okGOARCH] = get("GOARCH", cfg::Goarch, golib::buildcfg::DefaultGOARCH);
  if (okGOOS || okGOARCH)
    if (error err = work::CheckGOOSARCHPair(goos, goarch))
      return err;
  auto [exp, okExp] = get("GOEXPERIMENT", cfg::Getenv("GOEXPERIMENT"), "");
  if (okExp)
    if (auto [flags, err] = golib::buildcfg::ParseGOEXPERIMENT(goos, goarch, exp); err)
      return err;
  return nullptr;
}

// The key of a line of the file: the text before its first "=", none ("") when there is no
// "=" or the text holds "#".
std::string_view lineToKey(std::string_view line) {
  size_t i = line.find('=');
  if (i == std::string_view::npos || line.substr(0, i).find('#') != std::string_view::npos)
    return {};
  return line.substr(0, i);
}

// Writes data to a new file in the directory of file and renames it over file: the old
// file stays whole until the rename. A file reached through a symbolic link is replaced at
// the link's target, so the link stays; an existing file keeps its permission bits, a new
// one gets 0666 less the umask.
error replaceFile(const std::string& file, std::string_view data) {
  std::string target = file;
  if (auto [fi, err] = os::Lstat(file); !err && (fi.Mode() & os::ModeSymlink))
    if (auto [real, rerr] = filepath::EvalSymlinks(file); !rerr)
      target = real;
  std::optional<os::FileMode> perm;
  if (auto [fi, err] = os::Stat(target); !err)
    perm = fi.Mode().Perm();

  std::string dir = filepath::Dir(target);
  std::string tmp;
  std::unique_ptr<os::File> f;
  for (int i = 0;; i++) {
    tmp = filepath::Join(
        {dir, golib::fmt::Sprintf(".%s.tmp%d-%d", filepath::Base(target), os::Getpid(), i)});
    auto [opened, err] = os::OpenFile(tmp, os::O_WRONLY | os::O_CREATE | os::O_EXCL, 0666);
    if (!err) {
      f = std::move(opened);
      break;
    }
    if (!os::IsExist(err) || i >= 100)
      return err;
  }
  // Past a file-size limit a write must fail with an error, not end the process with the
  // temporary file left behind.
  signal(SIGXFSZ, SIG_IGN);
  error err = f->Write(data).err;
  if (!err && perm)
    err = os::Chmod(tmp, *perm);
  if (!err)
    err = f->Sync();
  if (error cerr = f->Close(); !err)
    err = cerr;
  if (!err)
    err = os::Rename(tmp, target);
  if (err) {
    (void)os::Remove(tmp);
    // Said of the file being written, as an in-place write would say it.
    std::shared_ptr<const os::PathError> pe;
    if (golib::errors::As(err, &pe) && pe->Path == tmp)
      err = os::MakePathError(pe->Op, file, pe->Err);
  }
  return err;
}

void updateEnvFile(const Settings& add, const std::vector<std::string>& del) {
  // GOENV=off stays "off" in the process environment (main keeps it), so no file is found.
  auto [file, ferr] = cfg::EnvFile();
  if (file.empty())
    base::Fatalf("go: cannot find go env config: %v", ferr);
  auto [data, rerr] = os::ReadFile(file);
  if (rerr && (!os::IsNotExist(rerr) || add.empty()))
    base::Fatalf("go: reading go env config: %v", rerr);
  std::string text = editEnvFile(data, add, del);
  if (replaceFile(file, text)) {
    (void)os::MkdirAll(filepath::Dir(file), 0777);
    if (error err = replaceFile(file, text))
      base::Fatalf("go: writing go env config: %v", err);
  }
}

} // namespace

error checkEnvWrite(std::string_view key, std::string_view val) {
  for (std::string_view fixed : {"GOEXE", "GOKOBFLAGS", "GOHOSTARCH", "GOHOSTOS", "GOMOD", "GOWORK",
                                 "GOTOOLDIR", "GOVERSION"})
    if (key == fixed)
      return Errorf("%s cannot be modified", key);
  if (key == "GOENV")
    return Errorf("%s can only be set using the OS environment", key);
  if (!cfg::CanGetenv(key))
    return Errorf("unknown go command variable %s", key);

  if (key == "GO111MODULE") {
    if (val != "" && val != "auto" && val != "on" && val != "off")
      return Errorf("invalid %s value %q", key, val);
  } else if (key == "GOPATH") {
    if (strings::HasPrefix(val, "~"))
      return Errorf("GOPATH entry cannot start with shell metacharacter '~': %q", val);
    if (!val.empty() && !filepath::IsAbs(val))
      return Errorf("GOPATH entry is relative; must be absolute path: %q", val);
  } else if (key == "GOMODCACHE") {
    if (!val.empty() && !filepath::IsAbs(val))
      return Errorf("GOMODCACHE entry is relative; must be absolute path: %q", val);
  } else if ((key == "CC" || key == "CXX") && !val.empty()) {
    auto [words, err] = quoted::Split(val);
    if (err)
      return Errorf("invalid %s: %v", key, err);
    if (words.empty())
      return Errorf("%s entry cannot contain only space", key);
    // A bare program name is looked up in PATH; a path must not depend on the directory.
    if (!filepath::IsAbs(words[0]) && words[0] != filepath::Base(words[0]))
      return Errorf("%s entry is relative; must be absolute path: %q", key, words[0]);
  }

  if (!golib::utf8::ValidString(val))
    return Errorf("invalid UTF-8 in %s=... value", key);
  if (val.find('\0') != std::string_view::npos)
    return Errorf("invalid NUL in %s=... value", key);
  if (strings::ContainsAny(val, "\v\r\n"))
    return Errorf("invalid newline in %s=... value", key);
  return nullptr;
}

std::string editEnvFile(std::string_view data, const Settings& add,
                        const std::vector<std::string>& del) {
  std::vector<std::string> lines = strings::SplitAfter(data, "\n");
  if (!lines.empty() && lines.back().empty())
    lines.pop_back();
  else if (!lines.empty())
    lines.back() += '\n';

  // Only the last line of a key counts when the file is read, so it is the one kept. Every
  // line ends in a newline, so an empty entry marks a line taken out.
  std::map<std::string, size_t, std::less<>> prev;
  for (size_t l = 0; l < lines.size(); l++) {
    std::string_view key = lineToKey(lines[l]);
    if (key.empty())
      continue;
    if (auto it = prev.find(key); it != prev.end()) {
      lines[it->second].clear();
      it->second = l;
    } else {
      prev.emplace(std::string(key), l);
    }
  }
  for (const auto& [key, val] : add) {
    if (auto it = prev.find(key); it != prev.end())
      lines[it->second] = key + "=" + val + "\n";
    else
      lines.push_back(key + "=" + val + "\n");
  }
  for (const std::string& key : del)
    if (auto it = prev.find(key); it != prev.end())
      lines[it->second].clear();
  lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());

  auto byKey = [](const std::string& a, const std::string& b) {
    return lineToKey(a) < lineToKey(b);
  };
  size_t start = 0;
  for (size_t i = 0; i <= lines.size(); i++) {
    if (i == lines.size() || lineToKey(lines[i]).empty()) {
      std::stable_sort(lines.begin() + start, lines.begin() + i, byKey);
      start = i + 1;
    }
  }
  return strings::Join(lines, "");
}

void runEnvW(const std::vector<std::string>& args) {
  if (args.empty())
    base::Fatalf("go: no KEY=VALUE arguments given");
  Settings add;
  for (const std::string& arg : args) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos)
      base::Fatalf("go: arguments must be KEY=VALUE: invalid argument: %s", arg);
    std::string key = arg.substr(0, eq), val = arg.substr(eq + 1);
    if (error err = checkEnvWrite(key, val))
      base::Fatalf("go: %v", err);
    for (const auto& [k, v] : add)
      if (k == key)
        base::Fatalf("go: multiple values for key: %s", key);
    add.push_back({key, val});
    if (std::string osVal = origEnv(key); !osVal.empty() && osVal != val)
      golib::fmt::Fprintf(
          os::Stderr(),
          "warning: go env -w %s=... does not override conflicting OS environment variable\n", key);
  }
  if (error err = checkBuildConfig(add, {}))
    base::Fatalf("go: %v", err);
  for (const auto& [k, v] : add)
    if (k == "GOTMPDIR" && !v.empty() && !filepath::IsAbs(v))
      base::Fatalf("go: GOTMPDIR must be an absolute path");
  updateEnvFile(add, {});
}

void runEnvU(const std::vector<std::string>& args) {
  if (args.empty())
    base::Fatalf("go: 'go env -u' requires an argument");
  std::set<std::string, std::less<>> del;
  for (const std::string& arg : args) {
    if (error err = checkEnvWrite(arg, ""))
      base::Fatalf("go: %v", err);
    del.insert(arg);
  }
  if (error err = checkBuildConfig({}, del))
    base::Fatalf("go: %v", err);
  updateEnvFile({}, std::vector<std::string>(del.begin(), del.end()));
}

} // namespace envcmd
