// The build cache through the calls the builder makes: entries on disk, misses for every
// kind of damage, trimming with a replaced clock, the GODEBUG switches and GOCACHE (in a
// fresh copy of this program, since both are read once), and several processes at once.
#include "cmd/go/internal/cache/cache.h"

#include "golib/crypto/sha256/sha256.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace os = golib::os;
namespace time = golib::time;
using golib::error;

// Plain SHA-256 of the text with no salt, so the same helper gives action IDs for the tests and
// the expected hash of a file's bytes.
cache::ActionID IDOf(std::string_view s) {
  return golib::sha256::Sum256(s);
}

// The cause of a miss ("" for a hit).
std::string MissCause(const error& err) {
  if (!err)
    return "";
  std::shared_ptr<const cache::EntryNotFoundError> e;
  // Any other kind of error comes back with a prefix, so a comparison with an expected cause fails
  // and shows the real error.
  if (!golib::errors::As(err, &e))
    return "not a miss: " + err.Error();
  // A miss without a cause must differ from the empty string, which stands for a hit.
  return e->Err ? e->Err.Error() : "<none>";
}

// Gives each test its own temporary directory with a cache opened on it. The path helpers rebuild
// entry names from the on-disk layout instead of asking the cache, so a change of layout makes the
// tests fail.
class CacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto [dir, err] = os::MkdirTemp("", "gocache-*");
    ASSERT_FALSE(err) << err.Error();
    dir_ = dir;
    auto [c, oerr] = cache::Open(dir_);
    ASSERT_FALSE(oerr) << oerr.Error();
    c_ = std::move(c);
  }
  void TearDown() override { os::RemoveAll(dir_); }

  // An ID whose hex form starts with "3f" lives in the subdirectory 3f, and the file name repeats
  // the whole hex string, including those two digits.
  std::string IndexFile(const cache::ActionID& id) const {
    std::string h = cache::HexID(id);
    return dir_ + "/" + h.substr(0, 2) + "/" + h + "-a";
  }
  std::string OutputName(const cache::OutputID& out) const {
    std::string h = cache::HexID(out);
    return dir_ + "/" + h.substr(0, 2) + "/" + h + "-d";
  }
  std::string Read(const std::string& name) const {
    auto [data, err] = os::ReadFile(name);
    EXPECT_FALSE(err) << err.Error();
    return data;
  }
  void SetMtime(const std::string& name, const time::Time& t) {
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_FALSE(os::Chtimes(name, t, t));
  }

  std::string dir_;
  std::unique_ptr<cache::Cache> c_;
};

TEST_F(CacheTest, PutWritesTheIndexEntryAndTheOutput) {
  for (int i = 0; i < 256; i++) {
    // Two hex digits and the terminating NUL.
    char sub[3];
    snprintf(sub, sizeof sub, "%02x", i);
    ASSERT_TRUE(os::Stat(dir_ + "/" + sub).value.IsDir()) << sub;
  }
  cache::ActionID id = IDOf("compile a");
  ASSERT_FALSE(c_->PutBytes(id, "object code\n"));
  std::string entry = Read(IndexFile(id));
  // The entry has a fixed width: "v1 " (3), the action ID (64), a blank, the output ID (64), a
  // blank, the size (20), a blank, the time (20) and a newline, 175 bytes in all. The offsets 2,
  // 67, 132, 153 and 174 below follow from these widths.
  ASSERT_EQ(entry.size(), 175u);
  EXPECT_EQ(entry.substr(0, 3), "v1 ");
  for (size_t blank : {2, 67, 132, 153})
    EXPECT_EQ(entry[blank], ' ') << blank;
  EXPECT_EQ(entry[174], '\n');
  cache::OutputID out = golib::sha256::Sum256("object code\n");
  EXPECT_EQ(entry.substr(3, 64), cache::HexID(id));
  EXPECT_EQ(entry.substr(68, 64), cache::HexID(out));
  // The size is right-aligned in 20 columns: 18 blanks, then "12" for the 12 bytes of the output.
  EXPECT_EQ(entry.substr(133, 20), std::string(18, ' ') + "12");
  EXPECT_EQ(Read(OutputName(out)), "object code\n");

  auto [got, got_entry, err] = c_->GetBytes(id);
  EXPECT_EQ(got_entry.Size, 12);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(got, "object code\n");
  auto f = c_->GetFile(id);
  ASSERT_FALSE(f.err);
  EXPECT_EQ(f.file, OutputName(out));
  EXPECT_EQ(f.entry.Size, 12);

  // An empty output is a hit with size 0 and a file of its own, not a miss.
  cache::ActionID empty = IDOf("compile empty");
  ASSERT_FALSE(c_->PutBytes(empty, ""));
  auto e = c_->GetFile(empty);
  ASSERT_FALSE(e.err) << e.err.Error();
  EXPECT_EQ(e.entry.Size, 0);
  EXPECT_EQ(Read(e.file), "");

  // Unknown IDs are misses; Open refuses a file.
  EXPECT_NE(MissCause(c_->Get(IDOf("never stored")).err), "");
  ASSERT_FALSE(os::WriteFile(dir_ + "/plain", "", 0666));
  auto [bad, berr] = cache::Open(dir_ + "/plain");
  EXPECT_EQ(berr.Error(), "open " + dir_ + "/plain: not a directory");
}

TEST_F(CacheTest, DamagedIndexEntriesAreMisses) {
  cache::ActionID id = IDOf("damaged");
  ASSERT_FALSE(c_->PutBytes(id, "x"));
  std::string good = Read(IndexFile(id));
  // Overwrites as many bytes as text has, so the entry keeps its length of 175 and the damage
  // reaches the check it is meant for instead of a length check.
  auto with = [&](size_t at, std::string_view text) {
    std::string s = good;
    s.replace(at, text.size(), text);
    return s;
  };
  // The first three rows have lengths 176, 0 and 174, one for each length error. The others keep
  // 175 bytes and spoil one field each: the version, a separator, the final newline, the ID, the
  // size or the time.
  struct Case {
    std::string contents, cause;
  } cases[] = {
      {good + "x", "too long"},
      {"", "file is empty"},
      {good.substr(0, 174), "entry file incomplete"},
      {with(0, "v2"), "invalid header"},
      {with(67, "x"), "invalid header"},
      {with(174, " "), "invalid header"},
      {with(3, cache::HexID(IDOf("other"))), "mismatched ID"},
      {with(3, "zz"), "decoding ID: encoding/hex: invalid byte: U+007A 'z'"},
      {with(133, std::string(18, ' ') + "-1"), "negative size"},
      {with(133, std::string(19, ' ') + "q"), ""}, // filled in below
      {with(154, std::string(19, ' ') + "-"), ""},
  };
  // Rows 9 and 10 are the "q" size and the "-" timestamp. They are addressed by index, so a row
  // inserted before them means changing these numbers too.
  cases[9].cause = "parsing size: strconv.ParseInt: parsing \"q\": invalid syntax";
  cases[10].cause = "parsing timestamp: strconv.ParseInt: parsing \"-\": invalid syntax";
  for (const Case& c : cases) {
    // Only the index file is replaced; the output stays intact, so each miss comes from the entry
    // alone.
    ASSERT_FALSE(os::WriteFile(IndexFile(id), c.contents, 0666));
    EXPECT_EQ(MissCause(c_->Get(id).err), c.cause) << c.contents;
  }
  // Putting the good bytes back gives a hit again, which shows that the damaged reads left the
  // entry usable.
  ASSERT_FALSE(os::WriteFile(IndexFile(id), good, 0666));
  EXPECT_EQ(MissCause(c_->Get(id).err), "");
}

TEST_F(CacheTest, DamagedOutputsAreMisses) {
  cache::ActionID id = IDOf("output");
  ASSERT_FALSE(c_->PutBytes(id, "0123456789"));
  std::string out = OutputName(golib::sha256::Sum256("0123456789"));
  // Five bytes where the entry records ten: GetFile can tell from the size without reading the
  // contents.
  ASSERT_FALSE(os::WriteFile(out, "01234", 0666));
  EXPECT_EQ(MissCause(c_->GetFile(id).err), "file incomplete");
  // The length is right again and only the last digit differs, so it takes the checksum in
  // GetBytes to notice.
  ASSERT_FALSE(os::WriteFile(out, "0123456780", 0666));
  EXPECT_EQ(MissCause(c_->GetBytes(id).err), "bad checksum");
  // Storing it again repairs the output.
  ASSERT_FALSE(c_->PutBytes(id, "0123456789"));
  EXPECT_EQ(c_->GetBytes(id).data, "0123456789");
}

// Gives one content to the hashing pass and another to the copying pass.
class ChangingReader final : public cache::ReadSeeker {
public:
  golib::io::IOResult Read(std::span<char> p) override {
    // Only the pass after the first Seek reads first_; before any Seek, and from the second one
    // on, the reader gives second_. Put must therefore seek before it hashes and again before it
    // copies. Both strings have 12 bytes, so a comparison of sizes cannot tell them apart.
    const std::string& s = pass_ == 1 ? first_ : second_;
    if (off_ >= s.size())
      return {0, golib::io::ErrEOF};
    size_t n = std::min(p.size(), s.size() - off_);
    std::copy_n(s.data() + off_, n, p.data());
    off_ += n;
    return {n, nullptr};
  }
  // Each call starts a new pass. The whence argument is ignored and the offset taken from the
  // start, which is enough for a caller that only rewinds.
  golib::Result<int64_t> Seek(int64_t offset, int) override {
    pass_++;
    off_ = size_t(offset);
    return {offset, nullptr};
  }

private:
  std::string first_ = "contents one", second_ = "contents two";
  int pass_ = 0;
  size_t off_ = 0;
};

TEST_F(CacheTest, ContentChangedWhileStored) {
  ChangingReader r;
  cache::ActionID id = IDOf("changing");
  auto res = c_->Put(id, r);
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.Error(), "file content changed underfoot");
  // The output file is named by the hash of the first pass and is left empty, not holding bytes
  // that contradict its name. Read also fails the test if the file is absent.
  EXPECT_EQ(Read(OutputName(golib::sha256::Sum256("contents one"))), "");
  // No index entry may point to the output that failed.
  EXPECT_NE(MissCause(c_->Get(id).err), "");
}

TEST_F(CacheTest, TrimWithAReplacedClock) {
  time::Time now = time::Unix(1'700'000'000, 0);
  // The lambda captures the local variable by reference, so each later assignment to it moves the
  // cache's clock.
  c_->now = [&] { return now; };
  cache::ActionID old_id = IDOf("old"), recent_id = IDOf("recent");
  ASSERT_FALSE(c_->PutBytes(old_id, "old output"));
  ASSERT_FALSE(c_->PutBytes(recent_id, "recent output"));
  std::string old_a = IndexFile(old_id), old_d = OutputName(golib::sha256::Sum256("old output"));
  std::string recent_a = IndexFile(recent_id);
  auto hours = [](int64_t h) { return time::Duration{h * time::Hour.Nanoseconds()}; };

  c_->Trim(); // the first trim, recorded in trim.txt
  // The record is the clock's Unix time in seconds, in decimal.
  EXPECT_EQ(Read(dir_ + "/trim.txt"), "1700000000");

  // 23 hours after the recorded trim, one short of a day. The old entry and its output are 122
  // hours unused, past the limit of five days (120 hours); the recent entry is at exactly 120 and
  // has to survive.
  now = now.Add(hours(23));
  SetMtime(old_a, now.Add(hours(-122)));
  SetMtime(old_d, now.Add(hours(-122)));
  SetMtime(recent_a, now.Add(hours(-120)));
  c_->Trim();
  EXPECT_FALSE(os::Stat(old_a).err) << "trimmed again within 24 hours";

  // A trim time in the future does not stop the trim.
  ASSERT_FALSE(os::WriteFile(dir_ + "/trim.txt", std::to_string(now.Unix() + 2 * 3600), 0666));
  c_->Trim();
  EXPECT_TRUE(os::IsNotExist(os::Stat(old_a).err));
  EXPECT_TRUE(os::IsNotExist(os::Stat(old_d).err));
  EXPECT_FALSE(os::Stat(recent_a).err);
  // The future time has been replaced by the current one.
  EXPECT_EQ(Read(dir_ + "/trim.txt"), std::to_string(now.Unix()));
}

TEST_F(CacheTest, UseTimesAreRefreshedAtMostHourly) {
  time::Time now = time::Unix(1'700'000'000, 0);
  c_->now = [&] { return now; };
  cache::ActionID id = IDOf("used");
  ASSERT_FALSE(c_->PutBytes(id, "used output"));
  std::string out = OutputName(golib::sha256::Sum256("used output"));
  // Half an hour is below the hourly limit, so the hit leaves the file's time alone; two hours,
  // further down, is above it and the time moves to the clock's value.
  time::Time half_hour_ago = now.Add(time::Duration{-30 * time::Minute.Nanoseconds()});
  SetMtime(out, half_hour_ago);
  ASSERT_FALSE(c_->GetFile(id).err);
  EXPECT_EQ(os::Stat(out).value.ModTime().Unix(), half_hour_ago.Unix());
  time::Time two_hours_ago = now.Add(time::Duration{-2 * time::Hour.Nanoseconds()});
  SetMtime(out, two_hours_ago);
  ASSERT_FALSE(c_->GetFile(id).err);
  EXPECT_EQ(os::Stat(out).value.ModTime().Unix(), now.Unix());
}

TEST_F(CacheTest, HashesAndSubkeys) {
  auto h = cache::NewHash("a");
  h->Write("input");
  cache::ActionID a = h->Sum();
  // Another name and another split of the same bytes ("in" then "put") must give the same ID: the
  // name serves debug output only and Write simply appends.
  auto g = cache::NewHash("b");
  g->Write("in");
  g->Write("put");
  EXPECT_EQ(g->Sum(), a);
  EXPECT_NE(a, IDOf("input")) << "action IDs are salted";
  EXPECT_NE(cache::Subkey(a, "x"), cache::Subkey(a, "y"));
  // The parent goes in as its 32 raw bytes, not as hex. The length is passed because the bytes may
  // contain a NUL. Unlike a Hash, a subkey is not salted, so the plain SHA-256 below matches it.
  std::string parent(reinterpret_cast<const char*>(a.data()), a.size());
  EXPECT_EQ(cache::Subkey(a, "x"), IDOf("subkey:" + parent + "x"));

  std::string file = dir_ + "/src.go";
  ASSERT_FALSE(os::WriteFile(file, "package p\n", 0666));
  EXPECT_EQ(cache::FileHash(file).value, IDOf("package p\n"));
  // The file changes on disk but the first hash stays in force for this name until SetFileHash
  // replaces it.
  ASSERT_FALSE(os::WriteFile(file, "package q\n", 0666));
  EXPECT_EQ(cache::FileHash(file).value, IDOf("package p\n")) << "remembered per name";
  cache::SetFileHash(file, IDOf("set"));
  EXPECT_EQ(cache::FileHash(file).value, IDOf("set"));
  EXPECT_TRUE(os::IsNotExist(cache::FileHash(dir_ + "/missing.go").err));
}

TEST_F(CacheTest, ProcessesSharingOneKeyNeverSeeAWrongEntry) {
  // The contents differ in both length and letter, so a mix of two writers' data matches none of
  // them.
  const std::vector<std::string> contents = {std::string(1, 'a'), std::string(5000, 'b'),
                                             std::string(70000, 'c'), std::string(300, 'd')};
  cache::ActionID id = IDOf("shared key");
  std::vector<pid_t> children;
  for (size_t k = 0; k < contents.size(); k++) {
    pid_t pid = fork();
    // The child leaves through _exit on every path, so it never reaches TearDown, which would
    // remove the directory the other processes still use. Its status tells what failed: 1 wrong
    // bytes or size, 2 a bad output file, 3 Open, 4 a Put.
    if (pid == 0) {
      auto [c, err] = cache::Open(dir_);
      if (err)
        _exit(3);
      for (int round = 0; round < 150; round++) {
        if (c->PutBytes(id, contents[k]))
          _exit(4);
        auto [data, entry, gerr] = c->GetBytes(id);
        // A miss is allowed while others write; a hit with unknown contents or a size that does
        // not fit them is not.
        if (!gerr && (std::find(contents.begin(), contents.end(), data) == contents.end() ||
                      entry.Size != int64_t(data.size())))
          _exit(1);
        auto f = c->GetFile(id);
        if (!f.err) {
          auto [fdata, ferr] = os::ReadFile(f.file);
          // The output named by an entry is complete and is one of the contents.
          if (ferr || std::find(contents.begin(), contents.end(), fdata) == contents.end())
            _exit(2);
        }
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  // Waiting for every child also keeps the shared directory in place until the last one is done.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// Runs the tests named by filter in a fresh copy of this program with the environment
// changes env ("KEY=value", or "KEY" to unset); gives its exit status and its output.
std::pair<int, std::string> RunSelf(const std::string& filter,
                                    const std::vector<std::string>& env) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output and standard error share the pipe, so the result holds both in the order
    // written.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    for (const std::string& e : env) {
      // Splits at the first "=", so "GODEBUG=x=1,gocacheverify=1" sets GODEBUG to
      // "x=1,gocacheverify=1".
      size_t eq = e.find('=');
      if (eq == std::string::npos)
        unsetenv(e.c_str());
      else
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::string f = "--gtest_filter=" + filter;
    // Executing the program anew, not just forking, gives the child fresh statics, so values read
    // once are read from the changed environment. The flag is needed because the helper tests are
    // named DISABLED_.
    execl("/proc/self/exe", "cache_test", "--gtest_also_run_disabled_tests", f.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails; 127 differs from the statuses the callers expect.
    _exit(127);
  }
  // The parent has to close its copy of the write end, or ReadAll would never see the end of the
  // pipe.
  close(fds[1]);
  os::File reader(fds[0], "pipe");
  // Read before waiting: a child with more output than the pipe holds would block in write and
  // never exit.
  std::string out = golib::io::ReadAll(reader).value;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus its number, so an abort (signal 6) gives 134.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

// Helpers run only by RunSelf, with the environment they need.
TEST(CacheChild, DISABLED_Default) {
  // With the GOCACHE values the parent passes, this call ends the process; the parent checks the
  // status and the message.
  cache::Default();
}

TEST(CacheChild, DISABLED_DefaultCreates) {
  std::string dir = os::Getenv("GOCACHE");
  EXPECT_EQ(cache::DefaultDir(), dir);
  EXPECT_EQ(cache::Default().Dir(), dir);
  auto [readme, err] = os::ReadFile(dir + "/README");
  ASSERT_FALSE(err);
  auto lines = golib::strings::Split(readme, "\n");
  // An ASSERT, because the lines below index into the result.
  ASSERT_EQ(lines.size(), 5u) << readme;
  EXPECT_EQ(lines[0], "This directory holds cached build artifacts from the Go build system.");
  EXPECT_EQ(lines[1], "Run \"go clean -cache\" if the directory is getting too large.");
  EXPECT_EQ(lines[2], "Run \"go clean -fuzzcache\" to delete the fuzz cache.");
  EXPECT_TRUE(os::Stat(dir + "/ff").value.IsDir());
  EXPECT_EQ(cache::Default().FuzzDir(), dir + "/fuzz");
}

TEST(CacheChild, DISABLED_Verify) {
  cache::Cache& c = cache::Default();
  // The ID comes from a Hash rather than IDOf, so that in verify mode the bytes written are kept
  // and can be printed when the outputs differ.
  auto h = cache::NewHash("verify");
  h->Write("the inputs");
  cache::ActionID id = h->Sum();
  ASSERT_FALSE(c.PutBytes(id, "first output"));
  // In verify mode even a stored entry reads as a miss, which makes the caller build again and Put
  // compare the two results.
  EXPECT_EQ(MissCause(c.Get(id).err), "gocacheverify=1");
  ASSERT_FALSE(c.PutBytes(id, "first output")) << "the same output again is fine";
  // The same ID with another output: this call panics, and the parent expects exit status 2.
  c.PutBytes(id, "second output");
}

TEST(CacheChild, DISABLED_HashDebug) {
  auto h = cache::NewHash("name");
  h->Write("abc");
  h->Sum();
}

TEST_F(CacheTest, DefaultAndTheDebugSwitches) {
  auto [status, out] = RunSelf("CacheChild.DISABLED_Default", {"GOCACHE=rel"});
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("go: build cache is required, but could not be located: GOCACHE is not an "
                     "absolute path\n"),
            std::string::npos)
      << out;
  std::tie(status, out) = RunSelf("CacheChild.DISABLED_Default", {"GOCACHE=off"});
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("go: build cache is disabled by GOCACHE=off, but required as of Go 1.12\n"),
            std::string::npos)
      << out;

  // Neither "fresh" nor "fresh/cache" exists yet, so Default has to create the parent directory as
  // well.
  std::string fresh = dir_ + "/fresh/cache";
  std::tie(status, out) = RunSelf("CacheChild.DISABLED_DefaultCreates", {"GOCACHE=" + fresh});
  EXPECT_EQ(status, 0) << out;

  std::tie(status, out) =
      RunSelf("CacheChild.DISABLED_Verify", {"GOCACHE=" + dir_, "GODEBUG=x=1,gocacheverify=1"});
  EXPECT_EQ(status, 2) << out;
  EXPECT_NE(out.find("panic: go: internal cache error: cache verify failed: id="),
            std::string::npos)
      << out;
  // The dump between the markers is the salt followed directly by the hashed input "the inputs",
  // with no separator.
  EXPECT_NE(out.find(" changed:<<<\ngo1.18 kobgo 16the inputs\n>>>\nold: "), std::string::npos)
      << out;

  std::tie(status, out) = RunSelf("CacheChild.DISABLED_HashDebug", {"GODEBUG=gocachehash=1"});
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("HASH[name]\nHASH[name]: \"abc\"\nHASH[name]: "), std::string::npos) << out;
}

} // namespace
