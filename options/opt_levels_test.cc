// The -O prescan and the options each level implies: which options each level applies
// (seen by a handler that records them), and what a compiler proper's handler set makes of
// them.
#include "options/opt_levels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "options/common_handler.h"
#include "options/handler_test_support.h"
#include "options/implied_options.h"
#include "options/target_rs6000.h"

namespace {

unsigned lang_bit(const char* name) {
  for (unsigned i = 0; i < 16; i++)
    if (strcmp(option_language_names[i], name) == 0)
      return 1u << i;
  ADD_FAILURE() << "no language " << name;
  return 0;
}
const unsigned cxx_mask = lang_bit("C++") | class_common | class_target | class_driver;

size_t row(const char* text) {
  for (size_t i = 0; i < option_count; i++)
    if (strcmp(option_table[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

struct decoded {
  decoded_option* options = nullptr;
  size_t count = 0;
  explicit decoded(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "olm++");
    decode_command_line(arguments.size(), arguments.data(), cxx_mask, &options, &count);
  }
  ~decoded() { free(options); }
};

// Remembers the last value applied to each option.
std::map<std::string, int64_t> applied_values;
bool record(option_values*, option_values*, const decoded_option* decoded, unsigned, int,
            location_t, const option_handler_set*, diagnostics::context*, void (*)()) {
  EXPECT_EQ(decoded->argument, nullptr);
  applied_values[option_table[decoded->option_index].option_text] = decoded->value;
  return true;
}

const option_handler_set& recording_handlers() {
  static const option_handler_set set = [] {
    option_handler_set s = {};
    s.handler_count = 1;
    s.handlers[0] = {record, ~0u};
    return s;
  }();
  return set;
}

// What a C++ compiler proper installs: its language handler (here only its implied
// options), the common handler and the target handler.
const option_handler_set& compiler_handlers() {
  static const option_handler_set set = [] {
    option_handler_set s = {};
    s.handler_count = 3;
    s.handlers[0] = {cxx_handle_option_auto, lang_bit("C++") | lang_bit("ObjC++")};
    s.handlers[1] = {common_handle_option, class_common};
    s.handlers[2] = {target_handle_option, class_target};
    return s;
  }();
  return set;
}

class OptLevels : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!option_obstack.chunk)
      option_obstack_init();
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  static void TearDownTestSuite() { diagnostics::global_context->finish(); }
  void SetUp() override {
    values = option_values_defaults;
    memset(&explicit_set, 0, sizeof explicit_set);
  }

  // Applies the defaults of the -O options; what stderr received comes back.
  std::string run(std::vector<const char*> arguments,
                  const option_handler_set& handlers = recording_handlers()) {
    decoded d(arguments);
    applied_values.clear();
    testing::internal::CaptureStderr();
    apply_optimization_defaults(&values, &explicit_set, d.options, d.count, 0, cxx_mask, &handlers,
                                diagnostics::global_context);
    return with_plain_quotes(testing::internal::GetCapturedStderr());
  }

  option_values values;
  option_values explicit_set;
};

const char* const bad_level = "error: argument to '-O' should be a non-negative integer, 'g', "
                              "'s', 'z' or 'fast'\n";

TEST_F(OptLevels, Prescan) {
  struct {
    std::vector<const char*> arguments;
    int level, debug, fast, size;
    bool error;
  } const cases[] = {
      {{}, 0, 0, 0, 0, false},
      {{"-O"}, 1, 0, 0, 0, false},
      {{"-O0"}, 0, 0, 0, 0, false},
      {{"-O3", "-O1"}, 1, 0, 0, 0, false},
      {{"-O999"}, 255, 0, 0, 0, false},
      {{"-O99999999999999999999999"}, 255, 0, 0, 0, false},
      {{"--optimize=2"}, 2, 0, 0, 0, false},
      {{"-Os"}, 2, 0, 0, 1, false},
      {{"-Oz"}, 2, 0, 0, 2, false},
      {{"-Ofast"}, 3, 0, 1, 0, false},
      {{"-Og"}, 1, 1, 0, 0, false},
      {{"-Os", "-O2"}, 2, 0, 0, 0, false},
      {{"-Ofast", "-Og"}, 1, 1, 0, 0, false},
      {{"-O3", "-Ox"}, 3, 0, 0, 0, true},
      {{"-Os", "-O-1"}, 2, 0, 0, 1, true},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* a : c.arguments)
      trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    SetUp();
    std::string messages = run(c.arguments);
    EXPECT_EQ(values.optimize_level, c.level);
    EXPECT_EQ(values.optimize_debug, c.debug);
    EXPECT_EQ(values.optimize_fast, c.fast);
    EXPECT_EQ(values.optimize_size, c.size);
    if (c.error)
      EXPECT_NE(messages.find(bad_level), std::string::npos) << messages;
    else
      EXPECT_EQ(messages, "");
  }
}

// The value each level leaves an option at; "-" where the option is not applied at all.
TEST_F(OptLevels, ImpliedOptionsByLevel) {
  const std::vector<std::vector<const char*>> levels = {{"-O0"}, {"-O1"}, {"-Og"}, {"-O2"},
                                                        {"-Os"}, {"-Oz"}, {"-O3"}, {"-Ofast"}};
  struct {
    const char* option;
    const char* values; // at -O0 -O1 -Og -O2 -Os -Oz -O3 -Ofast
  } const cases[] = {
      // The shared table, one option of each condition.
      {"-fomit-frame-pointer", "0 1 1 1 1 1 1 1"},
      {"-fvar-tracking", "0 1 1 1 1 1 1 1"},
      {"-fdse", "0 1 0 1 1 1 1 1"},
      {"-ftree-sra", "0 1 0 1 1 1 1 1"},
      {"-fgcse", "0 0 0 1 1 1 1 1"},
      {"-flate-combine-instructions", "0 0 0 1 1 1 1 1"},
      {"-falign-functions", "0 0 0 1 0 0 1 1"},
      {"-fschedule-insns", "0 0 0 1 0 0 1 1"},
      {"-fgcse-after-reload", "0 0 0 0 0 0 1 1"},
      {"-fversion-loops-for-strides", "0 0 0 0 0 0 1 1"},
      {"-ffast-math", "0 0 0 0 0 0 0 1"},
      {"-fallow-store-data-races", "0 0 0 0 0 0 0 1"},
      {"-fsemantic-interposition", "1 1 1 1 1 1 1 0"},
      // Options that reject a negative form and parameters are left alone where their
      // condition does not hold; the level-3 cost model replaces the level-2 one.
      {"-fvect-cost-model=", "- - - -3 -3 -3 -1 -1"},
      {"-freorder-blocks-algorithm=", "- - - 1 - - 1 1"},
      {"-fopenmp-target-simd-clone=", "- - - 2 - - 2 2"},
      {"--param=max-inline-insns-auto=", "- - - - - - 30 30"},
      {"--param=early-inlining-insns=", "- - - - - - 14 14"},
      {"--param=inline-heuristics-hint-percent=", "- - - - - - 600 600"},
      {"--param=inline-min-speedup=", "- - - - - - 15 15"},
      {"--param=max-inline-insns-single=", "- - - - - - 200 200"},
      // The target's table.
      {"-fsplit-wide-types-early", "1 1 1 1 1 1 1 1"},
      {"-fsched-pressure", "0 1 1 1 1 1 1 1"},
      {"-free", "0 0 0 1 1 1 1 1"},
      {"-funroll-loops", "0 0 0 1 0 0 1 1"},
      {"-munroll-only-small-loops", "0 0 0 1 0 0 1 1"},
      {"-frename-registers", "0 0 0 0 0 0 0 0"},
      {"--param=max-grow-copy-bb-insns=", "16 16 16 16 16 16 16 16"},
  };
  std::vector<std::map<std::string, int64_t>> applied;
  for (const auto& level : levels) {
    SetUp();
    run(level);
    applied.push_back(applied_values);
  }
  for (const auto& c : cases) {
    std::istringstream expected(c.values);
    for (size_t i = 0; i < levels.size(); i++) {
      std::string want;
      expected >> want;
      auto it = applied[i].find(c.option);
      std::string got = it == applied[i].end() ? "-" : std::to_string(it->second);
      EXPECT_EQ(got, want) << c.option << " at " << levels[i][0];
    }
  }
}

// Every row of both tables names an existing option with a known condition, and the
// shared table's rows of one condition stand together.
TEST_F(OptLevels, TablesAreWellFormed) {
  int last_condition = 0;
  std::map<int, int> runs;
  size_t rows = 0;
  for (const default_option_row* r = common_default_options; r->condition; r++, rows++) {
    EXPECT_LT(r->option_index, option_count);
    if (r->condition != last_condition)
      runs[r->condition]++;
    last_condition = r->condition;
  }
  EXPECT_EQ(rows, 113u);
  for (const auto& [condition, count] : runs)
    EXPECT_EQ(count, 1) << "condition " << condition;
}

TEST_F(OptLevels, ExplicitSettingsWin) {
  // -fno-gcse and --param=max-fields-for-field-sensitive=7 on the command line, in either
  // order around -O2.
  for (bool before : {true, false}) {
    SetUp();
    values.flag_gcse = 0;
    explicit_set.flag_gcse = 1;
    values.param_max_fields_for_field_sensitive = 7;
    explicit_set.param_max_fields_for_field_sensitive = 1;
    int auto_insns = values.param_max_inline_insns_auto;
    if (before)
      run({"-fno-gcse", "-O2"}, compiler_handlers());
    else
      run({"-O2", "-fno-gcse"}, compiler_handlers());
    EXPECT_EQ(values.flag_gcse, 0);
    EXPECT_EQ(values.flag_gcse_after_reload, 0);
    EXPECT_EQ(values.flag_align_functions, 1);
    EXPECT_EQ(values.flag_vect_cost_model, -3);
    EXPECT_EQ(values.flag_rename_registers, 0);
    EXPECT_EQ(values.param_max_grow_copy_bb_insns, 16);
    EXPECT_EQ(values.param_max_inline_insns_auto, auto_insns);
    EXPECT_EQ(values.param_max_fields_for_field_sensitive, 7);
  }
}

// The rows go through the handlers: -Ofast's -ffast-math brings the whole family, and the
// implied options of what a level turns on follow it.
TEST_F(OptLevels, DefaultsRunTheHandlers) {
  run({"-Ofast"}, compiler_handlers());
  EXPECT_EQ(values.flag_fast_math, 1);
  EXPECT_EQ(values.flag_unsafe_math_optimizations, 1);
  EXPECT_EQ(values.flag_finite_math_only, 1);
  EXPECT_EQ(values.flag_associative_math, 1);
  EXPECT_EQ(values.flag_reciprocal_math, 1);
  EXPECT_EQ(values.flag_math_errno, 0);
  EXPECT_EQ(values.flag_trapping_math, 0);
  // Implied options are not given explicitly.
  EXPECT_EQ(explicit_set.flag_fast_math, 0);
  EXPECT_EQ(explicit_set.flag_unsafe_math_optimizations, 0);
  SetUp();
  run({"-O3"}, compiler_handlers());
  EXPECT_EQ(values.flag_fast_math, 0);
  EXPECT_EQ(values.flag_unsafe_math_optimizations, 0);
  EXPECT_EQ(values.flag_math_errno, 1);
}

TEST_F(OptLevels, LevelDependentParameters) {
  struct {
    std::vector<const char*> arguments;
    int max_fields, min_crossjump, max_combine, ipa_pta;
  } const cases[] = {
      {{"-O1"}, -1, -1, -1, -1},
      {{"-O2"}, 100, -1, -1, -1},
      {{"-Os"}, 100, 1, -1, -1},
      {{"-Og"}, -1, -1, 2, -1},
      {{"-fopenacc"}, -1, -1, -1, 1},
      // Decoding drops an option that a later negative form cancels.
      {{"-fopenacc", "-fno-openacc"}, -1, -1, -1, -1},
      {{"-fno-openacc"}, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.arguments.back());
    values.param_max_fields_for_field_sensitive = -1;
    values.param_min_crossjump_insns = -1;
    values.param_max_combine_insns = -1;
    values.flag_ipa_pta = -1;
    run(c.arguments);
    EXPECT_EQ(values.param_max_fields_for_field_sensitive, c.max_fields);
    EXPECT_EQ(values.param_min_crossjump_insns, c.min_crossjump);
    EXPECT_EQ(values.param_max_combine_insns, c.max_combine);
    EXPECT_EQ(values.flag_ipa_pta, c.ipa_pta);
  }
  // What the command line set stays.
  values.flag_ipa_pta = 0;
  explicit_set.flag_ipa_pta = 1;
  values.param_max_combine_insns = 4;
  explicit_set.param_max_combine_insns = 1;
  run({"-fopenacc", "-Og"}, compiler_handlers());
  EXPECT_EQ(values.flag_ipa_pta, 0);
  EXPECT_EQ(values.param_max_combine_insns, 4);
}

// Without a live diagnostics context, as death tests run.
TEST(OptLevelChecks, BadRowsFailChecks) {
  option_values values = option_values_defaults;
  option_values explicit_set = {};
  values.optimize_level = 2;
  const option_handler_set* handlers = &recording_handlers();
  EXPECT_DEATH(maybe_default_option(&values, &explicit_set, {12, row("-fgcse"), nullptr, 1},
                                    cxx_mask, 0, handlers, nullptr),
               "maybe_default_option");
  EXPECT_DEATH(maybe_default_option(&values, &explicit_set, {0, row("-fgcse"), nullptr, 1},
                                    cxx_mask, 0, handlers, nullptr),
               "maybe_default_option");
  values.optimize_level = 3;
  values.optimize_size = 1;
  EXPECT_DEATH(maybe_default_option(&values, &explicit_set, {1, row("-fgcse"), nullptr, 1},
                                    cxx_mask, 0, handlers, nullptr),
               "maybe_default_option");
}

} // namespace
