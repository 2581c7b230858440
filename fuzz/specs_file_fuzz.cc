// Any text read as a user specs file (sections, suffix rows, %include, %include_noerr,
// %rename), then interpreted as a spec with a few switches and an input set, as the driver
// would interpret a specs file's bodies. Malformed text ends with a fatal error; the target is
// linked with --wrap=exit so that the error's exit ends the input, not the process. Command
// lines are recorded, never run; temporary names and the rows each input added are removed
// after it so that nothing accumulates.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/context.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/compiler_table.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "driver/temp_queue.h"
#include "options/option_table.h"

namespace {

struct input_ended {};
bool inside_input = false;

int record_nothing() {
  return 0;
}

std::string specs_path;

void set_up_once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  diagnostics::global_context->initialize(static_cast<int>(option_count));
  char dir[] = "/tmp/kob-specs-fuzz-XXXXXX";
  if (!mkdtemp(dir))
    abort();
  setenv("TMPDIR", dir, 1);
  specs_path = std::string(dir) + "/fuzz.specs";
  driver::set_command_runner_for_testing(record_nothing);
  driver::init_spec_list();
  driver::init_compiler_table();
}

} // namespace

// A fatal error unwinds out of whatever it interrupted, so its temporary allocations are
// lost by design; only memory errors count here.
extern "C" int __lsan_is_turned_off() {
  return 1;
}

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (inside_input)
    throw input_ended{};
  __real_exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once();
  FILE* f = fopen(specs_path.c_str(), "wb");
  if (!f)
    abort();
  fwrite(data, 1, size, f);
  fclose(f);
  const std::string text(reinterpret_cast<const char*>(data), size);

  driver::builtin_spec* const head = driver::spec_list;
  const size_t compiler_rows = driver::compiler_table.size();
  const char* const link_command = driver::link_command_spec;
  driver::reset_command_tables();
  const char* o_argument[] = {"dir/out.o"};
  driver::record_switch("o", 1, o_argument, false, true);
  driver::record_switch("O2", 0, nullptr, false, true);
  driver::record_switch("fno-x", 0, nullptr, false, true);
  driver::output_names.assign(2, nullptr);
  driver::current_input = driver::current_input_state{};
  driver::current_input.name = "dir/in.c";
  driver::current_input.name_length = 8;
  driver::current_input.base_name = "in.c";
  driver::current_input.base_length_without_suffix = 2;
  driver::current_input.base_length_with_suffix = 4;
  driver::current_input.suffix = "c";

  // A fatal error finishes the diagnostics context; the next step gets a fresh one.
  auto guarded = [](auto step) {
    inside_input = true;
    try {
      step();
    } catch (const input_ended&) {
      diagnostics::global_context->initialize(static_cast<int>(option_count));
    }
    inside_input = false;
  };
  guarded([] { driver::read_specs_file(specs_path.c_str(), false, true); });
  guarded([&] { driver::expand_spec(text.c_str(), nullptr); });

  // Whatever the input added goes again.
  for (driver::temp_name_entry* e = driver::temp_name_memory; e; e = e->next)
    if (e->filename)
      unlink(e->filename);
  driver::remove_queued_files(driver::always_remove_queue);
  driver::empty_queue(driver::always_remove_queue);
  driver::empty_queue(driver::failure_remove_queue);
  driver::reset_spec_interp_state();
  driver::spec_function_depth = 0;
  while (driver::spec_list != head) {
    driver::builtin_spec* row = driver::spec_list;
    driver::spec_list = row->next;
    if (row->allocated)
      free(const_cast<char*>(*row->variable));
    free(const_cast<char*>(row->name));
    free(row);
  }
  driver::restore_spec_defaults();
  driver::compiler_table.resize(compiler_rows);
  driver::link_command_spec = link_command;
  driver::collected_linker_options.clear();
  return 0;
}
