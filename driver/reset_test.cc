// A reset puts back what a run changed: the environment, the tables, the specs and the
// counters, so a second run in the same process starts as the first did.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "diagnostics/context.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/environment.h"
#include "driver/named_specs.h"
#include "driver/prefixes.h"
#include "driver/spec_state.h"
#include "options/option_table.h"

namespace {

TEST(reset_driver_state, returns_to_the_initial_state) {
  diagnostics::global_context->initialize(static_cast<int>(option_count));
  driver::init_spec_list();
  const char* asm_default = driver::asm_spec;
  unsetenv("KOB_RESET_PROBE");
  driver::env_manager::setup(true, false);
  driver::env_manager::xput("KOB_RESET_PROBE=1");

  driver::worst_exit_status = 4;
  driver::pipe_signal_count = 1;
  driver::record_switch("c", 0, nullptr, true, true);
  driver::dump_dir = "out/";
  driver::dump_dir_length = 4;
  driver::compare_debug_mode = 1;
  driver::define_spec("asm", "-changed", true);
  driver::insert_prefix(&driver::program_search_list, "/tmp/x/", nullptr, 0, 0, 0);

  driver::reset_driver_state();

  EXPECT_EQ(std::getenv("KOB_RESET_PROBE"), nullptr);
  EXPECT_EQ(driver::worst_exit_status, 1);
  EXPECT_EQ(driver::pipe_signal_count, 0);
  EXPECT_TRUE(driver::switch_table.empty());
  EXPECT_EQ(driver::dump_dir, nullptr);
  EXPECT_EQ(driver::dump_dir_length, 0u);
  EXPECT_EQ(driver::compare_debug_mode, 0);
  EXPECT_STREQ(driver::asm_spec, asm_default);
  EXPECT_EQ(driver::program_search_list.plist, nullptr);
  driver::env_manager::setup(false, false);
}

} // namespace
