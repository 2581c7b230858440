// The go environment list.
#include "cmd/go/internal/envcmd/envcmd.h"

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/internal/buildcfg/buildcfg.h"

namespace envcmd {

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

std::vector<cfg::EnvVar> MkEnv() {
  std::vector<cfg::EnvVar> env{
      {"GO111MODULE", cfg::Getenv("GO111MODULE")},
      {"GOARCH", cfg::Goarch},
      {"GOBIN", cfg::GOBIN},
      {"GOCACHE", cache::DefaultDir()},
  };
  auto [file, ferr] = cfg::EnvFile();
  env.push_back({"GOENV", ferr ? "" : file});
  env.push_back({"GOEXE", cfg::ExeSuffix});
  env.push_back({"GOEXPERIMENT", cfg::Experiment.String()});
  env.push_back({"GOFLAGS", cfg::Getenv("GOFLAGS")});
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
  env.push_back({"KOBGO", work::KobgoBin().empty() ? work::KobgoName() : work::KobgoBin()});
  if (auto [key, val] = cfg::GetArchEnv(); !key.empty())
    env.push_back({key, val});
  std::string ar = cfg::Getenv("AR");
  env.push_back({"AR", ar.empty() ? "ar" : ar});
  std::string cc = cfg::Getenv("CC");
  env.push_back({"CC", cc.empty() ? cfg::DefaultCC(cfg::Goos, cfg::Goarch) : cc});
  std::string cxx = cfg::Getenv("CXX");
  env.push_back({"CXX", cxx.empty() ? cfg::DefaultCXX(cfg::Goos, cfg::Goarch) : cxx});
  env.push_back({"CGO_ENABLED", cfg::BuildContext.CgoEnabled ? "1" : "0"});
  return env;
}

} // namespace envcmd
