// The -O prescan and the options each level implies, seen through a recording applier and
// through the plain variable store.
#include "options/opt_levels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
class recording_applier final : public generated_option_applier {
public:
  std::map<std::string, int64_t> last;
  void apply(size_t index, const char* argument, int64_t value, unsigned, location_t) override {
    EXPECT_EQ(argument, nullptr);
    last[option_table[index].option_text] = value;
  }
};

class recording_reporter final : public options::decode_error_reporter {
public:
  std::vector<std::string> errors;
  void error(location_t, const char* text) override { errors.push_back(text); }
  void note(location_t, const char*) override {}
  [[noreturn]] void fatal(location_t, const char*) override { abort(); }
};

class OptLevels : public ::testing::Test {
protected:
  void SetUp() override {
    options::set_decode_error_reporter(&reporter);
    values = option_values_defaults;
    memset(&explicit_set, 0, sizeof explicit_set);
  }
  void TearDown() override { options::set_decode_error_reporter(nullptr); }

  optimization_levels run(std::vector<const char*> arguments, generated_option_applier& applier) {
    decoded d(arguments);
    optimization_levels levels;
    apply_optimization_defaults(&values, &explicit_set, &levels, d.options, d.count, 0, cxx_mask,
                                applier);
    return levels;
  }

  recording_reporter reporter;
  option_values values;
  option_values explicit_set;
};

const char* const bad_level =
    "argument to '-O' should be a non-negative integer, 'g', 's', 'z' or 'fast'";

TEST_F(OptLevels, Prescan) {
  struct {
    std::vector<const char*> arguments;
    optimization_levels expected; // level, debug, fast, size
    bool error;
  } const cases[] = {
      {{}, {0, 0, 0, 0}, false},
      {{"-O"}, {1, 0, 0, 0}, false},
      {{"-O0"}, {0, 0, 0, 0}, false},
      {{"-O3", "-O1"}, {1, 0, 0, 0}, false},
      {{"-O999"}, {255, 0, 0, 0}, false},
      {{"-O99999999999999999999999"}, {255, 0, 0, 0}, false},
      {{"--optimize=2"}, {2, 0, 0, 0}, false},
      {{"-Os"}, {2, 0, 0, 1}, false},
      {{"-Oz"}, {2, 0, 0, 2}, false},
      {{"-Ofast"}, {3, 0, 1, 0}, false},
      {{"-Og"}, {1, 1, 0, 0}, false},
      {{"-Os", "-O2"}, {2, 0, 0, 0}, false},
      {{"-Ofast", "-Og"}, {1, 1, 0, 0}, false},
      {{"-O3", "-Ox"}, {3, 0, 0, 0}, true},
      {{"-Os", "-O-1"}, {2, 0, 0, 1}, true},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* a : c.arguments)
      trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    reporter.errors.clear();
    recording_applier applier;
    optimization_levels levels = run(c.arguments, applier);
    EXPECT_EQ(levels.optimize_level, c.expected.optimize_level);
    EXPECT_EQ(levels.optimize_debug, c.expected.optimize_debug);
    EXPECT_EQ(levels.optimize_fast, c.expected.optimize_fast);
    EXPECT_EQ(levels.optimize_size, c.expected.optimize_size);
    EXPECT_EQ(reporter.errors,
              c.error ? std::vector<std::string>{bad_level} : std::vector<std::string>{});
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
    recording_applier applier;
    run(level, applier);
    applied.push_back(applier.last);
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

TEST_F(OptLevels, VariableStoreKeepsExplicitSettings) {
  // -fno-gcse and --param=max-fields-for-field-sensitive=7 on the command line, in either
  // order around -O2.
  for (bool before : {true, false}) {
    SetUp();
    values.flag_gcse = 0;
    explicit_set.flag_gcse = 1;
    values.param_max_fields_for_field_sensitive = 7;
    explicit_set.param_max_fields_for_field_sensitive = 1;
    option_variable_applier applier(&values, &explicit_set);
    int auto_insns = values.param_max_inline_insns_auto;
    if (before)
      run({"-fno-gcse", "-O2"}, applier);
    else
      run({"-O2", "-fno-gcse"}, applier);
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
    recording_applier applier;
    run(c.arguments, applier);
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
  recording_applier applier;
  run({"-fopenacc", "-Og"}, applier);
  EXPECT_EQ(values.flag_ipa_pta, 0);
  EXPECT_EQ(values.param_max_combine_insns, 4);
}

TEST_F(OptLevels, BadRowsFailChecks) {
  recording_applier applier;
  optimization_levels o2{2, 0, 0, 0};
  EXPECT_DEATH(maybe_default_option(o2, {12, row("-fgcse"), nullptr, 1}, cxx_mask, 0, applier),
               "maybe_default_option");
  EXPECT_DEATH(maybe_default_option(o2, {0, row("-fgcse"), nullptr, 1}, cxx_mask, 0, applier),
               "maybe_default_option");
  optimization_levels size_at_3{3, 0, 0, 1};
  EXPECT_DEATH(
      maybe_default_option(size_at_3, {1, row("-fgcse"), nullptr, 1}, cxx_mask, 0, applier),
      "maybe_default_option");
}

} // namespace
