// The checksum-database client against the test server, run as its own process on
// 127.0.0.1: lookups give the served lines and survive a damaged tile cache, a server that
// signs two trees of one size is a security error, and a module it does not log is not found.
#include "x/mod/sumdb/client.h"

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/net/http/http.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using golib::error;
using golib::Result;

std::string text(const error& err) {
  return err ? err.Error() : "ok";
}

// The server process: started with a go.sum file, stopped (by its pid) at the end.
class ServerProcess {
public:
  ServerProcess(const fs::path& gosum, std::vector<std::string> extra = {}) {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<std::string> args = {SUMDB_TEST_SERVER, "-idle", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(gosum.string());
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SUMDB_TEST_SERVER, &fa, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string out;
    char c;
    while (std::count(out.begin(), out.end(), '\n') < 2 && read(fds[0], &c, 1) == 1)
      out += c;
    close(fds[0]);
    std::istringstream lines(out);
    std::getline(lines, key);
    std::getline(lines, url);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string key, url;

private:
  pid_t pid_ = -1;
};

// The go command's operations, over HTTP and a configuration and cache directory.
class Ops final : public sumdb::ClientOps {
public:
  Ops(std::string key, std::string url, fs::path dir)
      : key_(std::move(key)), url_(std::move(url)), dir_(std::move(dir)) {}

  Result<std::string> ReadRemote(std::string_view path, int64_t) override {
    remote.push_back(std::string(path));
    auto [resp, err] = client_.Get(url_ + std::string(path));
    if (err)
      return {"", err};
    auto [body, rerr] = golib::io::ReadAll(*resp->Body);
    if (rerr)
      return {"", rerr};
    if (resp->StatusCode == 404 || resp->StatusCode == 410)
      return {"", golib::os::MakePathError("read", std::string(path), golib::os::ErrNotExist)};
    if (resp->StatusCode != 200)
      return {"", golib::errors::New("server: " + body)};
    return {body, nullptr};
  }
  // Called before a write of the latest tree: another process's write in between.
  std::function<void()> beforeWrite;

  Result<std::string> ReadConfig(std::string_view file) override {
    if (file == "key")
      return {key_, nullptr};
    std::ifstream in(dir_ / "config" / file);
    std::ostringstream s;
    s << in.rdbuf();
    return {s.str(), nullptr};
  }
  error WriteConfig(std::string_view file, std::string_view old, std::string_view data) override {
    if (auto hook = std::exchange(beforeWrite, nullptr))
      hook();
    auto cur = ReadConfig(file).value;
    if (!cur.empty() && cur != old)
      return sumdb::ErrWriteConflict;
    fs::create_directories((dir_ / "config" / file).parent_path());
    std::ofstream(dir_ / "config" / file) << data;
    return nullptr;
  }
  Result<std::string> ReadCache(std::string_view file) override {
    std::ifstream in(dir_ / "cache" / file, std::ios::binary);
    if (!in)
      return {"", golib::os::ErrNotExist};
    std::ostringstream s;
    s << in.rdbuf();
    return {s.str(), nullptr};
  }
  void WriteCache(std::string_view file, std::string_view data) override {
    fs::create_directories((dir_ / "cache" / file).parent_path());
    std::ofstream(dir_ / "cache" / file, std::ios::binary) << data;
  }
  void Log(std::string_view) override {}
  void SecurityError(std::string_view msg) override { security.push_back(std::string(msg)); }

  std::vector<std::string> remote, security;

private:
  std::string key_, url_;
  fs::path dir_;
  golib::http::Client client_;
};

struct Fixture {
  fs::path dir, gosum;
  std::vector<std::string> lines;
  Fixture() {
    char tmpl[] = "/tmp/sumdbtest.XXXXXX";
    dir = mkdtemp(tmpl);
    gosum = dir / "go.sum";
    std::ofstream out(gosum);
    // 300 module versions: the log spans tiles of two levels.
    for (int i = 0; i < 300; i++) {
      std::string p = "example.com/mod" + std::to_string(i);
      std::string h = std::string(43, char('A' + i % 26));
      lines.push_back(p + " v1.0." + std::to_string(i % 7) + " h1:" + h + "=");
      lines.push_back(p + " v1.0." + std::to_string(i % 7) + "/go.mod h1:" + std::string(43, 'g') +
                      "=");
    }
    for (auto& l : lines)
      out << l << "\n";
  }
  ~Fixture() { fs::remove_all(dir); }
};

TEST(SumdbClient, LookupReturnsTheServedLines) {
  Fixture f;
  ServerProcess srv(f.gosum);
  ASSERT_FALSE(srv.url.empty()) << "the test server did not start";
  Ops ops(srv.key, srv.url, f.dir / "a");
  sumdb::Client client(ops);
  for (int i : {0, 1, 255, 256, 299}) {
    std::string p = "example.com/mod" + std::to_string(i);
    std::string v = "v1.0." + std::to_string(i % 7);
    auto [got, err] = client.Lookup(p, v);
    ASSERT_EQ(text(err), "ok") << p;
    EXPECT_EQ(got, std::vector<std::string>{f.lines[size_t(2 * i)]});
    auto [mod, merr] = client.Lookup(p, v + "/go.mod");
    ASSERT_EQ(text(merr), "ok");
    EXPECT_EQ(mod, std::vector<std::string>{f.lines[size_t(2 * i + 1)]});
  }
  EXPECT_TRUE(ops.security.empty());
  // The latest tree is kept; tiles went to the cache.
  EXPECT_NE(ops.ReadConfig("sum.test.example/latest").value.find("go.sum database tree\n300\n"),
            std::string::npos);
  fs::path tile0 = f.dir / "a" / "cache" / "sum.test.example" / "tile" / "8" / "0" / "000";
  ASSERT_TRUE(fs::exists(tile0));

  // A second client over the same directories: a damaged cached tile is fetched again
  // instead of being taken for a lying server.
  std::ofstream(tile0, std::ios::binary) << std::string(256 * 32, 'x');
  Ops again(srv.key, srv.url, f.dir / "a");
  sumdb::Client second(again);
  auto [got, err] = second.Lookup("example.com/mod3", "v1.0.3");
  ASSERT_EQ(text(err), "ok");
  EXPECT_EQ(got, std::vector<std::string>{f.lines[6]});
  EXPECT_TRUE(again.security.empty());
}

// Another process keeps a tree between this client's read and write of the latest tree: the
// write conflicts, the client checks against that tree and keeps it.
TEST(SumdbClient, WriteConflictOnTheLatestTree) {
  Fixture f;
  ServerProcess srv(f.gosum);
  ASSERT_FALSE(srv.url.empty());
  Ops other(srv.key, srv.url, f.dir / "e");
  Ops ops(srv.key, srv.url, f.dir / "e");
  ops.beforeWrite = [&] {
    sumdb::Client c(other);
    EXPECT_EQ(text(c.Lookup("example.com/mod9", "v1.0.2").err), "ok");
  };
  sumdb::Client client(ops);
  auto [got, err] = client.Lookup("example.com/mod10", "v1.0.3");
  ASSERT_EQ(text(err), "ok");
  EXPECT_EQ(got, std::vector<std::string>{f.lines[20]});
  EXPECT_FALSE(ops.beforeWrite);
  EXPECT_TRUE(ops.security.empty());
  EXPECT_NE(ops.ReadConfig("sum.test.example/latest").value.find("tree\n300\n"), std::string::npos);
}

TEST(SumdbClient, MissingRecordAndForkedServer) {
  Fixture f;
  {
    ServerProcess srv(f.gosum);
    ASSERT_FALSE(srv.url.empty());
    Ops ops(srv.key, srv.url, f.dir / "b");
    sumdb::Client client(ops);
    auto [got, err] = client.Lookup("example.com/absent", "v1.0.0");
    EXPECT_TRUE(golib::os::IsNotExist(err)) << text(err);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(ops.security.empty());
    // A key of another name: the tree note is not verified.
    auto other = note::GenerateKey("other.example").value;
    Ops wrong(other.vkey, srv.url, f.dir / "c");
    sumdb::Client wc(wrong);
    EXPECT_NE(text(wc.Lookup("example.com/mod1", "v1.0.1").err).find("unknown key"),
              std::string::npos);
  }
  ServerProcess forked(f.gosum, {"-fork-after", "1"});
  ASSERT_FALSE(forked.url.empty());
  Ops ops(forked.key, forked.url, f.dir / "d");
  sumdb::Client client(ops);
  ASSERT_EQ(text(client.Lookup("example.com/mod1", "v1.0.1").err), "ok");
  auto [got, err] = client.Lookup("example.com/mod2", "v1.0.2");
  EXPECT_TRUE(golib::errors::Is(err, sumdb::ErrSecurity)) << text(err);
  ASSERT_EQ(ops.security.size(), 1u);
  EXPECT_NE(ops.security[0].find("two trees of size 300"), std::string::npos) << ops.security[0];
}

} // namespace
