// The tool-side objabi routines: flags and response files, the object header, relocation
// and symbol kinds, function IDs and the "-d" debug option.
#include "cmd/internal/objabi/tool.h"

#include "golib/bytes/bytes.h"
#include "golib/internal/testenv/temp_dir.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

using golib::flag::ErrorHandling;
using golib::flag::FlagSet;

TEST(ObjabiTool, Flagcount) {
  FlagSet fs("tool", ErrorHandling::ContinueOnError);
  int n = 0;
  objabi::Flagcount(fs, "v", "verbose", &n);
  // The count runs 1, 2, then 5 from the explicit number, then 6. The final "x" stays an ordinary
  // argument, since a counting flag takes a value only after an equals sign.
  ASSERT_FALSE(fs.Parse({"-v", "-v", "-v=5", "-v", "x"}));
  EXPECT_EQ(n, 6);
  // n belongs to the caller and keeps its 6 between the two Parse calls, so 0 here proves a reset
  // and not a fresh start.
  ASSERT_FALSE(fs.Parse({"-v=false"}));
  EXPECT_EQ(n, 0);
  golib::bytes::Buffer out;
  fs.SetOutput(&out);
  golib::error err = fs.Parse({"-v=lots"});
  ASSERT_TRUE(err);
  EXPECT_NE(err.Error().find("invalid count \"lots\""), std::string::npos) << err.Error();
}

TEST(ObjabiTool, Flagfn1AndFlagprint) {
  FlagSet fs("tool", ErrorHandling::ContinueOnError);
  std::vector<std::string> seen;
  // The back-quoted word names the flag's value in the defaults listing, where it appears without
  // the quotes as "-I dir".
  objabi::Flagfn1(fs, "I", "add `dir` to the search path",
                  [&](std::string_view v) { seen.emplace_back(v); });
  // Both spellings of a value, separate and after an equals sign, must reach the callback once
  // each and in command-line order.
  ASSERT_FALSE(fs.Parse({"-I", "a", "-I=b"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  golib::bytes::Buffer out;
  objabi::Flagprint(fs, out);
  EXPECT_EQ(out.String(), "  -I dir\n    \tadd dir to the search path\n");
}

TEST(ObjabiTool, DecodeArg) {
  // The backslashes are doubled for C++ as well: "a\\nb" is the four characters a, backslash, n,
  // b, and decodes to three with a real newline in the middle.
  struct {
    const char *in, *want;
  } cases[] = {{"plain", "plain"}, {"a\\nb", "a\nb"}, {"back\\\\slash", "back\\slash"}, {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(objabi::DecodeArg(c.in), c.want) << c.in;
  // A panic ends the process, so both bad inputs run in a death test's child: an unknown sequence
  // first, then a lone backslash with nothing after it.
  EXPECT_DEATH(objabi::DecodeArg("bad\\t"), "badly formatted input");
  EXPECT_DEATH(objabi::DecodeArg("end\\"), "badly formatted input");
}

TEST(ObjabiTool, ResponseFilesExpandRecursively) {
  testenv::TempDir dir("objabi-rsp");
  std::string inner = dir / "inner.rsp", outer = dir / "outer.rsp";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before ExpandArgs opens it. The carriage return must vanish, while the written "\n" sequence
  // becomes a newline inside one argument.
  std::ofstream(inner) << "-c\r\nmulti\\nline\n";
  // The leading blanks test the trimming, and the last line names the inner file, so expansion has
  // to recurse.
  std::ofstream(outer) << "  -o\nout.o\n@" << inner << "\n";
  // Expanded lines take the place of the "@" argument, so "first" and "last" still enclose them.
  EXPECT_EQ(objabi::ExpandArgs({"first", "@" + outer, "last"}),
            (std::vector<std::string>{"first", "-o", "out.o", "-c", "multi\nline", "last"}));
  EXPECT_EXIT(objabi::ExpandArgs({"@" + dir / "nosuch.rsp"}), testing::ExitedWithCode(2),
              "nosuch.rsp");

  FlagSet fs("tool", ErrorHandling::ContinueOnError);
  std::string o;
  bool c = false, called = false;
  fs.StringVar(&o, "o", "", "output");
  fs.BoolVar(&c, "c", false, "compile only");
  // The expanded list is -o, out.o, -c and the two-line text. The last is no flag, so parsing
  // stops there and leaves it in Args.
  objabi::Flagparse(fs, [&] { called = true; }, {"@" + outer});
  EXPECT_EQ(o, "out.o");
  EXPECT_TRUE(c);
  EXPECT_EQ(fs.Args(), (std::vector<std::string>{"multi\nline"}));
  EXPECT_FALSE(called);
  // The usage function given is the one a bad flag calls.
  golib::bytes::Buffer out;
  fs.SetOutput(&out);
  // ContinueOnError makes a bad flag return rather than exit, which lets the test look at called
  // afterwards.
  objabi::Flagparse(fs, [&] { called = true; }, {"-nosuch"});
  EXPECT_TRUE(called);
}

// Runs fs.Parse(args) in a death test's child with standard output on standard error, so
// that the expected text can be matched.
void parseToStderr(FlagSet& fs, const std::vector<std::string>& args) {
  ::dup2(2, 1);
  (void)fs.Parse(args);
}

TEST(ObjabiTool, VersionFlag) {
  FlagSet fs("compile", ErrorHandling::ContinueOnError);
  // Both the directory and ".exe" must be gone from the printed name, leaving "compile".
  objabi::AddVersionFlag(fs, "/usr/lib/tool/compile.exe");
  ::setenv("GOEXPERIMENT", "", 1);
  // The flag exits the process, so each case runs in a child that inherits GOEXPERIMENT from here.
  // With the variable empty the experiments are at their defaults, and plain -V lists none.
  EXPECT_EXIT(parseToStderr(fs, {"-V"}), testing::ExitedWithCode(0),
              "^compile version go1.18 kobgo 16\n$");
  // This form lists the enabled experiments even when they are on by default, hence fieldtrack.
  EXPECT_EXIT(parseToStderr(fs, {"-V=goexperiment"}), testing::ExitedWithCode(0),
              "^compile version go1.18 kobgo 16 X:fieldtrack\n$");
  ::setenv("GOEXPERIMENT", "nofieldtrack", 1);
  // Turning a default experiment off is a difference from the defaults, so it is listed under its
  // "no" name. The version is not a devel one, so "full" adds no build ID.
  EXPECT_EXIT(parseToStderr(fs, {"-V=full"}), testing::ExitedWithCode(0),
              "^compile version go1.18 kobgo 16 X:nofieldtrack\n$");
  ::unsetenv("GOEXPERIMENT");
}

TEST(ObjabiTool, HeaderString) {
  ::setenv("GOEXPERIMENT", "", 1);
  // The header spells out fieldtrack although it is a default, as "-V=goexperiment" does and plain
  // "-V" does not.
  EXPECT_EQ(objabi::HeaderString(), "go object linux ppc64le go1.18 kobgo 16 X:fieldtrack\n");
}

TEST(ObjabiTool, RelocTypes) {
  using objabi::RelocType;
  // Calls and jumps are disjoint sets: each kind here must answer yes to the call test, no to the
  // jump test and yes to the combined one.
  for (RelocType r :
       {RelocType::R_CALL, RelocType::R_CALLARM, RelocType::R_CALLARM64, RelocType::R_CALLPOWER,
        RelocType::R_CALLMIPS, RelocType::R_RISCV_CALL, RelocType::R_RISCV_CALL_TRAMP}) {
    EXPECT_TRUE(objabi::IsDirectCall(r)) << objabi::RelocTypeString(r);
    EXPECT_FALSE(objabi::IsDirectJump(r));
    EXPECT_TRUE(objabi::IsDirectCallOrJump(r));
  }
  EXPECT_FALSE(objabi::IsDirectCall(RelocType::R_JMPMIPS));
  EXPECT_TRUE(objabi::IsDirectJump(RelocType::R_JMPMIPS));
  EXPECT_TRUE(objabi::IsDirectCallOrJump(RelocType::R_JMPMIPS));
  // R_CALLIND is a call by name but an indirect one, so neither test may claim it.
  for (RelocType r : {RelocType::R_CALLIND, RelocType::R_ADDR, RelocType::R_WEAK})
    EXPECT_FALSE(objabi::IsDirectCallOrJump(r)) << objabi::RelocTypeString(r);
  EXPECT_EQ(objabi::RelocTypeString(RelocType::R_ADDR), "R_ADDR");
  EXPECT_EQ(objabi::RelocTypeString(RelocType::R_CALLPOWER), "R_CALLPOWER");
  // R_WEAK is the last kind, value 34; checking both ends of the enum catches a name list that has
  // slipped against the values.
  EXPECT_EQ(objabi::RelocTypeString(RelocType::R_WEAK), "R_WEAK");
  // The kinds start at 1, so 0 is as unknown as 200 and must give the numeric form.
  EXPECT_EQ(objabi::RelocTypeString(static_cast<RelocType>(0)), "RelocType(0)");
  EXPECT_EQ(objabi::RelocTypeString(static_cast<RelocType>(200)), "RelocType(200)");
  EXPECT_EQ(objabi::SymKindString(objabi::SymKind::STEXT), "STEXT");
  EXPECT_EQ(objabi::SymKindString(objabi::SymKind::SLIBFUZZER_EXTRA_COUNTER),
            "SLIBFUZZER_EXTRA_COUNTER");
  EXPECT_EQ(objabi::SymKindString(static_cast<objabi::SymKind>(99)), "SymKind(99)");
}

TEST(ObjabiTool, GetFuncID) {
  using objabi::FuncID;
  EXPECT_EQ(objabi::GetFuncID("runtime.gopanic", false), FuncID::FuncID_gopanic);
  // The ID's name differs from the symbol here: "runtime.main" maps to FuncID_runtime_main.
  EXPECT_EQ(objabi::GetFuncID("runtime.main", false), FuncID::FuncID_runtime_main);
  // The whole name must match; a prefix match would wrongly give the ID of systemstack.
  EXPECT_EQ(objabi::GetFuncID("runtime.systemstack_switch", false),
            FuncID::FuncID_systemstack_switch);
  // The wrapper mark wins over a name that has an ID of its own.
  EXPECT_EQ(objabi::GetFuncID("runtime.gopanic", true), FuncID::FuncID_wrapper);
  EXPECT_EQ(objabi::GetFuncID("main.main", false), FuncID::FuncID_normal);
  // Without the "runtime." prefix even a special function's name is normal.
  EXPECT_EQ(objabi::GetFuncID("gopanic", false), FuncID::FuncID_normal);
  EXPECT_EQ(objabi::GetFuncID("runtime.printstring", false), FuncID::FuncID_normal);
}

TEST(ObjabiTool, DebugFlag) {
  int checkptr = 0;
  std::string pctab;
  bool any = false;
  std::vector<std::string> ssa;
  // The option keeps raw pointers to these locals, so they must outlive d. Keys are the lower-case
  // names, such as "pctab" for PCTab.
  auto d = objabi::NewDebugFlag(
      {{"Checkptr", "instrument unsafe pointer conversions", objabi::DebugField::Int, &checkptr},
       {"PCTab", "print named pc-value table", objabi::DebugField::String, &pctab},
       {"Any", "", objabi::DebugField::Bool, &any}},
      [&](std::string_view phase, std::string_view flag, int val, std::string_view text) {
        ssa.push_back(std::string(phase) + "/" + std::string(flag) + "=" + std::to_string(val) +
                      "," + std::string(text));
        return std::string(phase == "bad" ? "no such phase" : "");
      });
  EXPECT_FALSE(any);
  // A key alone stores 1, a string key stores its text, and either one sets Any.
  ASSERT_FALSE(d->Set("checkptr,pctab=pctoline"));
  EXPECT_EQ(checkptr, 1);
  EXPECT_EQ(pctab, "pctoline");
  EXPECT_TRUE(any);
  // The empty item between the commas is skipped. "ssa/opt/time=3" arrives as phase opt, flag
  // time, value 3 and text "3"; "ssa/lower" has no flag or value, so it arrives as flag debug,
  // value 1 and empty text.
  ASSERT_FALSE(d->Set("checkptr=2,,ssa/opt/time=3,ssa/lower"));
  EXPECT_EQ(checkptr, 2);
  EXPECT_EQ(ssa, (std::vector<std::string>{"opt/time=3,3", "lower/debug=1,"}));
  // A bad value or key comes back as an error, whereas a non-empty answer from the SSA handler
  // ends the process with status 2.
  EXPECT_EQ(d->Set("checkptr=x").Error(), "invalid debug value checkptr=x");
  EXPECT_EQ(d->Set("nosuch").Error(), "unknown debug key nosuch");
  EXPECT_EXIT((void)d->Set("ssa/bad"), testing::ExitedWithCode(2), "no such phase");

  // The pattern has the three lines directly after one another, so Any gets none. "pctab" is
  // padded to the eight characters of "checkptr" to align the help.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        (void)d->Set("help");
      },
      testing::ExitedWithCode(0),
      "<key> is one of:\n\n\tcheckptr\tinstrument unsafe pointer conversions\n"
      "\tpctab   \tprint named pc-value table\n\tssa/help\tprint help about SSA debugging\n");

  int x = 0;
  bool b = false;
  EXPECT_DEATH(objabi::NewDebugFlag({{"X", "", objabi::DebugField::Int, &x}}, nullptr),
               "debug.X is missing help text");
  // The message is matched as a regular expression, so its parentheses are escaped. Any is the one
  // field that may be a bool, and the one that needs no help text.
  EXPECT_DEATH(objabi::NewDebugFlag({{"B", "a flag", objabi::DebugField::Bool, &b}}, nullptr),
               "debug.B has invalid type bool \\(must be int or string\\)");
  EXPECT_DEATH(objabi::NewDebugFlag({{"Any", "", objabi::DebugField::Int, &x}}, nullptr),
               "debug.Any must have type bool");
}

} // namespace
