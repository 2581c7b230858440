// What the tests of the spec interpreter, the braced tests and the specs files share: a
// fixture that resets the interpreter's process-wide state, records each command line the
// interpreter would run instead of starting programs, and renders argument words so that
// empty words and words with blanks stay visible ("[a][b c][]").
#pragma once

#include <gtest/gtest.h>

#include "driver/compiler_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/context.h"
#include "driver/command.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "driver/temp_queue.h"
#include "options/option_table.h"

namespace spec_test {

using namespace driver;

// Fatal errors end the process with status 1 after "fatal error: " and the message.
#define EXPECT_SPEC_FATAL(statement, message)                                                      \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "fatal error: " message)

inline std::vector<std::string>& recorded_commands() {
  static std::vector<std::string> commands;
  return commands;
}

inline std::string render(const std::vector<const char*>& words) {
  std::string text;
  for (const char* word : words)
    text += std::string("[") + (word ? word : "(null)") + "]";
  return text;
}

inline int record_command() {
  recorded_commands().push_back(render(argument_buffer));
  return 0;
}

inline int failing_command() {
  recorded_commands().push_back(render(argument_buffer));
  return -1;
}

inline bool queued(temp_file_queue* queue, const std::string& name) {
  for (; queue; queue = queue->next)
    if (name == queue->name)
      return true;
  return false;
}

class SpecTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Once per process: initialising again would add a second text sink.
    if (diagnostics::global_context->num_sinks() == 0)
      diagnostics::global_context->initialize(static_cast<int>(option_count));
  }

  void SetUp() override {
    char dir[] = "/tmp/kob-spec-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    directory = dir;
    reset_spec_interp_state();
    reset_command_tables();
    set_command_runner_for_testing(record_command);
    recorded_commands().clear();
    collected_linker_options.clear();
    collected_assembler_options.clear();
    collected_preprocessor_options.clear();
    output_names.assign(2, nullptr);
    current_input = current_input_state{};
    use_pipes = false;
    save_temps_mode = 0;
    combine_all_inputs = false;
    response_files_enabled = false;
    dump_dir = dump_base = dump_base_ext = aux_base = nullptr;
    dump_dir_length = aux_base_length = 0;
    dump_dir_dash_added = false;
    compare_debug_mode = 0;
    verbose_requested = false;
    empty_queue(always_remove_queue);
    empty_queue(failure_remove_queue);
  }

  void TearDown() override {
    set_command_runner_for_testing(nullptr);
    // Temporary names and response files live in the process's temporary directory.
    for (temp_name_entry* entry = temp_name_memory; entry; entry = entry->next)
      if (entry->filename)
        unlink(entry->filename);
    remove_queued_files(always_remove_queue);
    reset_spec_interp_state();
    clear_prefix_list(&startfile_search_list);
    clear_prefix_list(&include_search_list);
    std::string command = "rm -rf '" + directory + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  // Adds a switch as command processing records it: TEXT without its "-".
  static void add_switch(const char* text, std::vector<const char*> arguments = {},
                         bool known = true) {
    record_switch(text, arguments.size(), arguments.data(), false, known);
  }

  // Makes NAME the current input, as per-input compilation does.
  static void set_input(const char* name, int index = 0) {
    current_input = current_input_state{};
    set_input_file(name);
    current_input.index = index;
  }

  // The words expand_spec builds for SPEC.
  static std::string expand(const char* spec) {
    EXPECT_EQ(expand_spec(spec, nullptr), 0) << spec;
    return render(argument_buffer);
  }

  std::string make_file(const std::string& relative, const char* text = "") {
    std::string path = directory + "/" + relative;
    std::string parent = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + parent + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    FILE* f = fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
    return path;
  }

  std::string directory;
};

} // namespace spec_test
