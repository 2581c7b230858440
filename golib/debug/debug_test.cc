// The ELF, Mach-O and XCOFF readers over objects made by the ppc64le cross assembler and
// linker (in both word sizes and byte orders) and over the hand-made fixtures of tests/,
// whole and damaged.
#include "golib/debug/elf/elf.h"
#include "golib/debug/macho/macho.h"
#include "golib/debug/testing.h"
#include "golib/debug/xcoff/xcoff.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

using debug::testing::CrossTool;
using debug::testing::ExpectMalformed;
using debug::testing::ReadAll;
using debug::testing::ScratchDir;
using debug::testing::Shell;
using debug::testing::WriteAll;
using namespace std::string_view_literals;

class ElfTest : public ::testing::Test {
protected:
  void SetUp() override {
    as_ = CrossTool("as");
    ld_ = CrossTool("ld");
    if (as_.empty() || ld_.empty())
      GTEST_SKIP() << "the ppc64le cross binutils are not installed";
    WriteAll(dir_ / "id.s", ReadAll(std::string(GOLIB_DEBUG_FIXTURES) + "/buildid.s"));
  }
  // Assembles id.s with the options; the object's bytes.
  std::string Assemble(const std::string& options, const std::string& out = "id.o") {
    EXPECT_EQ(Shell(dir_.path(), as_ + " " + options + " -o " + out + " id.s"), 0);
    return ReadAll(dir_ / out);
  }
  std::string as_, ld_;
  ScratchDir dir_;
};

TEST_F(ElfTest, SectionsAndNotesInEveryWordSizeAndByteOrder) {
  struct Case {
    const char* options;
    elf::Class cls;
    elf::Data data;
    uint16_t machine;
  } cases[] = {
      {"-a64 -mlittle", elf::ELFCLASS64, elf::ELFDATA2LSB, elf::EM_PPC64},
      {"-a64 -mbig", elf::ELFCLASS64, elf::ELFDATA2MSB, elf::EM_PPC64},
      {"-a32 -mbig", elf::ELFCLASS32, elf::ELFDATA2MSB, elf::EM_PPC},
      {"-a32 -mlittle", elf::ELFCLASS32, elf::ELFDATA2LSB, elf::EM_PPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string obj = Assemble(c.options);
    auto [f, err] = elf::NewFile(obj);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(f->Header.Class, c.cls);
    EXPECT_EQ(f->Header.Data, c.data);
    EXPECT_EQ(f->Header.Type, elf::ET_REL);
    EXPECT_EQ(f->Header.Machine, c.machine);
    auto [id, iderr] = f->SectionData(".go.buildid");
    ASSERT_FALSE(iderr) << iderr.Error();
    EXPECT_EQ(id, "abcdefghij/klmnopqrst");
    auto [notes, nerr] = f->SectionNotes();
    ASSERT_FALSE(nerr) << nerr.Error();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Name, std::string_view("Go\0\0", 4));
    EXPECT_EQ(notes[0].Type, 4u);
    EXPECT_EQ(notes[0].Desc, "build-id-xyz");
    EXPECT_EQ(notes[1].Name, std::string_view("Olm\0", 4));
    EXPECT_EQ(notes[1].Type, 3u);
    EXPECT_EQ(notes[1].Desc, "olm");
  }
}

// An executable's note segment, found through the program headers alone: the section
// header fields of the file header are cleared and the file cut to its first bytes, as a
// reader that looks only at the start of an executable sees it.
TEST_F(ElfTest, NoteSegmentWithoutSectionHeaders) {
  Assemble("", "id.o");
  ASSERT_EQ(Shell(dir_.path(), ld_ + " -o id.exe id.o"), 0);
  std::string exe = ReadAll(dir_ / "id.exe");
  auto [whole, err] = elf::NewFile(exe);
  ASSERT_FALSE(err) << err.Error();
  ASSERT_FALSE(whole->Progs.empty());

  std::string head = exe.substr(0, 4096);
  std::fill(head.begin() + 40, head.begin() + 48, '\0'); // e_shoff
  std::fill(head.begin() + 60, head.begin() + 64, '\0'); // e_shnum, e_shstrndx
  auto [f, ferr] = elf::NewFile(head);
  ASSERT_FALSE(ferr) << ferr.Error();
  EXPECT_TRUE(f->Sections.empty());
  auto [notes, nerr] = f->ProgNotes();
  ASSERT_FALSE(nerr) << nerr.Error();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].Desc, "build-id-xyz");
}

// Damaged copies of the object: each is an error value, never a read past the data.
TEST_F(ElfTest, DamagedObjects) {
  std::string obj = Assemble("-a64 -mlittle");
  auto [f, err] = elf::NewFile(obj);
  ASSERT_FALSE(err);
  uint64_t shoff = 0;
  for (int i = 0; i < 8; ++i)
    shoff |= uint64_t(static_cast<unsigned char>(obj[40 + i])) << (8 * i);
  size_t id_index = f->SectionByName(".go.buildid") - f->Sections.data();
  size_t note_index = f->SectionByName(".note.go.buildid") - f->Sections.data();
  uint64_t note_off = f->Sections[note_index].Offset;
  auto put64 = [](std::string& s, uint64_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
      s[at + i] = static_cast<char>(v >> (8 * i));
  };

  // The section table cut off: the file ends inside it.
  ExpectMalformed(elf::NewFile(std::string_view(obj).substr(0, shoff + 100)).err, "ELF");
  // A section table offset past the end.
  std::string far = obj;
  put64(far, 40, obj.size() + 1);
  ExpectMalformed(elf::NewFile(far).err, "ELF");
  // A section name table index past the table.
  std::string names = obj;
  names[62] = 100;
  ExpectMalformed(elf::NewFile(names).err, "ELF");
  // The data offset of .go.buildid past the end: the headers read, the data is refused.
  std::string data = obj;
  put64(data, shoff + id_index * 64 + 24, uint64_t(1) << 62);
  auto [g, gerr] = elf::NewFile(data);
  ASSERT_FALSE(gerr) << gerr.Error();
  ExpectMalformed(g->SectionData(".go.buildid").err, "ELF");
  // A note whose descriptor size runs past its section.
  std::string note = obj;
  note[note_off + 4] = 100;
  auto [h, herr] = elf::NewFile(note);
  ASSERT_FALSE(herr);
  ExpectMalformed(h->SectionNotes().err, "ELF");
  // Not an object at all, and a truncated header.
  ExpectMalformed(elf::NewFile("!<arch>\n").err, "ELF");
  ExpectMalformed(elf::NewFile(std::string_view(obj).substr(0, 20)).err, "ELF");
}

// A real linked program (this test): the notes found through the sections are those
// found through the segments, among them the linker's build ID.
TEST(ElfOpen, ThisProgramsNotesBothWays) {
  auto [f, err] = elf::Open("/proc/self/exe");
  ASSERT_FALSE(err) << err.Error();
  auto [by_section, serr] = f->SectionNotes();
  auto [by_segment, perr] = f->ProgNotes();
  ASSERT_FALSE(serr) << serr.Error();
  ASSERT_FALSE(perr) << perr.Error();
  ASSERT_EQ(by_section.size(), by_segment.size());
  bool build_id = false;
  for (size_t i = 0; i < by_section.size(); ++i) {
    EXPECT_EQ(by_section[i].Name, by_segment[i].Name);
    EXPECT_EQ(by_section[i].Type, by_segment[i].Type);
    EXPECT_EQ(by_section[i].Desc, by_segment[i].Desc);
    if (by_section[i].Name == std::string_view("GNU\0", 4) && by_section[i].Type == 3) {
      build_id = true;
      auto [sec, derr] = f->SectionData(".note.gnu.build-id");
      ASSERT_FALSE(derr);
      EXPECT_EQ(sec.substr(16), by_section[i].Desc);
    }
  }
  EXPECT_TRUE(build_id);
}

TEST(ElfOpen, MissingFileIsAPathError) {
  auto [f, err] = elf::Open("/nonexistent/x.o");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Error(), "open /nonexistent/x.o: no such file or directory");
}

std::string Fixture(const std::string& name) {
  return ReadAll(std::string(GOLIB_DEBUG_FIXTURES) + "/" + name);
}

TEST(Macho, TextSectionAndCodeSignature) {
  for (const char* name : {"text-le64.macho", "text-be32.macho"}) {
    SCOPED_TRACE(name);
    auto [f, err] = macho::Open(std::string(GOLIB_DEBUG_FIXTURES) + "/" + name);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(f->Header.Type, macho::TypeExec);
    EXPECT_EQ(f->BigEndian, std::string_view(name).find("be") != std::string_view::npos);
    const macho::Section* text = f->SectionByName("__text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Seg, "__TEXT");
    EXPECT_EQ(text->Offset, 0x100u);
    EXPECT_EQ(text->Size, 0x40u);
    auto [bytes, berr] = f->SectionData(*text);
    ASSERT_FALSE(berr);
    EXPECT_EQ(bytes.substr(0, 16), "\xff Go build ID: \"");
    const macho::Segment* seg = f->SegmentByName("__TEXT");
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->Filesz, 0x200u);

    ASSERT_EQ(f->Loads.size(), 2u);
    const macho::Load& sig = f->Loads[1];
    EXPECT_EQ(sig.Cmd, macho::LoadCmdCodeSignature);
    EXPECT_EQ(sig.Word(0), 29u);
    EXPECT_EQ(sig.Word(1), 16u);
    EXPECT_EQ(sig.Word(2), 0x200u);
    EXPECT_EQ(sig.Word(3), 0x20u);
    EXPECT_FALSE(sig.Word(4));
  }
}

TEST(Macho, DamagedFiles) {
  std::string good = Fixture("text-le64.macho");
  auto at32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"truncated header", good.substr(0, 20)},
      {"command area past the end", at32(good, 20, 0x10000)},
      {"command count beyond the area", at32(good, 16, 1000)},
      {"command size below 8", at32(good, 32 + 4, 4)},
      {"segment with more sections than it holds", at32(good, 32 + 64, 3)},
      {"bad magic", at32(good, 0, 0x12345678)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMalformed(macho::NewFile(c.data).err, "Mach-O");
  }
  // A section whose offset lies past the end reads, but its data is refused.
  auto [f, err] = macho::NewFile(at32(good, 32 + 72 + 48, 0x7fffff00));
  ASSERT_FALSE(err) << err.Error();
  ExpectMalformed(f->SectionData(*f->SectionByName("__text")).err, "Mach-O");
}

TEST(Xcoff, BuildIDCsectInBothWordSizes) {
  for (const char* name : {"buildid-32.xcoff", "buildid-64.xcoff"}) {
    SCOPED_TRACE(name);
    std::string data = Fixture(name);
    auto [f, err] = xcoff::NewFile(data);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(f->Is64(), std::string_view(name).find("64") != std::string_view::npos);
    ASSERT_EQ(f->Sections.size(), 2u);
    const xcoff::Section* d = f->SectionByName(".data");
    ASSERT_TRUE(d);
    EXPECT_EQ(f->SectionData(*d).value, "prefix!!go:id:42");
    auto [id, iderr] = f->CSect(".go.buildid");
    ASSERT_FALSE(iderr) << iderr.Error();
    EXPECT_EQ(id, "go:id:42");
    EXPECT_EQ(f->CSect(".text").value, "\x60\0\0\0"sv);
    EXPECT_TRUE(f->CSect(".go_export").err);
  }
}

TEST(Xcoff, DamagedFiles) {
  std::string good = Fixture("buildid-32.xcoff");
  auto at32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s[at + i] = static_cast<char>(v >> (8 * (3 - i)));
    return s;
  };
  // Offsets in the 32-bit fixture: symptr at 8, nsyms at 12, the .data section header
  // at 60 (its size at 76, its data offset at 80), the symbol table at 120.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"truncated header", good.substr(0, 12)},
      {"section headers past the end", good.substr(0, 90)},
      {"symbol table past the end", at32(good, 12, 1000)},
      {"negative symbol count", at32(good, 12, 0x80000000)},
      {"auxiliary entry past the table", at32(good, 12, 1)},
      {"symbol name past the string table", at32(good, 120 + 4, 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMalformed(xcoff::NewFile(c.data).err, "XCOFF");
  }
  auto [f, err] = xcoff::NewFile(at32(good, 80, 0xfffffff0));
  ASSERT_FALSE(err) << err.Error();
  ExpectMalformed(f->CSect(".go.buildid").err, "XCOFF");
  auto [g, gerr] = xcoff::NewFile(at32(good, 76, 4)); // the csect outside its section
  ASSERT_FALSE(gerr) << gerr.Error();
  ExpectMalformed(g->CSect(".go.buildid").err, "XCOFF");
}

} // namespace
} // namespace golib
