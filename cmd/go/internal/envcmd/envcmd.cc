// The go environment list and go env: printing it as shell assignments, single values or
// JSON, and the -w and -u edits of the go environment file (envfile.cc).
#include "cmd/go/internal/envcmd/envcmd.h"

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/envcmd/envfile.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/pkg.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/cgo.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/encoding/json/json.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <map>

namespace envcmd {

namespace os = golib::os;
namespace strings = golib::strings;

base::Command CmdEnv("go env [-json] [-u] [-w] [var ...]", "print Go environment information", R"(
Env prints Go environment information.

By default env prints the information as a shell script: one NAME="value" line per
variable. With one or more variable names as arguments, env prints the value of each
named variable on its own line.

The -json flag prints the environment as a JSON object instead.

The -u flag takes variable names and removes their settings from the go environment
file (GOENV), so that the defaults apply again.

The -w flag takes NAME=VALUE arguments and stores them in the go environment file as
the defaults of those variables.

For more about environment variables, see 'go help environment'.
)");

namespace {

// Null until Setup defines the flags; runEnv reads all three without a check, so Setup has to come
// first.
bool* envJson;
bool* envU;
bool* envW;

// The variables of the costly list: naming one makes go env compute it.
constexpr std::string_view costlyNames[] = {"CGO_CFLAGS", "CGO_CPPFLAGS", "CGO_CXXFLAGS",
                                            "CGO_FFLAGS", "CGO_LDFLAGS",  "PKG_CONFIG",
                                            "GOKOBFLAGS"};

// An unknown name gives the same "" as a variable that is set to nothing. If a name occurs twice,
// the first entry counts.
std::string findEnv(const std::vector<cfg::EnvVar>& env, std::string_view name) {
  for (const cfg::EnvVar& e : env)
    if (e.Name == name)
      return e.Value;
  return "";
}

void printEnvAsJSON(const std::vector<cfg::EnvVar>& env) {
  // The map sorts the names and merges repeated ones, so "go env -json GOOS GOOS" prints a single
  // key.
  std::map<std::string, std::string> m;
  for (const cfg::EnvVar& e : env)
    if (e.Name != "TERM")
      m[e.Name] = e.Value;
  auto [text, err] = golib::json::MarshalIndent(m, "", "\t");
  if (err)
    base::Fatalf("go: %s", err);
  text += '\n';
  (void)os::Stdout().Write(text);
}

// What the toolchain refuses to start with (GOEXPERIMENT naming no known experiment) ends
// go env too, but only after -w and -u had their chance to repair it.
void checkPlatformConfig() {
  if (cfg::ExperimentErr) {
    golib::fmt::Fprintf(os::Stderr(), "go: %v\n", cfg::ExperimentErr);
    os::Exit(2);
  }
}

// Conflicting flags are refused before anything is read or written. The two edits return early;
// otherwise the list is put together from up to three sources and printed in one of the forms.
void runEnv(golib::context::Context, base::Command&, std::vector<std::string> args) {
  if (*envJson && *envU)
    base::Fatalf("go: cannot use -json with -u");
  if (*envJson && *envW)
    base::Fatalf("go: cannot use -json with -w");
  if (*envU && *envW)
    base::Fatalf("go: cannot use -u with -w");
  if (*envW) {
    runEnvW(args);
    return;
  }
  if (*envU) {
    runEnvU(args);
    return;
  }

  checkPlatformConfig();
  // A copy, so the entries added below do not end up in cfg::CmdEnv.
  std::vector<cfg::EnvVar> env = cfg::CmdEnv;
  for (cfg::EnvVar& e : ExtraEnvVars())
    env.push_back(std::move(e));
  if (golib::error err = fsys::Init(base::Cwd()))
    base::Fatalf("go: %v", err);

  // The costly variables need the compiler set up, so "go env GOPATH" skips them. They are
  // computed for the full listing, or when at least one argument names one of them.
  bool needCostly = args.empty();
  for (const std::string& arg : args)
    for (std::string_view name : costlyNames)
      needCostly = needCostly || arg == name;
  if (needCostly)
    for (cfg::EnvVar& e : ExtraEnvVarsCostly())
      env.push_back(std::move(e));

  if (!args.empty()) {
    if (*envJson) {
      std::vector<cfg::EnvVar> named;
      for (const std::string& name : args)
        named.push_back({name, findEnv(env, name)});
      printEnvAsJSON(named);
      return;
    }
    // One line for each argument, in the order given. An unknown name yields an empty line, so a
    // script can still match lines to names.
    std::string out;
    for (const std::string& name : args)
      out += findEnv(env, name) + "\n";
    (void)os::Stdout().Write(out);
    return;
  }
  if (*envJson)
    printEnvAsJSON(env);
  else
    PrintEnv(os::Stdout(), env);
}

} // namespace

// The guard keeps a second call from defining the flags again on the same command.
void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdEnv.Run = runEnv;
  envJson = CmdEnv.Flag.Bool("json", false, "");
  envU = CmdEnv.Flag.Bool("u", false, "");
  envW = CmdEnv.Flag.Bool("w", false, "");
}

// Reads the computed cfg variables, so it belongs after cfg::Init. The order of the entries is the
// order in which PrintEnv shows them.
std::vector<cfg::EnvVar> MkEnv() {
  std::vector<cfg::EnvVar> env{
      {"GO111MODULE", cfg::Getenv("GO111MODULE")},
      {"GOARCH", cfg::Goarch},
      {"GOBIN", cfg::GOBIN},
      {"GOCACHE", cache::DefaultDir()},
  };
  auto [file, ferr] = cfg::EnvFile();
  // An error, as with GOENV=off, is shown as an empty path.
  env.push_back({"GOENV", ferr ? "" : file});
  env.push_back({"GOEXE", cfg::ExeSuffix});
  // Taken from the parsed experiments rather than from the raw text of GOEXPERIMENT.
  env.push_back({"GOEXPERIMENT", cfg::Experiment.String()});
  env.push_back({"GOFLAGS", cfg::Getenv("GOFLAGS")});
  // The host is fixed, while GOARCH and GOOS follow the target and differ from it in a cross
  // build.
  env.push_back({"GOHOSTARCH", "ppc64le"});
  env.push_back({"GOHOSTOS", "linux"});
  env.push_back({"GOINSECURE", cfg::GOINSECURE});
  env.push_back({"GOMODCACHE", cfg::GOMODCACHE});
  env.push_back({"GONOPROXY", cfg::GONOPROXY});
  env.push_back({"GONOSUMDB", cfg::GONOSUMDB});
  env.push_back({"GOOS", cfg::Goos});
  env.push_back({"GOPATH", cfg::BuildContext.GOPATH});
  env.push_back({"GOPRIVATE", cfg::GOPRIVATE});
  env.push_back({"GOPROXY", cfg::GOPROXY});
  env.push_back({"GOROOT", cfg::GOROOT});
  env.push_back({"GOSUMDB", cfg::GOSUMDB});
  env.push_back({"GOTMPDIR", cfg::Getenv("GOTMPDIR")});
  env.push_back({"GOTOOLDIR", base::ToolDir});
  env.push_back({"GOVCS", cfg::GOVCS});
  env.push_back({"GOVERSION", std::string(golib::buildcfg::Version)});
  // Falls back to the bare name when no path to the program is known.
  env.push_back({"KOBGO", work::KobgoBin().empty() ? work::KobgoName() : work::KobgoBin()});
  // Depends on the target: amd64 adds GOAMD64, ppc64le adds GOPPC64, and an architecture without
  // such a variable adds nothing.
  if (auto [key, val] = cfg::GetArchEnv(); !key.empty())
    env.push_back({key, val});
  std::string ar = cfg::Getenv("AR");
  env.push_back({"AR", ar.empty() ? "ar" : ar});
  std::string cc = cfg::Getenv("CC");
  // The default is chosen for the target, so a cross build can show another compiler than a native
  // one.
  env.push_back({"CC", cc.empty() ? cfg::DefaultCC(cfg::Goos, cfg::Goarch) : cc});
  std::string cxx = cfg::Getenv("CXX");
  env.push_back({"CXX", cxx.empty() ? cfg::DefaultCXX(cfg::Goos, cfg::Goarch) : cxx});
  env.push_back({"CGO_ENABLED", cfg::BuildContext.CgoEnabled ? "1" : "0"});
  return env;
}

// GOMOD tells three states apart: the path of go.mod in a module, "/dev/null" when modules are on
// but there is none, and empty when modules are off.
std::vector<cfg::EnvVar> ExtraEnvVars() {
  std::string gomod;
  modload::Init();
  if (modload::HasModRoot())
    gomod = modload::ModFilePath();
  else if (modload::Enabled())
    gomod = "/dev/null";
  modload::InitWorkfile();
  std::string gowork = modload::WorkFilePath();
  // With no workspace file, "off" shows that workspaces were turned off, while an empty value
  // means that none was found.
  if (gowork.empty() && cfg::Getenv("GOWORK") == "off")
    gowork = "off";
  return {{"GOMOD", gomod}, {"GOWORK", gowork}};
}

std::vector<cfg::EnvVar> ExtraEnvVarsCostly() {
  // The compiler command line depends on the toolchain, which no build flag chose here.
  if (cfg::BuildToolchainName.empty() &&
      (cfg::BuildContext.Compiler == "gc" || cfg::BuildContext.Compiler == "kobgo"))
    (void)work::buildCompiler().Set(cfg::BuildContext.Compiler);
  work::Builder b;
  b.Init();
  // A package without settings of its own, so the flags come only from the environment and the
  // defaults.
  load::Package empty;
  work::cflagFamilies fl = b.CFlags(&empty);
  if (fl.err) {
    golib::fmt::Fprintf(os::Stderr(), "go: invalid cflags: %v\n", fl.err);
    // With the empty list these variables are missing from the full output, and findEnv gives ""
    // for them when they are named.
    return {};
  }
  std::vector<std::string> cmd = b.KobCmd(".", "");
  // Drops the first three words of the command and keeps the flags: five words leave the last two.
  // The size test gives an empty list for three words or fewer, where begin() + 3 could pass the
  // end.
  std::vector<std::string> flags(cmd.size() > 3 ? cmd.begin() + 3 : cmd.end(), cmd.end());
  return {
      {"CGO_CFLAGS", strings::Join(fl.CFLAGS, " ")},
      {"CGO_CPPFLAGS", strings::Join(fl.CPPFLAGS, " ")},
      {"CGO_CXXFLAGS", strings::Join(fl.CXXFLAGS, " ")},
      {"CGO_FFLAGS", strings::Join(fl.FFLAGS, " ")},
      {"CGO_LDFLAGS", strings::Join(fl.LDFLAGS, " ")},
      {"PKG_CONFIG", work::PkgconfigCmd()},
      {"GOKOBFLAGS", strings::Join(flags, " ")},
  };
}

// Builds the whole text first and writes it in one call. TERM is left out here, though "go env
// TERM" still looks it up by name.
void PrintEnv(golib::io::Writer& w, const std::vector<cfg::EnvVar>& env) {
  std::string out;
  for (const cfg::EnvVar& e : env) {
    if (e.Name == "TERM")
      continue;
    out += e.Name;
    out += "=\"";
    for (char c : e.Value) {
      // These four characters keep a special meaning inside double quotes in a shell. The value
      // a$b is printed as a\$b, so that the shell reads it back unchanged.
      if (c == '\\' || c == '$' || c == '`' || c == '"')
        out += '\\';
      out += c;
    }
    out += "\"\n";
  }
  (void)w.Write(out);
}

} // namespace envcmd
