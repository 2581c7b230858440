// The PowerPC target handler through the ordinary option handling: each option is decoded
// from its text, its variable stored by the table, then the handler's side effects applied.
#include "options/target_rs6000.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "libpp/pretty-print/intl.h"

namespace {

// One diagnostics context for every test of this program (the other test files of
// options_finish_test rely on it too).
class context_environment : public ::testing::Environment {
public:
  void SetUp() override {
    // Plain apostrophes replace the quote marks used in messages, because the tests look for texts
    // such as '-mlong-double-96' spelled with them.
    open_quote = "'";
    close_quote = "'";
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  void TearDown() override { diagnostics::global_context->finish(); }
};
// Registered while static objects are initialised, before the tests are run. Googletest takes
// ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new context_environment);

// Used both to decode an option text and to handle it, so driver, common, target and language
// options are accepted alike.
constexpr unsigned all_classes = class_language_mask | class_driver | class_common | class_target;

class TargetOptions : public ::testing::Test {
protected:
  // Several tests call this again in mid-body to return both records to their starting state, so
  // it has to be repeatable.
  void SetUp() override {
    // The obstack is shared by the whole program and must be set up once, while this function runs
    // many times.
    if (!option_obstack.chunk)
      option_obstack_init();
    values = option_values_defaults;
    // All zero means that no option has been given yet; a set bit or field here later marks an
    // explicit choice.
    explicit_set = option_values{};
    // One handler is installed, for the target class. Options outside that class get no handler
    // side effects in these tests.
    handlers.handler_count = 1;
    handlers.handlers[0] = {target_handle_option, class_target};
  }
  // The split-stack test points the global record at this fixture's own values, which die with the
  // fixture; the pointer must not outlive them.
  void TearDown() override { set_global_values_record(nullptr); }

  // Handles each option in turn; the result of the last one. Messages go to stderr_text.
  bool handle(std::initializer_list<const char*> texts) {
    bool result = true;
    // One capture spans the whole list, so stderr_text holds the messages of this call and
    // replaces those of the call before.
    testing::internal::CaptureStderr();
    for (const char* text : texts) {
      // Laid out like a null-terminated argument vector, so the decoder finds no following word to
      // take as a separate argument.
      const char* elements[] = {text, nullptr};
      decoded_option d;
      decode_cmdline_option(elements, all_classes, &d);
      // An index of option_count or above names no table row. This catches a misspelled option in
      // a test instead of letting it pass unnoticed.
      EXPECT_LT(d.option_index, option_count) << text;
      // The result is overwritten for each option, so a failure of an earlier one in the list is
      // not seen by the caller.
      result = handle_decoded_option(&values, &explicit_set, &d, all_classes, 0, 0, &handlers,
                                     false, diagnostics::global_context);
    }
    stderr_text = testing::internal::GetCapturedStderr();
    return result;
  }

  option_values values;
  option_values explicit_set;
  option_handler_set handlers = {};
  std::string stderr_text;
};

TEST_F(TargetOptions, DebugMask) {
  // Masks follow the debug bits: all but stack is 0x7f - 1 = 0x7e, and cost alone is 16. An
  // unknown name is reported without its '!', and the bits gathered before it stay.
  struct {
    std::vector<const char*> options;
    int mask;
    const char* message; // "" for none
  } cases[] = {
      {{"-mdebug=all,!stack"}, 0x7e, ""},
      {{"-mdebug=!all"}, 0, ""},
      {{"-mdebug=stack,arg,reg,addr,cost,target,builtin"}, 0x7f, ""},
      {{"-mdebug=reg,foo"}, 4, "error: unknown '-mdebug-foo' switch"},
      {{"-mdebug=cost,!bar"}, 16, "error: unknown '-mdebug-bar' switch"},
      // Each -mdebug= starts again from nothing.
      {{"-mdebug=reg", "-mdebug=addr"}, 8, ""},
  };
  for (const auto& c : cases) {
    // The rows share one fixture, so the records are put back to the defaults before each.
    SetUp();
    bool ok = true;
    // Options go in one at a time so that a false result of any of them is kept. The call stands
    // left of && so that it runs even after a failure.
    for (const char* o : c.options)
      ok = handle({o}) && ok;
    // True is expected for unknown names too: they print an error, but the handler does not reject
    // the option.
    EXPECT_TRUE(ok) << c.options[0];
    EXPECT_EQ(values.target_debug_mask, c.mask) << c.options[0];
    if (*c.message)
      EXPECT_NE(stderr_text.find(c.message), std::string::npos) << stderr_text;
    else
      EXPECT_EQ(stderr_text, "") << c.options[0];
  }
}

TEST_F(TargetOptions, LongDoubleSize) {
  EXPECT_FALSE(handle({"-mlong-double-96"}));
  EXPECT_NE(stderr_text.find("error: unknown switch '-mlong-double-96'"), std::string::npos)
      << stderr_text;
  // The rejected 96 must not reach the variable, which still holds 128.
  EXPECT_EQ(values.target_long_double, 128);

  EXPECT_TRUE(handle({"-mlong-double-64"}));
  EXPECT_EQ(values.target_long_double, 64);
  // The size is 64 at this point, so choosing the long double format draws an error, yet the
  // handler still returns true.
  EXPECT_TRUE(handle({"-mabi=ieeelongdouble"}));
  EXPECT_NE(stderr_text.find("error: option '-mabi=ieeelongdouble' requires '-mlong-double-128'"),
            std::string::npos)
      << stderr_text;
  // With the size back at 128 the same kind of choice is silent. The order matters, as the check
  // looks at the size in force when the format option is handled.
  EXPECT_TRUE(handle({"-mlong-double-128", "-mabi=ibmlongdouble"}));
  EXPECT_EQ(stderr_text, "");
}

TEST_F(TargetOptions, IsaFlagSideEffects) {
  // -m64 brings in the gfxopt bit by itself when nothing was said about it.
  EXPECT_TRUE(handle({"-m64"}));
  EXPECT_TRUE(values.target_flags & isa_flag_powerpc_gfxopt);

  SetUp();
  // An explicit -mno-powerpc-gfxopt given first is respected: -m64 must not turn the bit back on.
  EXPECT_TRUE(handle({"-mno-powerpc-gfxopt", "-m64"}));
  EXPECT_FALSE(values.target_flags & isa_flag_powerpc_gfxopt);

  SetUp();
  // The negative form takes back just the relocatable bit and marks it explicit; the minimal TOC
  // bit and the ban on floating-point constants in the TOC, set by the positive form, remain.
  EXPECT_TRUE(handle({"-mrelocatable-lib", "-mno-relocatable-lib"}));
  EXPECT_TRUE(values.target_flags & isa_flag_minimal_toc);
  EXPECT_FALSE(values.target_flags & isa_flag_relocatable);
  EXPECT_TRUE(explicit_set.target_flags & isa_flag_relocatable);
  EXPECT_EQ(values.target_no_fp_in_toc, 1);

  SetUp();
  EXPECT_TRUE(handle({"-mrelocatable"}));
  EXPECT_TRUE(values.target_flags & isa_flag_relocatable);
  EXPECT_TRUE(values.target_flags & isa_flag_minimal_toc);
  EXPECT_EQ(values.target_no_fp_in_toc, 1);

  // -mfull-toc puts floating-point and sum constants back in the TOC.
  EXPECT_TRUE(handle({"-mfull-toc"}));
  // No reset came before -mfull-toc, so this bit is still on from -mrelocatable above; the option
  // changes the two constant settings and leaves the bit alone.
  EXPECT_TRUE(values.target_flags & isa_flag_minimal_toc);
  EXPECT_TRUE(explicit_set.target_flags & isa_flag_minimal_toc);
  EXPECT_EQ(values.target_no_fp_in_toc, 0);
  EXPECT_EQ(values.target_no_sum_in_toc, 0);

  // The later -mminimal-toc undoes the -mno-sum-in-toc before it, so the variable ends at 0.
  EXPECT_TRUE(handle({"-mno-sum-in-toc", "-mminimal-toc"}));
  EXPECT_EQ(values.target_no_sum_in_toc, 0);

  // The bare switches are shorthands that store a text in the variable of the recip list.
  EXPECT_TRUE(handle({"-mrecip"}));
  EXPECT_STREQ(values.target_recip_text, "default");
  EXPECT_TRUE(handle({"-mno-recip"}));
  EXPECT_STREQ(values.target_recip_text, "none");
}

TEST_F(TargetOptions, SplitStackFollowsTheGlobalRecord) {
  EXPECT_TRUE(values.target_flags & isa_flag_64bit); // the built-in default
  // The pointer is kept, so the -m32 handled below is seen by the hook without setting the record
  // again.
  set_global_values_record(&values);
  testing::internal::CaptureStderr();
  // Null can be passed for the values because the hook reads the global record instead.
  EXPECT_TRUE(powerpc_supports_split_stack(true, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // This call captures standard error itself, and googletest allows one capture at a time, so the
  // captures around it must be closed first.
  handle({"-m32"});
  testing::internal::CaptureStderr();
  // With report false the refusal is silent; the same question with report true prints the error.
  EXPECT_FALSE(powerpc_supports_split_stack(false, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(powerpc_supports_split_stack(true, nullptr));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "error: '-fsplit-stack' currently only supported on PowerPC64 Olm/Linux with "
                "olmlibc-2.18 or later"),
            std::string::npos);
}

TEST_F(TargetOptions, SmallHooks) {
  EXPECT_TRUE(valid_option_values_default(opt_mcpu_eq_, "").empty());
  const char* dir = ".";
  // Comparing two char pointers checks their addresses, so the hook has to hand back the very
  // pointer it was given, not an equal text.
  EXPECT_EQ(targetm_common.compute_multilib(nullptr, 0, dir, "", "", "", "", ""), dir);
  EXPECT_EQ(targetm_common.except_unwind_info(&values), 2);
  // Starting from zeros shows that the ones checked below come from the initialiser and not from
  // the defaults.
  option_values fresh = {};
  powerpc_option_init_struct(&fresh);
  EXPECT_EQ(fresh.flag_section_anchors, 1);
  EXPECT_EQ(fresh.flag_asynchronous_unwind_tables, 1);
}

TEST_F(TargetOptions, HandlerNeedsTheGlobalContextAndNoKind) {
  const char* elements[] = {"-m64", nullptr};
  decoded_option d;
  decode_cmdline_option(elements, all_classes, &d);
  // Errors of earlier tests would turn the report into "confused by earlier errors".
  diagnostics::global_context->m_diagnostic_counters = {};
  // The kind is 1 where the handler accepts only 0. The call runs in a child process, so its abort
  // leaves this program's state alone, and the text is matched against the child's standard error.
  EXPECT_DEATH(target_handle_option(&values, &explicit_set, &d, all_classes, 1, 0, &handlers,
                                    diagnostics::global_context, nullptr),
               "in target_handle_option");
}

} // namespace
