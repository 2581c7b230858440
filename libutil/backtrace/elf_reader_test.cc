// ELF reading of damaged executables: every offset and size from a header is checked
// against the file before it is mapped, so a truncated or corrupt file is reported through
// the error callback instead of faulting.
#include "libutil/backtrace/elf_reader.h"

#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "libutil/backtrace/test_support.h"

namespace backtrace {
namespace {

using testing::find_section;
using testing::section_location;

// One object serves as the data pointer for both callbacks, so errors from creating a state and
// from a later lookup end up in the same list.
struct recorder {
  std::vector<std::string> errors;
  int frames = 0;
};

void record_error(void* data, const char* message, int) {
  static_cast<recorder*>(data)->errors.push_back(message);
}
int count_frame(void* data, uintptr_t, const char*, int, const char*) {
  ++static_cast<recorder*>(data)->frames;
  return 0;
}

// Matches a whole message, not a substring; other errors in the list do not matter.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const auto& t : texts)
    if (t == text)
      return true;
  return false;
}

// T sets how many bytes are overwritten, so calls name it explicitly: a plain 0xfff0 would deduce
// int and also overwrite the field after the 16-bit e_shnum. The caller keeps offset plus
// sizeof(T) within the file.
template <typename T> void patch(std::vector<unsigned char>& file, uint64_t offset, T value) {
  std::memcpy(file.data() + offset, &value, sizeof value);
}

TEST(ElfReader, DamagedExecutablesAreReportedNotFatal) {
  std::vector<unsigned char> good =
      testing::read_file(testing::probe_path("backtrace_probe_dwarf4"));
  ASSERT_GT(good.size(), 4096u);
  section_location info;
  ASSERT_TRUE(find_section(good, ".debug_info", &info));

  // Each case owns its copy of the bytes, so patching one leaves the others intact. The patches
  // below pick cases by index, so a new row belongs at the end. The 64 bytes of "header only" are
  // exactly one Elf64_Ehdr, whose section table is then missing.
  struct {
    const char* what;
    std::vector<unsigned char> file;
    const char* message;
  } cases[] = {
      {"empty", {}, "executable file is not ELF"},
      {"not ELF", std::vector<unsigned char>(200, 'x'), "executable file is not ELF"},
      {"header only", {good.begin(), good.begin() + 64}, "executable file is truncated or corrupt"},
      {"half",
       {good.begin(), good.begin() + static_cast<long>(good.size() / 2)},
       "executable file is truncated or corrupt"},
      {"section past the end", good, "executable file is truncated or corrupt"},
      {"huge section", good, "executable file is truncated or corrupt"},
      {"huge section count", good, "executable file is truncated or corrupt"},
      {"bad class", good, "executable file is unexpected ELF class"},
  };
  patch<uint64_t>(cases[4].file, info.header_offset + offsetof(Elf64_Shdr, sh_offset),
                  good.size() + 4096);
  // 2^62 plus a realistic file offset still fits in 64 bits, so the section's end is huge rather
  // than wrapped round to a small value.
  patch<uint64_t>(cases[5].file, info.header_offset + offsetof(Elf64_Shdr, sh_size),
                  uint64_t(1) << 62);
  // 0xfff0 is 65520 headers, which at 64 bytes each need 4193280 bytes.
  patch<uint16_t>(cases[6].file, offsetof(Elf64_Ehdr, e_shnum), 0xfff0);
  // The magic bytes stay valid, so the class is what gets rejected.
  cases[7].file[EI_CLASS] = ELFCLASS32;

  testing::temp_dir dir;
  for (auto& t : cases) {
    std::string path = dir.path + "/exe";
    testing::write_file(path, t.file);
    // Fresh for each case, so an earlier case's message cannot satisfy this one.
    recorder seen;
    backtrace_state* state = create_backtrace_state(path.c_str(), 0, record_error, &seen);
    ASSERT_NE(state, nullptr);
    describe_pc(state, reinterpret_cast<uintptr_t>(&count_frame), count_frame, record_error, &seen);
    EXPECT_TRUE(contains(seen.errors, t.message)) << t.what;
  }
}

TEST(ElfReader, MissingExecutableNameFallsThroughToProcSelfExe) {
  recorder seen;
  backtrace_state* state =
      create_backtrace_state("/nonexistent/backtrace/exe", 0, record_error, &seen);
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(init_file_line_lookup(state, record_error, &seen));
  EXPECT_TRUE(seen.errors.empty());
}

TEST(ElfReader, FailedInitialisationIsPermanent) {
  testing::temp_dir dir;
  std::string path = dir.path + "/exe";
  testing::write_file(path, std::vector<unsigned char>(10, 0));
  recorder seen;
  backtrace_state* state = create_backtrace_state(path.c_str(), 0, record_error, &seen);
  EXPECT_EQ(describe_pc(state, 1, count_frame, record_error, &seen), 0);
  // Drops whatever the first attempt reported; the frame count is kept and covers all three calls.
  seen.errors.clear();
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(describe_pc(state, 1, count_frame, record_error, &seen), 0);
  EXPECT_EQ(seen.errors, (std::vector<std::string>{"failed to read executable information",
                                                   "failed to read executable information"}));
  EXPECT_EQ(seen.frames, 0);
}

} // namespace
} // namespace backtrace
