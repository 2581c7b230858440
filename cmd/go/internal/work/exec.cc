// Running tools for the builder: the -n/-x echoes, response files for long command lines,
// the cleaning of tool output, and directory and link creation.
#include "cmd/go/internal/work/action.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/internal/sys/sys.h"
#include "golib/bytes/bytes.h"
#include "golib/fmt/fmt.h"
#include "golib/math/rand/rand.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/regexp/regexp.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/time/time.h"

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

// A sentinel compared by identity: run and compile return it once the tool's output has been
// shown, and buildStep passes it on unwrapped.
const error errPrintedOutput = golib::errors::New("already printed output - no need to show error");

namespace {

// A bracketed position in a generated cgo or cover file, and a generated cgo name prefix.
const std::shared_ptr<golib::regexp::Regexp>& cgoLine() {
  // The static local compiles the pattern once, on first use.
  static const auto re =
      golib::regexp::MustCompile(R"(\[[^\[\]]+\.(cgo1|cover)\.go:[0-9]+(:[0-9]+)?\])");
  return re;
}
const std::shared_ptr<golib::regexp::Regexp>& cgoTypeSig() {
  // Matches the prefix alone and requires a name to follow, so "_Ctype_int" turns into "C.int" and
  // "_C2func_f" into "C.f" in processOutput.
  static const auto re = golib::regexp::MustCompile(R"(\b_C2?(type|func|var|macro)_\B)");
  return re;
}

// Only the gc compiler and linker read "@file" arguments.
bool useResponseFile(std::string_view path, size_t argLen) {
  std::string base = filepath::Base(path);
  std::string_view prog = strings::TrimSuffix(base, ".exe");
  if (prog != "compile" && prog != "link")
    return false;
  // argLen is the sum of the argument sizes, program name included, without separators.
  if (argLen > size_t(sys::ExecArgLengthLimit))
    return true;
  // Exercises the response-file path on builders now and then.
  return !os::Getenv("GO_BUILDER_NAME").empty() && golib::rand::Intn(10) == 0;
}

// The response file holds one argument per line, so a newline inside an argument is written as
// backslash and n. Backslashes are doubled, or an argument that really contains those two
// characters would read back as a newline.
std::string encodeArg(std::string_view arg) {
  if (arg.find_first_of("\\\n") == std::string_view::npos)
    return std::string(arg);
  std::string out;
  for (char c : arg) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

} // namespace

// Quotes a word when it is empty, has a character special to the shell from the list, or needed
// escaping. Quote alone adds two characters, so a larger growth means an escape: a"b has 3
// characters and becomes 6, more than 3 + 2.
std::string quoteCommandLine(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); i++) {
    if (i > 0)
      out += ' ';
    const std::string& s = words[i];
    std::string q = golib::strconv::Quote(s);
    if (s.empty() || s.find_first_of(" ()>;") != std::string::npos || q.size() > s.size() + 2)
      out += q;
    else
      out += s;
  }
  return out;
}

// Shortens a command for display and updates scriptDir, the directory the printed script is in.
// Callers hold output_, which keeps that state in step with what is printed.
std::string Builder::fmtcmd(std::string_view dir, std::string_view cmd) {
  std::string text(cmd);
  if (!dir.empty() && dir != "/") {
    std::string dot = " .";
    if (dir.back() == '/')
      dot += '/';
    // The added space lets a directory at the start of the text match too, and substr removes it
    // again. In "/src/p", "cc /src/p/x.c" becomes "cc ./x.c".
    text = strings::ReplaceAll(" " + text, " " + std::string(dir), dot).substr(1);
    if (scriptDir != dir) {
      scriptDir = std::string(dir);
      text = "cd " + std::string(dir) + "\n" + text;
    }
  }
  if (!WorkDir.empty()) {
    text = strings::ReplaceAll(text, WorkDir, "$WORK");
    // Quoted arguments hold the work directory in escaped form, with backslashes doubled for
    // instance, which the plain replacement does not find.
    std::string escaped = golib::strconv::Quote(WorkDir);
    escaped = escaped.substr(1, escaped.size() - 2);
    if (escaped != WorkDir)
      text = strings::ReplaceAll(text, escaped, "$WORK");
  }
  return text;
}

void Builder::Showcmd(std::string_view dir, std::string_view cmd) {
  std::lock_guard<std::mutex> lock(output_);
  Print(fmtcmd(dir, cmd) + "\n");
}

// Echoes the command, runs it in dir and returns its combined standard output and error. The
// output comes back even when the command fails, because it usually holds the explanation.
golib::Result<std::string> Builder::runOut(Action* a, std::string_view dir,
                                           const std::vector<std::string>& env,
                                           const std::vector<std::string>& cmdline) {
  for (const std::string& arg : cmdline) {
    // Drivers read an argument beginning with "@" as the name of a response file.
    if (!arg.empty() && arg[0] == '@')
      return {"", golib::fmt::Errorf("invalid command-line argument %s in command: %s", arg,
                                     quoteCommandLine(cmdline))};
  }
  if (cmdline.empty())
    return {"", golib::errors::New("internal error: empty command line")};

  if (cfg::BuildN || cfg::BuildX) {
    std::string envcmdline;
    for (const std::string& kv : env) {
      // The split is at the first "=", so a value may contain more of them; an entry without one
      // is shown with an empty value.
      size_t j = kv.find('=');
      std::string key = kv.substr(0, j), value = j == std::string::npos ? "" : kv.substr(j + 1);
      if (value.find('\'') != std::string::npos)
        envcmdline += golib::fmt::Sprintf("%s=%q", key, value);
      else
        envcmdline += key + "='" + value + "'";
      envcmdline += ' ';
    }
    envcmdline += quoteCommandLine(cmdline);
    Showcmd(dir, envcmdline);
    // With -n the command counts as successful with no output, after the argument checks above
    // have been made.
    if (cfg::BuildN)
      return {"", nullptr};
  }

  std::vector<std::string> args(cmdline.begin() + 1, cmdline.end());
  std::string responseFile;
  size_t argLen = 0;
  for (const std::string& arg : cmdline)
    argLen += arg.size();
  // The "@" argument made here is the builder's own, added after the check that rejects such
  // arguments from callers.
  if (useResponseFile(cmdline[0], argLen)) {
    auto [f, err] = os::CreateTemp("", "args");
    if (err)
      base::Fatalf("error writing long arguments to response file: %v", err);
    std::string text;
    for (const std::string& arg : args)
      text += encodeArg(arg) + "\n";
    responseFile = f->Name();
    error werr = f->Write(text).err;
    error cerr = f->Close();
    if (werr || cerr) {
      (void)os::Remove(responseFile);
      base::Fatalf("error writing long arguments to response file: %v", werr ? werr : cerr);
    }
    args = {"@" + responseFile};
  }

  std::unique_ptr<golib::exec::Cmd> cmd = golib::exec::Command(cmdline[0], args);
  golib::bytes::Buffer buf;
  cmd->Stdout = &buf;
  cmd->Stderr = &buf;
  cmd->Dir = std::string(dir);
  // Inherited variables come first, with PWD set for dir, then the package being built, and last
  // the caller's entries.
  std::vector<std::string> cmdEnv = base::AppendPWD(os::Environ(), dir);
  if (a && a->Package)
    cmdEnv.push_back("TOOLEXEC_IMPORTPATH=" + a->Package->Desc());
  cmdEnv.insert(cmdEnv.end(), env.begin(), env.end());
  cmd->Env = std::move(cmdEnv);
  golib::time::Time start = golib::time::Now();
  error err = cmd->Start();
  // Wait and the child bookkeeping apply just to a process that started; a failed start goes on to
  // the cleanup below.
  if (!err) {
    base::ChildStarted(cmd->Process);
    err = cmd->Wait();
    base::ChildEnded(cmd->Process);
  }
  if (a && a->json) {
    a->json->Cmd.push_back(quoteCommandLine(cmdline));
    // Adds to the time already recorded, since one action may run several commands.
    a->json->CmdReal = golib::time::Duration(a->json->CmdReal.Nanoseconds() +
                                             golib::time::Since(start).Nanoseconds());
  }
  // The tool reads this file while it runs, so it is removed after Wait.
  if (!responseFile.empty())
    (void)os::Remove(responseFile);
  if (err)
    err = golib::errors::New(cmdline[0] + ": " + err.Error());
  return {buf.String(), err};
}

error Builder::run(Action* a, std::string_view dir, std::string_view desc,
                   const std::vector<std::string>& env, const std::vector<std::string>& cmdline) {
  auto [out, err] = runOut(a, dir, env, cmdline);
  if (!out.empty()) {
    std::string d(desc);
    if (d.empty()) {
      // fmtcmd may change scriptDir, so the lock is needed; it is released before showOutput,
      // which takes the same mutex.
      std::lock_guard<std::mutex> lock(output_);
      d = fmtcmd(dir, quoteCommandLine(cmdline));
    }
    showOutput(a, dir, d, processOutput(out));
    // The text has been shown, so the sentinel replaces the error. A failure without output keeps
    // its own error.
    if (err)
      err = errPrintedOutput;
  }
  return err;
}

std::string Builder::processOutput(std::string_view out) const {
  std::string messages(out);
  if (messages.empty() || messages.back() != '\n')
    messages += '\n';
  // Positions in generated files mean nothing to the user; -x shows what really ran.
  if (!cfg::BuildX && cgoLine()->MatchString(messages)) {
    messages = cgoLine()->ReplaceAllString(messages, "");
    messages = cgoTypeSig()->ReplaceAllString(messages, "C.");
  }
  return messages;
}

void Builder::showOutput(Action* a, std::string_view dir, std::string_view desc,
                         std::string_view out) {
  std::string prefix = "# " + std::string(desc);
  std::string suffix = "\n" + std::string(out);
  std::string d(dir);
  if (std::string reldir = base::ShortPath(d); !d.empty() && reldir != d) {
    // The directory is replaced after a space, at a line start and after a leading tab. The
    // newline put in front of the output lets the first line match as well.
    suffix = strings::ReplaceAll(suffix, " " + d, " " + reldir);
    suffix = strings::ReplaceAll(suffix, "\n" + d, "\n" + reldir);
    suffix = strings::ReplaceAll(suffix, "\n\t" + d, "\n\t" + reldir);
  }
  if (!WorkDir.empty())
    suffix = strings::ReplaceAll(suffix, " " + WorkDir, " $WORK");
  std::lock_guard<std::mutex> lock(output_);
  // An action with a buffer saves the text for a later flush; otherwise it is printed now. The
  // lock covers both, so messages of parallel actions do not mix.
  if (a && a->output) {
    *a->output += prefix + suffix;
    return;
  }
  Print(prefix + suffix);
}

error Builder::Mkdir(std::string_view dir) {
  if (dir.empty())
    return nullptr;
  {
    std::lock_guard<std::mutex> lock(exec_);
    // Each directory is handled once per builder, which also keeps -n and -x from echoing the same
    // mkdir repeatedly.
    if (mkdirCache.count(dir))
      return nullptr;
    mkdirCache.emplace(std::string(dir), true);
  }
  if (cfg::BuildN || cfg::BuildX) {
    Showcmd("", golib::fmt::Sprintf("mkdir -p %s", dir));
    if (cfg::BuildN)
      return nullptr;
  }
  return os::MkdirAll(dir, 0777);
}

error Builder::Symlink(std::string_view oldname, std::string_view newname) {
  // A link that already points to oldname is left alone and not echoed.
  if (auto [link, err] = os::Readlink(newname); !err && link == oldname)
    return nullptr;
  if (cfg::BuildN || cfg::BuildX) {
    Showcmd("", golib::fmt::Sprintf("ln -s %s %s", oldname, newname));
    if (cfg::BuildN)
      return nullptr;
  }
  return os::Symlink(oldname, newname);
}

} // namespace work
