// go bug [-v].
#include "cmd/go/internal/bug/bug.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/envcmd/envcmd.h"
#include "cmd/internal/browser/browser.h"
#include "golib/bytes/bytes.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/net/url/url.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/regexp/regexp.h"
#include "golib/strings/strings.h"

namespace bug {

namespace {

namespace os = golib::os;
namespace exec = golib::exec;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using golib::error;
using golib::fmt::Sprintf;

// Set by -v. It decides whether failed helper programs are named on standard output; the report
// itself leaves them out either way.
bool bugV = false;

// Without a newline find returns npos, and substr then takes the whole text.
std::string firstLine(std::string_view s) {
  return std::string(s.substr(0, s.find('\n')));
}

// Appends prefix and the trimmed output of the program; a failure is left out, and with -v
// named on standard output.
void printCmdOut(std::string& w, std::string_view prefix, const std::string& path,
                 const std::vector<std::string>& args) {
  auto [out, err] = exec::Command(path, args)->Output();
  if (err) {
    if (bugV)
      golib::fmt::Fprintf(os::Stdout(), "%s %s: %v\n", path, strings::Join(args, " "), err);
    return;
  }
  w += Sprintf("%s%s\n", prefix, strings::TrimSpace(out));
}

void printGoVersion(std::string& w) {
  w += "### What version of Go are you using (`go version`)?\n\n";
  w += "<pre>\n";
  w += "$ go version\n";
  // This line comes from the version built into the running program. printGoDetails asks the go
  // command under GOROOT instead, so the report shows it when the two differ.
  w += Sprintf("go version %s %s/%s\n", std::string(golib::buildcfg::Version), "linux", "ppc64le");
  w += "</pre>\n";
  w += "\n";
}

void printGoDetails(std::string& w) {
  std::string gocmd = filepath::Join({cfg::GOROOT, "bin/go"});
  printCmdOut(w, "GOROOT/bin/go version: ", gocmd, {"version"});
  printCmdOut(w, "GOROOT/bin/go tool compile -V: ", gocmd, {"tool", "compile", "-V"});
}

// The C library the system's C compiler links against: a trivial program is compiled with
// kob in a directory of its own (mode 0700, so that nobody can plant a link under the fixed
// names), ldd names the library and the library, run, tells its version.
void printLibcVersion(std::string& w) {
  auto [dir, err] = os::MkdirTemp(os::TempDir(), "go-bug-*");
  if (err)
    return;
  // The destructor removes the directory on each return below, whether a step failed or the
  // version was found.
  struct cleanup {
    std::string dir;
    ~cleanup() { (void)os::RemoveAll(dir); }
  } removeDir{dir};
  std::string srcfile = filepath::Join({dir, "go-bug.c"});
  std::string outfile = filepath::Join({dir, "go-bug"});
  if (os::WriteFile(srcfile, "int main() {}", 0644))
    return;
  // Each step needs the result of the one before: the compiled file for ldd, ldd's output for the
  // path, the path for the run. A failure at any of them leaves the C library out of the report
  // without a message.
  if (auto [out, cerr] = exec::Command("kob", {"-o", outfile, srcfile})->CombinedOutput(); cerr)
    return;
  auto [ldd, lerr] = exec::Command("ldd", {outfile})->CombinedOutput();
  if (lerr)
    return;
  std::string libc = libcPath(ldd);
  if (libc.empty())
    return;
  auto [out, rerr] = exec::Command(libc)->Output();
  if (rerr)
    return;
  w += Sprintf("%s: %s\n", libc, firstLine(out));
  // musl names its version on the second line.
  if (size_t nl = out.find('\n'); nl != std::string::npos && out.find("musl") != std::string::npos)
    w += firstLine(std::string_view(out).substr(nl + 1)) + "\n";
}

void printOSDetails(std::string& w) {
  printCmdOut(w, "uname -sr: ", "uname", {"-sr"});
  printCmdOut(w, "", "lsb_release", {"-a"});
  printLibcVersion(w);
}

void printCDetails(std::string& w) {
  printCmdOut(w, "lldb --version: ", "lldb", {"--version"});
  // Run here and not through printCmdOut, which would put the whole output into the report.
  auto [out, err] = exec::Command("gdb", {"--version"})->Output();
  if (err) {
    if (bugV)
      golib::fmt::Fprintf(os::Stdout(), "failed to run gdb --version: %v\n", err);
    return;
  }
  // gdb has no way to print its version without the licence that follows.
  w += Sprintf("gdb --version: %s\n", firstLine(out));
}

void printEnvDetails(std::string& w) {
  w += "### What operating system and processor architecture are you using (`go env`)?\n\n";
  w += "<details><summary><code>go env</code> Output</summary><br><pre>\n";
  w += "$ go env\n";
  std::vector<cfg::EnvVar> env = envcmd::MkEnv();
  // Both extra sets are fetched by calling the functions in turn and are appended after MkEnv's
  // variables, so PrintEnv gets one list in that order.
  for (auto extra : {envcmd::ExtraEnvVars, envcmd::ExtraEnvVarsCostly}) {
    std::vector<cfg::EnvVar> more = extra();
    env.insert(env.end(), more.begin(), more.end());
  }
  // PrintEnv writes to a writer, so a buffer collects its text for the report string.
  golib::bytes::Buffer lines;
  envcmd::PrintEnv(lines, env);
  w += lines.String();
  printGoDetails(w);
  printOSDetails(w);
  printCDetails(w);
  w += "</pre></details>\n\n";
}

// Builds the report as one string, section by section, then hands it to the browser inside a URL.
// The helpers append to the same string, so the order of the calls is the order of the sections.
void runBug(golib::context::Context, base::Command&, std::vector<std::string> args) {
  if (!args.empty())
    base::Fatalf("go: bug takes no arguments");
  std::string body = "<!-- Please answer these questions before submitting your issue. Thanks! "
                     "-->\n\n";
  printGoVersion(body);
  body += "### Does this issue reproduce with the latest release?\n\n\n";
  printEnvDetails(body);
  body += "### What did you do?\n\n"
          "<!--\n"
          "If you can, give the steps that show the problem: a small program that others\n"
          "can build and run is the most useful.\n"
          "-->\n\n\n"
          "### What did you expect to see?\n\n\n\n"
          "### What did you see instead?\n\n";
  // The body is escaped because it becomes a single query parameter: a raw "&", "#" or newline in
  // the environment output would cut it short or break the URL.
  std::string url = std::string(KOB_BUG_REPORT_URL) + "new?body=" + golib::url::QueryEscape(body);
  // When no browser opens, the user gets the unescaped body to paste by hand.
  if (!browser::Open(url)) {
    golib::fmt::Fprintf(os::Stdout(), "Please file a new issue at %s using this template:\n\n%s",
                        std::string(KOB_BUG_REPORT_URL), body);
  }
}

} // namespace

std::string libcPath(std::string_view lddOutput) {
  // Compiled once, on the first call. The group takes everything after the arrow up to the next
  // space, so "libc.so.6 => /lib/libc.so.6 (0x7f)" gives "/lib/libc.so.6". The part after
  // "libc.so" may be empty, which lets a plain "libc.so" match too.
  static const auto re = golib::regexp::MustCompile(R"(libc\.so[^ ]* => ([^ ]+))");
  std::vector<std::string> m = re->FindStringSubmatch(lddOutput);
  // m[0] is the whole match and m[1] the path; a failed match gives an empty vector, which must
  // not be indexed.
  return m.empty() ? std::string() : m[1];
}

base::Command CmdBug("go bug", "start a bug report",
                     "\nBug opens the default browser and starts a new bug report.\n"
                     "The report includes useful system information.\n\t");

void Setup() {
  static bool done = false;
  // A repeated call returns here, since going on would define -v a second time on the same flag
  // set.
  if (done)
    return;
  done = true;
  CmdBug.Run = runBug;
  CmdBug.Flag.BoolVar(&bugV, "v", false, "");
}

} // namespace bug
