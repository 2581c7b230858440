// ZIP archives: what we write passes unzip -t, extracts with its modes and reads back the
// same, byte for byte on every run; archives made by zip and by python3's zipfile (stored
// and deflated, with directory entries) read back byte for byte; entries whose recorded
// size or CRC lies, and damaged archives, are errors.
#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"
#include "golib/debug/testing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace golib {
namespace {

using debug::testing::FindTool;
using debug::testing::ReadAll;
using debug::testing::ScratchDir;
using debug::testing::Shell;
using debug::testing::WriteAll;

// Builds 2000 lines that cycle through 37 variants, about 77 KB in all. The repetition is what
// lets the deflated entry pass the ratio check in the round-trip test, so text with less
// repetition could fail there.
std::string Compressible() {
  std::string s;
  for (int i = 0; i < 2000; ++i)
    s += "line " + std::to_string(i % 37) + " of a text that compresses well\n";
  return s;
}

// mode holds os::FileMode bits, with os::ModeDir marking a directory, and not a raw Unix st_mode.
struct Entry {
  std::string name;
  uint16_t method;
  uint32_t mode;
  std::string data;
};

// The order is part of the contract: the round-trip test looks up positions 0, 2 and 3 as a
// deflated entry, a stored entry and the large compressible one. Append new entries at the end, or
// adjust those indexes.
std::vector<Entry> Entries() {
  return {
      {"hello.txt", zip::Deflate, 0644, "hello, world\n"},
      {"dir/", zip::Store, os::ModeDir | 0755, ""},
      {"dir/run.sh", zip::Store, 0755, "#!/bin/sh\necho hi\n"},
      {"dir/big.txt", zip::Deflate, 0600, Compressible()},
      {"empty", zip::Deflate, 0444, ""},
  };
}

// Writes the Entries() list plus "plain" and returns the archive's bytes, or "" when a header is
// refused. Each entry's data goes out before the next CreateHeader, because the returned writer
// serves its entry only until that call.
std::string WriteArchive(const time::Time& when) {
  bytes::Buffer out;
  zip::Writer w(out);
  for (const Entry& e : Entries()) {
    zip::FileHeader fh;
    fh.Name = e.name;
    fh.Method = e.method;
    fh.Modified = when;
    fh.SetMode(e.mode);
    auto [ew, err] = w.CreateHeader(fh);
    EXPECT_FALSE(err) << err.Error();
    if (err)
      return "";
    // Entries without data get no write call at all, so "dir/" and "empty" also cover an entry
    // that is started and never written to.
    if (!e.data.empty())
      EXPECT_FALSE(io::WriteString(*ew, e.data).err);
  }
  // An entry without a mode or time, as module zips are made.
  auto [plain, perr] = w.Create("plain");
  EXPECT_FALSE(perr);
  if (plain)
    EXPECT_FALSE(io::WriteString(*plain, "plain").err);
  EXPECT_FALSE(w.SetComment("made by the test"));
  // Close has to come before out.String(): the archive reaches out only then, along with the
  // comment set above.
  error err = w.Close();
  EXPECT_FALSE(err) << err.Error();
  return out.String();
}

TEST(ZipWriter, WrittenArchiveReadsBackAndPassesUnzip) {
  // The second is even because MS-DOS times count in steps of two seconds; 12 is exact in both the
  // MS-DOS field and the extended timestamp.
  time::Time when = time::Date(2024, time::Month::March, 5, 14, 30, 12, 0, time::UTC);
  std::string data = WriteArchive(when);
  EXPECT_EQ(WriteArchive(when), data) << "output is not deterministic";

  auto [r, err] = zip::NewReader(data);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(r->Comment, "made by the test");
  std::vector<Entry> want = Entries();
  // The extra entry is "plain". This check is fatal because the loop below indexes Files by the
  // positions in want.
  ASSERT_EQ(r->Files.size(), want.size() + 1);
  EXPECT_EQ(r->Files.back().Name, "plain");
  EXPECT_EQ(uint32_t(r->Files.back().Mode()), 0666u);
  EXPECT_EQ(r->Files.back().Method, zip::Deflate);
  for (size_t i = 0; i < want.size(); ++i) {
    const zip::File& f = r->Files[i];
    SCOPED_TRACE(f.Name);
    EXPECT_EQ(f.Name, want[i].name);
    EXPECT_EQ(uint32_t(f.Mode()), want[i].mode);
    EXPECT_EQ(f.UncompressedSize64, want[i].data.size());
    EXPECT_EQ(f.Modified.Unix(), when.Unix());
    auto [content, rerr] = f.ReadAll();
    ASSERT_FALSE(rerr) << rerr.Error();
    EXPECT_EQ(content, want[i].data);
  }
  EXPECT_EQ(r->Files[0].Method, zip::Deflate);
  EXPECT_EQ(r->Files[2].Method, zip::Store);
  // Roughly 77 KB has to shrink below about 19 KB, which shows that the data was really deflated
  // and not merely labelled so.
  EXPECT_LT(r->Files[3].CompressedSize64, r->Files[3].UncompressedSize64 / 4);

  // The checks on our own reader have all run by this point, so a missing unzip skips just the
  // part that needs an outside tool.
  std::string unzip = FindTool("/usr/bin/unzip");
  if (unzip.empty())
    GTEST_SKIP() << "unzip is not installed";
  ScratchDir dir;
  WriteAll(dir / "w.zip", data);
  EXPECT_EQ(Shell(dir.path(), unzip + " -tqq w.zip"), 0);
  ASSERT_EQ(Shell(dir.path(), unzip + " -q w.zip -d out"), 0);
  EXPECT_EQ(ReadAll(dir / "out/dir/big.txt"), Compressible());
  struct stat st;
  ASSERT_EQ(stat((dir / "out/dir/run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((dir / "out/plain").c_str(), &st), 0);
  // "plain" records no mode, so its permissions are the extractor's choice; the check asks no more
  // than that the owner can read it.
  EXPECT_TRUE(st.st_mode & S_IRUSR);
}

TEST(ZipWriter, EmptyArchiveAndMisuse) {
  bytes::Buffer out;
  {
    zip::Writer w(out);
    EXPECT_FALSE(w.Close());
    // Once closed, a writer answers both a second Close and a new Create with an error.
    EXPECT_TRUE(w.Close());
    EXPECT_TRUE(w.Create("late").err);
  }
  auto [r, err] = zip::NewReader(out.Bytes());
  ASSERT_FALSE(err) << err.Error();
  EXPECT_TRUE(r->Files.empty());

  bytes::Buffer out2;
  zip::Writer w(out2);
  // Create and the write both succeed here; the conflict between the name's trailing slash and the
  // data surfaces at Close, so a caller must check that result.
  auto [d, derr] = w.Create("d/");
  ASSERT_FALSE(derr);
  ASSERT_FALSE(io::WriteString(*d, "data in a directory").err);
  EXPECT_TRUE(w.Close()); // a directory entry cannot hold data
  zip::FileHeader bad;
  bad.Name = "x";
  // An unsupported method is refused by CreateHeader itself, before any data is written.
  bad.Method = 12;
  bytes::Buffer out3;
  zip::Writer w3(out3);
  EXPECT_EQ(w3.CreateHeader(bad).err, zip::ErrAlgorithm);
}

// Files on disk and the archive made of them: every entry reads back as the file.
void ExpectSameAsTree(const std::string& archive, const std::string& root,
                      const std::vector<std::string>& files, const std::string& dir_entry) {
  // A failed ASSERT leaves this helper but not the test that called it, so callers carry on with
  // their own checks afterwards.
  auto [r, err] = zip::OpenReader(archive);
  ASSERT_FALSE(err) << err.Error();
  size_t seen = 0;
  bool saw_dir = false;
  for (const zip::File& f : r->Files) {
    SCOPED_TRACE(f.Name);
    // dir_entry is the one name exempt from the content comparison. Another directory in the
    // archive would be compared as a file and counted in seen, breaking the final count.
    if (f.Name == dir_entry) {
      saw_dir = true;
      EXPECT_TRUE(f.Mode().IsDir());
      continue;
    }
    auto [content, rerr] = f.ReadAll();
    ASSERT_FALSE(rerr) << rerr.Error();
    EXPECT_EQ(content, ReadAll(root + "/" + f.Name));
    ++seen;
  }
  EXPECT_TRUE(saw_dir);
  EXPECT_EQ(seen, files.size());
}

class OutsideArchives : public ::testing::Test {
protected:
  void SetUp() override {
    Shell(dir_.path(), "mkdir -p tree/sub");
    WriteAll(dir_ / "tree/a.txt", "short\n");
    WriteAll(dir_ / "tree/sub/big.txt", Compressible());
    std::string bin;
    // Each byte is the low eight bits of the shifted product: i = 1 gives 7919 >> 3 = 989, stored
    // as 221. The largest product, about 554 million, still fits in an int.
    for (int i = 0; i < 70000; ++i)
      bin += static_cast<char>((i * 7919) >> 3);
    WriteAll(dir_ / "tree/sub/bin.dat", bin);
  }
  ScratchDir dir_;
  // Paths relative to tree, matching the files SetUp writes. ExpectSameAsTree compares their
  // number with the entries it read, so a file added in SetUp belongs here too.
  std::vector<std::string> files_ = {"a.txt", "sub/big.txt", "sub/bin.dat"};
};

TEST_F(OutsideArchives, MadeByZip) {
  std::string zip = FindTool("/usr/bin/zip");
  if (zip.empty())
    GTEST_SKIP() << "zip is not installed";
  for (const char* level : {"-0", "-6"}) {
    SCOPED_TRACE(level);
    // Each level gets its own archive name, since zip would update an existing archive instead of
    // starting afresh.
    std::string name = std::string("z") + level + ".zip";
    // Running inside tree with "." keeps the "tree/" prefix out of the names, and "../" puts the
    // archive outside the directory being packed. -r also adds the "sub/" entry that the helper
    // expects.
    ASSERT_EQ(Shell(dir_.path() + "/tree", zip + " -q -X " + level + " -r ../" + name + " ."), 0);
    ExpectSameAsTree(dir_ / name, dir_ / "tree", files_, "sub/");
  }
  // From a pipe, zip writes data descriptors after each entry's data, also when stored.
  for (const char* level : {"-0", "-6"}) {
    SCOPED_TRACE(std::string("pipe ") + level);
    ASSERT_EQ(Shell(dir_.path() + "/tree",
                    "cat sub/bin.dat | " + zip + " -q " + level + " - - > ../pipe.zip"),
              0);
    auto [r, err] = zip::OpenReader(dir_ / "pipe.zip");
    ASSERT_FALSE(err) << err.Error();
    ASSERT_EQ(r->Files.size(), 1u);
    EXPECT_EQ(r->Files[0].Method, level[1] == '0' ? zip::Store : zip::Deflate);
    EXPECT_EQ(r->Files[0].ReadAll().value, ReadAll(dir_ / "tree/sub/bin.dat"));
  }
}

// The upper 16 bits of external_attr carry the Unix mode with its file type, and 0x10 is the
// MS-DOS directory bit. The date lands in the MS-DOS fields, so its second is even and the reader
// takes it as UTC.
constexpr std::string_view PythonWriter = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    d = zipfile.ZipInfo("sub/", (2023, 7, 1, 12, 0, 0))
    d.external_attr = (0o40755 << 16) | 0x10
    z.writestr(d, b"")
    for name, method in (("a.txt", zipfile.ZIP_STORED), ("sub/big.txt", zipfile.ZIP_DEFLATED),
                         ("sub/bin.dat", zipfile.ZIP_DEFLATED)):
        i = zipfile.ZipInfo(name, (2023, 7, 1, 12, 0, 2))
        i.compress_type = method
        i.external_attr = 0o100640 << 16
        z.writestr(i, open("tree/" + name, "rb").read())
)";

TEST_F(OutsideArchives, MadeByPythonZipfile) {
  WriteAll(dir_ / "w.py", std::string(PythonWriter));
  // The script opens "tree/..." relative to its working directory, so it must run from the scratch
  // directory.
  ASSERT_EQ(Shell(dir_.path(), "python3 w.py py.zip"), 0);
  ExpectSameAsTree(dir_ / "py.zip", dir_ / "tree", files_, "sub/");
  auto [r, err] = zip::OpenReader(dir_ / "py.zip");
  ASSERT_FALSE(err);
  // Position 0 is the "sub/" entry the script writes first, so a.txt is 1 and sub/big.txt is 2.
  EXPECT_EQ(r->Files[1].Method, zip::Store);
  EXPECT_EQ(r->Files[2].Method, zip::Deflate);
  EXPECT_EQ(uint32_t(r->Files[1].Mode()), 0640u);
  EXPECT_EQ(r->Files[1].Modified.Unix(),
            time::Date(2023, time::Month::July, 1, 12, 0, 2, 0, time::UTC).Unix());
}

// A one-entry archive and the places of its recorded CRC and sizes, in the local header
// and the central directory.
struct Lying {
  std::string data;
  // Offsets of the two header signatures within data. They stay valid in copies and after Set,
  // which overwrites bytes in place and never changes the length.
  size_t local = 0, central = 0;

  // ZIP numbers are little-endian: 0x01020304 is stored as the bytes 04 03 02 01.
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      data[at + i] = static_cast<char>(v >> (8 * i));
  }
  // The cast to unsigned char stops bytes of 0x80 and above from being sign-extended into the
  // higher bits.
  uint32_t Get32(size_t at) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= uint32_t(static_cast<unsigned char>(data[at + i])) << (8 * i);
    return v;
  }
  // Field offsets: CRC, compressed size, uncompressed size.
  void Set(int field, uint32_t v) {
    // Field 2, the uncompressed size, sits at 14 + 8 = 22 in the local header and 16 + 8 = 24 in
    // the central one. Both copies change together, so the headers still agree and the lie has to
    // be found from the data.
    Put32(local + 14 + 4 * field, v);
    Put32(central + 16 + 4 * field, v);
  }
};

Lying OneEntry(uint16_t method, const std::string& content) {
  bytes::Buffer out;
  zip::Writer w(out);
  zip::FileHeader fh;
  fh.Name = "f";
  fh.Method = method;
  auto [ew, err] = w.CreateHeader(fh);
  EXPECT_FALSE(err);
  io::WriteString(*ew, content);
  EXPECT_FALSE(w.Close());
  Lying l;
  l.data = out.String();
  // The first match is taken as the header, so content passed here should not contain these
  // signature bytes when it is stored.
  l.local = l.data.find("PK\3\4");
  l.central = l.data.find("PK\1\2");
  return l;
}

TEST(ZipReader, EntriesWhoseRecordsLie) {
  std::string content = Compressible();
  for (uint16_t method : {zip::Store, zip::Deflate}) {
    SCOPED_TRACE(method);
    Lying good = OneEntry(method, content);
    uint32_t crc = good.Get32(good.central + 16);
    uint32_t size = good.Get32(good.central + 24);
    struct Case {
      const char* what;
      int field;
      uint32_t value;
    } cases[] = {
        {"CRC", 0, crc ^ 1},
        {"size too small", 2, size - 10},
        {"size too large", 2, size + 10},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Every case starts from a fresh copy of the good archive. l is declared before the reader
      // and so outlives it, as NewReader requires of its data.
      Lying l = good;
      l.Set(c.field, c.value);
      if (method == zip::Store && c.field == 2)
        l.Set(1, c.value); // a stored entry's two sizes agree
      auto [r, err] = zip::NewReader(l.data);
      if (err) // refused up front (a stored entry that runs into the directory)
        continue;
      ASSERT_EQ(r->Files.size(), 1u);
      auto [got, rerr] = r->Files[0].ReadAll();
      EXPECT_TRUE(rerr) << c.what << " went unnoticed";
      // Data returned along with the error stays bounded too: with the size recorded 10 too small,
      // at most size - 10 bytes may come back.
      EXPECT_LE(got.size(), c.field == 2 ? c.value : size);
    }
  }
}

TEST(ZipReader, NotAndDamagedArchives) {
  EXPECT_TRUE(errors::Is(zip::NewReader("not a zip at all, just some text").err, zip::ErrFormat));
  Lying good = OneEntry(zip::Deflate, Compressible());
  // Without an archive comment the end-of-directory record is 22 bytes, so cutting 30 removes it
  // and the last 8 bytes of the central directory.
  std::string cut = good.data.substr(0, good.data.size() - 30);
  EXPECT_TRUE(zip::NewReader(cut).err);
  std::string bad_deflate = good.data;
  // The fixed local header takes 30 bytes and the name "f" one more, so this overwrites compressed
  // data and leaves the headers intact. The damage may therefore show only on reading, and the
  // test accepts an error at either stage.
  for (size_t i = good.local + 40; i < good.local + 80; ++i)
    bad_deflate[i] = static_cast<char>(0xff);
  auto [r, err] = zip::NewReader(bad_deflate);
  if (!err)
    EXPECT_TRUE(r->Files[0].ReadAll().err);
  auto [m, merr] = zip::OpenReader("/nonexistent.zip");
  EXPECT_TRUE(os::IsNotExist(merr)) << merr.Error();
}

// An archive of stored entries with the given names, each name's bytes replaced afterwards
// by its patch (of the same length), in both headers.
std::string Patched(const std::vector<std::pair<std::string, std::string>>& names) {
  // Names are swapped in the finished bytes, so the writer never sees the NUL or the duplicate.
  // Equal lengths matter because a longer or shorter patch would shift the offsets recorded in the
  // archive.
  bytes::Buffer out;
  zip::Writer w(out);
  for (const auto& [name, patch] : names) {
    zip::FileHeader fh;
    fh.Name = name;
    fh.Method = zip::Store;
    auto [ew, err] = w.CreateHeader(fh);
    EXPECT_FALSE(err);
    if (ew)
      EXPECT_FALSE(io::WriteString(*ew, "data of " + name).err);
  }
  EXPECT_FALSE(w.Close());
  std::string data = out.String();
  // Each name occurs in the local header, in the entry's data and in the central directory. The
  // match after "data of " is skipped, since changing it would break the CRC. The first name
  // starts at offset 30, behind the fixed header, so i - 8 cannot wrap around.
  for (const auto& [name, patch] : names)
    for (size_t i = data.find(name); i != std::string::npos; i = data.find(name, i + 1))
      if (data.compare(i - 8, 8, "data of ") != 0)
        data.replace(i, name.size(), patch);
  return data;
}

// libzip shows a NUL in a name as a blank: the reader gives the name the archive holds, and
// leaves real blanks alone.
TEST(ZipReader, NamesHoldingNUL) {
  // The explicit length 6 is needed because a string built from the bare literal would end at the
  // NUL.
  std::string data = Patched({{"a_b.go", std::string("a\0b.go", 6)}, {"c d", "c d"}});
  ScratchDir dir;
  std::string path = dir / "nul.zip";
  WriteAll(path, data);
  auto [m, merr] = zip::NewReader(data);
  auto [f, ferr] = zip::OpenReader(path);
  for (const zip::Reader* r : {m.get(), f.get()}) {
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Files.size(), 2u);
    EXPECT_EQ(r->Files[0].Name, std::string("a\0b.go", 6));
    EXPECT_EQ(r->Files[1].Name, "c d");
  }
}

// Two entries of one name: the error names it.
TEST(ZipReader, DuplicateNames) {
  // The first pair changes nothing; the second renames "two" to "one", which creates the clash.
  std::string data = Patched({{"one", "one"}, {"two", "one"}});
  ScratchDir dir;
  std::string path = dir / "dup.zip";
  WriteAll(path, data);
  for (const error& err : {zip::NewReader(data).err, zip::OpenReader(path).err}) {
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Error(), "duplicate file name \"one\"");
  }
}

} // namespace
} // namespace golib
