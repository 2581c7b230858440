// The spec list, specs files (sections, suffix rows, %include, %include_noerr, %rename),
// self specs and option default specs.
#include "driver/named_specs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/builtin_specs.h"
#include "driver/compiler_table.h"
#include "driver/spec_switches.h"
#include "driver/spec_test_support.h"

namespace {

using namespace driver;
using spec_test::SpecTest;

// The tests change driver-wide state, so the fixture puts back the built-in texts, the link
// command and the size of the compiler table. Rows that define_spec adds to the spec list stay
// there for later tests, so new spec names should not be shared between tests.
class NamedSpecs : public SpecTest {
protected:
  void SetUp() override {
    SpecTest::SetUp();
    saved_link_command = link_command_spec;
    saved_compiler_rows = compiler_table.size();
  }
  void TearDown() override {
    restore_spec_defaults();
    link_command_spec = saved_link_command;
    compiler_table.resize(saved_compiler_rows);
    SpecTest::TearDown();
  }

  // Reads TEXT as a user specs file.
  void read(const char* text, bool main_file = false) {
    std::string path = make_file("test.specs", text);
    read_specs_file(path.c_str(), main_file, true);
  }

  const char* saved_link_command = nullptr;
  size_t saved_compiler_rows = 0;
};

TEST_F(NamedSpecs, ListHoldsTheBuiltInThenTheExtraRows) {
  init_spec_list();
  size_t count = 0;
  builtin_spec* row = spec_list;
  // Rows left by earlier tests may stand in front, so the walk first looks for the start of the
  // built-in rows.
  for (; row && row->variable != builtin_spec_texts[0].variable; row = row->next)
    ;
  ASSERT_NE(row, nullptr);
  for (size_t i = 0; i < builtin_spec_count; i++, row = row->next) {
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->variable, builtin_spec_texts[i].variable) << i;
  }
  for (; row; row = row->next)
    count++;
  EXPECT_EQ(count, extra_spec_count);
  EXPECT_EQ(lookup_spec("asm"), asm_spec);
  EXPECT_STREQ(lookup_spec(extra_spec_table[0].name), extra_spec_table[0].text);
  EXPECT_EQ(lookup_spec("no_such_spec"), nullptr);
  EXPECT_EQ(find_spec("asmx", 3), find_spec("asm", 3));
}

TEST_F(NamedSpecs, DefineReplacesOrAppends) {
  // A copy, because the calls below replace the text.
  const std::string cpp_before = cpp_spec;
  struct {
    const char* text;
    std::string expected;
  } const cases[] = {
      {"+ -DX", cpp_before + " -DX"},
      {"+\t-DY", cpp_before + "\t-DY"},
      {"+-DX", "+-DX"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Starts each round from the same text and frees the one the previous round allocated. Passing
    // false keeps the row from freeing memory that cpp_before owns.
    set_static_spec(&cpp_spec, cpp_before.c_str(), false);
    define_spec("cpp", c.text, true);
    EXPECT_EQ(std::string(cpp_spec), c.expected) << c.text;
  }
  // A new name makes a new row at the head of the list.
  define_spec("kob_new_spec", "+ more", false);
  EXPECT_STREQ(lookup_spec("kob_new_spec"), " more");
  EXPECT_STREQ(spec_list->name, "kob_new_spec");

  restore_spec_defaults();
  EXPECT_EQ(std::string(cpp_spec), cpp_before);
  // Only the 45 built-in variables may be set this way: anything else is an internal error
  // (reported as such, or as confusion after earlier errors).
  EXPECT_DEATH(set_static_spec(&spec_list->own_text, "x", false), "");
}

TEST_F(NamedSpecs, SectionsDefineSpecsCompilersAndTheLinkCommand) {
  const std::string cpp_before = cpp_spec;
  read("# a comment\n"
       "*cpp:\n+ -DX\n\n"
       "*kob_multi  :\nfirst \\\nsecond # gone\nthird\n\n"
       "*link_command:\nld %o\n\n"
       ".foo:\nspec-one\n\n"
       ".foo:\nspec-two\n");
  EXPECT_EQ(std::string(cpp_spec), cpp_before + " -DX");
  // The backslash and its newline vanish, which joins two lines; the comment goes, but the newline
  // after it stays. The blanks before the colon are not part of the name.
  EXPECT_STREQ(lookup_spec("kob_multi"), "first second \nthird");
  EXPECT_TRUE(find_spec("kob_multi", 9)->user);
  EXPECT_STREQ(link_command_spec, "ld %o");
  // One suffix given twice makes two rows, in file order.
  ASSERT_GE(compiler_table.size(), saved_compiler_rows + 2);
  EXPECT_STREQ(compiler_table.back().key, ".foo");
  EXPECT_STREQ(compiler_table.back().spec, "spec-two");

  // An empty name also sets the link command. The text from the file above is still in use here,
  // so the driver frees it.
  read(":\nother-link\n");
  EXPECT_STREQ(link_command_spec, "other-link");
}

TEST_F(NamedSpecs, RenameAndIncludes) {
  const std::string cpp_before = cpp_spec;
  make_file("lib/inc.specs", "*kob_included:\nyes\n");
  std::string lib = directory + "/lib/";
  insert_prefix(&startfile_search_list, lib.c_str(), nullptr, 1, 0, 0);
  // The rename saves the old text under the new name and leaves cpp empty, so the section after it
  // can wrap the old spec. The missing file causes no error.
  read("%rename cpp kob_old_cpp\n"
       "*cpp:\n%(kob_old_cpp) -DX\n\n"
       "%include <inc.specs>\n"
       "%include_noerr <missing.specs>\n");
  EXPECT_STREQ(cpp_spec, "%(kob_old_cpp) -DX");
  EXPECT_EQ(std::string(lookup_spec("kob_old_cpp")), cpp_before);
  EXPECT_STREQ(lookup_spec("kob_included"), "yes");

  // The main specs file knows no directives.
  EXPECT_EXIT(read("%include <inc.specs>\n", true), ::testing::ExitedWithCode(1),
              "fatal error: specs file malformed after 20 characters");
}

TEST_F(NamedSpecs, LineEndsAreNormalised) {
  // Covers a CR before LF, one after LF, a lone one between letters and a lone one at the end;
  // each must give one newline.
  std::string path = make_file("crlf", "a\r\nb\n\rc\rd\r");
  char* text = load_specs_text(path.c_str());
  EXPECT_STREQ(text, "a\nb\nc\nd\n");
  free(text);
  // With the CRs left in, the blank line would not be seen as the end of the first body.
  read("*kob_crlf:\r\nx\r\n\r\n*kob_crlf2:\r\ny\r\n");
  EXPECT_STREQ(lookup_spec("kob_crlf"), "x");
  EXPECT_STREQ(lookup_spec("kob_crlf2"), "y");
}

TEST_F(NamedSpecs, MalformedFilesAreFatal) {
  define_spec("kob_taken", "t", false);
  // Offsets count from the start of the file. In the first case x is at 4 and newlines follow at
  // 5, 6 and 7, so the skip stops at 6. In "%rename cpp" the old name ends at 11, where a blank is
  // required.
  struct {
    const char* text;
    const char* message;
  } const cases[] = {
      {"*a:\nx\n\n\n*b:\ny\n", "specs file malformed after 6 characters"},
      {"no colon here\n", "specs file malformed after 13 characters"},
      {"*a:\nx", "specs file malformed after 4 characters"},
      {"*a:", "specs file malformed after 3 characters"},
      {"%include foo\n", "specs %include syntax malformed after 9 characters"},
      {"%include <foo\n", "specs %include syntax malformed after 9 characters"},
      {"%rename cpp\n", "specs %rename syntax malformed after 11 characters"},
      {"%rename 1cpp x\n", "specs %rename syntax malformed after 8 characters"},
      {"%rename cpp 2x\n", "specs %rename syntax malformed after 12 characters"},
      {"%rename kob_nosuch x\n", "specs kob_nosuch spec was not found to be renamed"},
      {"%rename cpp kob_taken\n",
       ".*/test.specs: attempt to rename spec .cpp. to already defined spec .kob_taken."},
      {"%bogus x\n", "specs unknown % command after 0 characters"},
      {"%include <kob-missing.specs>\n", "cannot read spec file .kob-missing.specs.: No such file"},
  };
  // EXPECT_EXIT runs each read in a child process, so the loop survives the fatal error. The dots
  // in the messages match the quotes.
  for (const auto& c : cases)
    EXPECT_EXIT(read(c.text), ::testing::ExitedWithCode(1),
                std::string("fatal error: ") + c.message)
        << c.text;
  // The text has to name its own path, so the file is made once to learn the path and then written
  // again.
  std::string self = make_file("self.specs");
  make_file("self.specs", ("%include <" + self + ">\n").c_str());
  EXPECT_EXIT(read_specs_file(self.c_str(), false, true), ::testing::ExitedWithCode(1),
              "fatal error: specs file .*self.specs. included too deeply");
  // The text read next is well formed, so the reader gets to its final check for a link command.
  link_command_spec = nullptr;
  EXPECT_EXIT(read("*a:\nx\n"), ::testing::ExitedWithCode(1),
              "fatal error: spec file has no spec for linking");
}

TEST_F(NamedSpecs, OptionDefaultsAddOnlyWhatTheUserDidNotGive) {
  // Additions are expected in table order, tune before cpu. A given -mcpu= stops both defaults, a
  // given -mtune= just the tuning one.
  struct {
    std::vector<const char*> given;
    std::vector<std::string> added;
  } const cases[] = {
      {{}, {"mtune=power9", "mcpu=power8"}},
      {{"mcpu=power9"}, {}},
      {{"mtune=power10"}, {"mcpu=power8"}},
  };
  for (const auto& c : cases) {
    // Switches left from one round would count as given in the next.
    reset_command_tables();
    for (const char* s : c.given)
      add_switch(s);
    for (const option_default_spec& row : option_default_specs)
      apply_option_default_spec(row.name, row.spec);
    std::vector<std::string> added;
    for (size_t i = c.given.size(); i < switch_table.size(); i++)
      added.push_back(switch_table[i].text);
    EXPECT_EQ(added, c.added) << c.given.size();
  }
}

TEST_F(NamedSpecs, SelfSpecsAddOptionsAndRemoveSwitchesForGood) {
  add_switch("S");
  run_self_spec("%<S -o out.x");
  // Interpreting %< sets the first bit, and run_self_spec adds the second.
  EXPECT_EQ(switch_table[0].live_condition, switch_ignore | switch_ignore_permanently);
  ASSERT_EQ(switch_table.size(), 2u);
  // The dash is not stored, and the word after -o becomes its argument instead of an input file.
  EXPECT_STREQ(switch_table[1].text, "o");
  ASSERT_NE(switch_table[1].arguments, nullptr);
  EXPECT_STREQ(switch_table[1].arguments[0], "out.x");
  EXPECT_FALSE(switch_table[1].validated);

  EXPECT_EXIT(run_self_spec("foo"), ::testing::ExitedWithCode(1),
              "fatal error: switch .foo. does not start with .-.");
  EXPECT_EXIT(run_self_spec("-"), ::testing::ExitedWithCode(1),
              "fatal error: spec-generated switch is just .-.");
}

TEST_F(NamedSpecs, LibkobFragment) {
  // The five closing braces at the end match !static, !static-libkob, !static-pie, shared-libkob
  // and !shared.
  EXPECT_EQ(build_libkob_fragment("-lkob", "-lkob_eh"),
               "%{static|static-libkob|static-pie:-lkob -lkob_eh}%{!static:%{!static-libkob:"
               "%{!static-pie:%{!shared-libkob:-lkob -lkob_s_asneeded}%{shared-libkob:-lkob_s"
               "%{!shared: -lkob}}}}}");
}

} // namespace
