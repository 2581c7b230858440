// go test: the command node and its help topics, the flags of go test itself and of the
// test binary, and how a command line is split between the two.
#pragma once

#include "cmd/go/internal/base/base.h"
#include "golib/flag/flag.h"
#include "golib/os/exec/exec.h"
#include "golib/time/time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

extern base::Command CmdTest, HelpTestflag, HelpTestfunc;

// Defines the flags of go test and installs its run function (once).
void Setup();

// Splits the arguments of go test into the package list and the arguments of the test
// binary (GOFLAGS applied first); a usage error ends the process with status 2.
struct SplitArgs {
  std::vector<std::string> packageNames;
  std::vector<std::string> passToTest;
};
SplitArgs testFlags(std::vector<std::string> args);

// -vet: the analyzers to run before the test.
class vetFlag final : public golib::flag::Value {
public:
  vetFlag();
  std::string String() const override;
  golib::error Set(std::string_view value) override;

  bool explicit_ = false;
  bool off = false;
  std::vector<std::string> flags; // passed to vet
};

// -shuffle: "off", "on" or a seed.
class shuffleFlag final : public golib::flag::Value {
public:
  std::string String() const override;
  golib::error Set(std::string_view value) override;

  bool on = false;
  std::optional<int64_t> seed;
};

// -outputdir: kept in its absolute form.
class outputdirFlag final : public golib::flag::Value {
public:
  std::string String() const override { return abs; }
  golib::error Set(std::string_view value) override;
  // The directory, or the current one when none was set.
  std::string getAbs() const;

  std::string abs;
};

// Waits for a started test binary; after killTimeout sends it SIGQUIT, and kills it when it
// has not ended killGrace later, writing the matching "*** Test killed" line to out.
golib::error waitWithKillTimeout(golib::exec::Cmd& cmd, golib::io::Writer& out,
                                 golib::time::Duration killTimeout);
extern golib::time::Duration killGrace;

// What the "ok" line of a package adds under -cover: "\tcoverage: " and the rest of the
// last "coverage: " line of the test binary's output; "" without -cover or such a line.
std::string coveragePercentage(std::string_view out);

// The state the flags leave for the run.
extern bool testC, testCover, testJSON, testV, testHelp;
extern std::string testCoverMode, testCoverProfile, testO, testBench, testFuzz, testList;
extern std::string testBlockProfile, testCPUProfile, testMemProfile, testMutexProfile, testTrace;
extern std::vector<std::string> testCoverPaths;
extern golib::time::Duration testTimeout;
extern vetFlag testVet;
extern shuffleFlag testShuffle;
extern outputdirFlag testOutputDir;

// The first profile flag set (-blockprofile, -cpuprofile, -memprofile, -mutexprofile,
// -trace), as "-NAME"; empty when none is.
std::string testProfile();

} // namespace test
