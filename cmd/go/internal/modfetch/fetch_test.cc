// Downloads, the metadata cache behind Lookup, go.sum and the checksum database, against a
// loopback proxy (testdata/proxy_server.py) and the checksum-database test server. GOPROXY
// is "HALF|OK" for the whole run: the first proxy cuts every zip off half-way and knows
// nothing else, so each download also shows that a failed attempt leaves nothing behind.
#include "cmd/go/internal/modfetch/fetch.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/proxy.h"
#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"
#include "golib/internal/testserver/testserver.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "x/mod/dirhash/dirhash.h"
#include "x/mod/zip/zip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace modfetch {
namespace {

using namespace golib;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The tests compare cache files byte for byte with info(), which embeds this time, so it has to
// stay in the form that the cache itself writes.
const std::string kTime = "2020-01-01T00:00:00Z";
// A well-formed hash that no content has: the database's answer for a module it lies about.
const std::string kWrongHash = "h1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// text as a death-test pattern that matches it literally.
std::string quoteRegex(std::string_view text) {
  // Each metacharacter gets a backslash and every other character passes unchanged, so "go.sum:2"
  // becomes "go\.sum:2". Without this, the dots, question marks and brackets of a message or
  // temporary path would act as operators.
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
      out += '\\';
    out += c;
  }
  return out;
}

// The servers, the proxy tree and the module cache live for the whole suite, while Reset clears
// only what the process remembers. A test that counts requests or expects a download therefore
// needs a module that no earlier test has cached in that form.
class FetchTest : public ::testing::Test {
protected:
  // The order matters: the module tree supplies the hashes for db.sum, the database server reads
  // db.sum, the proxy is given the database server's second output line, and URL() gives usable
  // addresses only once port_ has been read from the proxy.
  static void SetUpTestSuite() {
    auto [tmp, err] = os::MkdirTemp("", "modfetch-fetch-*");
    ASSERT_FALSE(err);
    dir_ = new std::string(tmp);
    std::string dbsum;
    // Modules below example.com/nodb/ are not in the database (GONOSUMDB names them).
    for (std::string path : {"example.com/nodb/a", "example.com/nodb/w", "example.com/nodb/rw",
                             "example.com/nodb/quiet", "example.com/nodb/partial",
                             "example.com/db/m", "example.com/db/liar", "example.com/off/m"}) {
      // Holds two lines, the zip's hash first and the go.mod's second; the liar case below relies
      // on that order when it cuts at the first line end.
      std::string sums =
          module(path, "v1.0.0", {{"x.go", "package x\n"}, {"sub/y.go", "package y\n"}});
      // Only the db/ modules reach db.sum. example.com/off/m is left out although GONOSUMDB does
      // not cover it either, so its download depends on GOSUMDB being "off".
      if (strings::HasPrefix(path, "example.com/db/m"))
        dbsum += sums;
      else if (strings::HasPrefix(path, "example.com/db/liar"))
        dbsum += path + " v1.0.0 " + kWrongHash + "\n" +
                 sums.substr(sums.find('\n') + 1); // its go.mod line is honest
    }
    // Makes "master" a revision that the proxy resolves to v1.0.0.
    put("example.com/nodb/a/@v/master.info", info("v1.0.0"));
    badZip();

    ASSERT_FALSE(os::WriteFile(*dir_ + "/db.sum", dbsum, 0644));
    // The first line this server prints becomes GOSUMDB and the second goes to the proxy script.
    db_ = new testserver::Server({SUMDB_TEST_SERVER, "-idle", "600", *dir_ + "/db.sum"}, 2);
    ASSERT_FALSE(db_->err) << db_->err.Error();
    proxy_ = new testserver::Server({"python3", MODFETCH_PROXY_SERVER, *dir_, db_->lines[1]});
    ASSERT_FALSE(proxy_->err) << proxy_->err.Error();
    ASSERT_EQ(std::sscanf(proxy_->line.c_str(), "port=%d", &port_), 1) << proxy_->line;

    // With "|" the next proxy is tried after any error, whereas "," moves on only after a
    // not-found answer. A zip cut off half-way is not a not-found answer, so the separator is what
    // lets the second proxy be reached.
    cfg::GOPROXY = URL("half") + "|" + URL("ok");
    cfg::GOSUMDB = db_->lines[0]; // reached through the proxy that serves it
    // A pattern without wildcards also covers the paths below it, so example.com/nodb/a matches
    // while example.com/db/m does not.
    cfg::GONOSUMDB = "example.com/nodb";
    cfg::GOMODCACHE = *dir_ + "/modcache";
    cfg::SumdbDir = *dir_ + "/sumdbconfig";
  }
  static void TearDownTestSuite() {
    // Also runs when SetUpTestSuite stopped early. Deleting a null pointer does nothing, but dir_
    // is dereferenced for the removal and so needs its own check.
    delete proxy_;
    delete db_;
    if (dir_)
      (void)RemoveAll(*dir_);
    delete dir_;
  }
  // Restores just the settings listed here. A test that changes GOPROXY or GOSUMDB has to put it
  // back itself, or the tests after it run with the changed value. Removing the log makes
  // Requests() cover the current test alone.
  void SetUp() override {
    Reset();
    cfg::CmdName = "build";
    cfg::ModCacheRW = false;
    (void)os::Remove(*dir_ + "/requests.log");
  }

  // The first path segment selects the proxy's behaviour and also shows up in the request log,
  // which is how tests tell the two proxies apart. Valid only after port_ is set.
  static std::string URL(std::string_view kind) {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(kind);
  }
  static std::string info(std::string_view version) {
    // For v1.0.0 this gives {"Version":"v1.0.0","Time":"2020-01-01T00:00:00Z"}. It serves both as
    // the proxy's answer and as the expected text of the cached .info file, so spacing and field
    // order matter.
    return R"({"Version":")" + std::string(version) + R"(","Time":")" + kTime + R"("})";
  }
  // Returns void because the fatal ASSERT macros need that. They end only this function, so a
  // caller goes on after a failure here.
  static void put(const std::string& rel, std::string_view data) {
    std::string full = *dir_ + "/tree/" + rel;
    ASSERT_FALSE(os::MkdirAll(full.substr(0, full.rfind('/')), 0777));
    ASSERT_FALSE(os::WriteFile(full, data, 0644));
  }
  // Puts a module version in the proxy tree; its go.sum lines.
  static std::string module(const std::string& path, const std::string& version,
                            const std::vector<std::pair<std::string, std::string>>& files) {
    // The same text goes into the zip and into the .mod file, and its hash makes the second go.sum
    // line.
    const std::string gomod = "module " + path + "\n";
    std::vector<std::unique_ptr<::zip::File>> zfiles;
    zfiles.push_back(::zip::DataFile("go.mod", gomod));
    for (const auto& [name, data] : files)
      zfiles.push_back(::zip::DataFile(name, data));
    bytes::Buffer zip;
    EXPECT_FALSE(::zip::Create(zip, {path, version}, zfiles));
    const std::string base = path + "/@v/" + version;
    // Overwrites the list, so a second call for the same path would leave only the later version
    // listed.
    put(path + "/@v/list", version + "\n");
    put(base + ".info", info(version));
    put(base + ".mod", gomod);
    put(base + ".zip", zip.Bytes());
    // Reads the zip back from the tree, so it has to follow the put of the .zip file above.
    std::string zipHash =
        dirhash::HashZip(*dir_ + "/tree/" + base + ".zip", dirhash::DefaultHash).value;
    return path + " " + version + " " + zipHash + "\n" + path + " " + version + "/go.mod " +
           goModSum(gomod).value + "\n";
  }
  // A zip with an entry outside its module's prefix.
  static void badZip() {
    // Uses the plain zip writer because ::zip::Create places each file under the module's own
    // prefix and could not produce the foreign entry. Only the .zip is published for this module,
    // with no .info or .mod, so it suits DownloadZip but not Stat or GoMod.
    bytes::Buffer buf;
    {
      golib::zip::Writer w(buf);
      for (std::string name :
           {"example.com/nodb/bad@v1.0.0/go.mod", "example.com/other@v1.0.0/x.go"}) {
        auto [f, err] = w.Create(name);
        ASSERT_FALSE(err);
        (void)f->Write("module example.com/nodb/bad\n");
      }
      // Close writes the archive's central directory; the bytes in buf are not a readable zip
      // before that.
      ASSERT_FALSE(w.Close());
    }
    put("example.com/nodb/bad/@v/v1.0.0.zip", buf.Bytes());
  }
  // A missing log reads as "", which is how a test sees that no request was made after removing
  // it.
  static std::string Requests() { return os::ReadFile(*dir_ + "/requests.log").value; }
  // The version is fixed at v1.0.0, so files of other versions need CachePath directly.
  static std::string Meta(std::string_view path, std::string_view suffix) {
    return CachePath(path, "v1.0.0", suffix).value;
  }
  // A go.sum of its own for the test.
  std::string UseGoSum(std::string_view name, std::string_view text) {
    // Each name gets its own directory, so tests do not share a go.sum. Within one test, switching
    // to another file is preceded by Reset, since go.sum state already loaded belongs to the
    // previous file.
    std::string dir = *dir_ + "/mod-" + std::string(name);
    EXPECT_FALSE(os::MkdirAll(dir, 0777));
    GoSumFile = dir + "/go.sum";
    EXPECT_FALSE(os::WriteFile(GoSumFile, text, 0644));
    return GoSumFile;
  }

  static std::string* dir_;
  static testserver::Server* proxy_;
  static testserver::Server* db_;
  static int port_;
};
std::string* FetchTest::dir_ = nullptr;
testserver::Server* FetchTest::proxy_ = nullptr;
testserver::Server* FetchTest::db_ = nullptr;
int FetchTest::port_ = 0;

// Needs example.com/nodb/a to be absent from the metadata cache at the start, because it expects
// exactly one request for .info and one for .mod. Tests further down fetch the same module, so
// this one has to run before them.
TEST_F(FetchTest, StatAndGoModUseTheDiskCache) {
  const std::string path = "example.com/nodb/a";
  auto [i1, err] = Lookup(URL("ok"), path)->Stat("v1.0.0");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(os::ReadFile(Meta(path, "info")).value, info("v1.0.0"));
  auto [m1, merr] = Lookup(URL("ok"), path)->GoMod("v1.0.0");
  ASSERT_FALSE(merr) << merr.Error();
  EXPECT_EQ(os::ReadFile(Meta(path, "mod")).value, "module example.com/nodb/a\n");
  EXPECT_EQ(Requests(),
            "/ok/example.com/nodb/a/@v/v1.0.0.info\n/ok/example.com/nodb/a/@v/v1.0.0.mod\n");

  // A new process (Reset) answers from the files; one with extra fields is made canonical.
  Reset();
  (void)os::Remove(*dir_ + "/requests.log");
  // The extra Name field makes the file differ from info("v1.0.0"). Stat still answers from it
  // without a request, and the comparison below shows that it also rewrote the file.
  ASSERT_FALSE(os::WriteFile(Meta(path, "info"),
                             R"({"Version":"v1.0.0","Time":")" + kTime + R"(","Name":"x"})", 0644));
  auto [i2, err2] = Lookup(URL("ok"), path)->Stat("v1.0.0");
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(i2->Version, "v1.0.0");
  EXPECT_EQ(os::ReadFile(Meta(path, "info")).value, info("v1.0.0"));
  EXPECT_EQ(Lookup(URL("ok"), path)->GoMod("v1.0.0").value, "module example.com/nodb/a\n");
  EXPECT_EQ(Requests(), "");

  // A revision is cached under the version it resolves to.
  auto [i3, err3] = Lookup(URL("ok"), path)->Stat("master");
  ASSERT_FALSE(err3) << err3.Error();
  EXPECT_EQ(i3->Version, "v1.0.0");
  // Only v1.0.0.info may exist. A cached master.info would pin a name that can later resolve to
  // another version.
  EXPECT_TRUE(errors::Is(os::Stat(filepath::Dir(Meta(path, "info")) + "/master.info").err,
                         os::ErrNotExist));
}

TEST_F(FetchTest, CacheWriteFailuresAreWarnings) {
  // The module's metadata directory cannot be made: a file stands in its place.
  const std::string path = "example.com/nodb/w";
  // This is the module's @v directory. Its parent is created, but a regular file takes its own
  // place, so any attempt to create files below it fails.
  std::string vdir = filepath::Dir(Meta(path, "info"));
  ASSERT_FALSE(os::MkdirAll(filepath::Dir(vdir), 0777));
  ASSERT_FALSE(os::WriteFile(vdir, "", 0644));
  CaptureStderr();
  auto [info, err] = Lookup(URL("ok"), path)->Stat("v1.0.0");
  auto [mod, merr] = Lookup(URL("ok"), path)->GoMod("v1.0.0");
  std::string out = GetCapturedStderr();
  // Both calls still succeed with the proxy's data; the failed cache writes show only as the two
  // messages on stderr.
  EXPECT_FALSE(err);
  EXPECT_FALSE(merr);
  EXPECT_EQ(mod, "module example.com/nodb/w\n");
  EXPECT_NE(out.find("go: writing stat cache: "), std::string::npos) << out;
  EXPECT_NE(out.find("go: writing go.mod cache: "), std::string::npos) << out;
  ASSERT_FALSE(os::Remove(vdir));
}

TEST_F(FetchTest, GoModOfARevisionAndItsFiles) {
  const std::string path = "example.com/nodb/a";
  UseGoSum("gomod", "");
  auto [mod, err] = GoMod(path, "master");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(mod, "module example.com/nodb/a\n");
  EXPECT_EQ(GoModFile(path, "v1.0.0").value, Meta(path, "mod"));
  EXPECT_EQ(InfoFile(path, "v1.0.0").value, Meta(path, "info"));
  auto [sum, serr] = GoModSum(path, "v1.0.0");
  ASSERT_FALSE(serr);
  EXPECT_EQ(sum, goModSum(mod).value);
  // GoModSum and InfoFile take only full versions: "master" is a revision and "1.0" lacks the "v"
  // and the patch number. GoMod above resolves "master" first.
  EXPECT_EQ(GoModSum(path, "master").err.Error(), "invalid version \"master\"");
  EXPECT_EQ(InfoFile(path, "1.0").err.Error(), "invalid version \"1.0\"");

  // The hash was checked and recorded; WriteGoSum writes it.
  EXPECT_TRUE(HaveSum({path, "v1.0.0/go.mod"}) == false);
  // HaveSum was false just before this, since a hash added by the current run does not count until
  // it is written. The version in keep carries the "/go.mod" suffix because the zip and the go.mod
  // have separate entries.
  ASSERT_FALSE(WriteGoSum({{path, "v1.0.0/go.mod"}}, false));
  EXPECT_EQ(os::ReadFile(GoSumFile).value, path + " v1.0.0/go.mod " + sum + "\n");
  EXPECT_TRUE(HaveSum({path, "v1.0.0/go.mod"}));
}

TEST_F(FetchTest, CommitHashUnderGoproxyOff) {
  // The proxy tree does not have this module; its files are put straight into the cache, so an
  // answer can come only from there.
  const std::string path = "example.com/nodb/cached";
  const std::string low = "v0.0.0-20200101000000-abcdefabcdef";
  const std::string high = "v1.2.1-0.20210101000000-abcdefabcdef";
  const std::string other = "v1.3.0-0.20220101000000-012345678901";
  // Each go.mod text names its own version, so the text returned later shows which entry was
  // picked.
  for (const std::string& v : {low, high, other}) {
    ASSERT_FALSE(writeCacheFile(CachePath(path, v, "info").value, info(v)));
    ASSERT_FALSE(
        writeCacheFile(CachePath(path, v, "mod").value, "module " + path + " // " + v + "\n"));
  }
  std::string saved = cfg::GOPROXY;
  cfg::GOPROXY = "off";
  // A pseudo-version ends in the first 12 characters of the commit hash, here "abcdefabcdef". Both
  // low and high match and high wins as the greater version; other is greater still but ends in
  // "012345678901", so it must be passed over. The 11 characters of the next call are one short.
  auto [mod, err] = GoMod(path, "abcdefabcdef0123456789");
  auto [none, nerr] = GoMod(path, "abcdefabcde"); // too short to be looked up
  // Restored before the assertions, because a failing ASSERT leaves the test at once and later
  // tests would run with the proxy off.
  cfg::GOPROXY = saved;
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(mod, "module " + path + " // " + high + "\n");
  EXPECT_TRUE(nerr);
}

TEST_F(FetchTest, DownloadLeavesACompleteReadOnlyTree) {
  const module::Version m{"example.com/nodb/a", "v1.0.0"};
  UseGoSum("download", "");
  CaptureStderr();
  auto [dir, err] = Download(context::Background(), m);
  std::string out = GetCapturedStderr();
  ASSERT_FALSE(err) << err.Error();
  // An exact match: the message appears once although two proxies are tried.
  EXPECT_EQ(out, "go: downloading example.com/nodb/a v1.0.0\n");
  EXPECT_EQ(dir, cfg::GOMODCACHE + "/example.com/nodb/a@v1.0.0");
  EXPECT_EQ(os::ReadFile(dir + "/sub/y.go").value, "package y\n");
  // The half-way zip of the first proxy was thrown away: the hash checks out.
  EXPECT_NE(Requests().find("/half/example.com/nodb/a/@v/v1.0.0.zip\n"
                            "/ok/example.com/nodb/a/@v/v1.0.0.zip\n"),
            std::string::npos)
      << Requests();
  std::string zh = os::ReadFile(Meta(m.Path, "ziphash")).value;
  // "h1:" takes 3 characters and the base64 form of a 32-byte SHA-256 takes 44, giving 47. A
  // trailing line end would make it 48.
  EXPECT_EQ(zh.size(), 47u);
  EXPECT_EQ(zh, dirhash::HashZip(Meta(m.Path, "zip"), dirhash::DefaultHash).value);
  EXPECT_EQ(Sum(m), zh);
  EXPECT_FALSE(os::Stat(Meta(m.Path, "lock")).err);
  EXPECT_TRUE(errors::Is(os::Stat(Meta(m.Path, "partial")).err, os::ErrNotExist));
  // 0222 covers the write bits of owner, group and others, and all three must be clear on the
  // directories too, or files could still be added or removed.
  for (const std::string& d : {dir, dir + "/sub"})
    EXPECT_EQ(os::Stat(d).value.Mode().Perm() & 0222, 0u) << d;
  auto [entries, rerr] = os::ReadDir(filepath::Dir(Meta(m.Path, "zip")));
  ASSERT_FALSE(rerr);
  // Covers the temporary file of the cut-off attempt as well as that of the successful one.
  for (const auto& e : entries)
    EXPECT_FALSE(strings::HasSuffix(e.Name(), ".tmp")) << e.Name();

  // The zip's hash went to go.sum.
  ASSERT_FALSE(WriteGoSum({m}, false));
  // Only the zip's line is there: Download records the hash of the zip, not that of the go.mod.
  EXPECT_EQ(os::ReadFile(GoSumFile).value, m.Path + " v1.0.0 " + zh + "\n");
}

TEST_F(FetchTest, ModCacheRWAndModDownloadAreHonoured) {
  cfg::ModCacheRW = true;
  cfg::CmdName = "mod download";
  CaptureStderr();
  auto [dir, err] = Download(context::Background(), {"example.com/nodb/rw", "v1.0.0"});
  std::string out = GetCapturedStderr();
  ASSERT_FALSE(err) << err.Error();
  // Under "mod download" the "go: downloading" line seen in the previous test is not printed.
  EXPECT_EQ(out, "");
  for (const std::string& d : {dir, dir + "/sub"})
    EXPECT_NE(os::Stat(d).value.Mode().Perm() & 0200, 0u) << d;
}

TEST_F(FetchTest, PartialTreesAreExtractedAgain) {
  const module::Version m{"example.com/nodb/partial", "v1.0.0"};
  auto [dir, err] = Download(context::Background(), m);
  ASSERT_FALSE(err) << err.Error();

  // Marked partial, with a stray file: removed and extracted again.
  Reset();
  // The extracted directory is read-only, so it has to be made writable before the stray file can
  // be placed in it.
  ASSERT_FALSE(os::Chmod(dir, 0777));
  ASSERT_FALSE(os::WriteFile(dir + "/stray", "", 0644));
  ASSERT_FALSE(os::WriteFile(Meta(m.Path, "partial"), "", 0644));
  // DownloadDir only reports the state of the tree and repairs nothing; the Download that follows
  // does the extraction. The marker file alone makes the tree count as incomplete, even though its
  // real files are all present.
  EXPECT_EQ(DownloadDir(m.Path, m.Version).err.Error(), dir + ": not completely extracted");
  auto [again, aerr] = Download(context::Background(), m);
  ASSERT_FALSE(aerr) << aerr.Error();
  EXPECT_TRUE(errors::Is(os::Stat(dir + "/stray").err, os::ErrNotExist));
  EXPECT_FALSE(os::Stat(dir + "/x.go").err);
  EXPECT_TRUE(errors::Is(os::Stat(Meta(m.Path, "partial")).err, os::ErrNotExist));

  // Without its hash file: incomplete, and the hash is made again from the zip.
  Reset();
  // The tree and the zip both stay, so this covers the hash file being the only thing missing.
  ASSERT_FALSE(os::Remove(Meta(m.Path, "ziphash")));
  EXPECT_EQ(DownloadDir(m.Path, m.Version).err.Error(), dir + ": ziphash file is missing");
  CaptureStderr();
  auto [third, terr] = Download(context::Background(), m);
  (void)GetCapturedStderr();
  ASSERT_FALSE(terr) << terr.Error();
  EXPECT_EQ(Sum(m).size(), 47u);
  EXPECT_FALSE(DownloadDir(m.Path, m.Version).err);
}

TEST_F(FetchTest, ZipWithAForeignEntryIsRefused) {
  const module::Version m{"example.com/nodb/bad", "v1.0.0"};
  CaptureStderr();
  auto [zip, err] = DownloadZip(context::Background(), m);
  (void)GetCapturedStderr();
  ASSERT_TRUE(err);
  // The go.mod entry carries the right prefix and passes; the error names the second entry, whose
  // prefix belongs to another module.
  EXPECT_EQ(err.Error(), "zip for example.com/nodb/bad@v1.0.0 has unexpected file "
                         "example.com/other@v1.0.0/x.go");
  auto [entries, rerr] = os::ReadDir(filepath::Dir(Meta(m.Path, "zip")));
  ASSERT_FALSE(rerr);
  // After the refusal only the lock file may remain: no zip, no hash file and no temporary file
  // that a later run could pick up.
  for (const auto& e : entries)
    EXPECT_TRUE(e.Name() == "v1.0.0.lock") << e.Name();
}

TEST_F(FetchTest, GoSumReadingAndWriting) {
  const std::string a = "example.com/nodb/a";
  const std::string h = goModSum("module example.com/nodb/a\n").value;
  const std::string emptyMod = goModSum("").value;

  // Two fields: the first check ends the run, naming file and line; HaveSum, the other
  // way in, does the same. Nothing is written.
  const std::string bad = "x.com/y v1.0.0 h1:abc\nx.com/z v1.0.0\n";
  std::string file = UseGoSum("malformed", bad);
  const std::string message =
      quoteRegex("go: malformed go.sum:\n" + file + ":2: wrong number of fields 2\n");
  // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test, and the
  // go.sum state loaded there is lost. The HaveSum check below therefore reads the file afresh
  // too.
  EXPECT_EXIT((void)checkGoMod(a, "v1.0.0", "module example.com/nodb/a\n"),
              testing::ExitedWithCode(1), message);
  EXPECT_EXIT((void)HaveSum({"x.com/y", "v1.0.0"}), testing::ExitedWithCode(1), message);
  EXPECT_EQ(os::ReadFile(file).value, bad);

  // The empty go.mod's hash is dropped; another algorithm's hash gets a warning and the
  // new hash beside it; the file comes out sorted by module, then by hash.
  Reset();
  // The lines are out of order on purpose. x.com/a has v1.10.0 before v1.9.0, which a plain text
  // sort would leave so, while version order puts v1.9.0 first.
  file =
      UseGoSum("mixed", "x.com/z v1.0.0/go.mod " + emptyMod + "\n" +
                            "x.com/b v1.0.0 h1:bbb\nx.com/b v1.0.0 h1:aaa\n" + a +
                            " v1.0.0/go.mod h9:other\nx.com/a v1.10.0 h1:x\nx.com/a v1.9.0 h1:x\n");
  CaptureStderr();
  // h9 is not the algorithm in use, so the recorded hash can be neither confirmed nor
  // contradicted. That gives a warning and an added hash, where a different "h1:" hash would end
  // the process.
  ASSERT_FALSE(checkGoMod(a, "v1.0.0", "module example.com/nodb/a\n"));
  std::string out = GetCapturedStderr();
  EXPECT_EQ(out,
            "warning: verifying " + a +
                "@v1.0.0/go.mod: unknown hashes in go.sum: h9:other; "
                "adding " +
                h +
                "\n\nSECURITY WARNING\nThis download is listed in go.sum, but "
                "using an unknown hash algorithm.\nThe download cannot be verified.\n\nFor more "
                "information, see 'go help module-auth'.\n\n");
  // Read-only: the update is refused and the file stays.
  EXPECT_EQ(WriteGoSum({{a, "v1.0.0/go.mod"}}, true), ErrGoSumDirty);
  // Another process adds a line meanwhile: kept.
  ASSERT_FALSE(os::WriteFile(file, os::ReadFile(file).value + "x.com/c v1.0.0 h1:c\n", 0644));
  CaptureStderr();
  // The file is read again during the write, which is how the x.com/c line survives. keep names
  // only one module, yet the other lines stay: it selects which new hashes are written, and
  // existing ones go only after TrimGoSum marks them.
  ASSERT_FALSE(WriteGoSum({{a, "v1.0.0/go.mod"}}, false));
  (void)GetCapturedStderr();
  EXPECT_EQ(os::ReadFile(file).value, a + " v1.0.0/go.mod " + h + "\n" + a +
                                          " v1.0.0/go.mod h9:other\n"
                                          "x.com/a v1.9.0 h1:x\nx.com/a v1.10.0 h1:x\n"
                                          "x.com/b v1.0.0 h1:aaa\nx.com/b v1.0.0 h1:bbb\n"
                                          "x.com/c v1.0.0 h1:c\n");

  // Trimming drops what keep does not hold.
  Reset();
  UseGoSum("trim", "x.com/a v1.0.0 h1:a\nx.com/b v1.0.0 h1:b\n");
  // Marks x.com/a in memory only; the file changes with the WriteGoSum that follows.
  TrimGoSum({{"x.com/b", "v1.0.0"}});
  ASSERT_FALSE(WriteGoSum({{"x.com/b", "v1.0.0"}}, false));
  EXPECT_EQ(os::ReadFile(GoSumFile).value, "x.com/b v1.0.0 h1:b\n");
}

TEST_F(FetchTest, GoSumMismatchEndsTheRun) {
  const std::string a = "example.com/nodb/a";
  UseGoSum("mismatch", a + " v1.0.0/go.mod h1:recorded\n");
  const std::string h = goModSum("module example.com/nodb/a\n").value;
  // The pattern only has to match part of stderr, so it stops after "SECURITY ERROR" and leaves
  // the text that follows unchecked.
  EXPECT_EXIT((void)checkGoMod(a, "v1.0.0", "module example.com/nodb/a\n"),
              testing::ExitedWithCode(1),
              quoteRegex("verifying example.com/nodb/a@v1.0.0/go.mod: checksum "
                         "mismatch\n\tdownloaded: " +
                         h + "\n\tgo.sum:     h1:recorded\n\nSECURITY ERROR\n"));
}

TEST_F(FetchTest, ChecksumDatabase) {
  UseGoSum("db", "");
  CaptureStderr();
  auto [dir, err] = Download(context::Background(), {"example.com/db/m", "v1.0.0"});
  (void)GetCapturedStderr();
  ASSERT_FALSE(err) << err.Error();
  // The first proxy does not serve the database (404), the second serves all its reads.
  std::string reqs = Requests();
  // The go.sum is empty and GONOSUMDB does not name this module, so its hash has to be looked up,
  // and the lookup goes through the GOPROXY list in order.
  EXPECT_NE(reqs.find("/half/sumdb/sum.test.example/supported\n"), std::string::npos) << reqs;
  EXPECT_NE(reqs.find("/ok/sumdb/sum.test.example/supported\n"), std::string::npos) << reqs;
  EXPECT_NE(reqs.find("/ok/sumdb/sum.test.example/lookup/example.com/db/m@v1.0.0\n"),
            std::string::npos)
      << reqs;
  ASSERT_FALSE(WriteGoSum({{"example.com/db/m", "v1.0.0"}}, false));
  EXPECT_EQ(os::ReadFile(GoSumFile).value,
            "example.com/db/m v1.0.0 " + Sum({"example.com/db/m", "v1.0.0"}) + "\n");

  // The database's hash differs: a module error with the database's report.
  auto [z, lerr] = DownloadZip(context::Background(), {"example.com/db/liar", "v1.0.0"});
  ASSERT_TRUE(lerr);
  // Computed from the proxy's copy because the refused zip never gets its final name in the cache,
  // as the last check of this part confirms.
  std::string zh =
      dirhash::HashZip(*dir_ + "/tree/example.com/db/liar/@v/v1.0.0.zip", dirhash::DefaultHash)
          .value;
  // A disagreement with the database comes back as an error for this module, unlike a mismatch
  // with go.sum, which ends the process.
  EXPECT_EQ(lerr.Error(),
            "example.com/db/liar@v1.0.0: verifying module: checksum mismatch\n\tdownloaded: " + zh +
                "\n\tsum.test.example: " + kWrongHash +
                "\n\nSECURITY ERROR\nThis download does NOT match the one reported by the "
                "checksum server.\nThe bits may have been replaced on the origin server, or an "
                "attacker may\nhave intercepted the download attempt.\n\nFor more information, "
                "see 'go help module-auth'.\n");
  EXPECT_TRUE(errors::Is(os::Stat(Meta("example.com/db/liar", "zip")).err, os::ErrNotExist));

  // GOSUMDB=off: a module the database does not know is taken as it is.
  cfg::GOSUMDB = "off";
  auto [odir, oerr] = Download(context::Background(), {"example.com/off/m", "v1.0.0"});
  // SetUp does not restore GOSUMDB, so it is put back here, ahead of the check.
  cfg::GOSUMDB = db_->lines[0];
  EXPECT_FALSE(oerr) << oerr.Error();
}

} // namespace
} // namespace modfetch
