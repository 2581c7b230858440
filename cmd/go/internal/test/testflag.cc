// The flags of go test and the split of its command line: go test's own flags and the
// build flags are parsed here, the flags of the test binary are checked here and forwarded
// as -test.NAME=VALUE, and whatever go test does not know goes to the binary as written.
#include "cmd/go/internal/test/test.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cmdflag/cmdflag.h"
#include "cmd/go/internal/work/init.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <algorithm>
#include <map>
#include <set>

namespace test {

using golib::error;
namespace fmt = golib::fmt;
namespace os = golib::os;

// Turns the command line of go test into packages, arguments for the test binary and the state
// below, which the rest of the command reads. defineTestFlags binds these variables to flags;
// testFlags then applies GOFLAGS, walks the words one at a time, and adds what the binary needs
// but the user did not write. The flag values write straight into these globals, so one process
// can split only one command line meaningfully.
bool testC, testCover, testJSON, testV, testHelp;
std::string testCoverMode, testCoverProfile, testO, testBench, testFuzz, testList;
std::string testBlockProfile, testCPUProfile, testMemProfile, testMutexProfile, testTrace;
std::vector<std::string> testCoverPaths;
golib::time::Duration testTimeout;
vetFlag testVet;
shuffleFlag testShuffle;
outputdirFlag testOutputDir;

namespace {

// The flags of the test binary that go test knows: each is forwarded as -test.NAME=VALUE.
const std::set<std::string, std::less<>> passFlagToTest = {"bench",
                                                           "benchmem",
                                                           "benchtime",
                                                           "blockprofile",
                                                           "blockprofilerate",
                                                           "count",
                                                           "coverprofile",
                                                           "cpu",
                                                           "cpuprofile",
                                                           "failfast",
                                                           "fuzz",
                                                           "fuzzminimizetime",
                                                           "fuzztime",
                                                           "list",
                                                           "memprofile",
                                                           "memprofilerate",
                                                           "mutexprofile",
                                                           "mutexprofilefraction",
                                                           "outputdir",
                                                           "parallel",
                                                           "run",
                                                           "short",
                                                           "shuffle",
                                                           "timeout",
                                                           "trace",
                                                           "v"};

// The analyzers -vet may name.
const std::set<std::string, std::less<>> passAnalyzersToVet = {
    "asmdecl",      "assign",           "atomic",      "bool",
    "bools",        "buildtag",         "buildtags",   "cgocall",
    "composites",   "copylocks",        "errorsas",    "framepointer",
    "httpresponse", "ifaceassert",      "loopclosure", "lostcancel",
    "methods",      "nilfunc",          "printf",      "rangeloops",
    "shift",        "sigchanyzer",      "stdmethods",  "stringintconv",
    "structtag",    "testinggoroutine", "tests",       "unmarshal",
    "unreachable",  "unsafeptr",        "unusedresult"};

// A function, not a table: testVet is made from it before the tables of this file exist.
std::vector<std::string> defaultVetFlags() {
  return {"-atomic",      "-bool",    "-buildtags", "-errorsas",
          "-ifaceassert", "-nilfunc", "-printf",    "-stringintconv"};
}

// Setting a coverage flag turns coverage on.
class coverFlag final : public golib::flag::Value {
public:
  // Wraps another flag value without owning it, so the wrapped value has to live as long as this
  // one.
  explicit coverFlag(golib::flag::Value* v) : v_(v) {}
  std::string String() const override { return v_->String(); }
  error Set(std::string_view value) override {
    // The wrapped value checks first: a rejected -covermode leaves testCover as it was.
    if (error err = v_->Set(value))
      return err;
    testCover = true;
    return nullptr;
  }

private:
  golib::flag::Value* v_;
};

// Keeps no state of its own: the mode lives in testCoverMode, which stays empty until the flag is
// set, and testFlags uses that to choose a default.
class coverModeFlag final : public golib::flag::Value {
public:
  std::string String() const override { return testCoverMode; }
  error Set(std::string_view value) override {
    if (value != "set" && value != "count" && value != "atomic")
      return golib::errors::New(R"(valid modes are "set", "count", or "atomic")");
    testCoverMode = std::string(value);
    return nullptr;
  }
};

// A later use of the flag replaces the list instead of adding to it: "a,b" and then "c" leaves
// just "c".
class commaListFlag final : public golib::flag::Value {
public:
  explicit commaListFlag(std::vector<std::string>* v) : v_(v) {}
  std::string String() const override { return golib::strings::Join(*v_, ","); }
  error Set(std::string_view value) override {
    *v_ = golib::strings::Split(value, ",");
    return nullptr;
  }

private:
  std::vector<std::string>* v_;
};

// Gives a plain string the Value interface, so that coverFlag can wrap it for -coverprofile.
class stringFlag final : public golib::flag::Value {
public:
  explicit stringFlag(std::string* v) : v_(v) {}
  std::string String() const override { return *v_; }
  error Set(std::string_view value) override {
    *v_ = std::string(value);
    return nullptr;
  }

private:
  std::string* v_;
};

// Callers rely on this not returning: after a parse error testFlags would otherwise go on to use a
// flag that was not parsed.
[[noreturn]] void exitWithUsage() {
  fmt::Fprintf(os::Stderr(), "usage: %s\n", CmdTest.UsageLine);
  fmt::Fprintf(os::Stderr(), "Run 'go help %s' and 'go help %s' for details.\n", CmdTest.LongName(),
               HelpTestflag.LongName());
  base::SetExitStatus(2);
  base::Exit();
}

// Brings both spellings of a flag to one: "test.v" and "v" both give "v", the form passFlagToTest
// holds.
std::string shortName(std::string_view name) {
  return std::string(golib::strings::TrimPrefix(name, "test."));
}

} // namespace

vetFlag::vetFlag() : flags(defaultVetFlags()) {}

// After an explicit "all" the result is empty, because Set leaves no flags and explicit_ is true;
// "printf,shift" gives "-printf,-shift".
std::string vetFlag::String() const {
  if (!off && !explicit_ && flags.empty())
    return "all";
  if (off)
    return "off";
  return golib::strings::Join(flags, ",");
}

error vetFlag::Set(std::string_view value) {
  // An empty value goes back to the default analyzers and clears explicit_ and off.
  if (value.empty()) {
    *this = vetFlag();
    return nullptr;
  }
  if (value.find('=') != std::string_view::npos)
    return golib::errors::New("-vet argument cannot contain equal signs");
  if (value.find(' ') != std::string_view::npos)
    return golib::errors::New("-vet argument is comma-separated list, cannot contain spaces");
  std::vector<std::string> list = golib::strings::Split(value, ",");
  for (const std::string& arg : list)
    if (arg.empty())
      return golib::errors::New("-vet argument contains empty list element");
  // The new state is built aside and assigned at the end, so an error in any element leaves the
  // previous setting whole.
  vetFlag v;
  v.explicit_ = true;
  // The constructor filled in the defaults; a named list replaces them rather than extending them.
  v.flags.clear();
  for (const std::string& arg : list) {
    if (arg == "all" || arg == "off") {
      if (list.size() > 1)
        return fmt::Errorf("-vet does not accept %q in a list with other analyzers", arg);
      // "all" leaves off false and flags empty, which is what tells it from "off". Neither word is
      // in the analyzer table, so both have to be handled before the lookup below.
      v.off = arg == "off";
      continue;
    }
    if (!passAnalyzersToVet.count(arg))
      return fmt::Errorf(
          "-vet argument must be a supported analyzer or a distinguished value; found %s", arg);
    v.flags.push_back("-" + arg);
  }
  *this = std::move(v);
  return nullptr;
}

// The text has to be one that Set accepts, since testFlags forwards it to the binary: a seed of 42
// goes out as -test.shuffle=42.
std::string shuffleFlag::String() const {
  if (!on)
    return "off";
  if (!seed)
    return "on";
  return fmt::Sprintf("%d", *seed);
}

error shuffleFlag::Set(std::string_view value) {
  if (value == "off" || value == "on") {
    on = value == "on";
    // Forgets the seed of an earlier use: "-shuffle=42 -shuffle=on" ends as "on", not 42.
    seed.reset();
    return nullptr;
  }
  auto [n, err] = golib::strconv::ParseInt(value, 10, 64);
  if (err)
    return fmt::Errorf(R"(-shuffle argument must be "on", "off", or an int64: %v)", err);
  on = true;
  seed = n;
  return nullptr;
}

// The path is made absolute while the flag is parsed, and String returns that form, so the binary
// gets a directory that does not depend on where it runs.
error outputdirFlag::Set(std::string_view value) {
  if (value.empty()) {
    abs.clear();
    return nullptr;
  }
  auto [p, err] = golib::filepath::Abs(value);
  abs = p;
  return err;
}

std::string outputdirFlag::getAbs() const {
  return abs.empty() ? base::Cwd() : abs;
}

// The order is that of the checks, not of the command line: with -trace and -cpuprofile both set
// the result is "-cpuprofile".
std::string testProfile() {
  if (!testBlockProfile.empty())
    return "-blockprofile";
  if (!testCPUProfile.empty())
    return "-cpuprofile";
  if (!testMemProfile.empty())
    return "-memprofile";
  if (!testMutexProfile.empty())
    return "-mutexprofile";
  if (!testTrace.empty())
    return "-trace";
  return "";
}

void defineTestFlags() {
  golib::flag::FlagSet& cf = CmdTest.Flag;
  // The build flags come without their -v, because go test defines its own below.
  work::AddBuildFlags(CmdTest, work::OmitVFlag);
  cf.BoolVar(&testC, "c", false, "");
  cf.BoolVar(&cfg::BuildI, "i", false, "");
  cf.StringVar(&testO, "o", "", "");
  cf.BoolVar(&testCover, "cover", false, "");
  // The flag set keeps the addresses of these values, so they are static and outlive this call;
  // the same holds for the wrappers below.
  static coverModeFlag mode;
  static coverFlag coverMode(&mode);
  cf.Var(&coverMode, "covermode", "");
  static commaListFlag pkgs(&testCoverPaths);
  static coverFlag coverPkg(&pkgs);
  cf.Var(&coverPkg, "coverpkg", "");
  static base::StringsFlag exec(&work::ExecCmd); // the -exec program of every run
  cf.Var(&exec, "exec", "");
  cf.BoolVar(&testJSON, "json", false, "");
  cf.Var(&testVet, "vet", "");

  // The flags of the test binary; the go command keeps the values it uses itself.
  cf.StringVar(&testBench, "bench", "", "");
  // Flags defined without a variable are only checked here and read back through their Value when
  // forwarded, so a malformed -count is refused before any binary starts.
  cf.Bool("benchmem", false, "");
  cf.String("benchtime", "", "");
  cf.StringVar(&testBlockProfile, "blockprofile", "", "");
  cf.String("blockprofilerate", "", "");
  cf.Int("count", 0, "");
  static stringFlag profile(&testCoverProfile);
  static coverFlag coverProfile(&profile);
  cf.Var(&coverProfile, "coverprofile", "");
  cf.String("cpu", "", "");
  cf.StringVar(&testCPUProfile, "cpuprofile", "", "");
  cf.Bool("failfast", false, "");
  cf.StringVar(&testFuzz, "fuzz", "", "");
  cf.String("fuzzminimizetime", "", "");
  cf.String("fuzztime", "", "");
  cf.StringVar(&testList, "list", "", "");
  cf.StringVar(&testMemProfile, "memprofile", "", "");
  cf.String("memprofilerate", "", "");
  cf.StringVar(&testMutexProfile, "mutexprofile", "", "");
  cf.String("mutexprofilefraction", "", "");
  cf.Var(&testOutputDir, "outputdir", "");
  cf.Int("parallel", 0, "");
  cf.String("run", "", "");
  cf.Bool("short", false, "");
  cf.DurationVar(&testTimeout, "timeout", 10 * golib::time::Minute, "");
  cf.StringVar(&testTrace, "trace", "", "");
  cf.BoolVar(&testV, "v", false, "");
  cf.Var(&testShuffle, "shuffle", "");
  // Adds the "test." spelling of each forwarded flag on the same Value, so -test.v sets testV too.
  // This has to come last, and each name in passFlagToTest needs a definition above, because the
  // result of Lookup is used directly.
  for (const std::string& name : passFlagToTest)
    cf.Var(cf.Lookup(name)->Value, "test." + name, "");
}

SplitArgs testFlags(std::vector<std::string> args) {
  // GOFLAGS may set flags of the binary too: those are forwarded unless the command line
  // sets them again.
  base::SetFromGOFLAGS(CmdTest.Flag);
  // Has to be collected before the command line is parsed: afterwards Visit would also report the
  // flags set there. Names are kept as spelled, "v" or "test.v".
  std::set<std::string, std::less<>> addFromGOFLAGS;
  CmdTest.Flag.Visit([&](golib::flag::Flag& f) {
    if (passFlagToTest.count(shortName(f.Name)))
      addFromGOFLAGS.insert(f.Name);
  });

  // Unset means that no package list has begun; set while inPkgList is false means that the list
  // is closed, even if it is empty.
  std::optional<std::vector<std::string>> packageNames;
  std::vector<std::string> explicitArgs;
  std::string firstUnknownFlag;
  bool inPkgList = false, afterFlagWithoutValue = false;
  while (!args.empty()) {
    cmdflag::ParseResult r = cmdflag::ParseOne(CmdTest.Flag, args);
    // The mark holds for the next word only, so it is saved and cleared at each step.
    bool wasAfterFlagWithoutValue = afterFlagWithoutValue;
    afterFlagWithoutValue = false;

    if (r.err == golib::flag::ErrHelp)
      exitWithUsage();
    if (r.err == cmdflag::ErrFlagTerminator) {
      // Copies args, not remainingArgs, so the "--" itself reaches the binary: "./p -- -v" passes
      // "-- -v".
      explicitArgs.insert(explicitArgs.end(), args.begin(), args.end());
      break;
    }
    std::shared_ptr<const cmdflag::NonFlagError> nf;
    if (golib::errors::As(r.err, &nf)) {
      if (!inPkgList && packageNames) {
        // The package list is behind us: this word is the value of an unknown flag before
        // it, or the start of the binary's own arguments.
        if (wasAfterFlagWithoutValue) {
          explicitArgs.push_back(nf->RawArg);
          args = std::move(r.remainingArgs);
          continue;
        }
        // The rest goes over unparsed: in "./p -v ./q -run=X" the binary gets "./q -run=X" as
        // written, not -test.run=X.
        explicitArgs.insert(explicitArgs.end(), args.begin(), args.end());
        break;
      }
      inPkgList = true;
      if (!packageNames)
        packageNames.emplace();
      packageNames->push_back(nf->RawArg);
      args = std::move(r.remainingArgs);
      continue;
    }
    // Any flag ends a list in progress, but a known flag ahead of the first package does not
    // prevent one from starting: "-short ./p" still tests ./p.
    inPkgList = false;

    std::shared_ptr<const cmdflag::FlagNotDefinedError> nd;
    if (golib::errors::As(r.err, &nd)) {
      // Words after a flag we do not know may be its values, not packages.
      if (!packageNames)
        packageNames.emplace();
      // Unlike "--", -args is dropped and only what follows it is passed on.
      if (nd->RawArg == "-args" || nd->RawArg == "--args") {
        explicitArgs.insert(explicitArgs.end(), r.remainingArgs.begin(), r.remainingArgs.end());
        break;
      }
      if (firstUnknownFlag.empty())
        firstUnknownFlag = nd->RawArg;
      explicitArgs.push_back(nd->RawArg);
      args = std::move(r.remainingArgs);
      // After "-foo" the next word is taken as its value and parsing goes on; after "-foo=1" a
      // plain word starts the binary's own arguments and ends parsing.
      if (!nd->HasValue)
        afterFlagWithoutValue = true;
      continue;
    }
    // What is left here is a known flag with a bad or absent value; past this point r.f is the
    // flag that was parsed.
    if (r.err) {
      fmt::Fprintf(os::Stderr(), "%v\n", r.err);
      exitWithUsage();
    }

    std::string short_ = shortName(r.f->Name);
    // Build flags such as -race are not in the set and stay with the go command. Forwarded ones
    // keep their place and are written out in full: "-v" becomes "-test.v=true".
    if (passFlagToTest.count(short_)) {
      explicitArgs.push_back(fmt::Sprintf("-test.%s=%s", short_, r.f->Value->String()));
      // Both spellings go, since GOFLAGS may say -test.count where the command line says -count.
      addFromGOFLAGS.erase(short_);
      addFromGOFLAGS.erase("test." + short_);
    }
    args = std::move(r.remainingArgs);
  }

  // Checked after the loop because -c or -i may come after the unknown flag.
  if (!firstUnknownFlag.empty() && (testC || cfg::BuildI)) {
    fmt::Fprintf(os::Stderr(), "go: unknown flag %s cannot be used with %s\n", firstUnknownFlag,
                 testC ? "-c" : "-i");
    exitWithUsage();
  }

  std::vector<std::string> injectedFlags;
  if (testJSON) {
    // The converter needs the verbose output.
    injectedFlags.push_back("-test.v=true");
    // Keeps a -v from GOFLAGS from being injected a second time.
    addFromGOFLAGS.erase("v");
    addFromGOFLAGS.erase("test.v");
  }
  bool timeoutSet = false, outputDirSet = false;
  // Now covers flags from GOFLAGS and the command line alike, so a timeout or output directory
  // from either one holds back the default below.
  CmdTest.Flag.Visit([&](golib::flag::Flag& f) {
    std::string short_ = shortName(f.Name);
    if (addFromGOFLAGS.count(f.Name))
      injectedFlags.push_back(fmt::Sprintf("-test.%s=%s", short_, f.Value->String()));
    if (short_ == "timeout")
      timeoutSet = true;
    else if (short_ == "outputdir")
      outputDirSet = true;
  });
  // The binary has no timeout of its own; go test's default is passed on.
  if (testTimeout > golib::time::Duration(0) && !timeoutSet)
    injectedFlags.push_back(fmt::Sprintf("-test.timeout=%s", testTimeout.String()));
  // Profiles go to go test's directory, not the binary's.
  if (!testProfile().empty() && !outputDirSet)
    injectedFlags.push_back("-test.outputdir=" + testOutputDir.getAbs());

  // A help request to the binary shows its output although it succeeds.
  for (const std::string& arg : explicitArgs) {
    // Words behind "--" are not looked at: "-- -h" leaves testHelp false, while "-args -help" sets
    // it.
    if (arg == "--")
      break;
    if (arg == "-h" || arg == "-help" || arg == "--help") {
      testHelp = true;
      break;
    }
  }

  // The default is filled in before the check below, so -race without -covermode gets "atomic" and
  // passes; only an explicit other mode is fatal.
  if (testCoverMode.empty())
    testCoverMode = cfg::BuildRace ? "atomic" : "set";
  if (cfg::BuildRace && testCoverMode != "atomic")
    base::Fatalf(R"(-covermode must be "atomic", not %q, when -race is enabled)", testCoverMode);

  SplitArgs out;
  if (packageNames)
    out.packageNames = std::move(*packageNames);
  // Injected flags go first, so that the user's own come later and win: "-json -v=false" passes
  // -test.v=true and then -test.v=false.
  out.passToTest = std::move(injectedFlags);
  out.passToTest.insert(out.passToTest.end(), explicitArgs.begin(), explicitArgs.end());
  return out;
}

} // namespace test
