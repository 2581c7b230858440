// go generate. Each file is read line by line through a fixed 4096-byte buffer; a
// directive is a line starting "//go:generate" and a blank or tab at column 1. The first
// error in a file is printed as "file.go:N: message" and ends the work on that file (and
// on the files of its package after it); the next package still runs.
#include "cmd/go/internal/generate/generate.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/work/init.h"
#include "golib/bufio/bufio.h"
#include "golib/bytes/bytes.h"
#include "golib/go/parser/parser.h"
#include "golib/go/token/token.h"
#include "golib/io/io.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/regexp/regexp.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace generate {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

base::Command
    CmdGenerate("go generate [-run regexp] [-n] [-v] [-x] [build flags] [file.go... | packages]",
                "generate Go files by processing source", R"(
Generate runs the commands named by directives in Go source files, typically to write or
update other Go files. No other go command runs it.

A directive is a line that begins, at its first column, with "//go:generate" followed by
a space or a tab, then the command and its arguments:

	//go:generate stringer -type=Kind

Arguments are separated by spaces or tabs; an argument in double quotes is a Go string
literal and stays one argument. Before the command runs, $NAME and ${NAME} are replaced
everywhere, inside quoted arguments too, by these values, else by the environment
variable of that name (nothing when it is unset):

	$GOARCH     the target architecture
	$GOOS       the target operating system
	$GOFILE     the base name of the file
	$GOLINE     the line number of the directive
	$GOPACKAGE  the package name of the file ("_test" added for external test files)
	$DOLLAR     a dollar sign

	//go:generate -command NAME words...

makes NAME stand for the words in the directives that follow it in the same file.

Packages are processed in command-line order; a list of .go files of one directory is one
package. Within a package the files are taken in name order, external test files last,
and the directives of each file in order. Each command runs in the package directory. The
first error in a file ends the work on the rest of that package; the other packages still
run. Files with the build tag "generate" are included; files whose package clause does
not parse are skipped.

	-run re  only run directives whose text (without trailing spaces) matches re
	-n       print the commands without running them
	-v       print the name of each file as it is processed
	-x       print the commands as they run

For more about build flags, see 'go help build'.
For more about specifying packages, see 'go help packages'.
)");

namespace {

std::string generateRunFlag;
std::shared_ptr<golib::regexp::Regexp> generateRunRE;

// What the process logger does for the few errors that end go generate at once.
[[noreturn]] void logFatal(const std::string& message) {
  golib::fmt::Fprintf(os::Stderr(), "generate: %s\n", message);
  os::Exit(1);
}

// The error that ends the processing of one file, after its message was printed.
struct stopFile {};

bool isGoGenerate(std::string_view buf) {
  return strings::HasPrefix(buf, "//go:generate ") || strings::HasPrefix(buf, "//go:generate\t");
}

// The one-character names of the shell's special parameters.
bool isShellSpecial(char c) {
  return std::string_view("*#$@!?-0123456789").find(c) != std::string_view::npos;
}

bool isAlphaNum(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The variable name after a "$" and the number of bytes it takes: "{NAME}", one special
// character, or a run of letters, digits and underscores. A bad "${...}" gives no name and
// a width, so its characters are dropped.
std::pair<std::string_view, size_t> getShellName(std::string_view s) {
  if (s[0] == '{') {
    if (s.size() > 2 && isShellSpecial(s[1]) && s[2] == '}')
      return {s.substr(1, 1), 3};
    for (size_t i = 1; i < s.size(); i++) {
      if (s[i] == '}') {
        if (i == 1)
          return {"", 2}; // "${}" is bad syntax
        return {s.substr(1, i - 1), i + 1};
      }
    }
    return {"", 1}; // no closing brace
  }
  if (isShellSpecial(s[0]))
    return {s.substr(0, 1), 1};
  size_t i = 0;
  while (i < s.size() && isAlphaNum(s[i]))
    i++;
  return {s.substr(0, i), i};
}

// $NAME and ${NAME} in s replaced through mapping; a "$" followed by no name stays.
template <typename F> std::string expand(std::string_view s, const F& mapping) {
  std::string buf;
  size_t i = 0;
  for (size_t j = 0; j < s.size(); j++) {
    if (s[j] == '$' && j + 1 < s.size()) {
      buf.append(s.substr(i, j - i));
      auto [name, w] = getShellName(s.substr(j + 1));
      if (name.empty() && w > 0) {
        // bad syntax: its characters are dropped
      } else if (name.empty()) {
        buf.push_back(s[j]);
      } else {
        buf += mapping(name);
      }
      j += w;
      i = j + 1;
    }
  }
  if (i < s.size())
    buf.append(s.substr(i));
  return buf;
}

// The state of one file's processing.
class Generator {
public:
  Generator(std::string src, std::string path, std::string pkg)
      : src_(std::move(src)), path(std::move(path)), pkg(std::move(pkg)) {}

  // Runs the file's directives; false after an error (printed, exit status 1).
  bool run() {
    try {
      runFile();
    } catch (const stopFile&) {
      base::SetExitStatus(1);
      return false;
    }
    return true;
  }

private:
  void runFile() {
    auto [d, f] = filepath::Split(path);
    dir = filepath::Clean(d);
    file = f;
    if (cfg::BuildV)
      golib::fmt::Fprintf(os::Stderr(), "%s\n", base::ShortPath(path));

    golib::bytes::Buffer r(src_);
    golib::bufio::Reader input(r);
    error err;
    for (;;) {
      lineNum++;
      auto [buf, rerr] = input.ReadSlice('\n');
      err = rerr;
      if (err == golib::bufio::ErrBufferFull) {
        // A line too long for the buffer: an error if it is a directive, else skipped.
        if (isGoGenerate(buf))
          errorf("directive too long");
        while (err == golib::bufio::ErrBufferFull)
          err = input.ReadSlice('\n').err;
        if (err)
          break;
        continue;
      }
      if (err) {
        // A directive cut off by the end of the file.
        if (err == golib::io::ErrEOF && isGoGenerate(buf))
          err = golib::io::ErrUnexpectedEOF;
        break;
      }
      if (!isGoGenerate(buf))
        continue;
      std::string line(buf);
      if (generateRunRE && !generateRunRE->MatchString(strings::TrimSpace(line)))
        continue;

      setEnv();
      std::vector<std::string> words = split(line);
      if (words.empty())
        errorf("no arguments to directive");
      if (words[0] == "-command") {
        setShorthand(words);
        continue;
      }
      if (cfg::BuildN || cfg::BuildX)
        golib::fmt::Fprintf(os::Stderr(), "%s\n", strings::Join(words, " "));
      if (cfg::BuildN)
        continue;
      exec(words);
    }
    if (err && err != golib::io::ErrEOF)
      errorf(golib::fmt::Sprintf("error reading %s: %s", base::ShortPath(path), err));
  }

  void setEnv() {
    env = {"GOARCH=" + cfg::BuildContext.GOARCH,
           "GOOS=" + cfg::BuildContext.GOOS,
           "GOFILE=" + file,
           "GOLINE=" + golib::strconv::Itoa(lineNum),
           "GOPACKAGE=" + pkg,
           "DOLLAR=$"};
    env = base::AppendPWD(env, dir);
  }

  // The words of a directive line (which ends in a newline): quoted words unquoted, a
  // shorthand replaced by its words, variables expanded.
  std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> words;
    line = line.substr(14, line.size() - 15); // the prefix and the final newline
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    for (;;) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string_view::npos)
        break;
      line.remove_prefix(start);
      if (line[0] == '"') {
        bool closed = false;
        for (size_t i = 1; i < line.size(); i++) {
          char c = line[i];
          if (c == '\\') {
            if (i + 1 == line.size())
              errorf("bad backslash");
            i++; // the escaped byte; a bad escape fails in Unquote
          } else if (c == '"') {
            auto [word, err] = golib::strconv::Unquote(line.substr(0, i + 1));
            if (err)
              errorf("bad quoted string");
            words.push_back(word);
            line.remove_prefix(i + 1);
            if (!line.empty() && line[0] != ' ' && line[0] != '\t')
              errorf("expect space after quoted argument");
            closed = true;
            break;
          }
        }
        if (!closed)
          errorf("mismatched quoted string");
        continue;
      }
      size_t i = line.find_first_of(" \t");
      if (i == std::string_view::npos)
        i = line.size();
      words.emplace_back(line.substr(0, i));
      line.remove_prefix(i);
    }
    if (!words.empty()) {
      if (auto it = commands.find(words[0]); it != commands.end()) {
        std::vector<std::string> expanded = it->second;
        expanded.insert(expanded.end(), words.begin() + 1, words.end());
        words = std::move(expanded);
      }
    }
    for (std::string& word : words)
      word = expand(word, [this](std::string_view name) { return expandVar(name); });
    return words;
  }

  std::string expandVar(std::string_view name) const {
    std::string w = std::string(name) + "=";
    for (const std::string& e : env)
      if (strings::HasPrefix(e, w))
        return e.substr(w.size());
    return os::Getenv(name);
  }

  void setShorthand(const std::vector<std::string>& words) {
    if (words.size() == 1)
      errorf("no command specified for -command");
    const std::string& command = words[1];
    if (commands.count(command))
      errorf(golib::fmt::Sprintf("command %q multiply defined", command));
    commands[command] = std::vector<std::string>(words.begin() + 2, words.end());
  }

  void exec(const std::vector<std::string>& words) {
    auto cmd =
        golib::exec::Command(words[0], std::vector<std::string>(words.begin() + 1, words.end()));
    cmd->Stdout = &os::Stdout();
    cmd->Stderr = &os::Stderr();
    cmd->Dir = dir;
    cmd->Env = str::StringList(cfg::OrigEnv, env);
    if (error err = cmd->Run())
      errorf(golib::fmt::Sprintf("running %q: %s", words[0], err));
  }

  [[noreturn]] void errorf(const std::string& message) {
    golib::fmt::Fprintf(os::Stderr(), "%s:%d: %s\n", base::ShortPath(path), lineNum, message);
    throw stopFile{};
  }

  std::string src_;
  std::string path; // the file's full path
  std::string dir;  // its directory, without a final separator
  std::string file; // its base name
  std::string pkg;  // the package name for GOPACKAGE
  std::map<std::string, std::vector<std::string>, std::less<>> commands; // shorthands
  int lineNum = 0;
  std::vector<std::string> env;
};

// Processes one file; false when it failed, which ends its package's list.
bool generateFile(const std::string& pkgName, const std::string& absFile) {
  auto [src, err] = os::ReadFile(absFile);
  if (err)
    logFatal(golib::fmt::Sprintf("%s", err));
  golib::token::FileSet fset;
  golib::ast::Arena arena;
  auto [f, perr] = golib::parser::ParseFile(fset, "", src, golib::parser::PackageClauseOnly, arena);
  if (perr || !f || !f->Name)
    return true; // a file whose package clause does not parse is not ours to run
  return Generator(std::move(src), absFile, pkgName.empty() ? std::string(f->Name->Name) : pkgName)
      .run();
}

void runGenerate(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  if (!generateRunFlag.empty()) {
    auto [re, err] = golib::regexp::Compile(generateRunFlag);
    if (err)
      logFatal(golib::fmt::Sprintf("%s", err));
    generateRunRE = re;
  }
  cfg::BuildContext.BuildTags.push_back("generate");

  bool printed = false;
  load::PackageOpts opts;
  opts.IgnoreImports = true;
  for (load::Package* pkg : load::PackagesAndErrors(ctx, opts, args)) {
    if (modload::Enabled() && pkg->Module && !pkg->Module->Main) {
      if (!printed) {
        golib::fmt::Fprintf(os::Stderr(), "go: not generating in packages in dependency modules\n");
        printed = true;
      }
      continue;
    }
    for (const std::string& file : pkg->InternalGoFiles())
      if (!generateFile("", file))
        break;
    for (const std::string& file : pkg->InternalXGoFiles())
      if (!generateFile(pkg->Name + "_test", file))
        break;
  }
}

} // namespace

void Setup() {
  work::AddBuildFlags(CmdGenerate, work::DefaultBuildFlags);
  CmdGenerate.Flag.StringVar(&generateRunFlag, "run", "", "");
  CmdGenerate.Run = runGenerate;
}

} // namespace generate
