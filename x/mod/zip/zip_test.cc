// Module zips: Create over the Go trees Debian ships, restored byte for byte by Unzip, and
// hostile archives (names, case collisions, sizes, lying headers, links in the target)
// refused with nothing written outside the target.
#include "x/mod/zip/zip.h"

#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"
#include "golib/os/os.h"
#include "x/mod/dirhash/dirhash.h"

#include "golib/go/corpus.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using golib::error;

// Besides the skip message, this is the base from which the round-trip test derives module paths:
// a tree's path relative to it becomes the module path.
const char* const corpus_root = golib::corpus::kRoot;

// A null error becomes "ok", so tests can compare strings and a failure prints the error's
// message.
std::string text(const error& err) {
  return err ? err.Error() : "ok";
}

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, just
// like an empty file, so callers that care must compare with non-empty contents.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A directory of its own for each test or case, removed with all its contents at the end of the
// scope. mkdtemp overwrites the X's in place, hence the writable array.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/xmodzip.XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Owner permissions are added first, so that a directory lacking them can't keep remove_all from
  // emptying it. Errors go to ec, as a cleanup problem should not fail the test.
  ~TempDir() {
    std::error_code ec;
    for (auto& p : fs::recursive_directory_iterator(path, ec))
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

// Lets Create write to a disk file. The stream buffers, so the file is complete only once the
// writer is destroyed.
class FileWriter final : public golib::io::Writer {
public:
  explicit FileWriter(const fs::path& p) : out_(p, std::ios::binary) {}
  golib::io::IOResult Write(std::string_view p) override {
    out_.write(p.data(), static_cast<std::streamsize>(p.size()));
    return {p.size(), nullptr};
  }

private:
  std::ofstream out_;
};

// The module roots of the corpus: gopkg.in/NAME and github.com/OWNER/REPO.
std::vector<fs::path> corpus_trees() {
  return golib::corpus::ModuleRoots();
}

// A version valid for the path's major-version suffix.
std::string version_for(const std::string& path) {
  // The last ".v" marks the major version: "gopkg.in/yaml.v3" gives "v3" + ".0.0" = "v3.0.0".
  // Other hosts get v1.0.0 even if their path contains ".v".
  size_t dot = path.rfind(".v");
  if (path.starts_with("gopkg.in/") && dot != std::string::npos)
    return path.substr(dot + 1) + ".0.0";
  return "v1.0.0";
}

// The regular files of a tree as the zip should hold them (no VCS data, no nested module).
std::map<std::string, std::string> expected_files(const fs::path& root) {
  std::map<std::string, std::string> out;
  // The iterator doesn't yield the root itself, so the root's own go.mod never cuts off the whole
  // tree.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_directory() && !it->is_symlink()) {
      // Only the descent is cancelled; the loop goes on with the next sibling. This mirrors the
      // SkipDir returns in CreateFromDir.
      if (it->path().filename() == ".git" || fs::exists(it->path() / "go.mod"))
        it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows links, so a link to a file needs the second test; Create leaves it
    // out because Lstat reports the link.
    if (it->is_regular_file() && !it->is_symlink())
      out[rel] = slurp(it->path());
  }
  return out;
}

// Packs each tree, extracts it and compares names and contents with a separate walk of the source,
// so a file lost or added by either step shows up.
TEST(ModuleZip, CorpusTreesRoundTrip) {
  std::vector<fs::path> trees = corpus_trees();
  if (trees.empty())
    GTEST_SKIP() << "no Go sources under " << corpus_root << " (scripts/install-deps)";
  for (const fs::path& tree : trees) {
    std::string path = fs::relative(tree, corpus_root).string();
    module::Version m{path, version_for(path)};
    SCOPED_TRACE(path);
    TempDir t;
    fs::path zipfile = t.path / "m.zip";
    {
      // The inner block ends the writer's life, which flushes and closes the file before Unzip
      // opens it.
      FileWriter w(zipfile);
      ASSERT_EQ(text(zip::CreateFromDir(w, m, tree.string())), "ok");
    }
    // The directory doesn't exist yet, so Unzip has to make it.
    fs::path out = t.path / "out";
    ASSERT_EQ(text(zip::Unzip(out.string(), m, zipfile.string())), "ok");
    std::map<std::string, std::string> want = expected_files(tree), got;
    for (auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) {
        got[fs::relative(e.path(), out).string()] = slurp(e.path());
        EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      }
    // Two empty maps would compare equal, so an empty tree must not count as a success.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got, want);
    // The zip and the tree it gave hash alike.
    auto [zh, zerr] = dirhash::HashZip(zipfile.string(), dirhash::DefaultHash);
    // The prefix has no trailing slash. It gives the files on disk the same "path@version/" names
    // as the zip entries, without which the hashes would differ.
    auto [dh, derr] =
        dirhash::HashDir(out.string(), m.Path + "@" + m.Version, dirhash::DefaultHash);
    ASSERT_EQ(text(zerr), "ok");
    ASSERT_EQ(text(derr), "ok");
    EXPECT_EQ(zh, dh);
  }
}

// The first half checks what is silently dropped, the second what is an error. All files are in
// memory, so names no real tree could hold can be offered.
TEST(ModuleZip, CreateLeavesOutAndRefuses) {
  module::Version m{"example.com/m", "v1.0.0"};
  std::vector<std::unique_ptr<zip::File>> files;
  files.push_back(zip::DataFile("go.mod", "module example.com/m\n"));
  files.push_back(zip::DataFile("a.go", "package m\n"));
  files.push_back(zip::DataFile(".git/config", "x"));
  files.push_back(zip::DataFile("sub/.hg/x", "x"));
  // This go.mod marks "nested" as a module of its own, so both it and n.go are left out. The
  // root's go.mod has no directory before it and marks nothing.
  files.push_back(zip::DataFile("nested/go.mod", "module example.com/m/nested\n"));
  files.push_back(zip::DataFile("nested/n.go", "package nested\n"));
  golib::bytes::Buffer buf;
  ASSERT_EQ(text(zip::Create(buf, m, files)), "ok");
  std::string data = buf.String();
  auto [z, err] = golib::zip::NewReader(data);
  ASSERT_EQ(text(err), "ok");
  std::vector<std::string> names;
  for (auto& f : z->Files)
    names.push_back(f.Name);
  // The order matters too: Create writes the kept files in the order given, unsorted.
  EXPECT_EQ(names,
            (std::vector<std::string>{"example.com/m@v1.0.0/go.mod", "example.com/m@v1.0.0/a.go"}));

  // Each file is a name and a size in bytes; want is a part of the expected message. The size
  // cases use (16 << 20) + 1 = 16777217, one byte over the limit.
  struct Case {
    std::vector<std::pair<std::string, size_t>> files;
    const char* want;
  } cases[] = {
      {{{"a.go", 1}, {"A.go", 1}}, "case-insensitive file name collision"},
      {{{"Sub/a.go", 1}, {"sub/b.go", 1}}, "collision: \"Sub\" and \"sub\""},
      {{{"GO.MOD", 1}}, "may stand only at the module root"},
      {{{"sub/Go.Mod", 1}}, "may stand only at the module root"},
      {{{"../x", 1}}, "malformed"},
      {{{"go.mod", (16 << 20) + 1}}, "go.mod file too large"},
      {{{"LICENSE", (16 << 20) + 1}}, "LICENSE file too large"},
  };
  for (const Case& c : cases) {
    // This vector hides the namespace alias fs inside the loop.
    std::vector<std::unique_ptr<zip::File>> fs;
    for (auto& [name, size] : c.files)
      fs.push_back(zip::DataFile(name, std::string(size, 'x')));
    golib::bytes::Buffer out;
    std::string got = text(zip::Create(out, m, fs));
    EXPECT_NE(got.find(c.want), std::string::npos) << got;
    // Create finishes its checks on names and Lstat sizes before it opens the zip writer, so a
    // refused list leaves the output empty.
    EXPECT_EQ(out.Len(), 0u);
  }
}

// A zip written by hand, entry by entry, so that its headers can say what a test needs and
// large entries of zeros stream out of a small buffer.
class RawZip {
public:
  struct Entry {
    std::string name;
    uint64_t real_size;    // bytes of zeros in the deflated data
    uint64_t claimed_size; // what the headers say
    // The Unix mode sits in the upper 16 bits; the default is a regular file, and 0120777u << 16
    // makes a symbolic link.
    uint32_t external = 0100644u << 16;
  };
  explicit RawZip(const fs::path& p) : out_(p, std::ios::binary) {}

  // Writes the local header and data at once and remembers what the central directory needs. The
  // checksum and compressed size are those of the real data; only the uncompressed size can lie.
  // The offset must be taken before Header moves pos_.
  void Add(const Entry& e) {
    std::string data = Deflated(e.real_size);
    uint32_t crc = ZeroCRC(e.real_size);
    uint64_t offset = pos_;
    Header(0x04034b50, e, crc, data.size(), 0);
    out_.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Header and Put16 advance pos_ themselves, but this direct write doesn't; without this line
    // later offsets would be wrong.
    pos_ += data.size();
    central_.push_back({e, crc, data.size(), offset});
  }
  // A stored entry with the given bytes.
  void Finish() {
    // Call this once, after the last Add: it writes the central directory and end record, then
    // closes the file so that it can be read. There are no ZIP64 records, so counts must fit 16
    // bits, and offsets and compressed sizes 32.
    uint64_t start = pos_;
    for (auto& c : central_)
      Header(0x02014b50, c.e, c.crc, c.csize, c.offset);
    uint64_t size = pos_ - start;
    Put32(0x06054b50);
    Put16(0), Put16(0), Put16(static_cast<uint16_t>(central_.size())),
        Put16(static_cast<uint16_t>(central_.size()));
    Put32(static_cast<uint32_t>(size)), Put32(static_cast<uint32_t>(start)), Put16(0);
    out_.close();
  }

private:
  struct Central {
    Entry e;
    uint32_t crc;
    uint64_t csize, offset;
  };
  // Low byte first, as zip requires. Put32 builds on it, low half first, so 0x04034b50 comes out
  // as 50 4b 03 04.
  void Put16(uint16_t v) {
    char b[2] = {char(v), char(v >> 8)};
    out_.write(b, 2);
    pos_ += 2;
  }
  void Put32(uint32_t v) { Put16(uint16_t(v)), Put16(uint16_t(v >> 16)); }
  // Writes either kind of header, told apart by the signature. The mode and offset exist only in
  // the central one, so Add passes offset 0 for the local header.
  void Header(uint32_t sig, const Entry& e, uint32_t crc, uint64_t csize, uint64_t offset) {
    bool central = sig == 0x02014b50;
    Put32(sig);
    if (central)
      Put16(0x0314);
    Put16(20), Put16(0x0800), Put16(8), Put16(0), Put16(0x21);
    Put32(crc), Put32(uint32_t(csize)), Put32(uint32_t(e.claimed_size));
    Put16(uint16_t(e.name.size())), Put16(0);
    if (central) {
      Put16(0), Put16(0), Put16(0), Put32(e.external), Put32(uint32_t(offset));
    }
    out_.write(e.name.data(), static_cast<std::streamsize>(e.name.size()));
    pos_ += e.name.size();
  }
  // Raw deflate of n zeros: one full-flushed block of 1 MiB repeated, then the rest.
  static std::string Deflated(uint64_t n) {
    static const std::string zeros(1 << 20, '\0');
    z_stream z{};
    // The negative window size asks for raw deflate without the zlib wrapper, which is the form
    // zip entries hold.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out, chunk;
    auto run = [&](size_t len, int flush) {
      std::string buf(len / 100 + 1024, '\0');
      std::string got;
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      z.avail_in = static_cast<uInt>(len);
      // A full output buffer may mean more is pending, so deflate is called again until it leaves
      // space over.
      do {
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = static_cast<uInt>(buf.size());
        deflate(&z, flush);
        got.append(buf.data(), buf.size() - z.avail_out);
      } while (z.avail_out == 0);
      return got;
    };
    uint64_t whole = n >> 20;
    if (whole > 0) {
      run(0, Z_FULL_FLUSH);
      // A full flush ends on a byte boundary and forgets earlier data, so the chunk decodes alike
      // wherever it is repeated. An entry of 251 MiB thus costs one compression of 1 MiB and 251
      // appends.
      chunk = run(1 << 20, Z_FULL_FLUSH);
      for (uint64_t i = 0; i < whole; i++)
        out += chunk;
    }
    // Needed even when the remainder is 0, as with 17 MiB, because Z_FINISH writes the final block
    // that ends the stream.
    out += run(size_t(n & ((1 << 20) - 1)), Z_FINISH);
    deflateEnd(&z);
    return out;
  }
  static uint32_t ZeroCRC(uint64_t n) {
    static const std::string zeros(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    uLong mib = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), 1 << 20);
    // crc32_combine yields the checksum of the joined data from the two checksums and the second
    // length, so 17 MiB takes 17 combinations rather than another pass over the bytes.
    for (uint64_t i = 0; i < (n >> 20); i++)
      crc = crc32_combine(crc, mib, 1 << 20);
    return uint32_t(
        crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), uInt(n & ((1 << 20) - 1))));
  }

  std::ofstream out_;
  // Bytes written so far, which is also the offset of the next header.
  uint64_t pos_ = 0;
  std::vector<Central> central_;
};

// Each archive must be refused with the expected message and leave only the zip itself behind. In
// "lying sizes" the headers claim 3 + 10 = 13 bytes and pass CheckZip, so a.go is already written
// when b.go fails, and Undo has to remove it.
TEST(ModuleZip, UnzipRefusesHostileArchives) {
  const std::string p = "example.com/m@v1.0.0/";
  const uint64_t MiB = 1 << 20;
  struct Case {
    const char* title;
    std::vector<RawZip::Entry> entries;
    const char* want;
  } cases[] = {
      {"parent", {{p + "ok.go", 1, 1}, {p + "../x", 1, 1}}, "malformed file path"},
      {"absolute", {{"/etc/x", 1, 1}}, "unexpected file name"},
      {"other prefix", {{"example.com/n@v1.0.0/a.go", 1, 1}}, "unexpected file name"},
      {"no prefix", {{"a.go", 1, 1}}, "unexpected file name"},
      {"case fold", {{p + "README", 1, 1}, {p + "readme", 1, 1}}, "case-insensitive"},
      {"go.mod 17 MiB", {{p + "go.mod", 17 * MiB, 17 * MiB}}, "go.mod file too large"},
      {"over 500 MiB in all",
       {{p + "a", 251 * MiB, 251 * MiB}, {p + "b", 251 * MiB, 251 * MiB}},
       "total uncompressed size"},
      {"symbolic link", {{p + "l", 1, 1, 0120777u << 16}}, "not a regular file"},
      {"file and directory", {{p + "a", 1, 1}, {p + "a/b", 1, 1}}, "both a file and a directory"},
      {"directory and file", {{p + "a/b", 1, 1}, {p + "A", 1, 1}}, "both a file and a directory"},
      {"parents case fold", {{p + "Sub/a.go", 1, 1}, {p + "sub/b.go", 1, 1}}, "case-insensitive"},
      {"go.mod below the root", {{p + "go.mod", 1, 1}, {p + "sub/go.mod", 1, 1}}, "module root"},
      // Headers smaller than the data: found while copying, and what was written goes.
      {"lying sizes",
       {{p + "a.go", 3, 3}, {p + "b.go", 4 * MiB, 10}},
       "more data than its recorded size"},
  };
  module::Version m{"example.com/m", "v1.0.0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir t;
    fs::path zipfile = t.path / "m.zip";
    RawZip z(zipfile);
    for (const auto& e : c.entries)
      z.Add(e);
    z.Finish();
    fs::path out = t.path / "out";
    std::string got = text(zip::Unzip(out.string(), m, zipfile.string()));
    EXPECT_NE(got.find(c.want), std::string::npos) << got;
    // Unzip made this directory itself if it got as far as extracting, so Undo must remove the
    // directory as well as its contents.
    EXPECT_FALSE(fs::exists(out));
    // Nothing beside the target either.
    std::vector<std::string> left;
    for (auto& e : fs::recursive_directory_iterator(t.path))
      left.push_back(fs::relative(e.path(), t.path).string());
    // An entry "../x" that escaped from out would land here, next to m.zip.
    EXPECT_EQ(left, std::vector<std::string>{"m.zip"});
  }
}

TEST(ModuleZip, UnzipNeedsAnEmptyPlainTarget) {
  module::Version m{"example.com/m", "v1.0.0"};
  TempDir t;
  fs::path zipfile = t.path / "m.zip";
  RawZip z(zipfile);
  z.Add({"example.com/m@v1.0.0/sub/a.go", 5, 5});
  z.Finish();
  // A link as the target, and a target holding a file, are refused and left alone.
  fs::create_directory(t.path / "elsewhere");
  // The link leads to an empty directory, which would be accepted if the link were followed; only
  // the Lstat check on the target refuses it.
  fs::create_directory_symlink(t.path / "elsewhere", t.path / "link");
  EXPECT_NE(text(zip::Unzip((t.path / "link").string(), m, zipfile.string())), "ok");
  EXPECT_TRUE(fs::is_empty(t.path / "elsewhere"));
  fs::create_directory(t.path / "full");
  // The temporary stream closes at the end of the statement, so the contents are on disk before
  // Unzip runs.
  std::ofstream(t.path / "full" / "keep") << "mine";
  EXPECT_NE(text(zip::Unzip((t.path / "full").string(), m, zipfile.string())).find("not empty"),
            std::string::npos);
  EXPECT_EQ(slurp(t.path / "full" / "keep"), "mine");
  // The accepted case with an existing target, where Unzip makes only "sub" and the file.
  fs::create_directory(t.path / "empty");
  ASSERT_EQ(text(zip::Unzip((t.path / "empty").string(), m, zipfile.string())), "ok");
  // RawZip entries hold nothing but zeros. A missing file would read as an empty string and fail
  // here.
  EXPECT_EQ(slurp(t.path / "empty" / "sub" / "a.go"), std::string(5, '\0'));
}

} // namespace
