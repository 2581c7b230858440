// Minimal version selection over small hand-written requirement graphs.
#include "cmd/go/internal/mvs/mvs.h"

#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <map>
#include <mutex>

namespace {

using mvs::Version;

// "p@v" (or "p" for a main module) to a version.
Version V(std::string_view s) {
  auto c = golib::strings::Cut(s, "@");
  return {std::string(c.before), std::string(c.after)};
}

std::string Text(const std::vector<Version>& list) {
  std::string s;
  for (const Version& m : list)
    s += (s.empty() ? "" : " ") + m.String();
  return s;
}

// A graph written as lines "m: r1 r2 ...": the main module is "main". Versions not given a
// line have no requirements. "fail" lines make Required fail with the given message.
class FakeReqs final : public mvs::UpgradeReqs, public mvs::DowngradeReqs {
public:
  // A line with nothing after the colon still counts: it makes the version known to Upgrade and
  // Previous. The version of a "fail" line is not added there, so neither of them offers it.
  explicit FakeReqs(std::string_view graph) {
    for (const std::string& line : golib::strings::Split(graph, "\n")) {
      auto c = golib::strings::Cut(line, ":");
      if (!c.found)
        continue;
      Version m = V(golib::strings::TrimSpace(c.before));
      std::string rest(golib::strings::TrimSpace(c.after));
      if (golib::strings::HasPrefix(rest, "fail ")) {
        fail_[m] = rest.substr(5);
        continue;
      }
      auto& reqs = reqs_[m];
      for (const std::string& r : golib::strings::Fields(rest))
        reqs.push_back(V(r));
      versions_[m.Path].push_back(m.Version);
    }
  }

  // Tracks the calls in flight, logs the request for WasAsked, and answers from the parsed graph.
  // Looking up reqs_[m] inserts an empty list for an unknown version, so even this read needs the
  // lock.
  golib::Result<std::vector<Version>> Required(const Version& m) override {
    int now = ++inFlight_;
    // Raises the maximum to now unless another thread has stored as much already; a failed
    // exchange reloads seen and the comparison runs again.
    for (int seen = maxInFlight_; now > seen && !maxInFlight_.compare_exchange_weak(seen, now);)
      ;
    // The first gated calls wait until that many are in flight together.
    if (together_ != nullptr && m.Path != "main" && gated_++ < gatedCalls_)
      together_->arrive_and_wait();
    // Dropped only after the wait, so calls held at the latch still count as in flight.
    --inFlight_;
    std::lock_guard lock(mu_);
    asked_.push_back(m);
    if (auto it = fail_.find(m); it != fail_.end())
      return {{}, golib::errors::New(it->second)};
    return {reqs_[m], nullptr};
  }

  // The empty version (a main module) beats everything, "none" loses to everything.
  std::string Max(const std::string& v1, const std::string& v2) override {
    // semver::Compare treats both special versions as invalid and would rank them below real ones,
    // so they are settled first. The empty version has to win, or buildList would panic once a
    // dependency asks for another version of main.
    if (v1.empty() || v2 == "none")
      return v1;
    if (v2.empty() || v1 == "none")
      return v2;
    return semver::Compare(v1, v2) < 0 ? v2 : v1;
  }

  // Upgrades go to the highest version that has a line of its own.
  golib::Result<Version> Upgrade(const Version& m) override {
    // Starting from m leaves a version in place when its path has no lines or none of them is
    // higher.
    Version best = m;
    for (const std::string& v : versions_[m.Path])
      best.Version = Max(best.Version, v);
    return {best, nullptr};
  }

  golib::Result<Version> Previous(const Version& m) override {
    // With v1.0.0, v1.1.0 and v1.2.0 listed, v1.2.0 gives v1.1.0 whatever the order of the lines,
    // and v1.0.0 gives "none".
    std::string prev = "none";
    for (const std::string& v : versions_[m.Path])
      if (semver::Compare(v, m.Version) < 0 && (prev == "none" || semver::Compare(v, prev) > 0))
        prev = v;
    return {{m.Path, prev}, nullptr};
  }

  bool WasAsked(const Version& m) {
    std::lock_guard lock(mu_);
    return std::find(asked_.begin(), asked_.end(), m) != asked_.end();
  }

  // Set by a test before it starts the computation; while together_ is null no call waits.
  std::latch* together_ = nullptr;
  int gatedCalls_ = 0;
  std::atomic<int> gated_{0}, inFlight_{0}, maxInFlight_{0};

private:
  std::mutex mu_;
  // Ordered by text, which is enough for lookups but is not version order.
  std::map<Version, std::vector<Version>, bool (*)(const Version&, const Version&)> reqs_{
      [](const Version& a, const Version& b) { return a.String() < b.String(); }};
  std::map<Version, std::string, bool (*)(const Version&, const Version&)> fail_{
      [](const Version& a, const Version& b) { return a.String() < b.String(); }};
  std::map<std::string, std::vector<std::string>> versions_;
  std::vector<Version> asked_;
};

TEST(MVSTest, BuildList) {
  struct Case {
    const char* name;
    const char* graph;
    const char* want;
  } cases[] = {
      {"highest requirement wins",
       "main: a@v1.0.0 b@v1.0.0\na@v1.0.0: c@v1.2.0\nb@v1.0.0: c@v1.1.0 d@v1.0.0",
       "main a@v1.0.0 b@v1.0.0 c@v1.2.0 d@v1.0.0"},
      // A dependency asking for a version of the main module does not move it.
      {"target never moves", "main: a@v1.0.0\na@v1.0.0: main@v2.0.0 b@v1.0.0",
       "main a@v1.0.0 b@v1.0.0"},
      {"none selects nothing", "main: a@v1.0.0 b@none\nb@none: c@v1.0.0", "main a@v1.0.0"},
      {"cycles", "main: a@v1.0.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0: a@v1.1.0\na@v1.1.0: b@v1.0.0",
       "main a@v1.1.0 b@v1.0.0"},
      // Requirements of versions that are not selected still count.
      {"unselected versions still require",
       "main: a@v1.0.0 b@v1.1.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0: c@v1.3.0",
       "main a@v1.0.0 b@v1.1.0 c@v1.3.0"},
  };
  for (const Case& c : cases) {
    FakeReqs reqs(c.graph);
    auto [list, err] = mvs::BuildList({V("main")}, reqs);
    ASSERT_FALSE(err) << c.name << ": " << err.Error();
    EXPECT_EQ(Text(list), c.want) << c.name;
  }
}

// The build list alone would not show a needless read, so this looks at the log of requests. c can
// be reached only through b@none and must not be asked for either.
TEST(MVSTest, NoneVersionsAreNotRead) {
  FakeReqs reqs("main: a@v1.0.0 b@none\nb@none: c@v1.0.0");
  auto [list, err] = mvs::BuildList({V("main")}, reqs);
  ASSERT_FALSE(err);
  EXPECT_FALSE(reqs.WasAsked(V("b@none")));
  EXPECT_FALSE(reqs.WasAsked(V("c@v1.0.0")));
}

// In the second graph c is both a direct requirement of main and the end of main, a, b, c. Breadth
// first it is met after one step, and with the leading main left out of the message only c itself
// remains.
TEST(MVSTest, ErrorNamesTheChain) {
  struct Case {
    const char* graph;
    const char* want;
  } cases[] = {
      {"main: a@v1.0.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0: c@v1.0.0\nc@v1.0.0: fail no such file",
       "a@v1.0.0 requires\n\tb@v1.0.0 requires\n\tc@v1.0.0: no such file"},
      // The shortest chain is reported, not the first one found depth first.
      {"main: a@v1.0.0 c@v1.0.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0: c@v1.0.0\nc@v1.0.0: fail gone",
       "c@v1.0.0: gone"},
  };
  for (const Case& c : cases) {
    FakeReqs reqs(c.graph);
    auto [list, err] = mvs::BuildList({V("main")}, reqs);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Error(), c.want);
    std::shared_ptr<const mvs::BuildListError> ble;
    ASSERT_TRUE(golib::errors::As(err, &ble));
    EXPECT_EQ(ble->Module().String(), "c@v1.0.0");
  }
}

// Builds the error by hand, with a null isVersionChange. The inner error first names a module
// other than the last of the chain, so both are printed; then it names that same module, which
// must appear only once.
TEST(MVSTest, ErrorOfAReplacementNamesBoth) {
  auto inner = golib::errors::New("bad go.mod");
  auto err = mvs::NewBuildListError(
      golib::MakeError<module::ModuleError>("x.example/fork", "v1.5.0", inner),
      {V("main"), V("x.example/a@v1.0.0")}, nullptr);
  EXPECT_EQ(err->Error(), "x.example/a@v1.0.0 (replaced by x.example/fork@v1.5.0): bad go.mod");
  auto same =
      mvs::NewBuildListError(golib::MakeError<module::ModuleError>("x.example/a", "v1.0.0", inner),
                             {V("main"), V("x.example/a@v1.0.0")}, nullptr);
  EXPECT_EQ(same->Error(), "x.example/a@v1.0.0: bad go.mod");
}

// Reverse post-order meets a first, and a covers b and c, so an empty base leaves just a. The
// repeated "b" must be listed once.
TEST(MVSTest, Req) {
  const char* graph = "main: a@v1.0.0 b@v1.0.0 c@v1.0.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0: "
                      "c@v1.0.0\nc@v1.0.0:";
  struct Case {
    std::vector<std::string> base;
    const char* want;
  } cases[] = {
      {{}, "a@v1.0.0"},
      // Base paths stay even though a implies them.
      {{"c"}, "a@v1.0.0 c@v1.0.0"},
      {{"b", "b"}, "a@v1.0.0 b@v1.0.0"},
  };
  for (const Case& c : cases) {
    FakeReqs reqs(graph);
    auto [list, err] = mvs::Req(V("main"), c.base, reqs);
    ASSERT_FALSE(err);
    EXPECT_EQ(Text(list), c.want);
  }
}

TEST(MVSTest, Upgrade) {
  const char* graph = "main: a@v1.0.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0:\nb@v1.2.0: "
                      "c@v1.1.0\nc@v1.1.0:\na@v1.1.0:\nd@v1.0.0:";
  {
    FakeReqs reqs(graph);
    auto [list, err] = mvs::Upgrade(V("main"), reqs, {V("b@v1.2.0"), V("d@v1.0.0")});
    ASSERT_FALSE(err);
    EXPECT_EQ(Text(list), "main a@v1.0.0 b@v1.2.0 c@v1.1.0 d@v1.0.0");
  }
  {
    FakeReqs reqs(graph);
    auto [list, err] = mvs::UpgradeAll(V("main"), reqs);
    ASSERT_FALSE(err);
    EXPECT_EQ(Text(list), "main a@v1.1.0 b@v1.2.0 c@v1.1.0");
  }
}

TEST(MVSTest, Downgrade) {
  struct Case {
    const char* name;
    const char* graph;
    const char* down;
    const char* want;
  } cases[] = {
      {"requirer downgraded",
       "main: a@v1.2.0 b@v1.2.0\na@v1.1.0: b@v1.1.0\na@v1.2.0: b@v1.2.0\nb@v1.1.0:\nb@v1.2.0:",
       "b@v1.1.0", "main a@v1.1.0 b@v1.1.0"},
      {"requirer removed", "main: a@v1.2.0 b@v1.2.0\na@v1.2.0: b@v1.2.0\nb@v1.1.0:\nb@v1.2.0:",
       "b@v1.1.0", "main b@v1.1.0"},
      {"removal spreads", "main: a@v1.0.0 b@v1.0.0\na@v1.0.0: b@v1.0.0\nb@v1.0.0:", "b@none",
       "main"},
  };
  for (const Case& c : cases) {
    FakeReqs reqs(c.graph);
    auto [list, err] = mvs::Downgrade(V("main"), reqs, {V(c.down)});
    ASSERT_FALSE(err) << c.name << ": " << err.Error();
    EXPECT_EQ(Text(list), c.want) << c.name;
  }
}

// Main is fetched alone, since its forty requirements are queued only after it is recorded. If
// fewer than ten calls could overlap, the latch would not open and the test would hang; if more
// could, the recorded maximum could exceed ten.
TEST(MVSTest, AtMostTenRequiredAtOnce) {
  std::string graph = "main:";
  for (int i = 0; i < 40; i++)
    graph += " m" + std::to_string(i) + ".example@v1.0.0";
  FakeReqs reqs(graph);
  // The first ten calls for the forty requirements wait for each other: ten run at once
  // whatever the load, and never more.
  std::latch ten(10);
  reqs.together_ = &ten;
  reqs.gatedCalls_ = 10;
  auto [list, err] = mvs::BuildList({V("main")}, reqs);
  ASSERT_FALSE(err);
  // The forty modules and main itself.
  EXPECT_EQ(list.size(), 41u);
  EXPECT_EQ(reqs.maxInFlight_.load(), 10);
}

// The versions are compared as plain text, which is enough because no path occurs at two versions.
// EXPECT_DEATH runs its statement in a child process, so the first panic leaves g usable for the
// second check.
TEST(MVSTest, GraphPanicsOnMisuse) {
  mvs::Graph g([](const std::string& a, const std::string& b) { return a.compare(b); },
               {V("main")});
  g.Require(V("main"), {V("a@v1.0.0")});
  EXPECT_DEATH(g.Require(V("main"), {}), "requirements of main have already been set");
  EXPECT_DEATH(g.Require(V("z@v1.0.0"), {}), "z@v1.0.0 is not reachable from any root");
}

} // namespace
