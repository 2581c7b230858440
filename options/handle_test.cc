// Option handling: how each kind of variable is stored, what the explicit-set twin records,
// and how the handler chain is walked.
#include "options/handle.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"

namespace {

// The option arena lives for the whole process, as in the driver.
void init_obstack_once() {
  if (!option_obstack.chunk)
    option_obstack_init();
}

constexpr unsigned all_classes = class_language_mask | class_driver | class_common | class_target;

// One diagnostics context for every test of this program (implied_options_test.cc too).
class context_environment : public ::testing::Environment {
public:
  void SetUp() override { diagnostics::global_context->initialize(static_cast<int>(option_count)); }
  void TearDown() override { diagnostics::global_context->finish(); }
};
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new context_environment);

class OptionHandling : public ::testing::Test {
protected:
  void SetUp() override {
    init_obstack_once();
    values = option_values_defaults;
    explicit_set = option_values{};
  }

  decoded_option decode(const char* text) {
    const char* elements[] = {text, nullptr};
    decoded_option d;
    decode_cmdline_option(elements, all_classes, &d);
    return d;
  }

  bool handle(const char* text, bool generated = false) {
    decoded_option d = decode(text);
    EXPECT_LT(d.option_index, option_count) << text;
    EXPECT_EQ(d.error_bits, 0) << text;
    return handle_decoded_option(&values, &explicit_set, &d, all_classes, 0, 0, &handlers,
                                 generated, diagnostics::global_context);
  }

  option_values values;
  option_values explicit_set;
  option_handler_set handlers = {};
};

TEST_F(OptionHandling, StoresEachKindAndMarksTheTwin) {
  EXPECT_TRUE(handle("-fmax-errors=7"));
  EXPECT_EQ(values.flag_max_errors, 7);
  EXPECT_EQ(explicit_set.flag_max_errors, 1);

  EXPECT_TRUE(handle("-Wcast-align=strict")); // equal: the row's value
  EXPECT_EQ(values.warn_cast_align, 2);
  EXPECT_EQ(explicit_set.warn_cast_align, 1);

  // A size keeps the value in the twin too.
  EXPECT_TRUE(handle("-Walloc-size-larger-than=100"));
  EXPECT_EQ(values.warn_alloc_size_larger_than, 100);
  EXPECT_EQ(explicit_set.warn_alloc_size_larger_than, 100);

  // Deferred options pile up in order; the twin shares the list.
  EXPECT_TRUE(handle("-foffload-options=one"));
  EXPECT_TRUE(handle("-foffload-options=two"));
  ASSERT_NE(values.flag_offload_options, nullptr);
  ASSERT_EQ(values.flag_offload_options->length(), 2u);
  EXPECT_STREQ((*values.flag_offload_options)[1].argument, "two");
  EXPECT_EQ(explicit_set.flag_offload_options, values.flag_offload_options);
  vec_free(values.flag_offload_options);

  EXPECT_TRUE(handle("-fdiagnostics-color=never"));
  EXPECT_EQ(values.flag_diagnostics_color, 0);
  EXPECT_EQ(explicit_set.flag_diagnostics_color, 1);
}

TEST_F(OptionHandling, BitSetAndBitClearShareTheirMaskInTheTwin) {
  values.target_flags = 1 | 4;
  EXPECT_TRUE(handle("-m32"));
  EXPECT_EQ(values.target_flags, 4);
  EXPECT_EQ(explicit_set.target_flags & 1, 1);
  EXPECT_TRUE(handle("-m64"));
  EXPECT_EQ(values.target_flags, 5);
  EXPECT_EQ(explicit_set.target_flags, 1);
  // Given explicitly: the options whose bits the twin holds, not the others of the word.
  EXPECT_TRUE(option_given_explicitly(opt_m64, &explicit_set));
  EXPECT_TRUE(option_given_explicitly(opt_m32, &explicit_set));
  EXPECT_FALSE(option_given_explicitly(opt_mads, &explicit_set));
  EXPECT_FALSE(option_given_explicitly(opt_x, &explicit_set)); // no variable
}

TEST_F(OptionHandling, IntegerAbove32BitsIsRefusedAndLeavesTheVariable) {
  values.flag_max_errors = 3;
  EXPECT_FALSE(errors_seen());
  handle("-fmax-errors=3000000000");
  EXPECT_EQ(values.flag_max_errors, 3);
  EXPECT_EQ(explicit_set.flag_max_errors, 0);
  EXPECT_TRUE(errors_seen());
}

TEST_F(OptionHandling, GeneratedOptionsLeaveTheTwinAlone) {
  EXPECT_TRUE(apply_generated_option(&values, &explicit_set, opt_fmax_errors_eq_, nullptr, 9,
                                     all_classes, 0, 0, &handlers, true,
                                     diagnostics::global_context));
  EXPECT_EQ(values.flag_max_errors, 9);
  EXPECT_EQ(explicit_set.flag_max_errors, 0);
}

std::vector<std::string> calls;

template <int N, bool Result>
bool recording_handler(option_values*, option_values*, const decoded_option*, unsigned, int,
                       location_t, const option_handler_set*, diagnostics::context*, void (*)()) {
  calls.push_back("handler" + std::to_string(N));
  return Result;
}

TEST_F(OptionHandling, HandlersRunInOrderByMaskAndARefusalStopsTheChain) {
  // "-fmax-errors=" is a common option only.
  handlers.handler_count = 3;
  handlers.handlers[0] = {recording_handler<0, true>, class_driver};
  handlers.handlers[1] = {recording_handler<1, true>, class_common};
  handlers.handlers[2] = {recording_handler<2, true>, class_common | class_target};
  calls.clear();
  EXPECT_TRUE(handle("-fmax-errors=1"));
  EXPECT_EQ(calls, (std::vector<std::string>{"handler1", "handler2"}));

  handlers.handlers[1] = {recording_handler<1, false>, class_common};
  calls.clear();
  EXPECT_FALSE(handle("-fmax-errors=1"));
  EXPECT_EQ(calls, (std::vector<std::string>{"handler1"}));

  // No handler for the option's classes: only the variable is set.
  handlers.handler_count = 1;
  calls.clear();
  EXPECT_TRUE(handle("-fmax-errors=5"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(values.flag_max_errors, 5);
}

} // namespace
