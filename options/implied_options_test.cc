// Implied options, through the handler set a compiler proper installs: its language's
// implied-option function for the rows of its languages, the common handler (which applies
// the common implied options) for common rows and the target handler for target rows. A
// trigger applies what it implies unless the user set it, whatever the order on the
// command line.
#include "options/implied_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "options/common_handler.h"
#include "options/target_rs6000.h"

namespace {

// The option arena lives for the whole process, as in the driver.
void init_obstack_once() {
  if (!option_obstack.chunk)
    option_obstack_init();
}

unsigned language_bit(const char* name) {
  for (unsigned bit = 0; bit < 16; bit++)
    if (std::string(option_language_names[bit]) == name)
      return 1u << bit;
  ADD_FAILURE() << "no language " << name;
  return 0;
}

struct compiler_proper {
  option_handler_fn language_handler;
  unsigned language_mask; // the languages whose rows reach the language handler
};

const compiler_proper cxx_proper = {cxx_handle_option_auto,
                                    language_bit("C++") | language_bit("ObjC++")};
const compiler_proper c_proper = {c_handle_option_auto, language_bit("C") | language_bit("ObjC")};
const compiler_proper d_proper = {d_handle_option_auto, language_bit("D")};
const compiler_proper lto_proper = {lto_handle_option_auto, language_bit("LTO")};

struct implied_run {
  option_values values;
  option_values explicit_set;
};

// Decodes the command line for the compiler's first language (with the common and target
// classes, as a compiler proper does) and reads every option with its handler set. The
// diagnostics context is set up by the environment in handle_test.cc.
implied_run run(const std::vector<const char*>& args, const compiler_proper& proper = cxx_proper) {
  init_obstack_once();
  option_handler_set handlers = {};
  handlers.handler_count = 3;
  handlers.handlers[0] = {proper.language_handler, proper.language_mask};
  handlers.handlers[1] = {common_handle_option, class_common};
  handlers.handlers[2] = {target_handle_option, class_target};
  const unsigned first_language = proper.language_mask & -proper.language_mask;
  const unsigned mask = first_language | class_common | class_target;

  implied_run r;
  init_options_struct(&r.values, &r.explicit_set);
  std::vector<const char*> argv = {"proper"};
  argv.insert(argv.end(), args.begin(), args.end());
  decoded_option* decoded;
  size_t count;
  decode_command_line(argv.size(), argv.data(), mask, &decoded, &count);
  for (size_t i = 1; i < count; i++) {
    EXPECT_EQ(decoded[i].error_bits, 0) << decoded[i].original_text;
    read_cmdline_option(&r.values, &r.explicit_set, &decoded[i], 0, mask, &handlers,
                        diagnostics::global_context);
  }
  free(decoded);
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

// Each language's rules reach its compiler: the trigger rows carry the languages whose
// handler applies them.
TEST(ImpliedOptions, EveryLanguageSeesItsTriggers) {
  EXPECT_EQ(run({"-Wpedantic"}, c_proper).values.warn_pointer_sign, 1);
  EXPECT_EQ(run({"-Wpedantic"}).values.warn_pointer_sign, 0);
  EXPECT_EQ(run({"-Wtraditional"}).values.warn_variadic_macros, 1);
  EXPECT_EQ(run({"-Wunused-variable"}, c_proper).values.warn_unused_const_variable, 1);
  EXPECT_EQ(run({"-Wextra"}, d_proper).values.warn_address, 1);
  EXPECT_EQ(run({"-Wall"}, lto_proper).values.warn_stringop_overflow, 2);
  // The common rules of -Wpedantic fire in every language.
  EXPECT_EQ(run({"-Wpedantic"}, d_proper).values.warn_expansion_to_defined, 1);
}

// -Werror=NAME turns the warning on as an error: what it implies becomes an error as well.
TEST(ImpliedOptions, ImpliedUnderWerrorAreErrors) {
  diagnostics::option_classifier& classifier = diagnostics::global_context->m_option_classifier;
  implied_run r = run({"-Werror=unused"});
  EXPECT_EQ(r.values.warn_unused_variable, 1);
  EXPECT_EQ(classifier.get_current_override(opt_Wunused), diagnostics::kind_error);
  EXPECT_EQ(classifier.get_current_override(opt_Wunused_variable), diagnostics::kind_error);
  EXPECT_EQ(classifier.get_current_override(opt_Wunused_label), diagnostics::kind_error);
  // Put back as warnings for the tests that follow.
  run({"-Wno-error=unused", "-Wno-error=unused-variable", "-Wno-error=unused-label"});
  EXPECT_EQ(classifier.get_current_override(opt_Wunused_variable), diagnostics::kind_warning);
}

// -W is the older spelling of -Wextra: it shares its variable and implies the same common
// options, with the same rules.
TEST(ImpliedOptions, OlderSpellingOfExtra) {
  implied_run r = run({"-W"});
  EXPECT_EQ(r.values.warn_extra, 1);
  EXPECT_EQ(r.values.warn_sign_compare, 1);
  EXPECT_EQ(r.values.warn_uninitialized, 1);
  EXPECT_EQ(r.values.warn_type_limits, 1);
  EXPECT_EQ(r.values.warn_maybe_uninitialized, 1); // through -Wuninitialized
  EXPECT_EQ(r.values.warn_unused_parameter, 0);
  EXPECT_EQ(r.explicit_set.warn_sign_compare, 0);
  EXPECT_EQ(run({"-W", "-Wunused"}).values.warn_unused_parameter, 1);
  EXPECT_EQ(run({"-Wunused", "-W"}).values.warn_unused_parameter, 1);
  EXPECT_EQ(run({"-Wno-type-limits", "-W"}).values.warn_type_limits, 0);
  EXPECT_EQ(run({"-W", "-Wno-type-limits"}).values.warn_type_limits, 0);
}

} // namespace
