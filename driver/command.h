// The driver's working tables: every kept switch (for the specs to test and pass on) and
// every input in command-line order, filled by process_command from the decoded options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "options/decode.h"
#include "options/option_table.h"

class option_suggester;

namespace driver {

struct switch_entry {
  const char* text;       // first canonical element without its leading '-'
  const char** arguments; // null, or a null-terminated copy
  uint32_t live_condition;
  bool known;
  bool validated;
  bool ordering;
};

struct compiler_entry;

struct input_file_entry {
  const char* name;
  const char* language; // null: by suffix; "*": straight to the linker
  const compiler_entry* compiler;
  bool compiled;
  bool preprocessed;
  bool artificial;
};

extern std::vector<switch_entry> switch_table;
extern std::vector<input_file_entry> input_table;
extern int added_library_count;
// The directory of the programs the driver runs, when the installation was moved.
extern const char* relocated_libexec_prefix;

// The process-wide option values of the run and their explicit-set twin.
extern option_values global_options;
extern option_values global_options_set;

// Copies text and the argument words (count may be 0).
void record_switch(const char* text, size_t argument_count, const char* const* arguments,
                   bool validated, bool known);
void add_input_file(const char* name, const char* language, bool artificial);

// Runs the language hook on the decoded options (which it may replace), handles every
// option and fills both tables.
void process_command(decoded_option** decoded, size_t* count);

// One error per switch that nothing validated, with a suggestion when one is close.
void report_unrecognized_switches(option_suggester& proposer);

// Finds each input's compiler; true when the run must stop (errors already counted).
bool classify_inputs(std::vector<unsigned char>& explicit_link_inputs);

// The index of the only input that is not a linker-only input; -1 none, -2 several.
int single_input_index();
// "-" and "/dev/null": output names that are not real files.
bool is_pseudo_output(const char* name);

// Empties the tables (for tests that run process_command more than once).
void reset_command_tables();

} // namespace driver

namespace driver {
// Handles one option that a self spec produced, with the handler set of the command line.
void handle_spec_generated_option(const decoded_option* decoded);
} // namespace driver
