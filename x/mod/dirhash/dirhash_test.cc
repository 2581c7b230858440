// Directory hashes: Hash1 against the rule computed here with libcrypto's SHA-256, the hash
// of a tree under a prefix, names with newlines, and go.mod hashes of the corpus go.sum
// files for modules whose go.mod Debian ships.
#include "x/mod/dirhash/dirhash.h"

#include "golib/archive/zip/zip.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/base64/base64.h"
#include "golib/encoding/hex/hex.h"
#include "golib/internal/testenv/temp_dir.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using golib::error;
using golib::Result;

std::string text(const error& err) {
  return err ? err.Error() : "ok";
}

class StringReader final : public golib::io::Reader {
public:
  explicit StringReader(std::string s) : s_(std::move(s)) {}
  golib::io::IOResult Read(std::span<char> p) override {
    if (off_ == s_.size())
      return {0, golib::io::ErrEOF};
    size_t n = std::min(p.size(), s_.size() - off_);
    std::copy_n(s_.data() + off_, n, p.data());
    off_ += n;
    return {n, nullptr};
  }

private:
  std::string s_;
  size_t off_ = 0;
};

dirhash::Opener from(const std::map<std::string, std::string>& files) {
  return [&files](const std::string& name) -> Result<std::unique_ptr<golib::io::Reader>> {
    return {std::make_unique<StringReader>(files.at(name)), nullptr};
  };
}

std::string sha_hex(std::string_view s) {
  auto sum = golib::sha256::Sum256(s);
  return golib::hex::EncodeToString(
      std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
}

TEST(Dirhash, Hash1FollowsTheRule) {
  std::map<std::string, std::string> files = {{"xyz/b.go", "package b\n"}, {"xyz/a.go", ""}};
  // Listed out of order: the hash sorts.
  auto [h, err] = dirhash::Hash1({"xyz/b.go", "xyz/a.go"}, from(files));
  ASSERT_EQ(text(err), "ok");
  std::string summary = sha_hex("") + "  xyz/a.go\n" + sha_hex("package b\n") + "  xyz/b.go\n";
  auto sum = golib::sha256::Sum256(summary);
  std::string want = "h1:" + golib::base64::StdEncoding.EncodeToString(
                                 std::string_view(reinterpret_cast<const char*>(sum.data()), 32));
  EXPECT_EQ(h, want);
  // The empty go.mod's hash, which go.sum readers drop.
  std::map<std::string, std::string> empty = {{"go.mod", ""}};
  EXPECT_EQ(dirhash::Hash1({"go.mod"}, from(empty)).value,
            "h1:" + golib::base64::StdEncoding.EncodeToString(
                        std::string(reinterpret_cast<const char*>(
                                        golib::sha256::Sum256(sha_hex("") + "  go.mod\n").data()),
                                    32)));

  std::map<std::string, std::string> bad = {{"a\nb", "x"}};
  EXPECT_EQ(text(dirhash::Hash1({"a\nb"}, from(bad)).err),
            "dirhash: filenames with newlines are not supported");
}

TEST(Dirhash, HashDirNamesFilesUnderThePrefix) {
  testenv::TempDir tmp("dirhash-*");
  fs::path dir = tmp.Path();
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "go.mod") << "module m\n";
  std::ofstream(dir / "sub" / "x.go") << "package x\n";
  std::map<std::string, std::string> files = {{"m@v1.0.0/go.mod", "module m\n"},
                                              {"m@v1.0.0/sub/x.go", "package x\n"}};
  auto [want, werr] = dirhash::Hash1({"m@v1.0.0/go.mod", "m@v1.0.0/sub/x.go"}, from(files));
  auto [got, err] = dirhash::HashDir(dir.string(), "m@v1.0.0", dirhash::DefaultHash);
  EXPECT_EQ(text(err), "ok");
  EXPECT_EQ(got, want);
  // A symbolic link is neither hashed through nor passed over in silence.
  fs::create_symlink("/etc/passwd", dir / "link");
  EXPECT_NE(text(dirhash::HashDir(dir.string(), "m@v1.0.0", dirhash::DefaultHash).err), "ok");
  EXPECT_NE(text(dirhash::HashDir((dir / "missing").string(), "m", dirhash::DefaultHash).err),
            "ok");
  EXPECT_NE(text(dirhash::HashZip((dir / "go.mod").string(), dirhash::DefaultHash).err), "ok");
}

// A zip hashes as its files do, whether its archive is opened by every hashing thread (a
// few entries) or, its central directory being large, once for all of them.
TEST(Dirhash, HashZipOfFewAndOfManyEntries) {
  testenv::TempDir tmp("dirhash-*");
  fs::path dir = tmp.Path();
  for (int count : {20, 40000}) {
    SCOPED_TRACE(count);
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    std::string name = (dir / "m.zip").string();
    {
      auto [f, ferr] = golib::os::Create(name);
      ASSERT_FALSE(ferr);
      golib::zip::Writer w(*f);
      for (int i = 0; i < count; i++) {
        std::string file = "m@v1.0.0/d" + std::to_string(i % 97) + "/f" + std::to_string(i);
        std::string data = i % 3 ? std::string(static_cast<size_t>(i % 5000), 'a' + i % 26) : "";
        auto [e, cerr] = w.Create(file);
        ASSERT_FALSE(cerr);
        ASSERT_FALSE(e->Write(data).err);
        files[file] = data;
        names.push_back(file);
      }
      ASSERT_FALSE(w.Close());
      ASSERT_FALSE(f->Close());
    }
    auto [want, werr] = dirhash::Hash1(names, from(files));
    ASSERT_EQ(text(werr), "ok");
    auto [got, err] = dirhash::HashZip(name, dirhash::DefaultHash);
    EXPECT_EQ(text(err), "ok");
    EXPECT_EQ(got, want);
  }
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// go.sum lines "P V/go.mod h1:..." of the corpus where Debian ships P at version V with its
// go.mod: the hash of that go.mod, as a one-file tree named "go.mod", is the recorded one.
// A module without a go.mod of its own has the go.mod the go command makes for it.
// (testify itself is shipped at v1.8.1, which the corpus go.sum files do not record.)
TEST(Dirhash, CorpusGoModHashes) {
  const fs::path root = "/usr/share/gocode/src";
  struct Shipped {
    const char* path;
    const char* version;
    bool synthesized;
  } shipped[] = {
      {"gopkg.in/yaml.v3", "v3.0.1", false},
      {"github.com/stretchr/objx", "v0.5.0", false},
      {"github.com/davecgh/go-spew", "v1.1.1", true},
      {"github.com/pmezard/go-difflib", "v1.0.0", true},
  };
  const fs::path sum = root / "github.com/stretchr/testify/go.sum";
  if (!fs::exists(sum))
    GTEST_SKIP() << "no Go sources under " << root << " (scripts/install-deps)";
  std::map<std::string, std::string> recorded;
  std::istringstream lines(slurp(sum));
  std::string p, v, h;
  while (lines >> p >> v >> h)
    recorded[p + " " + v] = h;
  for (const Shipped& s : shipped) {
    SCOPED_TRACE(s.path);
    std::string gomod =
        s.synthesized ? "module " + std::string(s.path) + "\n" : slurp(root / s.path / "go.mod");
    std::map<std::string, std::string> files = {{"go.mod", gomod}};
    auto [got, err] = dirhash::Hash1({"go.mod"}, from(files));
    ASSERT_EQ(text(err), "ok");
    EXPECT_EQ(got, recorded[std::string(s.path) + " " + s.version + "/go.mod"]);
  }
}

} // namespace
