// Archive member lists: common archives made by the ppc64le cross ar (long names, odd
// sizes, the symbol index), the hand-made AIX big archive of tests/, and damaged copies.
#include "golib/archive/ar/ar.h"
#include "golib/debug/elf/elf.h"
#include "golib/debug/testing.h"
#include "golib/debug/xcoff/xcoff.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

using debug::testing::CrossTool;
using debug::testing::ReadAll;
using debug::testing::ScratchDir;
using debug::testing::Shell;
using debug::testing::WriteAll;

void ExpectMalformed(const error& err) {
  debug::testing::ExpectMalformed(err, "archive");
}

// Builds lib.a afresh for each test, from one text file and one object stored under a short and a
// long name. The tests read it through archive_, and the long name needs the "//" table.
class CommonArchive : public ::testing::Test {
protected:
  void SetUp() override {
    std::string as = CrossTool("as"), ar = CrossTool("ar");
    // A skip in SetUp also keeps the test body from running, so no test sees an empty archive_.
    if (as.empty() || ar.empty())
      GTEST_SKIP() << "the ppc64le cross binutils are not installed";
    WriteAll(dir_ / "id.s", "\t.section .go.buildid,\"\",@progbits\n\t.ascii \"the/id\"\n"
                            "\t.text\n\t.globl f\nf:\n\tblr\n");
    // Three bytes, so a pad byte follows the data; a parser that forgot it would look for the next
    // header one byte early.
    WriteAll(dir_ / "odd.txt", "odd");
    ASSERT_EQ(Shell(dir_.path(), as + " -o _buildid.o id.s && cp _buildid.o "
                                      "a_member_name_longer_than_sixteen_bytes.o"),
              0);
    // The order of the arguments is the member order that the tests expect, with the long-named
    // object last. D writes zero dates.
    ASSERT_EQ(Shell(dir_.path(), ar + " rcD lib.a odd.txt _buildid.o "
                                      "a_member_name_longer_than_sixteen_bytes.o"),
              0);
    archive_ = ReadAll(dir_ / "lib.a");
  }
  ScratchDir dir_;
  // Each Member's Data is a view into this string, so it must stay unchanged while an Archive made
  // from it is in use.
  std::string archive_;
};

TEST_F(CommonArchive, MembersWithNamesSizesAndData) {
  auto [a, err] = ar::NewArchive(archive_);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(a->Kind, ar::Format::Common);
  const char* names[] = {"odd.txt", "_buildid.o", "a_member_name_longer_than_sixteen_bytes.o"};
  ASSERT_EQ(a->Members.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const ar::Member& m = a->Members[i];
    EXPECT_EQ(m.Name, names[i]);
    std::string want = ReadAll(dir_ / names[i]);
    EXPECT_EQ(m.Size, want.size());
    EXPECT_EQ(m.Data, want);
    // Offset counts from the start of the archive and must lead to the same bytes as Data.
    EXPECT_EQ(archive_.substr(m.Offset, m.Size), want);
    EXPECT_EQ(m.Date, 0); // D: deterministic
    EXPECT_EQ(m.Mode, 0644u);
  }
  // The chain a build-ID reader follows: the member, its ELF object, the section.
  const ar::Member* id = a->Find("_buildid.o");
  ASSERT_TRUE(id);
  auto [obj, oerr] = elf::NewFile(id->Data);
  ASSERT_FALSE(oerr) << oerr.Error();
  EXPECT_EQ(obj->SectionData(".go.buildid").value, "the/id");
}

TEST_F(CommonArchive, DamagedArchives) {
  auto [a, err] = ar::NewArchive(archive_);
  ASSERT_FALSE(err);
  const ar::Member& last = a->Members.back();
  // The data starts right after the 60-byte header because a GNU long name is kept in the "//"
  // table. After a BSD "#1/N" name this subtraction would miss the header by N bytes.
  uint64_t last_header = last.Offset - 60;
  // Overwrites bytes in a copy without changing its length, so later offsets hold. Callers pad
  // with blanks to the full field width, or old digits would remain.
  auto patch = [&](uint64_t at, std::string_view bytes) {
    std::string s = archive_;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Each case damages only the last member, so the parser must get through the others first.
  // Within the header, the name is at 0, the mode at 40, the size at 48 and the terminator at 58.
  // "9999" is a bad mode because the field is octal.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"cut inside a member", archive_.substr(0, archive_.size() - 10)},
      {"cut inside a header", archive_.substr(0, last_header + 30)},
      {"size past the end", patch(last_header + 48, "9999999999")},
      {"size not a number", patch(last_header + 48, "12x4      ")},
      {"header not terminated", patch(last_header + 58, "XX")},
      {"long name past the table", patch(last_header, "/9999           ")},
      {"bad mode", patch(last_header + 40, "9999    ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMalformed(ar::NewArchive(c.data).err);
  }
}

TEST(BigArchive, MemberTable) {
  std::string path = std::string(GOLIB_ARCHIVE_FIXTURES) + "/buildid.big";
  auto [a, err] = ar::Open(path);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(a->Kind, ar::Format::Big);
  ASSERT_EQ(a->Members.size(), 2u);
  EXPECT_EQ(a->Members[0].Name, "other.o");
  EXPECT_EQ(a->Members[0].Data, "odd");
  EXPECT_EQ(a->Members[0].Mode, 0644u);
  const ar::Member* id = a->Find("_buildid.o");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->Size, 240u);
  auto [obj, oerr] = xcoff::NewFile(id->Data);
  ASSERT_FALSE(oerr) << oerr.Error();
  EXPECT_EQ(obj->CSect(".go.buildid").value, "go:id:42");
}

TEST(BigArchive, DamagedArchives) {
  std::string good = ReadAll(std::string(GOLIB_ARCHIVE_FIXTURES) + "/buildid.big");
  // Replaces a field in place, as patch does above; the big format's offsets and sizes are 20
  // characters wide.
  auto field = [&](uint64_t at, std::string_view text) {
    std::string s = good;
    s.replace(at, text.size(), text);
    return s;
  };
  // Offsets in the fixture: the member table offset at 8; the first member's header at
  // 128 (its size at 128, its name length at 236); the member table member at 618, whose
  // data (the count, then the offsets) starts at 732.
  struct Case {
    // The table's data is at 732 = 618 + 112 for the header + 0 for the empty name + 2 for the
    // terminator, so 752 is the first member offset. A count of 50 would need 1000 bytes of
    // offsets. Cutting at 700 ends the file inside the table's own header, which runs to 730.
    const char* what;
    std::string data;
  } cases[] = {
      {"fixed header cut", good.substr(0, 100)},
      {"member table past the end", field(8, "99999               ")},
      {"member table offset not a number", field(8, "abc                 ")},
      {"member size past the end", field(128, "99999               ")},
      {"name length past the end", field(236, "9999")},
      {"count above the offsets", field(732, "50                  ")},
      {"member offset past the end", field(752, "123456789           ")},
      {"table cut", good.substr(0, 700)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMalformed(ar::NewArchive(c.data).err);
  }
  // An empty big archive (member table offset 0) has no members.
  auto [e, eerr] = ar::NewArchive(field(8, "0                   "));
  ASSERT_FALSE(eerr) << eerr.Error();
  // The old members are still in the copy, but parsing stops at the zero offset before reading
  // any.
  EXPECT_TRUE(e->Members.empty());
}

TEST(Archive, NotAnArchive) {
  // The literal is split because "E" is a hex digit and would otherwise become part of the \x
  // escape.
  ExpectMalformed(ar::NewArchive("\x7f"
                                 "ELF")
                      .err);
  // The magic alone is a valid archive: parsing starts at offset 8, which is already the end.
  auto [a, err] = ar::NewArchive("!<arch>\n");
  ASSERT_FALSE(err);
  EXPECT_TRUE(a->Members.empty());
}

} // namespace
} // namespace golib
