#include "cmd/internal/buildid/buildid.h"

#include "cmd/internal/codesign/macho_fixture.h"
#include "golib/bytes/bytes.h"
#include "golib/crypto/sha256/sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class BuildID : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "buildidXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Write(const std::string& name, std::string_view data) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Run(const std::string& cmd) {
    ASSERT_EQ(std::system(("cd '" + dir_ + "' && " + cmd).c_str()), 0) << cmd;
  }

  std::string dir_;
};

// A 64-bit ELF executable with one note segment holding the given notes.
std::string ElfWithNotes(const std::vector<std::tuple<std::string, uint32_t, std::string>>& notes,
                         bool big = false) {
  std::string body;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; i++)
      body += static_cast<char>(big ? v >> (24 - 8 * i) : v >> (8 * i));
  };
  for (const auto& [name, type, desc] : notes) {
    word(static_cast<uint32_t>(name.size()));
    word(static_cast<uint32_t>(desc.size()));
    word(type);
    body += name + std::string((4 - name.size() % 4) % 4, '\0');
    body += desc + std::string((4 - desc.size() % 4) % 4, '\0');
  }
  std::string f(64 + 56, '\0');
  auto put = [&](size_t off, uint64_t v, int n) {
    for (int i = 0; i < n; i++)
      f[off + static_cast<size_t>(i)] =
          static_cast<char>(big ? v >> (8 * (n - 1 - i)) : v >> (8 * i));
  };
  f.replace(0, 4,
            "\x7f"
            "ELF");
  f[4] = 2;
  f[5] = big ? 2 : 1;
  f[6] = 1;
  put(16, 2, 2);  // ET_EXEC
  put(18, 21, 2); // EM_PPC64
  put(32, 64, 8); // phoff
  put(52, 64, 2);
  put(54, 56, 2);
  put(56, 1, 2);
  put(64, 4, 4);       // PT_NOTE
  put(64 + 8, 120, 8); // offset
  put(64 + 32, body.size(), 8);
  put(64 + 40, body.size(), 8);
  put(64 + 48, 4, 8); // align
  return f + body;
}

TEST(HashToString, ZeroHash) {
  EXPECT_EQ(buildid::HashToString({}), std::string(20, 'A'));
  std::array<uint8_t, 32> h{};
  h[0] = 0xff;
  h[14] = 0x3f;
  EXPECT_EQ(buildid::HashToString(h), "_wAAAAAAAAAAAAAAAAA_");
}

TEST_F(BuildID, ReadFileTable) {
  const std::string pkgdef =
      "!<arch>\n__.PKGDEF       0           0     0     644     10        `\n"
      "go object linux ppc64le go1.x\n";
  struct {
    const char* name;
    std::string data;
    std::string want;
  } cases[] = {
      {"goarchive.a", pkgdef + "build id \"x/y\"\nmore\n", "x/y"},
      {"noid.a", pkgdef + "something else\n", ""},
      {"raw", "junk\xff Go build ID: \"ab/cd\"\n \xff more", "ab/cd"},
      {"raw-none", "no marker here", ""},
      {"elf-both",
       ElfWithNotes(
           {{std::string("Olm\0", 4), 3, "olm-id"}, {std::string("Go\0\0", 4), 4, "go/id"}}),
       "go/id"},
      {"elf-olm", ElfWithNotes({{std::string("Olm\0", 4), 3, "olm-id"}}), "olm-id"},
      {"elf-big", ElfWithNotes({{std::string("Go\0\0", 4), 4, "big/id"}}, true), "big/id"},
      {"elf-other", ElfWithNotes({{std::string("Go\0\0", 4), 1, "not this"}}), ""},
      {"macho", codesign_test::MachOFixture(4096, "\xff Go build ID: \"m/o\"\n \xff", 200), "m/o"},
  };
  for (const auto& c : cases) {
    auto [id, err] = buildid::ReadFile(Write(c.name, c.data));
    EXPECT_FALSE(err) << c.name << ": " << err.Error();
    EXPECT_EQ(id, c.want) << c.name;
  }
}

TEST_F(BuildID, ReadFileMalformed) {
  for (std::string data : {std::string("x\xff Go build ID: \"abc"),
                           std::string("x\xff Go build ID: \"a\\qb\"\n \xff")}) {
    std::string path = Write("bad", data);
    auto [id, err] = buildid::ReadFile(path);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Error(), "parse " + path + ": malformed object file");
    std::shared_ptr<const golib::os::PathError> pe;
    ASSERT_TRUE(golib::errors::As(err, &pe));
    EXPECT_EQ(pe->Op, "parse");
  }
  auto [id, err] = buildid::ReadFile(dir_ + "/missing");
  EXPECT_TRUE(golib::errors::Is(err, golib::os::ErrNotExist));
}

TEST_F(BuildID, ReadFileDriverArchive) {
  Write("id.s", ".section .go.buildid,\"e\"\n.ascii \"abc/def\"\n");
  Write("other.s", ".text\nnop\n");
  Run("powerpc64le-linux-gnu-as -o _buildid.o id.s && powerpc64le-linux-gnu-as -o other.o other.s"
      " && powerpc64le-linux-gnu-ar rc lib.a other.o _buildid.o && powerpc64le-linux-gnu-ar rc "
      "noid.a other.o");
  auto [id, err] = buildid::ReadFile(dir_ + "/lib.a");
  EXPECT_FALSE(err) << err.Error();
  EXPECT_EQ(id, "abc/def");
  auto [none, nerr] = buildid::ReadFile(dir_ + "/noid.a");
  EXPECT_FALSE(nerr) << nerr.Error();
  EXPECT_EQ(none, "");

  // A member whose size runs past the end.
  std::string lib = Slurp(dir_ + "/noid.a");
  lib.replace(8 + 48, 10, "9999999   ");
  auto [bad, berr] = buildid::ReadFile(Write("bad.a", lib));
  EXPECT_EQ(berr.Error(), "parse " + dir_ + "/bad.a: malformed object file");
}

TEST_F(BuildID, ReadELFNote) {
  Write("n.s",
        ".section .note.test,\"a\",@note\n.long 4\n.long 3\n.long 7\n.asciz \"Go\"\n.byte 0\n"
        ".ascii \"hi!\"\n.byte 0\n");
  Run("powerpc64le-linux-gnu-as -o n.o n.s");
  auto [desc, err] = buildid::ReadELFNote(dir_ + "/n.o", std::string("Go\0\0", 4), 7);
  ASSERT_FALSE(err) << err.Error();
  ASSERT_TRUE(desc.has_value());
  EXPECT_EQ(*desc, "hi!");
  auto [none, nerr] = buildid::ReadELFNote(dir_ + "/n.o", std::string("Go\0\0", 4), 8);
  EXPECT_FALSE(nerr);
  EXPECT_FALSE(none.has_value());
}

std::string Sha(std::string_view s) {
  auto h = golib::sha256::Sum256(s);
  return std::string(h.begin(), h.end());
}

TEST_F(BuildID, FindAndHash) {
  const std::string id = "abcdefghijklmnopqrstuvwxyz/0123456789";
  struct {
    const char* what;
    std::vector<int64_t> at;
    size_t size;
    int buf;
  } cases[] = {
      {"straddling two reads", {31744 - 10}, 70000, 0},
      {"twice", {100, 50000}, 70000, 0},
      {"at both ends", {0, 1000 - 37}, 1000, 64},
      {"adjacent", {10, 47}, 100, 40},
      {"none", {}, 5000, 0},
  };
  for (const auto& c : cases) {
    std::string data(c.size, '\0');
    for (size_t i = 0; i < data.size(); i++)
      data[i] = static_cast<char>('A' + i % 23);
    std::string zeroed = data;
    for (int64_t off : c.at) {
      data.replace(static_cast<size_t>(off), id.size(), id);
      zeroed.replace(static_cast<size_t>(off), id.size(), std::string(id.size(), '\0'));
    }
    auto [f, oerr] = golib::os::Open(Write("in", data));
    ASSERT_FALSE(oerr);
    auto res = buildid::FindAndHash(*f, id, c.buf);
    ASSERT_FALSE(res.err) << c.what << ": " << res.err.Error();
    EXPECT_EQ(res.matches, c.at) << c.what;
    EXPECT_EQ(std::string(res.hash.begin(), res.hash.end()), Sha(zeroed)) << c.what;
  }

  golib::bytes::Buffer empty;
  EXPECT_EQ(buildid::FindAndHash(empty, "", 0).err.Error(), "buildid.FindAndHash: no id specified");
  EXPECT_EQ(buildid::FindAndHash(empty, "abcdef", 4).err.Error(),
            "buildid.FindAndHash: buffer too small");
}

TEST_F(BuildID, RewriteAndResignMachO) {
  const std::string oldID = "oldoldoldoldoldoldol/oldoldoldoldoldoldol";
  const std::string newID = "newnewnewnewnewnewne/newnewnewnewnewnewne";
  std::string file = codesign_test::MachOFixture(8192, oldID, 5000);
  std::string path = Write("prog", file);
  auto [f, err] = golib::os::OpenFile(path, golib::os::O_RDWR, 0);
  ASSERT_FALSE(err);
  auto found = buildid::FindAndHash(*f, oldID, 0);
  ASSERT_FALSE(found.err);
  EXPECT_EQ(found.matches, std::vector<int64_t>{5000});
  // The signature area reads as zeros, so a file signed already hashes the same.
  std::string zeroed = file;
  zeroed.replace(5000, oldID.size(), std::string(oldID.size(), '\0'));
  EXPECT_EQ(std::string(found.hash.begin(), found.hash.end()), Sha(zeroed));

  ASSERT_FALSE(buildid::Rewrite(*f, found.matches, newID));
  f->Close();
  std::string got = Slurp(path);
  EXPECT_EQ(got.substr(5000, newID.size()), newID);
  std::string code = got.substr(0, 8192);
  std::string want(static_cast<size_t>(codesign::Size(8192, "a.out")), '\0');
  golib::bytes::Buffer in(code);
  codesign::Sign(want, in, "a.out", 8192, 0, 8192, true);
  EXPECT_EQ(got.substr(8192), want);

  // A signature of another size is left alone.
  std::string other = codesign_test::MachOFixture(8192, oldID, 5000, 300);
  std::string opath = Write("other", other);
  auto [g, gerr] = golib::os::OpenFile(opath, golib::os::O_RDWR, 0);
  ASSERT_FALSE(gerr);
  ASSERT_FALSE(buildid::Rewrite(*g, {5000}, newID));
  g->Close();
  EXPECT_EQ(Slurp(opath).substr(8192), std::string(300, '\0'));
}

} // namespace
