// The spec interpreter: spec texts in, argument words and command lines out. The runner
// seam records each command line instead of starting programs.
#include "driver/spec_interp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/prefixes.h"
#include "driver/spec_test_support.h"
#include "libutil/argv.h"

namespace {

using namespace driver;
using spec_test::recorded_commands;
using spec_test::SpecTest;

// The words field is the rendering of argument_buffer with each argument in brackets, so "" means
// no argument at all while "[]" means one empty argument.
struct expansion_case {
  const char* spec;
  const char* words;
};

TEST_F(SpecTest, ArgumentsAreSplitAtBlanksAndPipesAndBuiltFromEscapes) {
  define_spec("kob_test_x", "X", false);
  // An entry with a blank and an empty entry show that %X neither splits nor drops entries: two
  // entries must give exactly the two words [-a b][].
  collected_linker_options = {"-a b", ""};
  collected_assembler_options = {"--as"};
  collected_preprocessor_options = {"-DP"};
  // The rows share the collected options, and %x{-z} appends to collected_linker_options for every
  // row after it. A row that expects the plain %X list has to stand before that one, and a second
  // row with %x{-z} would stop at the repeated option.
  const expansion_case cases[] = {
      {"a b\tc", "[a][b][c]"},
      {"a | b", "[a][|][b]"},
      {"a|b", "[a][|b]"},
      {"a %\" b", "[a][][b]"},
      {"%%x", "[%x]"},
      {"%% x", "[%x]"}, // %% opens no argument: its text starts the next one
      {"x%Oy", "[x.oy]"},
      {"\\%x\\ y", "[%x y]"},
      {"end\\", "[end]"},
      {"%(nosuch)z", "[z]"},
      {"%(kob_test_x)y", "[Xy]"},
      {"%(kob_test_x", "[X]"},
      {"%X", "[-a b][]"},
      {"%Y %Z", "[--as][-DP]"},
      {"%Mx", "[.x]"},
      {"%qa", "[a]"}, // reported, and interpretation goes on
      {"%n a note\nx", "[x]"},
      {"%x{-z}%X", "[-a b][][-z]"},
      // Inside a call every nested spec ends its own argument: two words, so the function
      // returns its second one; outside a call the same text is one word.
      {"%:if-exists-else(%(kob_test_x)y)", "[y]"},
      {"%:if-exists-else(Xy)", ""},
      // The returned text is read while the call is still in progress, so its end ends
      // the argument it continued.
      {"pre%:join(a b)post", "[preab][post]"},
  };
  // No row may run a command line. The %n row does contain a newline, but that newline ends the
  // note, so the x after it is still just an argument.
  for (const expansion_case& c : cases) {
    recorded_commands().clear();
    EXPECT_EQ(expand(c.spec), c.words) << c.spec;
    EXPECT_TRUE(recorded_commands().empty()) << c.spec;
  }
}

TEST_F(SpecTest, SecondEqualLinkerOptionEndsTheSpecText) {
  // The first %x{-z} records the option. The second finds it already recorded and ends the text
  // there, so %X is never reached: no words come out, and the list holds -z once.
  EXPECT_EQ(expand("%x{-z}%x{-z}%X"), "");
  EXPECT_EQ(collected_linker_options, std::vector<std::string>{"-z"});
}

TEST_F(SpecTest, EmptyLiteralTextStillMakesAnArgument) {
  // do_spec_1 adds to whatever argument_buffer already holds, so this call is here only to empty
  // the buffer and clear the marks.
  expand_spec("", nullptr);
  EXPECT_EQ(do_spec_1("", 1, nullptr), 0);
  // The blank closes the argument that the empty literal text opened; until then it is under
  // construction and not yet in argument_buffer.
  EXPECT_EQ(do_spec_1(" ", 0, nullptr), 0);
  EXPECT_EQ(spec_test::render(argument_buffer), "[]");
}

TEST_F(SpecTest, CommandLinesRunAtNewlinesAndPipelinesFollowPipe) {
  struct {
    const char* spec;
    bool pipes;
    // Expected command lines in running order. Empty lines run nothing, a last line without a
    // newline is run by run_spec, and a "|" at the end of a line joins it to the next only with
    // use_pipes. In the other rows the bar is dropped, also when nothing follows it.
    std::vector<std::string> commands;
  } const cases[] = {
      {"a b\nc", false, {"[a][b]", "[c]"}},
      {"a\n\n\nb\n", false, {"[a]", "[b]"}},
      {"x |\ny", false, {"[x]", "[y]"}},
      {"x |\ny", true, {"[x][|][y]"}},
      {"x |", true, {"[x]"}},
  };
  for (const auto& c : cases) {
    recorded_commands().clear();
    use_pipes = c.pipes;
    EXPECT_EQ(run_spec(c.spec), 0) << c.spec;
    EXPECT_EQ(recorded_commands(), c.commands) << c.spec;
  }
}

TEST_F(SpecTest, FailedCommandOrErrorEscapeStopsTheSpec) {
  set_command_runner_for_testing(spec_test::failing_command);
  EXPECT_EQ(run_spec("a\nb\n"), -1);
  // The failing runner still records the line it was given, so exactly one entry proves that b was
  // not tried after a failed.
  EXPECT_EQ(recorded_commands(), std::vector<std::string>{"[a]"});
  // The recording runner is put back by name because null would select execute(), which starts
  // real programs.
  set_command_runner_for_testing(spec_test::record_command);
  recorded_commands().clear();
  // %e fails before the newline is reached, so not even the words already collected on its own
  // line are run.
  EXPECT_EQ(run_spec("a %e bad input\nb\n"), -1);
  EXPECT_TRUE(recorded_commands().empty());
}

TEST_F(SpecTest, TemporaryNamesAreRememberedBySuffixAndUniqueness) {
  set_input("x.c");
  // Word by word: 0 and 1 are %g.s, 2 is a fresh %u.s, 3 is %U.s repeating it, 4 is another fresh
  // %u.s, and 5 is %g with a different suffix. The comparisons below use these indexes.
  expand("%g.s %g.s %u.s %U.s %u.s %g.o");
  ASSERT_EQ(argument_buffer.size(), 6u);
  // Copies are taken because the later expand() calls refill argument_buffer, and w[0] is compared
  // with the result of one of them.
  std::vector<std::string> w(argument_buffer.begin(), argument_buffer.end());
  EXPECT_EQ(w[0], w[1]);
  EXPECT_EQ(w[2], w[3]);
  EXPECT_NE(w[2], w[4]);
  EXPECT_NE(w[0], w[2]);
  EXPECT_NE(w[0], w[5]);
  EXPECT_EQ(w[0].substr(w[0].size() - 2), ".s");
  EXPECT_TRUE(spec_test::queued(always_remove_queue, w[0]));
  // The same %g name for a second input of the run.
  set_input("y.c", 1);
  expand("%g.s");
  EXPECT_EQ(w[0], argument_buffer[0]);
  // %O belongs to the suffix.
  expand("%u%O %U.o");
  EXPECT_EQ(std::string(argument_buffer[0]), argument_buffer[1]);
}

TEST_F(SpecTest, DevNullAndPipesNeedNoTemporaryFile) {
  EXPECT_EQ(expand("%j"), "[/dev/null]");
  // The suffix belongs to the escape: never "/dev/null.s".
  EXPECT_EQ(expand("%j.s x"), "[/dev/null][x]");
  EXPECT_EQ(always_remove_queue, nullptr);
  use_pipes = true;
  // With pipes %| stands for standard input or output as "-", and %m gives no word at all. Without
  // pipes both give the same temporary name, which is what the last check compares.
  EXPECT_EQ(expand("%|.s %m.s x"), "[-][x]");
  EXPECT_EQ(always_remove_queue, nullptr);
  use_pipes = false;
  expand("%|.s %m.s");
  EXPECT_EQ(std::string(argument_buffer[0]), argument_buffer[1]);
}

TEST_F(SpecTest, SaveTempsNamesFollowTheDumpDirectoryUnlessThatIsTheInput) {
  std::string input = make_file("a.c");
  set_input(input.c_str());
  save_temps_mode = 2;
  std::string dir = directory + "/out/";
  // dump_dir keeps a pointer into dir, so dir has to stay alive and unchanged while specs are
  // expanded.
  dump_dir = dir.c_str();
  EXPECT_EQ(expand("%g.s"), "[" + dir + "a.s]");
  EXPECT_EQ(always_remove_queue, nullptr);
  // The computed name is the input itself: a real temporary name instead.
  dump_dir = nullptr;
  std::string alias = directory + "/a.c";
  // Without a dump directory the computed name is the relative "a.c". It denotes the input only
  // when the working directory is the one holding that file, although the input itself is given by
  // its full path.
  ASSERT_EQ(chdir(directory.c_str()), 0);
  set_input(alias.c_str());
  expand("%g.c");
  EXPECT_NE(std::string(argument_buffer[0]), "a.c");
  EXPECT_NE(always_remove_queue, nullptr);
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(SpecTest, BaseNamesAndOutputMarks) {
  set_input("dir/x.c");
  EXPECT_EQ(expand("-o%b.s %B"), "[-ox.s][x.c]");
  std::string dd = "d/";
  dump_dir = dd.c_str();
  aux_base = "aux";
  aux_base_length = 3;
  compare_debug_mode = -1;
  // Both %b and %B take the dump directory and aux_base, and the negative compare_debug_mode adds
  // ".gk". After %w the name comes from the input instead, so the third word is x.gk and not
  // d/aux.gk.
  EXPECT_EQ(expand("%b %B %w%b"), "[d/aux.gk][d/aux.gk.c][x.gk]");
  dump_dir = nullptr;
  aux_base = nullptr;
  aux_base_length = 0;
  compare_debug_mode = 0;

  // "-o" carries no mark; "x.o" becomes the input's output and is removed on failure.
  EXPECT_EQ(expand("-o %w%b.o"), "[-o][x.o]");
  EXPECT_STREQ(output_names[0], "x.o");
  EXPECT_TRUE(spec_test::queued(failure_remove_queue, "x.o"));
  EXPECT_FALSE(spec_test::queued(always_remove_queue, "x.o"));
  // A mark set before a blank applies to nothing.
  expand("%w y");
  EXPECT_FALSE(spec_test::queued(failure_remove_queue, "y"));
  // With "-opt=FILE" the file after the last "=" is what is removed.
  expand("%d-MF=dir=f.d");
  EXPECT_TRUE(spec_test::queued(always_remove_queue, "f.d"));
  expand("%V");
  EXPECT_EQ(output_names[0], nullptr);
}

TEST_F(SpecTest, FailureOutputGroupQueuesOnlyWhatItProduced) {
  add_switch("o", {"out.o"});
  EXPECT_EQ(expand("%W{o*}"), "[-o][out.o]");
  EXPECT_TRUE(spec_test::queued(failure_remove_queue, "out.o"));
  // Emptied so that the null check below speaks only for the second spec, where S is not given and
  // the preceding word x must not be queued in its place.
  empty_queue(failure_remove_queue);
  EXPECT_EQ(expand("x %W{S}"), "[x]");
  EXPECT_EQ(failure_remove_queue, nullptr);
}

TEST_F(SpecTest, InputsAndOutputs) {
  set_input("a.c");
  EXPECT_EQ(expand("-x%i"), "[-xa.c]");
  // The null in the middle stands for an input without an output; %o skips it instead of ending
  // there or giving an empty word.
  output_names = {"a.o", nullptr, "b.o"};
  EXPECT_EQ(expand("%o"), "[a.o][b.o]");

  // All inputs of the current compiler at once.
  static const compiler_entry cc = {".c", "", nullptr, 1, 0};
  static const compiler_entry other = {".f", "", nullptr, 1, 0};
  add_input_file("a.c", nullptr, false);
  add_input_file("b.f", nullptr, false);
  add_input_file("c.c", nullptr, false);
  // This input gets the same compiler as a.c below, yet its language "*" keeps it out of the
  // merged %i. Only a.c and c.c are expected.
  add_input_file("-lm", "*", false);
  input_table[0].compiler = &cc;
  input_table[1].compiler = &other;
  input_table[2].compiler = &cc;
  input_table[3].compiler = &cc;
  current_input.compiler = &cc;
  combine_all_inputs = true;
  EXPECT_EQ(expand("%i"), "[a.c][c.c]");
  EXPECT_TRUE(input_table[0].compiled);
  EXPECT_FALSE(input_table[1].compiled);
}

TEST_F(SpecTest, ResponseFilesHoldTheGroupWhenTheDriverGotOne) {
  add_switch("Ia");
  // The blank inside this switch shows that the response file quotes its words: reading the file
  // back must give two words, not three.
  add_switch("Fb c");
  response_files_enabled = true;
  expand("x %@{I*&F*} y");
  ASSERT_EQ(argument_buffer.size(), 3u);
  const std::string at = argument_buffer[1];
  ASSERT_EQ(at[0], '@');
  FILE* f = fopen(at.c_str() + 1, "r");
  ASSERT_NE(f, nullptr);
  // The buffer is zeroed and the read stops one byte short of its size, so text stays terminated
  // for split_into_argv.
  char text[100] = {};
  EXPECT_GT(fread(text, 1, sizeof text - 1, f), 0u);
  fclose(f);
  char** words = split_into_argv(text);
  ASSERT_EQ(count_argv(words), 2);
  EXPECT_STREQ(words[0], "-Ia");
  EXPECT_STREQ(words[1], "-Fb c");
  free_argv(words);
  EXPECT_TRUE(spec_test::queued(always_remove_queue, at.substr(1)));

  // Under -save-temps the file is named from the dump base and kept.
  save_temps_mode = 2;
  std::string base = directory + "/dump";
  dump_base = base.c_str();
  expand("%@{I*}");
  EXPECT_EQ(std::string(argument_buffer[0]), "@" + base + ".args.0");
  EXPECT_FALSE(spec_test::queued(always_remove_queue, base + ".args.0"));

  // Nothing collected, no file.
  response_files_enabled = true;
  EXPECT_EQ(expand("%@{S}"), "");
}

TEST_F(SpecTest, SearchDirectoriesBecomeOptionsForExistingDirectories) {
  std::string lib = directory + "/lib/";
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0);
  insert_prefix(&startfile_search_list, lib.c_str(), nullptr, 1, 0, 0);
  insert_prefix(&startfile_search_list, "/nonexistent-kob/", nullptr, 1, 0, 0);
  EXPECT_EQ(expand("%D"), "[-L" + directory + "/lib]");
  EXPECT_EQ(expand("%P"), "[-rpath][" + directory + "/lib]");
  // With existing_only false the missing directory is listed too. The list made with true holds
  // just lib, and there the trailing slash stays, whereas %D and %P drop it.
  std::string all = build_search_dir_list(&startfile_search_list, "LIBRARY_PATH", false, false);
  EXPECT_EQ(all.rfind("LIBRARY_PATH=", 0), 0u) << all;
  EXPECT_NE(all.find(":/nonexistent-kob/"), std::string::npos) << all;
  const char* list;
  list = build_search_dir_list(&startfile_search_list, "LIBRARY_PATH", true, false);
  EXPECT_EQ(std::string(list), "LIBRARY_PATH=" + lib);

  std::string inc = directory + "/inc/";
  ASSERT_EQ(mkdir(inc.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((inc + "include").c_str(), 0700), 0);
  insert_prefix(&include_search_list, inc.c_str(), nullptr, 1, 0, 0);
  EXPECT_EQ(expand("%I"), "[-isystem][" + inc + "include]");
}

TEST_F(SpecTest, SpecFunctionCallKeepsTheCallersPartialArgumentAndMarks) {
  set_input("x.c");
  // The %w before the call still applies to the argument the call is inside.
  EXPECT_EQ(expand("%wout%:join(.o)"), "[out.o]");
  EXPECT_STREQ(output_names[0], "out.o");
  EXPECT_EQ(spec_function_depth, 0);
}

TEST_F(SpecTest, MalformedSpecsAreFatal) {
  struct {
    // The messages are matched as regular expressions, where "." accepts any character; it stands
    // in for the quotation marks, whose form can depend on the locale.
    const char* spec;
    const char* message;
  } const cases[] = {
      {"abc%", "spec .abc%. invalid"},
      {"%Wx", "spec .%Wx. has invalid .%Wx."},
      {"%xz", "spec .%xz. has invalid .%xz."},
      {"%@z", "spec .%@z. has invalid .%@z."},
      {"%g.s%Ox", "spec .%g.s%Ox. has invalid .%0x."},
      {"%:bad!(x)", "malformed spec function name"},
      {"%:join", "no arguments for spec function"},
      {"%:join(a(b)", "malformed spec function arguments"},
      {"%:nosuch(a)", "unknown spec function .nosuch."},
      {"%:join(%e no)", "error in arguments to spec function .join."},
  };
  // Each EXPECT_EXIT runs its spec in a child process, so the fatal exit ends only the child and
  // no row leaves state behind for the next.
  for (const auto& c : cases)
    EXPECT_EXIT(expand_spec(c.spec, nullptr), ::testing::ExitedWithCode(1),
                std::string("fatal error: ") + c.message)
        << c.spec;
  // A spec that names itself ends with a message instead of exhausting the stack.
  define_spec("kob_loop", "a%(kob_loop)", false);
  EXPECT_SPEC_FATAL(expand_spec("%(kob_loop)", nullptr), "specs nested too deeply");
  std::string nested;
  // S is not given, so every %{!S: test holds and its body is really interpreted. The 5000 closing
  // braces keep the text well formed, leaving the depth as the only cause of the error.
  for (int i = 0; i < 5000; i++)
    nested += "%{!S:";
  nested += "x" + std::string(5000, '}');
  EXPECT_SPEC_FATAL(expand_spec(nested.c_str(), nullptr), "specs nested too deeply");
  response_files_enabled = true;
  // Added only after the depth test, whose %{!S: tests would fail with S present. Here both groups
  // must be entered for the inner one to be opened while the outer is still collecting.
  add_switch("S");
  EXPECT_SPEC_FATAL(expand_spec("%@{S:%@{S}}", nullptr), "cannot open nested response file");
  EXPECT_SPEC_FATAL(close_response_file(), "cannot close nonexistent response file");
}

TEST_F(SpecTest, LinkerScriptMarkLooksTheScriptUp) {
  std::string lib = directory + "/lib/";
  make_file("lib/kob.ld");
  insert_prefix(&startfile_search_list, lib.c_str(), nullptr, 1, 0, 0);
  // A script that is found gives --script and its full path, and one that is not found gives
  // nothing. %s differs in the second case: it falls back to the bare name.
  EXPECT_EQ(expand("%Tkob.ld x"), "[--script][" + lib + "kob.ld][x]");
  EXPECT_EQ(expand("%Tmissing.ld x"), "[x]");
  EXPECT_EQ(expand("%skob.ld"), "[" + lib + "kob.ld]");
  EXPECT_EQ(expand("%smissing.o"), "[missing.o]");
}

} // namespace
