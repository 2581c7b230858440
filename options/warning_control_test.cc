// Warning option control called directly: the classification it leaves in the context, the
// variables it turns on, its argument checks, its log line, and the option names shown
// beside diagnostics.
#include "options/warning_control.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "diagnostics/logging.h"
#include "libutil/memory.h"
#include "options/handler_test_support.h"

namespace {

// Passed as the language mask of each call, so language, common and target options are in scope.
constexpr unsigned all_classes = class_language_mask | class_common | class_target;

class WarningControl : public handler_test {
protected:
  void SetUp() override {
    if (!option_obstack.chunk)
      option_obstack_init();
    // Both records start afresh for each test: values from the defaults, the explicit marks from
    // zero.
    values = option_values_defaults;
    explicit_set = option_values{};
  }
  // Gives the kind that reclassification left for the option, or kind_unspecified where there was
  // none.
  diagnostics::diagnostic_kind override_of(size_t index) {
    return diagnostics::global_context->m_option_classifier.get_current_override(
        static_cast<int>(index));
  }
  // Runs one request at location 0 and returns what it printed, with plain quotes so that expected
  // texts can be written in ASCII. Passing a null context leaves the classification step out.
  std::string control(size_t index, int kind, const char* arg, bool enable,
                      diagnostics::context* dc = diagnostics::global_context) {
    testing::internal::CaptureStderr();
    control_warning_option(index, kind, arg, enable, 0, all_classes, &handlers, &values,
                           &explicit_set, dc);
    return with_plain_quotes(testing::internal::GetCapturedStderr());
  }

  option_values values;
  option_values explicit_set;
  // Left empty, so no class handler adds side effects and the variables change through the option
  // table alone.
  option_handler_set handlers = {};
};

TEST_F(WarningControl, AliasUsesTargetAndAliasArgument) {
  EXPECT_EQ(control(opt_Wstrict_aliasing, diagnostics::kind_error, nullptr, true), "");
  // The override is looked up under the joined option, because the alias was resolved before the
  // reclassification.
  EXPECT_EQ(override_of(opt_Wstrict_aliasing_eq_), diagnostics::kind_error);
  // No argument was passed; the 3 comes from the alias row.
  EXPECT_EQ(values.warn_strict_aliasing, 3);
  EXPECT_EQ(explicit_set.warn_strict_aliasing, 1);
}

TEST_F(WarningControl, RemovedAndIgnoredChangeNothing) {
  // One option that was removed and one that is ignored; both requests end silently although
  // enabling was asked for.
  for (size_t index : {opt_Wmudflap, opt_Wchkp}) {
    EXPECT_EQ(control(index, diagnostics::kind_error, nullptr, true), "");
    EXPECT_EQ(override_of(index), diagnostics::kind_unspecified);
  }
}

TEST_F(WarningControl, DisablingRequestOnlyReclassifies) {
  // Set to 0 first, so that a stray enabling would show as 1.
  values.warn_unused_parameter = 0;
  control(opt_Wunused_parameter, diagnostics::kind_warning, nullptr, false);
  EXPECT_EQ(override_of(opt_Wunused_parameter), diagnostics::kind_warning);
  EXPECT_EQ(values.warn_unused_parameter, 0);
  // The explicit mark stays clear too, so a later option that implies this warning does not take
  // it for the user's choice.
  EXPECT_EQ(explicit_set.warn_unused_parameter, 0);
}

TEST_F(WarningControl, ArgumentChecks) {
  // A null and an empty argument must both read as missing. "lots" fails as a number, while "most"
  // fails the look-up in an enumeration and is named in the message.
  struct {
    size_t index;
    const char* arg;
    const char* message;
  } cases[] = {
      {opt_Wstack_usage_eq_, nullptr, "missing argument to '-Wstack-usage='"},
      {opt_Wstack_usage_eq_, "", "missing argument to '-Wstack-usage='"},
      {opt_Wstack_usage_eq_, "lots",
       "argument to '-Wstack-usage=' should be a non-negative integer optionally followed by a "
       "size unit"},
      {opt_Waligned_new_eq_, "most", "argument 'most' to '-Waligned-new' not recognized"},
  };
  for (const auto& c : cases) {
    // The rows do not reset the fixture, so each is compared with the values just before it.
    option_values before = values;
    std::string messages = control(c.index, diagnostics::kind_error, c.arg, true);
    EXPECT_NE(messages.find(c.message), std::string::npos)
        << option_table[c.index].option_text << ": " << messages;
    // Both variables are checked for every row, so a value written to the wrong option would be
    // noticed as well.
    EXPECT_EQ(values.warn_stack_usage, before.warn_stack_usage);
    EXPECT_EQ(values.warn_aligned_new, before.warn_aligned_new);
    // The classification stays in force.
    EXPECT_EQ(override_of(c.index), diagnostics::kind_error);
  }
}

TEST_F(WarningControl, EnablingAppliesTheArgument) {
  // The byte-size suffix is applied: 2 * 1024 = 2048.
  EXPECT_EQ(control(opt_Wstack_usage_eq_, diagnostics::kind_error, "2KiB", true), "");
  EXPECT_EQ(values.warn_stack_usage, 2048);
  // The text "global" is looked up in the option's value list and stored as its number, 1.
  EXPECT_EQ(control(opt_Waligned_new_eq_, diagnostics::kind_error, "global", true), "");
  EXPECT_EQ(values.warn_aligned_new, 1);
  EXPECT_EQ(explicit_set.warn_aligned_new, 1);
}

TEST_F(WarningControl, WithoutContextOnlyTheOptionIsApplied) {
  // The explicit null overrides the default context of the helper, so just the option itself is
  // applied.
  control(opt_Wunused_macros, diagnostics::kind_warning, nullptr, true, nullptr);
  // The helper reads the global context, which shows that the call did not fall back to it when
  // given none.
  EXPECT_EQ(override_of(opt_Wunused_macros), diagnostics::kind_unspecified);
  EXPECT_EQ(values.warn_unused_macros, 1);
}

TEST_F(WarningControl, LogsTheClassification) {
  diagnostics::context& dc = *diagnostics::global_context;
  FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  // The log file is passed with false because this test goes on using it and closes it itself; it
  // must still be open after the logger is deleted.
  dc.m_logger = new diagnostics::diagnostics_logger(
      new diagnostics::output_file(log, false, strdup_or_exit("log"), true));
  // Enabling is off, so the reclassification is the one action that can write to the log.
  control(opt_Wunused_label, diagnostics::kind_error, nullptr, false);
  // The logger goes before the file is read back, and the pointer is cleared at once, since the
  // context outlives this test and must not keep a dangling logger.
  delete dc.m_logger;
  dc.m_logger = nullptr;
  std::rewind(log);
  // One line is read and compared whole; fgets keeps the line end, hence the \n in the expected
  // text.
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
  std::fclose(log);
  EXPECT_EQ(std::string(line), "diagnostics::context::classify_diagnostics (option_id: " +
                                   std::to_string(opt_Wunused_label) +
                                   ", new_kind: error, where: 0)\n");
}

using WarningOptionName = handler_test;

TEST_F(WarningOptionName, Table) {
  diagnostics::context& dc = *diagnostics::global_context;
  // Rows 1 and 2 show that a warning and a pedwarn turned into errors get the -Werror= form, while
  // row 4, an error from the start, keeps the plain name. The rows with index 0 depend on the
  // werror flag: without it there is no name, and an original error has none even with it.
  struct {
    size_t index;
    int issued, final_kind;
    bool werror;
    const char* name; // null: none
  } cases[] = {
      {opt_Wunused, diagnostics::kind_warning, diagnostics::kind_error, false, "-Werror=unused"},
      {opt_Wunused, diagnostics::kind_pedwarn, diagnostics::kind_error, false, "-Werror=unused"},
      {opt_Wunused, diagnostics::kind_warning, diagnostics::kind_warning, false, "-Wunused"},
      {opt_Wunused, diagnostics::kind_error, diagnostics::kind_error, false, "-Wunused"},
      {0, diagnostics::kind_warning, diagnostics::kind_error, true, "-Werror"},
      {0, diagnostics::kind_note, diagnostics::kind_warning, true, "-Werror"},
      {0, diagnostics::kind_warning, diagnostics::kind_error, false, nullptr},
      {0, diagnostics::kind_error, diagnostics::kind_error, true, nullptr},
  };
  for (const auto& c : cases) {
    // The flag lives in the shared context, so it is set for each row and cleared after the loop
    // for the tests that follow.
    dc.m_warning_as_error_requested = c.werror;
    char* name = warning_option_name(c.index, c.issued, c.final_kind, &dc);
    if (c.name)
      EXPECT_STREQ(name, c.name) << c.index << " " << c.issued << " " << c.final_kind;
    else
      EXPECT_EQ(name, nullptr) << c.index << " " << c.issued << " " << c.final_kind;
    // The name is a heap text owned by the caller; freeing a null one is harmless.
    std::free(name);
  }
  dc.m_warning_as_error_requested = false;
}

} // namespace
