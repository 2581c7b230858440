// Implied options: a trigger applies what it implies unless the user set it, whatever the
// order on the command line.
#include "options/implied_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"

namespace {

// The option arena lives for the whole process, as in the driver.
void init_obstack_once() {
  if (!option_obstack.chunk)
    option_obstack_init();
}

constexpr unsigned all_classes = class_language_mask | class_driver | class_common | class_target |
                                 class_warning | class_optimization;

struct implied_run {
  option_values values = option_values_defaults;
  option_values explicit_set = {};
};

// The diagnostics context is set up by the environment in handle_test.cc.
implied_run run(const std::vector<const char*>& args) {
  init_obstack_once();
  option_handler_set handlers = {};
  handlers.handler_count = 2;
  handlers.handlers[0] = {common_handle_option_auto, all_classes};
  handlers.handlers[1] = {cxx_handle_option_auto, all_classes};
  implied_run r;
  for (const char* text : args) {
    const char* elements[] = {text, nullptr};
    decoded_option d;
    decode_cmdline_option(elements, all_classes, &d);
    EXPECT_EQ(d.error_bits, 0) << text;
    read_cmdline_option(&r.values, &r.explicit_set, &d, 0, all_classes, &handlers,
                        diagnostics::global_context);
  }
  return r;
}

std::string label(const std::vector<const char*>& args) {
  std::string s;
  for (const char* a : args)
    s += std::string(a) + " ";
  return s;
}

TEST(ImpliedOptions, UnusedParameterNeedsBothUnusedAndExtra) {
  const struct {
    std::vector<const char*> args;
    int expected;
  } cases[] = {
      {{"-Wextra"}, 0},
      {{"-Wextra", "-Wunused"}, 1},
      {{"-Wunused", "-Wextra"}, 1},
      {{"-Wno-unused-parameter", "-Wextra", "-Wunused"}, 0},
      {{"-Wextra", "-Wunused", "-Wno-unused-parameter"}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(c.args).values.warn_unused_parameter, c.expected) << label(c.args);
}

TEST(ImpliedOptions, ExplicitSettingWinsInEitherOrder) {
  EXPECT_EQ(run({"-Wextra"}).values.warn_sign_compare, 1);
  EXPECT_EQ(run({"-Wno-sign-compare", "-Wextra"}).values.warn_sign_compare, 0);
  EXPECT_EQ(run({"-Wextra", "-Wno-sign-compare"}).values.warn_sign_compare, 0);
  // An implied option is not marked as given.
  EXPECT_EQ(run({"-Wextra"}).explicit_set.warn_sign_compare, 0);
}

TEST(ImpliedOptions, ChainsAndValueRules) {
  // -Wall implies -Wunused, which implies -Wunused-variable; -Wall gives -Wformat=1, which
  // turns on the level-1 format warnings but not the level-2 ones.
  implied_run r = run({"-Wall"});
  EXPECT_EQ(r.values.warn_unused, 1);
  EXPECT_EQ(r.values.warn_unused_variable, 1);
  EXPECT_EQ(r.values.warn_format, 1);
  EXPECT_EQ(r.values.warn_format_security, 0);
  EXPECT_EQ(run({"-Wformat=2"}).values.warn_format_security, 1);
  EXPECT_EQ(run({"-Wno-all"}).values.warn_unused_variable, 0);
}

} // namespace
