// Running go test: one build, run, clean and print action per package in the action graph,
// the test result cache (a two-level lookup: the test ID gives the inputs the last run
// consulted, the test ID and the hash of those inputs give its output), the kill timeout
// of wedged test binaries and the merge of coverage profiles.
#include "cmd/go/internal/test/test.h"

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/load/pkg.h"
#include "cmd/go/internal/load/test.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/trace/trace.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/vet.h"
#include "cmd/internal/test2json/test2json.h"
#include "golib/bytes/bytes.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/hex/hex.h"
#include "golib/fmt/fmt.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/regexp/regexp.h"
#include "golib/runtime/chan.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/time/sleep.h"

#include <memory>
#include <mutex>
#include <thread>

namespace test {

using golib::error;
namespace fmt = golib::fmt;
namespace os = golib::os;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
namespace gtime = golib::time;

// The wait between the quit signal and the kill. With a testTimeout of 10 minutes a wedged binary
// gets the quit signal after 11 minutes and, if it ignores that, is killed 5 seconds later.
golib::time::Duration killGrace = 5 * gtime::Second;

namespace {

// State of the one command this process runs. runTest fills it before b.Do starts the actions,
// which then only read it, except for coverFile: concurrent runs append to that one, holding
// coverMerge.
std::vector<std::string> pkgArgs, testArgs;
size_t numPackages = 0;
// A hundred years, in effect no limit. runTest replaces it when testTimeout is positive and
// nothing is fuzzed.
gtime::Duration testKillTimeout = 100 * 365 * 24 * gtime::Hour;
// Results older than this are ignored by tryCacheWithID. It keeps its default unless
// readTestCacheExpiry finds a valid time.
gtime::Time testCacheExpire;
std::unique_ptr<os::File> coverFile;
std::vector<load::Package*> testCoverPkgs;
std::mutex coverMerge;

// The first line of every usable input log. Both tryCacheWithID and saveOutput check for it before
// calling computeTestInputsID, which cuts off this many bytes unchecked.
constexpr std::string_view testlogMagic = "# test log\n";
// The leading newline ties the message to the start of a line; builderRunTest drops it when it
// looks at the very start of the output.
constexpr std::string_view noTestsToRun = "\ntesting: warning: no tests to run\n";
constexpr std::string_view noFuzzTestsToFuzz = "\ntesting: warning: no fuzz tests to fuzz\n";
constexpr std::string_view tooManyFuzzTestsToFuzz =
    "\ntesting: warning: -fuzz matches more than one fuzz test, won't fuzz\n";

// Standard output shared by the JSON streams of tests running at the same time.
class lockedStdout final : public golib::io::Writer {
public:
  // The lock covers a single call, so the bytes of one Write stay together, while writes of
  // different tests may come in any order.
  golib::io::IOResult Write(std::string_view p) override {
    static std::mutex mu;
    std::lock_guard<std::mutex> lock(mu);
    return os::Stdout().Write(p);
  }
};
lockedStdout lockedOut;

// Writes to two writers.
class teeWriter final : public golib::io::Writer {
public:
  teeWriter(golib::io::Writer& a, golib::io::Writer& b) : a_(a), b_(b) {}
  // The second writer gets p only if the first one took it without error, and the result returned
  // is then the second one's. Both writers are held by reference and must outlive this object.
  golib::io::IOResult Write(std::string_view p) override {
    golib::io::IOResult r = a_.Write(p);
    if (r.err)
      return r;
    return b_.Write(p);
  }

private:
  golib::io::Writer &a_, &b_;
};

// A reader over a string that can go back to its start, for the cache.
class stringReadSeeker final : public cache::ReadSeeker {
public:
  // Holds a view, not a copy, so the string must outlive the reader; saveOutput keeps both strings
  // as locals around the calls.
  explicit stringReadSeeker(std::string_view s) : s_(s) {}
  golib::io::IOResult Read(std::span<char> p) override {
    if (off_ >= s_.size())
      return {0, golib::io::ErrEOF};
    size_t n = std::min(p.size(), s_.size() - off_);
    std::copy_n(s_.data() + off_, n, p.data());
    off_ += n;
    return {n, nullptr};
  }
  // whence is 0 for the start, 1 for the current position and anything else for the end. With 10
  // bytes, Seek(-3, 2) moves to 7, and the next Read gives at most 3 bytes. A position before the
  // start becomes 0; one past the end is kept, and Read then reports the end of the data.
  golib::Result<int64_t> Seek(int64_t offset, int whence) override {
    int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(off_) : int64_t(s_.size());
    off_ = size_t(std::max<int64_t>(0, base + offset));
    return {int64_t(off_), nullptr};
  }

private:
  std::string_view s_;
  size_t off_ = 0;
};

// Whether the output of a passing test is shown. If not, builderRunTest drops it and keeps just
// the "ok" line.
bool testShowPass() {
  return testV || !testList.empty() || testHelp;
}

// A profile is read together with the binary it was taken from, so asking for one makes
// builderTest keep the binary as -c does.
bool testNeedBinary() {
  return !testProfile().empty();
}

template <typename... A> void debugf(std::string_view format, const A&... a) {
  if (cache::DebugTest())
    golib::io::WriteString(os::Stderr(), fmt::Sprintf(format, a...));
}

// id1 and id2 start out with this value, which marks them as not computed yet.
bool isZero(const cache::ActionID& id) {
  return id == cache::ActionID{};
}

// The key of the stored output. The log itself is stored under testID alone, so it can be found
// before the inputs are known; the output needs both hashes.
cache::ActionID testAndInputKey(const cache::ActionID& testID, const cache::ActionID& inputs) {
  return cache::Subkey(testID, "inputs:" + cache::HexID(inputs));
}

void hashWriteStat(cache::Hash& h, const os::FileInfo& info) {
  h.Write(fmt::Sprintf("stat %d %x %v %v\n", info.Size(), uint64_t(info.Mode().Underlying()),
                       info.ModTime(), info.IsDir()));
}

// The leading byte tells a variable set to the empty string (1 and no more) from one that is not
// set (0).
cache::ActionID hashGetenv(const std::string& name) {
  cache::Hash h("getenv");
  if (std::optional<std::string> v = os::LookupEnv(name)) {
    h.Write(std::string_view("\x01", 1));
    h.Write(*v);
  } else {
    h.Write(std::string_view("\0", 1));
  }
  return h.Sum();
}

// Both the target and the link itself are hashed, so a change to either gives another result. A
// failure is hashed as text and not returned: a file that was missing in the last run and exists
// now must change the key.
cache::ActionID hashStat(const std::string& name) {
  cache::Hash h("stat");
  for (bool lstat : {false, true}) {
    auto [info, err] = lstat ? os::Lstat(name) : os::Stat(name);
    if (err)
      h.Write(fmt::Sprintf("err %v\n", err));
    else
      hashWriteStat(h, info);
  }
  return h.Sum();
}

const error errFileTooNew = golib::errors::New("file used as input is too new");
const error errBadTestInputs = golib::errors::New("error parsing test inputs");
// A file changed this recently may change again within the same second, unseen by its
// modification time: its tests are not cached.
constexpr gtime::Duration modTimeCutoff = 2 * gtime::Second;

// Unlike hashStat this can refuse: a regular file modified less than modTimeCutoff ago gives
// errFileTooNew, and the caller then neither uses nor stores a result. A file that cannot be found
// is a normal input whose error text is hashed.
golib::Result<cache::ActionID> hashOpen(const std::string& name) {
  cache::Hash h("open");
  auto [info, err] = os::Stat(name);
  if (err) {
    h.Write(fmt::Sprintf("err %v\n", err));
    return {h.Sum(), nullptr};
  }
  hashWriteStat(h, info);
  if (info.IsDir()) {
    auto [files, rerr] = os::ReadDir(name);
    if (rerr)
      h.Write(fmt::Sprintf("err %v\n", rerr));
    // Names and metadata of the entries go into the hash, so adding, removing or changing one
    // shows. Subdirectories are not descended into.
    for (const os::DirEntry& f : files) {
      h.Write(fmt::Sprintf("file %s ", f.Name()));
      auto [finfo, ferr] = f.Info();
      if (ferr)
        h.Write(fmt::Sprintf("err %v\n", ferr));
      else
        hashWriteStat(h, finfo);
    }
  } else if (info.Mode().IsRegular()) {
    // Contents are not hashed (files may be large): size and time stand for them.
    if (gtime::Since(info.ModTime()) < modTimeCutoff)
      return {cache::ActionID{}, errFileTooNew};
  }
  return {h.Sum(), nullptr};
}

// The hash of what the test consulted according to its log.
golib::Result<cache::ActionID> computeTestInputsID(work::Action* a, std::string_view testlog) {
  // The caller must have checked that the log starts with testlogMagic. The saving and the
  // looking-up side both come through here, so an unchanged environment gives the same ID for the
  // same log; a change to any text hashed below makes stored results unreachable.
  testlog.remove_prefix(testlogMagic.size());
  cache::Hash h("testInputs");
  std::string pwd = a->Package->Dir;
  for (const std::string& line : strings::Split(testlog, "\n")) {
    if (line.empty())
      continue;
    size_t sp = line.find(' ');
    std::string op = line.substr(0, sp);
    if (sp == std::string::npos ||
        (op != "getenv" && op != "chdir" && op != "stat" && op != "open")) {
      debugf("testcache: %s: input list malformed (%q)\n", a->Package->ImportPath, line);
      return {cache::ActionID{}, errBadTestInputs};
    }
    std::string name = line.substr(sp + 1);
    if (op == "getenv") {
      h.Write(fmt::Sprintf("env %s %s\n", name, cache::HexID(hashGetenv(name))));
    } else if (op == "chdir") {
      // Later relative names are resolved from here. With the package in /m/p, "open testdata/x"
      // means /m/p/testdata/x, but after "chdir /m/q" it means /m/q/testdata/x, so the lines must
      // be handled in log order.
      pwd = name;
      h.Write(fmt::Sprintf("chdir %s %s\n", name, cache::HexID(hashStat(name))));
    } else {
      if (!filepath::IsAbs(name))
        name = filepath::Join({pwd, name});
      if (a->Package->Root.empty() || search::InDir(name, a->Package->Root).empty())
        continue; // outside the tree: not the test's input
      if (op == "stat") {
        h.Write(fmt::Sprintf("stat %s %s\n", name, cache::HexID(hashStat(name))));
      } else {
        auto [fh, err] = hashOpen(name);
        if (err) {
          debugf("testcache: %s: input file %s: %s\n", a->Package->ImportPath, name, err);
          return {cache::ActionID{}, err};
        }
        h.Write(fmt::Sprintf("open %s %s\n", name, cache::HexID(fh)));
      }
    }
  }
  return {h.Sum(), nullptr};
}

} // namespace

// The last match counts, because the test may itself print similar text earlier. Output ending in
// "coverage: 62.5% of statements" and a newline gives a tab followed by that text without the
// newline, ready for the "ok" line.
std::string coveragePercentage(std::string_view out) {
  if (!testCover)
    return "";
  static const auto re = golib::regexp::MustCompile(R"(coverage: (.*)\n)");
  std::vector<std::vector<std::string>> m = re->FindAllStringSubmatch(out, -1);
  if (m.empty())
    return "";
  return "\tcoverage: " + m.back()[1];
}

namespace {

// Appends a test binary's profile (less its mode line) to the profile of the command; gives
// the message of a failure.
std::string mergeCoverProfile(const std::string& file) {
  if (!coverFile)
    return "";
  std::lock_guard<std::mutex> lock(coverMerge);
  auto [data, err] = os::ReadFile(file);
  if (err)
    return ""; // the test wrote none
  // The mode line was written once by runTest when it created coverFile. It is checked here and
  // cut off, so the merged profile has a single mode line followed by the blocks of all packages.
  std::string expect = fmt::Sprintf("mode: %s\n", testCoverMode);
  if (!strings::HasPrefix(data, expect))
    return "error: test wrote malformed coverage profile.\n";
  if (golib::io::IOResult r = coverFile->Write(std::string_view(data).substr(expect.size())); r.err)
    return fmt::Sprintf("error: saving coverage profile: %v\n", r.err);
  return "";
}

// The state of one test run: the output the cache gave, the test IDs tried.
struct runCache {
  // Output of a cache hit with the time already replaced; builderRunTest consumes it.
  std::optional<std::string> buf;
  // id1 is the first test ID tried and id2 the second. saveOutput stores the result under both, so
  // a later run can find it by either.
  cache::ActionID id1{}, id2{};
  // Set when this command line or package can't be cached at all. It prevents a second lookup, and
  // the binary is then not asked for an input log.
  bool disableCache = false;
  std::optional<std::string> testOutput; // what the print action writes

  bool tryCache(work::Builder& b, work::Action* a) {
    return tryCacheWithID(b, a, a->Deps[0]->BuildActionID());
  }
  bool tryCacheWithID(work::Builder& b, work::Action* a, std::string_view id);
  error builderRunTest(work::Builder& b, golib::context::Context ctx, work::Action& a);
  void saveOutput(work::Action& a);
};

// Looks up the result of a test binary named by id, and on a hit puts the output into buf. It is
// called with the action ID of the build through tryCache, and by builderRunTest with the content
// ID, which can still match when the sources changed but the binary did not. Conditions that rule
// out caching set disableCache; a plain miss returns false and leaves the second attempt open.
bool runCache::tryCacheWithID(work::Builder&, work::Action* a, std::string_view id) {
  if (pkgArgs.empty()) {
    // Caching does not apply to "go test", only to "go test foo" (including "go test .").
    debugf("testcache: caching disabled in local directory mode\n");
    disableCache = true;
    return false;
  }
  if (a->Package->Root.empty()) {
    debugf("testcache: caching disabled for package outside of module root, GOPATH, or "
           "GOROOT: %s\n",
           a->Package->ImportPath);
    disableCache = true;
    return false;
  }
  std::vector<std::string> cacheArgs;
  for (const std::string& arg : testArgs) {
    size_t i = arg.find('=');
    // Only the form -test.name=value can be judged. Anything else, such as an argument meant for
    // the test's own flags, turns caching off.
    if (i == std::string::npos || !strings::HasPrefix(arg, "-test.")) {
      debugf("testcache: caching disabled for test argument: %s\n", arg);
      disableCache = true;
      return false;
    }
    std::string_view name = std::string_view(arg).substr(0, i);
    // Flags that leave the result reusable. Others, such as those that make the binary write
    // files, would lose their effect if a stored result were shown instead of a run. The values go
    // into the test ID, so -test.run=A and -test.run=B are stored apart.
    static const std::set<std::string, std::less<>> cacheable = {
        "-test.benchtime", "-test.cpu",     "-test.list",     "-test.parallel", "-test.run",
        "-test.short",     "-test.timeout", "-test.failfast", "-test.v"};
    if (!cacheable.count(name)) {
      debugf("testcache: caching disabled for test argument: %s\n", arg);
      disableCache = true;
      return false;
    }
    cacheArgs.push_back(arg);
  }
  if (cache::DefaultDir() == "off") {
    debugf("testcache: GOCACHE=off\n");
    disableCache = true;
    return false;
  }

  cache::Hash h("testResult");
  // The exec command is part of the ID because the same binary may behave differently under
  // another wrapper.
  h.Write(fmt::Sprintf("test binary %s args %q execcmd %q", id, cacheArgs, work::FindExecCmd()));
  cache::ActionID testID = h.Sum();
  if (isZero(id1))
    id1 = testID;
  else
    id2 = testID;
  debugf("testcache: %s: test ID %s => %s\n", a->Package->ImportPath,
         golib::hex::EncodeToString(id), cache::HexID(testID));

  // The inputs the last run of this test consulted.
  cache::Cache::BytesResult log = cache::Default().GetBytes(testID);
  // A missing entry fails the prefix test too, as its data is empty, so back() is only reached on
  // data that holds at least the magic line.
  if (!strings::HasPrefix(log.data, testlogMagic) || log.data.back() != '\n') {
    if (log.err)
      debugf("testcache: %s: input list not found: %v\n", a->Package->ImportPath, log.err);
    else
      debugf("testcache: %s: input list malformed\n", a->Package->ImportPath);
    return false;
  }
  auto [inputsID, err] = computeTestInputsID(a, log.data);
  if (err)
    return false;
  cache::ActionID key = testAndInputKey(testID, inputsID);
  debugf("testcache: %s: test ID %s => input ID %s => %s\n", a->Package->ImportPath,
         cache::HexID(testID), cache::HexID(inputsID), cache::HexID(key));

  cache::Cache::BytesResult out = cache::Default().GetBytes(key);
  std::string_view data = out.data;
  // Each result is written with a final newline, so data without one counts as damaged and the
  // test runs again.
  if (data.empty() || data.back() != '\n') {
    if (out.err)
      debugf("testcache: %s: test output not found: %v\n", a->Package->ImportPath, out.err);
    else
      debugf("testcache: %s: test output malformed\n", a->Package->ImportPath);
    return false;
  }
  if (out.entry.Time.Before(testCacheExpire)) {
    debugf("testcache: %s: test output expired due to go clean -testcache\n",
           a->Package->ImportPath);
    return false;
  }
  // Finds the start of the last line, leaving the final newline out of the search. For "PASS", a
  // newline, "ok  ", a tab, "a/b", a tab, "0.012s" and a newline (21 bytes), the newline found is
  // at 4, so i is 5. The tab after the import path is then at 13, and j moves to 14, where the
  // time begins.
  size_t i = data.substr(0, data.size() - 1).rfind('\n');
  i = i == std::string_view::npos ? 0 : i + 1;
  constexpr std::string_view ok = "ok  \t";
  size_t j = data.substr(i).substr(0, ok.size()) == ok ? data.find('\t', i + ok.size())
                                                       : std::string_view::npos;
  if (j == std::string_view::npos) {
    debugf("testcache: %s: test output malformed\n", a->Package->ImportPath);
    return false;
  }
  j++;
  // The time of the run becomes "(cached)".
  std::string shown(data.substr(0, j));
  shown += "(cached)";
  // Skips digits, dots and the "s" of the time: in the example j goes from 14 to 20. What follows
  // the time, such as a tab and the coverage, is kept.
  while (j < data.size() &&
         ((data[j] >= '0' && data[j] <= '9') || data[j] == '.' || data[j] == 's'))
    j++;
  shown += data.substr(j);
  buf = std::move(shown);
  return true;
}

// Called only after a passing run, with testOutput already set. Without a computed test ID there
// is nothing to store under, which is the case whenever tryCacheWithID gave up before hashing.
void runCache::saveOutput(work::Action& a) {
  if (isZero(id1) && isZero(id2))
    return;
  auto [testlog, err] = os::ReadFile(a.Objdir + "testlog.txt");
  if (err || !strings::HasPrefix(testlog, testlogMagic) || testlog.back() != '\n') {
    if (err)
      debugf("testcache: %s: reading testlog: %v\n", a.Package->ImportPath, err);
    else
      debugf("testcache: %s: reading testlog: malformed\n", a.Package->ImportPath);
    return;
  }
  // The inputs are hashed after the run, in their present state. A file that the test has just
  // written is too new, and then nothing is stored.
  auto [inputsID, ierr] = computeTestInputsID(&a, testlog);
  if (ierr)
    return;
  std::string output = testOutput.value_or("");
  // Each ID gets two entries: the log under the ID itself and the output under the combined key.
  // The readers are made anew for each ID, so they start at the beginning.
  for (const cache::ActionID* id : {&id1, &id2}) {
    if (isZero(*id))
      continue;
    cache::ActionID key = testAndInputKey(*id, inputsID);
    debugf("testcache: %s: save test ID %s => input ID %s => %s\n", a.Package->ImportPath,
           cache::HexID(*id), cache::HexID(inputsID), cache::HexID(key));
    stringReadSeeker logr(testlog), outr(output);
    (void)cache::Default().PutNoVerify(*id, logr);
    (void)cache::Default().PutNoVerify(key, outr);
  }
}

} // namespace

// Waits for a started command and ends it when it runs longer than killTimeout. The notes about a
// kill go to out, so they appear with the test's own output. The result is that of cmd.Wait, also
// after a kill.
error waitWithKillTimeout(golib::exec::Cmd& cmd, golib::io::Writer& out,
                          golib::time::Duration killTimeout) {
  // Room for one value lets the waiting thread deliver its result and end even when nobody is
  // receiving at that moment.
  golib::Chan<error> done = golib::MakeChan<error>(1);
  std::thread waiter([&] { done.Send(cmd.Wait()); });
  error err;
  bool finished = false;
  golib::time::Timer tick = golib::time::NewTimer(killTimeout);
  golib::Select(golib::OnRecv(done,
                              [&](error e, bool) {
                                err = e;
                                finished = true;
                              }),
                golib::OnRecv(tick.C));
  if (!finished) {
    // A quit signal first, in the hope that the program prints its goroutines and exits.
    const golib::syscall::Signal quit{3};
    (void)cmd.Process->Signal(quit);
    golib::Select(golib::OnRecv(done,
                                [&](error e, bool) {
                                  err = e;
                                  finished = true;
                                }),
                  golib::OnRecv(golib::time::After(killGrace)));
    if (finished) {
      fmt::Fprintf(out, "*** Test killed with %v: ran too long (%v).\n", quit, killTimeout);
    } else {
      (void)cmd.Process->Kill();
      // Blocks until Wait has returned after the kill. On every path the result has thus been
      // received before the thread is joined below.
      err = done.Recv();
      fmt::Fprintf(out, "*** Test killed: ran too long (%v).\n", killTimeout);
    }
  }
  tick.Stop();
  waiter.join();
  return err;
}

namespace {

// Runs one test binary, or shows its cached result, and leaves in testOutput what the print action
// has to write. A failing test is recorded through SetExitStatus and not returned as an error, so
// the clean and print actions still follow and the other packages go on.
error runCache::builderRunTest(work::Builder& b, golib::context::Context, work::Action& a) {
  if (a.Failed) {
    // The binary could not be built.
    a.Failed = false;
    testOutput = fmt::Sprintf("FAIL\t%s [build failed]\n", a.Package->ImportPath);
    base::SetExitStatus(1);
    return nullptr;
  }

  std::unique_ptr<test2json::Converter> json;
  golib::io::Writer* stdout_ = &os::Stdout();
  if (testJSON) {
    json = test2json::NewConverter(lockedOut, a.Package->ImportPath, test2json::Timestamp);
    stdout_ = json.get();
  }
  // A copy of the output for the decisions below and for the cache. It is declared before tee,
  // which refers to it and is destroyed first.
  golib::bytes::Buffer captured;
  std::unique_ptr<teeWriter> tee;
  // Without package arguments, or with benchmarks or fuzzing, the output goes straight to stdout_
  // and captured stays empty. Otherwise it is captured, and also passed on at once when it can't
  // mix with another package's output. JSON may mix, since its events name their package.
  if (!pkgArgs.empty() && testBench.empty() && testFuzz.empty()) {
    // With one package (or -p 1) and all output shown, the output is shown as it comes.
    if ((testShowPass() && (numPackages == 1 || cfg::BuildP == 1)) || testJSON) {
      tee = std::make_unique<teeWriter>(*stdout_, captured);
      stdout_ = tee.get();
    } else {
      stdout_ = &captured;
    }
  }
  error runErr;
  // Ends the JSON stream. Each return after the converter has been made must call it first, or the
  // final event would be missing.
  auto finish = [&] {
    if (json) {
      json->Exited(runErr);
      json->Close();
    }
  };

  if (!buf && !disableCache) {
    // The link ran: the test binary's content may still match an earlier run.
    tryCacheWithID(b, &a, a.Deps[0]->BuildContentID());
  }
  // On a hit the output takes the same way as that of a real run: written at once if this run
  // streams, else left for the print action.
  if (buf) {
    if (stdout_ != &captured)
      stdout_->Write(*buf);
    else
      testOutput = std::move(*buf);
    buf.reset();
    finish();
    return nullptr;
  }

  const std::vector<std::string>& execCmd = work::FindExecCmd();
  std::vector<std::string> args = execCmd;
  args.push_back(a.Deps[0]->BuiltTarget());
  // Under an exec command no log is asked for, as the program may run where these paths mean
  // something else. saveOutput then has no log to read and stores nothing.
  if (!disableCache && execCmd.empty())
    args.push_back("-test.testlogfile=" + a.Objdir + "testlog.txt");
  args.push_back("-test.paniconexit0");
  if (!testFuzz.empty())
    args.push_back("-test.fuzzcachedir=" +
                   filepath::Join({cache::Default().FuzzDir(), a.Package->ImportPath}));
  args.insert(args.end(), testArgs.begin(), testArgs.end());
  // Binaries running at the same time would overwrite one shared profile, so each writes into its
  // own work directory and mergeCoverProfile joins the results.
  if (!testCoverProfile.empty())
    for (std::string& arg : args)
      if (strings::HasPrefix(arg, "-test.coverprofile="))
        arg = "-test.coverprofile=" + a.Objdir + "_cover_.out";

  if (cfg::BuildN || cfg::BuildX) {
    b.Showcmd("", strings::Join(args, " "));
    if (cfg::BuildN) {
      finish();
      return nullptr;
    }
  }

  golib::exec::Cmd cmd;
  cmd.Path = args[0];
  cmd.Args = args;
  cmd.Dir = a.Package->Dir;
  cmd.Env = base::AppendPWD(cfg::OrigEnv, cmd.Dir);
  if (a.Package->UsesSwig()) {
    // The SWIG shared libraries are built into the package directory.
    bool found = false;
    // The entry "." means the package directory here, because cmd.Dir makes it the working
    // directory of the test.
    for (std::string& kv : *cmd.Env)
      if (strings::HasPrefix(kv, "LD_LIBRARY_PATH=")) {
        kv += ":.";
        found = true;
      }
    if (!found)
      cmd.Env->push_back("LD_LIBRARY_PATH=.");
  }
  // Both streams share one writer, which keeps error text near the output it belongs to.
  cmd.Stdout = stdout_;
  cmd.Stderr = stdout_;
  base::StartSigHandlers();
  gtime::Time t0 = gtime::Now();
  runErr = cmd.Start();
  if (!runErr) {
    base::ChildStarted(cmd.Process); // told of a termination of go test
    runErr = waitWithKillTimeout(cmd, *stdout_, testKillTimeout);
    base::ChildEnded(cmd.Process);
  }
  // Taken before captured may be reset, so the searches for messages and for the coverage below
  // still see the whole output.
  std::string out = captured.String();
  std::string t = fmt::Sprintf("%.3fs", gtime::Since(t0).Seconds());

  // Written after the binary's output is dropped (for a passing test not shown), so that the
  // message is never lost with it.
  std::string coverErr = mergeCoverProfile(a.Objdir + "_cover_.out");

  if (!runErr) {
    std::string norun;
    if (!testShowPass() && !testJSON)
      captured.Reset();
    // The message may stand at the very start of the output, where no newline precedes it, so it
    // is also tried without its first character.
    auto says = [&](std::string_view m) {
      return strings::HasPrefix(out, m.substr(1)) || strings::Contains(out, m);
    };
    if (says(noTestsToRun))
      norun = " [no tests to run]";
    if (says(noFuzzTestsToFuzz))
      norun = " [no fuzz tests to fuzz]";
    if (says(tooManyFuzzTestsToFuzz))
      norun = "[-fuzz matches more than one fuzz test, won't fuzz]";
    // The result line must start a line of its own: readers expect it, and so does tryCacheWithID
    // when it takes the last line apart.
    if (!out.empty() && out.back() != '\n')
      stdout_->Write("\n");
    if (!coverErr.empty())
      stdout_->Write(coverErr);
    // tryCacheWithID parses this line. It needs the "ok  " and tab, the import path, a tab and
    // then the time; with another layout stored results would be rejected as malformed.
    fmt::Fprintf(*stdout_, "ok  \t%s\t%s%s%s\n", a.Package->ImportPath, t, coveragePercentage(out),
                 norun);
    // Must come before saveOutput, which stores testOutput.
    testOutput = captured.String();
    saveOutput(a);
  } else {
    base::SetExitStatus(1);
    // Without output, the exit status says why the test failed.
    if (out.empty())
      fmt::Fprintf(*stdout_, "%s\n", runErr);
    else if (out.back() != '\n')
      stdout_->Write("\n");
    if (!coverErr.empty())
      stdout_->Write(coverErr);
    fmt::Fprintf(*stdout_, "FAIL\t%s\t%s\n", a.Package->ImportPath, t);
    testOutput = captured.String();
  }
  // Only now, after saveOutput has used it, may the copy be dropped; if it stayed, the print
  // action would show the output a second time.
  if (stdout_ != &captured)
    testOutput.reset(); // shown already
  finish();
  return nullptr;
}

// Removes the work directory with the binary, the input log and the profile. The action depends on
// the run, which has read the log and the profile by then.
error builderCleanTest(work::Builder& b, golib::context::Context, work::Action& a) {
  if (cfg::BuildWork)
    return nullptr;
  if (cfg::BuildX)
    b.Showcmd("", fmt::Sprintf("rm -r %s", a.Objdir));
  (void)os::RemoveAll(a.Objdir);
  return nullptr;
}

error builderNoTest(work::Builder&, golib::context::Context, work::Action& a) {
  std::string line = fmt::Sprintf("?   \t%s\t[no test files]\n", a.Package->ImportPath);
  if (testJSON) {
    auto json = test2json::NewConverter(lockedOut, a.Package->ImportPath, test2json::Timestamp);
    json->Write(line);
    json->Close();
  } else {
    golib::io::WriteString(os::Stdout(), line);
  }
  return nullptr;
}

// The closing "FAIL" is left out for JSON, where it would be no valid event, for fuzzing, and
// without package arguments.
error printExitStatus(work::Builder&, golib::context::Context, work::Action&) {
  if (!testJSON && testFuzz.empty() && !pkgArgs.empty() && base::GetExitStatus() != 0)
    (void)fmt::Println("FAIL");
  return nullptr;
}

// A new action node; like every node of the graph it lives as long as the command.
work::Action* keep() {
  // The vector may move its elements as it grows, but the actions stay where they are on the heap,
  // so the raw pointers handed out remain valid.
  static std::vector<std::unique_ptr<work::Action>> actions;
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  actions.push_back(std::make_unique<work::Action>());
  return actions.back().get();
}

// The coverage variables of the non-test files of p: "GoCover_N_" and 12 hex digits of the
// SHA-256 of the import path, so that they collide with nothing of the package's own.
std::map<std::string, std::shared_ptr<load::CoverVar>>
declareCoverVars(load::Package* p, const std::vector<std::string>& files) {
  std::map<std::string, std::shared_ptr<load::CoverVar>> coverVars;
  auto sum = golib::sha256::Sum256(p->ImportPath);
  std::string h =
      golib::hex::EncodeToString(std::string_view(reinterpret_cast<const char*>(sum.data()), 6));
  // The number advances only for files that get a variable: with a.go, a_test.go and b.go, the two
  // non-test files get 0 and 1. The map is keyed by the bare file name.
  int coverIndex = 0;
  for (const std::string& file : files) {
    if (base::IsTestFile(file))
      continue;
    // Local packages record the file's path, others the import path and the name, which
    // keeps profiles of GOPATH packages independent of where the tree is.
    std::string longFile = p->Internal.Local ? filepath::Join({p->Dir, file})
                                             : golib::path::Join({p->ImportPath, file});
    auto v = std::make_shared<load::CoverVar>();
    v->File = longFile;
    v->Var = fmt::Sprintf("GoCover_%d_%s", coverIndex++, h);
    coverVars[file] = v;
  }
  return coverVars;
}

// Makes p import path (atomic coverage needs sync/atomic).
void ensureImport(load::Package* p, const std::string& path) {
  // An import already present is left alone, so it does no harm that runTest may call this twice
  // for one package.
  for (load::Package* d : p->Internal.Imports)
    if (d->ImportPath == path)
      return;
  load::ImportStack stk;
  load::Package* p1 = load::LoadImportWithFlags(path, "", nullptr, &stk, {}, 0);
  if (p1->Error)
    base::Fatalf("load %s: %v", path, golib::error(p1->Error));
  p->Internal.Imports.push_back(p1);
}

// Vets p before its tests run (and before the install, which cleans the directory).
void addTestVet(work::Builder& b, load::Package* p, work::Action* runAction,
                work::Action* installAction) {
  if (testVet.off)
    return;
  // The vet action goes to the end of the dependencies; the run action's first one must stay the
  // build.
  work::Action* vet = b.VetAction(work::ModeBuild, work::ModeBuild, p);
  runAction->Deps.push_back(vet);
  if (installAction)
    installAction->Deps.push_back(vet);
}

struct testActions {
  work::Action *build = nullptr, *run = nullptr, *print = nullptr;
  error err;
};

// The actions that build, run and report the tests of p.
testActions builderTest(work::Builder& b, golib::context::Context ctx,
                        const load::PackageOpts& pkgOpts, load::Package* p) {
  auto newAction = [](std::string mode, load::Package* pkg, std::vector<work::Action*> deps) {
    work::Action* a = keep();
    a->Mode = std::move(mode);
    a->Package = pkg;
    a->Deps = std::move(deps);
    return a;
  };
  // A package without tests is still compiled and vetted, so its errors show. The run node has no
  // function and just ties the dependencies together.
  if (p->TestGoFiles.empty() && p->XTestGoFiles.empty()) {
    work::Action* build = b.CompileAction(work::ModeBuild, work::ModeBuild, p);
    work::Action* run = newAction("test run", p, {build});
    addTestVet(b, p, run, nullptr);
    work::Action* print = newAction("test print", p, {run});
    print->Func = builderNoTest;
    return {build, run, print, nullptr};
  }

  std::unique_ptr<load::TestCover> cover;
  if (testCover) {
    cover = std::make_unique<load::TestCover>();
    cover->Mode = testCoverMode;
    cover->Local = testCoverPaths.empty();
    cover->Pkgs = testCoverPkgs;
    cover->Paths = testCoverPaths;
    cover->DeclVars = declareCoverVars;
  }
  load::TestPackagesResult tp = load::TestPackagesFor(ctx, pkgOpts, p, cover.get());
  if (tp.err)
    return {nullptr, nullptr, nullptr, tp.err};
  load::Package* pmain = tp.pmain;

  // One directory per package holds the generated main, the binary, the input log and the coverage
  // file, so tests running in parallel don't meet.
  std::string testDir = b.NewObjdir();
  if (error err = b.Mkdir(testDir))
    return {nullptr, nullptr, nullptr, err};
  b.CompileAction(work::ModeBuild, work::ModeBuild, pmain)->Objdir = testDir;
  if (!cfg::BuildN && pmain->Internal.TestmainGo) {
    if (error err = os::WriteFile(testDir + "_testmain.go", *pmain->Internal.TestmainGo, 0666))
      return {nullptr, nullptr, nullptr, err};
  }
  pmain->Dir = testDir;
  // Debug information is dropped only when the binary is thrown away after the run; with -c or a
  // profile flag the user keeps it.
  pmain->Internal.OmitDebug = !testC && !testNeedBinary();

  // Packages made of files named on the command line share one artificial import path, so the
  // package name is used: package main gives "main.test".
  std::string elem = p->ImportPath == "command-line-arguments" ? p->Name : p->DefaultExecName();
  std::string testBinary = elem + ".test";
  work::Action* a = b.LinkAction(work::ModeBuild, work::ModeBuild, pmain);
  a->Target = testDir + testBinary + cfg::ExeSuffix;

  work::Action* buildAction = a;
  work::Action* runAction = a;
  work::Action* installAction = nullptr;
  if (testC || testNeedBinary()) {
    std::string target;
    if (!testO.empty()) {
      target = filepath::IsAbs(testO) ? testO : filepath::Join({base::Cwd(), testO});
    } else {
      target = filepath::Join({base::Cwd(), testBinary + cfg::ExeSuffix});
    }
    // Nothing needs to be installed there, so the linked binary in the work directory serves
    // directly and no install action is made.
    if (target == "/dev/null") {
      runAction = a;
    } else {
      buildAction = newAction("test build", pmain, {a});
      buildAction->Func = work::BuildInstallFunc;
      buildAction->Target = target;
      runAction = installAction = buildAction;
    }
  }

  work::Action* printAction;
  work::Action* vetRunAction = runAction;
  // With -c nothing is run, so vet is attached to the print node, which is then the only way for
  // it to become part of the graph.
  if (testC) {
    printAction = newAction("test print (nop)", p, {runAction});
    vetRunAction = printAction;
  } else {
    // Carries state from TryCache to the run function and on to the print function. The three
    // lambdas share ownership, so it lives as long as the actions holding them.
    auto c = std::make_shared<runCache>();
    // The build has to stay Deps[0], since tryCache and builderRunTest read the binary and its IDs
    // from there. Everything added later is appended.
    runAction = newAction("test run", p, {buildAction});
    runAction->Func = [c](work::Builder& b, golib::context::Context ctx, work::Action& a) {
      return c->builderRunTest(b, ctx, a);
    };
    // Lets the run function be called after a failed build, so that it can turn this into the
    // "[build failed]" line. The clean and print actions need the same to follow a failure.
    runAction->IgnoreFail = true;
    runAction->TryCache = [c](work::Builder& b, work::Action* a) { return c->tryCache(b, a); };
    runAction->Objdir = testDir;
    work::Action* cleanAction = newAction("test clean", p, {runAction});
    cleanAction->Func = builderCleanTest;
    cleanAction->IgnoreFail = true;
    cleanAction->Objdir = testDir;
    printAction = newAction("test print", p, {cleanAction});
    // Printing is an action of its own so that tests can run in parallel while their results come
    // out in order; runTest chains the print actions for this.
    printAction->Func = [c](work::Builder&, golib::context::Context, work::Action&) -> error {
      if (c->testOutput) {
        golib::io::WriteString(os::Stdout(), *c->testOutput);
        c->testOutput.reset();
      }
      return nullptr;
    };
    printAction->IgnoreFail = true;
    vetRunAction = runAction;
  }
  if (!tp.ptest->GoFiles.empty() || !tp.ptest->CgoFiles.empty())
    addTestVet(b, tp.ptest, vetRunAction, installAction);
  if (tp.pxtest)
    addTestVet(b, tp.pxtest, vetRunAction, installAction);
  return {buildAction, runAction, printAction, nullptr};
}

// Reads the time before which cached results count as removed (go clean -testcache).
void readTestCacheExpiry() {
  std::string dir = cache::DefaultDir();
  if (dir == "off")
    return;
  auto [data, err] = lockedfile::Read(filepath::Join({dir, "testexpire.txt"}));
  // A missing, empty or cut-off file leaves testCacheExpire as it is, so no result is treated as
  // expired.
  if (err || data.empty() || data.back() != '\n')
    return;
  auto [t, perr] =
      golib::strconv::ParseInt(std::string_view(data).substr(0, data.size() - 1), 10, 64);
  // The number is a count of nanoseconds since the Unix epoch, as the zero seconds argument shows.
  if (!perr)
    testCacheExpire = gtime::Unix(0, t);
}

} // namespace

// Parses the flags, loads the packages, checks which flags go together, prepares coverage and
// fuzzing, then builds one action graph for all packages and runs it. Coverage and fuzz settings
// are written into the loaded packages, so they must be complete before builderTest makes actions
// from them.
void runTest(golib::context::Context ctx, base::Command& cmd, std::vector<std::string> args) {
  SplitArgs split = testFlags(std::move(args));
  pkgArgs = std::move(split.packageNames);
  testArgs = std::move(split.passToTest);
  // go test parses its own flags: -debug-trace is known only now.
  ctx = base::MaybeStartTrace(ctx);
  trace::SpanResult span = trace::StartSpan(ctx, "Running " + cmd.Name() + " command");
  ctx = span.ctx;

  modload::InitWorkfile();
  work::FindExecCmd();
  work::BuildInit();
  work::VetFlags = testVet.flags;
  work::VetExplicit = testVet.explicit_;
  work::Builder b;
  b.Init();

  load::PackageOpts pkgOpts;
  pkgOpts.ModResolveTests = true;
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, pkgOpts, pkgArgs);
  load::CheckPackageErrors(pkgs);
  if (pkgs.empty())
    base::Fatalf("no packages to test");
  numPackages = pkgs.size();
  if (testC && pkgs.size() != 1)
    base::Fatalf("cannot use -c flag with multiple packages");
  if (!testO.empty() && pkgs.size() != 1)
    base::Fatalf("cannot use -o flag with multiple packages");
  if (!testFuzz.empty()) {
    if (cfg::Goos != "darwin" && cfg::Goos != "freebsd" && cfg::Goos != "linux" &&
        cfg::Goos != "windows")
      base::Fatalf("-fuzz flag is not supported on %s/%s", cfg::Goos, cfg::Goarch);
    if (pkgs.size() != 1)
      base::Fatalf("cannot use -fuzz flag with multiple packages");
    if (!testCoverProfile.empty())
      base::Fatalf("cannot use -coverprofile flag with -fuzz flag");
    if (std::string profileFlag = testProfile(); !profileFlag.empty())
      base::Fatalf("cannot use %s flag with -fuzz flag", profileFlag);
    // Only a main module's packages are fuzzed: a dependency's corpus would be written into
    // the module cache, and the standard library only when its own tree is the main module.
    const load::Package* p = pkgs[0];
    auto inMainModule = [](std::string_view path) {
      return modload::MainModules && modload::MainModules->Contains(path);
    };
    if ((p->Module && !inMainModule(p->Module->Path)) ||
        (p->Standard && !inMainModule(strings::HasPrefix(p->ImportPath, "cmd/") ? "cmd" : "std")))
      base::Fatalf("cannot use -fuzz flag on package outside the main module");
  }
  // Each test binary would write its profile to the same file, so only one package is allowed.
  if (std::string profileFlag = testProfile(); !profileFlag.empty() && pkgs.size() != 1)
    base::Fatalf("cannot use %s flag with multiple packages", profileFlag);

  // The file is created, with its mode line, before any test runs: a bad path ends the command
  // early, and mergeCoverProfile can simply append.
  if (!testCoverProfile.empty()) {
    std::string path = testCoverProfile;
    if (!filepath::IsAbs(path))
      path = filepath::Join({testOutputDir.getAbs(), path});
    auto [f, err] = os::Create(path);
    if (err)
      base::Fatalf("%v", err);
    coverFile = std::move(f);
    if (error werr = fmt::Fprintf(*coverFile, "mode: %s\n", testCoverMode))
      base::Fatalf("%v", werr);
    // Closing at exit comes after the last merge and still lets a failed close be reported.
    base::AtExit([] {
      if (error err = coverFile->Close())
        base::Errorf("closing coverage profile: %v", err);
    });
  }

  // The extra minute lets the binary's own timeout act first, which gives a better report than a
  // kill from outside.
  if (testTimeout > gtime::Duration(0) && testFuzz.empty())
    testKillTimeout = testTimeout + gtime::Minute;
  readTestCacheExpiry();

  if (cfg::BuildI)
    golib::io::WriteString(os::Stderr(), "go: -i flag is deprecated\n");

  if (!testCoverPaths.empty()) {
    std::vector<load::PackageMatcher> match;
    std::vector<bool> matched(testCoverPaths.size());
    for (const std::string& pattern : testCoverPaths)
      match.push_back(load::MatchPackage(pattern, base::Cwd()));
    // A pattern counts as matched before the filters below apply, so one that matches only a
    // package without code gives no warning although nothing is covered for it.
    for (load::Package* p : load::TestPackageList(ctx, pkgOpts, pkgs)) {
      bool haveMatch = false;
      for (size_t i = 0; i < match.size(); i++)
        if (match[i](p))
          matched[i] = haveMatch = true;
      // Only packages with code can be imported, and so covered; sync/atomic serves atomic
      // coverage itself, and the runtime must not run the race detector before it starts.
      if (p->GoFiles.empty() && p->CgoFiles.empty())
        continue;
      if (testCoverMode == "atomic" && p->Standard && p->ImportPath == "sync/atomic")
        continue;
      if (cfg::BuildRace && p->Standard &&
          (p->ImportPath == "runtime" || strings::HasPrefix(p->ImportPath, "runtime/internal")))
        continue;
      if (haveMatch)
        testCoverPkgs.push_back(p);
    }
    for (size_t i = 0; i < matched.size(); i++)
      if (!matched[i])
        fmt::Fprintf(os::Stderr(),
                     "warning: no packages being tested depend on matches for pattern %s\n",
                     testCoverPaths[i]);
    for (load::Package* p : testCoverPkgs) {
      if (p->ImportPath == "unsafe")
        continue; // nothing to cover: it comes from the compiler
      p->Internal.CoverMode = testCoverMode;
      std::vector<std::string> files = p->GoFiles;
      files.insert(files.end(), p->CgoFiles.begin(), p->CgoFiles.end());
      files.insert(files.end(), p->TestGoFiles.begin(), p->TestGoFiles.end());
      p->Internal.CoverVars = declareCoverVars(p, files);
      if (testCoverMode == "atomic")
        ensureImport(p, "sync/atomic");
    }
  }
  if (!testFuzz.empty()) {
    // The fuzzing engine itself runs through packages such as testing and internal/fuzz;
    // instrumenting them would mix its own activity into the coverage that guides it.
    static const std::set<std::string, std::less<>> skip = {
        "context",     "internal/fuzz", "reflect", "runtime", "sync",
        "sync/atomic", "syscall",       "testing", "time"};
    for (load::Package* p : load::TestPackageList(ctx, pkgOpts, pkgs))
      if (!skip.count(p->ImportPath))
        p->Internal.FuzzInstrument = true;
  }

  // The three lists run in parallel, one entry per package. A package whose setup failed is left
  // out of all of them, so equal indexes still mean the same package below.
  std::vector<work::Action*> builds, runs, prints;
  for (load::Package* p : pkgs) {
    if (testCover && testCoverMode == "atomic")
      ensureImport(p, "sync/atomic");
    testActions t = builderTest(b, ctx, pkgOpts, p);
    // A setup failure is reported at once and the other packages are still tested; Errorf makes
    // the command fail in the end.
    if (t.err) {
      std::string str = t.err.Error();
      str = std::string(strings::TrimPrefix(str, "\n"));
      base::Errorf("# %s\n%s", p->ImportPath, str);
      fmt::Printf("FAIL\t%s [setup failed]\n", p->ImportPath);
      continue;
    }
    builds.push_back(t.build);
    runs.push_back(t.run);
    prints.push_back(t.print);
  }

  // Results print in command-line order, one at a time; benchmarks run one at a time.
  work::Action* root = keep();
  root->Mode = "go test";
  root->Func = printExitStatus;
  root->Deps = prints;
  for (size_t i = 1; i < prints.size(); i++)
    prints[i]->Deps.push_back(prints[i - 1]);
  // The first benchmark waits for all builds, so no compiler competes with it, and each later one
  // waits for the previous package's result. With three packages the order is all builds, run 0,
  // print 0, run 1, print 1, run 2, print 2.
  if (!testBench.empty() && !testC) {
    for (size_t i = 0; i < runs.size(); i++) {
      if (i == 0)
        runs[i]->Deps.insert(runs[i]->Deps.end(), builds.begin(), builds.end());
      else
        runs[i]->Deps.push_back(prints[i - 1]);
    }
  }
  b.Do(ctx, root);
  if (span.span)
    span.span->Done();
}

} // namespace test
