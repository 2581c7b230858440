// The proxy list and the proxy client against a loopback proxy (testdata/proxy_server.py):
// list parsing, fall-through rules, escaped request paths, version lists, ".info" checks,
// the latest-by-list rule and the zip size limit.
#include "cmd/go/internal/modfetch/proxy.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/internal/testserver/testserver.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace modfetch {
namespace {

using namespace golib;

// One server process and one directory tree serve all tests of the suite. The request log is
// shared too, so a test that compares it removes it first.
class ProxyTest : public ::testing::Test {
protected:
  // The members are static because the suite sets them up once. dir_ is set before the first file
  // is written, so TearDownTestSuite can still remove the tree when a later ASSERT leaves this
  // function early.
  static void SetUpTestSuite() {
    auto [tmp, err] = os::MkdirTemp("", "modfetch-proxy-*");
    const std::string dir = tmp;
    ASSERT_FALSE(err);
    dir_ = new std::string(dir);
    // Parent directories are made from the part of the path before its last "/". An ASSERT in here
    // leaves the lambda, not SetUpTestSuite.
    auto put = [&](const std::string& rel, std::string_view text) {
      std::string full = dir + "/tree/" + rel;
      ASSERT_FALSE(os::MkdirAll(full.substr(0, full.rfind('/')), 0777));
      ASSERT_FALSE(os::WriteFile(full, text, 0644));
    };
    // Versions must reduce this list to v1.0.0, v1.1.0 and v2.0.0+incompatible: the text after a
    // version is cut off, and the pseudo-version, "bad", "1.0.0" without its "v" and the blank
    // line are dropped.
    put("example.com/m/@v/list", "v1.0.0\nv1.1.0 2021-01-01T00:00:00Z extra\n"
                                 "v0.0.0-20200101000000-abcdefabcdef\nbad\n1.0.0\n"
                                 "v2.0.0+incompatible\n\n");
    put("example.com/m/@v/v1.0.0.info", R"({"Version":"v1.0.0","Time":"2020-01-01T00:00:00Z"})");
    // The file for v1.2.0 answers with v1.0.0 on purpose: Stat must refuse an answer for another
    // version.
    put("example.com/m/@v/v1.2.0.info", R"({"Version":"v1.0.0","Time":"2020-01-01T00:00:00Z"})");
    put("example.com/m/@v/v1.3.0.info", "{not json");
    put("example.com/m/@v/v1.0.0.mod", "module example.com/m\n");
    // On disk, as in the protocol, an upper-case letter is "!" and its lower-case form, so
    // Upper/Mod is stored as !upper/!mod.
    put("example.com/!upper/!mod/@v/v1.0.0.mod", "module example.com/Upper/Mod\n");
    // v1.1.0 and v1.3.0 share the latest time, v1.2.0 has one that does not parse and v1.4.0 has
    // none. Latest must settle on v1.1.0.
    put("example.com/lat/@v/list", "v1.0.0 2020-01-01T00:00:00Z\nv1.1.0 2021-01-01T00:00:00Z\n"
                                   "v1.2.0 not-a-time\nv1.3.0 2021-01-01T00:00:00Z\n"
                                   "v1.4.0\n");
    // The pseudo-version has no time in the list. Its own stamp ends in 00 seconds but its ".info"
    // says 07, so the result shows which of the two was used.
    put("example.com/pseudo/@v/list", "v1.0.0 2020-01-01T00:00:00Z\n"
                                      "v1.0.1-0.20220101000000-abcdefabcdef\n");
    put("example.com/pseudo/@v/v1.0.1-0.20220101000000-abcdefabcdef.info",
        R"({"Version":"v1.0.1-0.20220101000000-abcdefabcdef","Time":"2022-01-01T00:00:07Z"})");
    // A version without a time: enough for a list, but not for Latest, which then reports "no
    // commits".
    put("example.com/empty/@v/list", "v1.0.0\n");

    server_ = new testserver::Server({"python3", MODFETCH_PROXY_SERVER, dir});
    ASSERT_FALSE(server_->err) << server_->err.Error();
    // The server's line of output carries the port it listens on. A result of 1 means that the
    // number was converted; anything else fails the setup and shows the line.
    ASSERT_EQ(std::sscanf(server_->line.c_str(), "port=%d", &port_), 1) << server_->line;
  }
  // The server goes before the tree it serves. dir_ is still null when the temporary directory
  // could not be made, hence the test; deleting null pointers is harmless.
  static void TearDownTestSuite() {
    delete server_;
    if (dir_)
      os::RemoveAll(*dir_);
    delete dir_;
  }

  // kind is the first path element and picks how the server behaves: "ok", "s404", "s410", "s500"
  // or "big". The port is known only after the suite's setup.
  static std::string URL(std::string_view kind) {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(kind);
  }
  static std::shared_ptr<Repo> Open(std::string_view kind, std::string_view path) {
    auto [repo, err] = newProxyRepo(URL(kind), path);
    EXPECT_FALSE(err) << err.Error();
    return repo;
  }
  // The request paths the server saw, one per line.
  static std::string Requests() { return os::ReadFile(*dir_ + "/requests.log").value; }

  static std::string* dir_;
  static testserver::Server* server_;
  static int port_;
};
std::string* ProxyTest::dir_ = nullptr;
testserver::Server* ProxyTest::server_ = nullptr;
int ProxyTest::port_ = 0;

TEST(ParseGoproxy, EntriesAndErrors) {
  const std::string noEntries = "GOPROXY list is not the empty string, but contains no entries";
  struct Case {
    std::string goproxy, gonoproxy;
    std::string want; // entries as "url" or "url|", or the error text
  };
  // The rows show that "off" and "direct" end the list, that an entry without a scheme gets https,
  // and that blank entries vanish. GONOPROXY puts "noproxy" in front of "off" but changes nothing
  // for a lone "direct". In the row with a password, the error quotes just the bad entry.
  for (const Case& c : std::vector<Case>{
           {",", "", noEntries},
           {" \t ", "", noEntries},
           {"", "", noEntries},
           {"", "private.example", noEntries},
           {"off,https://p.example", "", "off"},
           {"direct,https://p.example", "", "direct"},
           {"p.example/path|q.example,direct", "",
            "https://p.example/path| https://q.example direct"},
           {" http://a.example , , file:///srv/proxy ", "", "http://a.example file:///srv/proxy"},
           {"direct", "private.example", "direct"},
           {"off", "private.example", "noproxy off"},
           {"/x", "", "invalid proxy URL missing scheme: /x"},
           {"ftp://x", "", "invalid proxy URL scheme (must be https, http, file): ftp://x"},
           {"file:///srv/p?x=1", "",
            "invalid file:// proxy URL with non-path elements: file:///srv/p?x=1"},
           {"https://user:pw@p.example,ftp://x", "",
            "invalid proxy URL scheme (must be https, http, file): ftp://x"},
       }) {
    proxyList l = parseGoproxy(c.goproxy, c.gonoproxy);
    std::string got;
    // An error stands for the whole result: the entries are not looked at when there is one.
    if (l.err) {
      got = l.err.Error();
    } else {
      for (const proxySpec& p : l.list)
        got += (got.empty() ? "" : " ") + p.url + (p.fallBackOnError ? "|" : "");
    }
    EXPECT_EQ(got, c.want) << "GOPROXY=" << c.goproxy << " GONOPROXY=" << c.gonoproxy;
  }
}

// Each case checks the final error and also which kinds were asked, in order. The second part
// catches a walk that goes on too far but still ends with the right error.
TEST_F(ProxyTest, FallThroughRules) {
  struct Case {
    std::string goproxy; // "NAME" stands for the server's base URL of that kind
    std::string wantErr; // "" for success
    std::vector<std::string> contacted;
  };
  auto expand = [](std::string s) {
    // No URL put in holds an "@", so a replaced part is not matched again by a later kind.
    for (std::string kind : {"s404", "s410", "s500", "ok"})
      s = strings::ReplaceAll(s, "@" + kind, URL(kind));
    return s;
  };
  // A 500 stops the walk at "," but not at "|". It is also the error reported whether it comes
  // before or after a 404, because a not-exist error says less.
  for (const Case& c : std::vector<Case>{
           {"@s404,@ok", "", {"s404", "ok"}},
           {"@s410,@ok", "", {"s410", "ok"}},
           {"@s500,@ok", "500 Internal Server Error", {"s500"}},
           {"@s500|@ok", "", {"s500", "ok"}},
           {"@s500|@s404", "500 Internal Server Error", {"s500", "s404"}},
           {"@s404|@s500", "500 Internal Server Error", {"s404", "s500"}},
           // Of not-exist errors only, the last one is reported.
           {"@s404,@s410", "410 Gone", {"s404", "s410"}},
       }) {
    (void)os::Remove(*dir_ + "/requests.log");
    proxyList l = parseGoproxy(expand(c.goproxy), "");
    ASSERT_FALSE(l.err) << l.err.Error();
    // GoMod makes one request for each entry tried, so the log has one line per entry. An error
    // from making the client counts as that entry's error.
    error err = tryProxyList(l, [](std::string_view proxy) {
      auto [repo, err] = newProxyRepo(proxy, "example.com/m");
      if (err)
        return err;
      return repo->GoMod("v1.0.0").err;
    });
    if (c.wantErr.empty()) {
      EXPECT_FALSE(err) << c.goproxy << ": " << err.Error();
    } else {
      ASSERT_TRUE(err) << c.goproxy;
      EXPECT_NE(err.Error().find(c.wantErr), std::string::npos) << c.goproxy << ": " << err.Error();
    }
    // For the case "@s404,@ok" this gives two lines, the first starting with /s404/ and the second
    // with /ok/.
    std::string want;
    for (const std::string& k : c.contacted)
      want += "/" + k + "/example.com/m/@v/v1.0.0.mod\n";
    EXPECT_EQ(Requests(), want) << c.goproxy;
  }
}

TEST_F(ProxyTest, OffAndDirectNeverContactTheProxy) {
  (void)os::Remove(*dir_ + "/requests.log");
  std::vector<std::string> called;
  auto f = [&](std::string_view proxy) {
    called.emplace_back(proxy);
    return Lookup(proxy, "example.com/m")->GoMod("v1.0.0").err;
  };
  // The error of "off" counts as not-exist, which would let "," fall through. The URL is still not
  // reached because parsing ends the list at "off".
  error err = tryProxyList(parseGoproxy("off," + URL("ok"), ""), f);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "module lookup disabled by GOPROXY=off");
  EXPECT_TRUE(errors::Is(err, os::ErrNotExist));

  called.clear();
  (void)tryProxyList(parseGoproxy("direct," + URL("ok"), ""), [&](std::string_view proxy) {
    called.emplace_back(proxy);
    return errors::New("direct failed");
  });
  // The walk ends at "direct" even though its callback failed, so the URL that follows is never
  // passed to the callback.
  EXPECT_EQ(called, std::vector<std::string>{"direct"});
  EXPECT_EQ(Requests(), "");

  // The process-wide list comes from cfg on first use.
  cfg::GOPROXY = "off," + URL("ok");
  // This must be the first TryProxies call of the process: the list is parsed once, and a later
  // change of cfg::GOPROXY would have no effect.
  err = TryProxies(f);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "module lookup disabled by GOPROXY=off");
  EXPECT_EQ(Requests(), "");
}

TEST_F(ProxyTest, RequestsAreEscaped) {
  (void)os::Remove(*dir_ + "/requests.log");
  auto [mod, err] = Open("ok", "example.com/Upper/Mod")->GoMod("v1.0.0");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(mod, "module example.com/Upper/Mod\n");
  // The log holds the path as sent: "U" becomes "!u", and the "!" is percent-encoded as %21.
  EXPECT_EQ(Requests(), "/ok/example.com/%21upper/%21mod/@v/v1.0.0.mod\n");
}

TEST_F(ProxyTest, Versions) {
  auto repo = Open("ok", "example.com/m");
  auto [all, err] = repo->Versions("");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(all, (std::vector<std::string>{"v1.0.0", "v1.1.0", "v2.0.0+incompatible"}));
  // The argument is a prefix: "v1.1" keeps v1.1.0 and drops v1.0.0 and v2.0.0+incompatible.
  auto [some, serr] = repo->Versions("v1.1");
  ASSERT_FALSE(serr);
  EXPECT_EQ(some, std::vector<std::string>{"v1.1.0"});
}

TEST_F(ProxyTest, StatChecksTheAnswer) {
  auto repo = Open("ok", "example.com/m");
  auto [info, err] = repo->Stat("v1.0.0");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(info->Version, "v1.0.0");
  EXPECT_EQ(info->Time.Format(time::RFC3339), "2020-01-01T00:00:00Z");

  struct Case {
    std::string rev, want;
  };
  // The expected texts are built from the base URL because the port can differ between runs.
  const std::string base = URL("ok");
  // v1.9.0 and v1.9 both get a 404, but v1.9 is not a full version, so its error also says
  // "invalid version".
  for (const Case& c : std::vector<Case>{
           {"v1.2.0", "example.com/m@v1.2.0: proxy returned info for version v1.0.0 instead of "
                      "requested version"},
           {"v1.3.0", "example.com/m@v1.3.0: invalid response from proxy \"" + base + "\": "},
           {"v1.9.0", "example.com/m@v1.9.0: reading " + base +
                          "/example.com/m/@v/v1.9.0.info: 404 Not Found"},
           {"v1.9", "example.com/m@v1.9: invalid version: reading " + base +
                        "/example.com/m/@v/v1.9.info: 404 Not Found"},
       }) {
    auto [got, serr] = repo->Stat(c.rev);
    ASSERT_TRUE(serr) << c.rev;
    // The start of the text is compared, since the v1.3.0 case ends in the JSON decoder's own
    // message.
    EXPECT_EQ(serr.Error().substr(0, c.want.size()), c.want) << serr.Error();
  }
}

TEST_F(ProxyTest, LatestFromTheList) {
  // No "@latest": the strictly latest time wins, the first of equal times, and a time that
  // does not parse never wins.
  auto [info, err] = Open("ok", "example.com/lat")->Latest();
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(info->Version, "v1.1.0");
  EXPECT_EQ(info->Name, "v1.1.0");
  EXPECT_EQ(info->Time.Format(time::RFC3339), "2021-01-01T00:00:00Z");

  // A pseudo-version's time is asked of the proxy.
  auto [pinfo, perr] = Open("ok", "example.com/pseudo")->Latest();
  ASSERT_FALSE(perr) << perr.Error();
  EXPECT_EQ(pinfo->Version, "v1.0.1-0.20220101000000-abcdefabcdef");
  // The 07 seconds come from the ".info" file; the stamp in the version would give 00.
  EXPECT_EQ(pinfo->Time.Format(time::RFC3339), "2022-01-01T00:00:07Z");

  auto [none, nerr] = Open("ok", "example.com/empty")->Latest();
  ASSERT_TRUE(nerr);
  EXPECT_EQ(nerr.Error(), "module example.com/empty: no commits");

  // A server failure must come through as itself and not turn into "no commits".
  auto [bad, berr] = Open("s500", "example.com/m")->Latest();
  ASSERT_TRUE(berr);
  EXPECT_NE(berr.Error().find("500 Internal Server Error"), std::string::npos);
}

TEST_F(ProxyTest, NonCanonicalVersionsAreRefused) {
  auto repo = Open("ok", "example.com/m");
  EXPECT_NE(repo->GoMod("v1.0").err.Error().find("internal error: version passed to GoMod is "
                                                 "not canonical"),
            std::string::npos);
  // Accepts every write in full, so an error from Zip cannot come from the writer.
  class discard : public io::Writer {
  public:
    io::IOResult Write(std::string_view p) override { return {p.size(), nullptr}; }
  } d;
  EXPECT_NE(repo->Zip(d, "v1.0").Error().find("internal error: version passed to Zip is not "
                                              "canonical"),
            std::string::npos);
}

TEST_F(ProxyTest, ZipTooLarge) {
  // Counts the bytes and keeps none, so the test needs no memory for the half gigabyte it
  // receives.
  class counter : public io::Writer {
  public:
    io::IOResult Write(std::string_view p) override {
      n += static_cast<int64_t>(p.size());
      return {p.size(), nullptr};
    }
    int64_t n = 0;
  } dst;
  error err = Open("big", "example.com/m")->Zip(dst, "v1.0.0");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "example.com/m@v1.0.0: downloaded zip file too large");
  // 500 MiB is 500 * 1048576 = 524288000 bytes. One byte more is enough to know that the limit is
  // passed, and the copy ends there.
  EXPECT_EQ(dst.n, 524288001);
}

} // namespace
} // namespace modfetch
