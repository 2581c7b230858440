// The driver's own diagnostic outputs. The output options stay in the switch table, so the
// compilers proper get them as written; here the driver makes the same kinds of sinks for
// the messages it prints itself, once it reports its first one.
#include "driver/diagnostic_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/sarif/sarif.h"
#include "driver/command.h"
#include "driver/driver.h"
#include "driver/option_handler.h"
#include "driver/spec_state.h"
#include "driver/temp_queue.h"
#include "libpp/line-map/line_map.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "options/diagnostic_output_options.h"

namespace driver {

namespace {

// The extension of a file the driver names itself.
constexpr const char* own_infix = ".driver";

// One output option, in command-line order.
struct output_request {
  size_t option_index;
  std::string spec; // the output spec; empty for -fdiagnostics-format=
  int64_t format;   // the -fdiagnostics-format= value
};

// A spec context that names the driver's files apart from those of the compilers proper.
class own_spec_context : public option_spec_context {
public:
  own_spec_context(const char* option_name, const char* spec,
                   diagnostics::output_spec::client_key_handler* keys, diagnostics::context& dc,
                   const std::string& base)
      : option_spec_context(option_name, spec, keys, line_table, UNKNOWN_LOCATION, dc,
                            &global_options),
        m_base(base) {}
  char* base_file_name() const override { return strdup_or_exit(m_base.c_str()); }
  std::string named_file_path(const std::string& value) const override {
    return own_output_file_name(value);
  }

private:
  const std::string& m_base;
};

// The SARIF log for standard error, held in memory until the end of the run decides where
// it goes. Its messages are meant for standard error, so the notices stay off it.
class held_stderr_sink : public diagnostics::sarif_stream_sink {
public:
  using sarif_stream_sink::sarif_stream_sink;
  bool writes_machine_readable_stderr() const override { return true; }
};

class own_outputs : public diagnostics::deferred_sinks {
public:
  void make_sinks(diagnostics::context& ctx) override;
  void make_held_stderr_sink(diagnostics::context& ctx);
  void emit_held_log();

  std::vector<output_request> m_requests;
  std::string m_base;
  bool m_formatted = false;
  bool m_armed = false;
  bool m_exit_handler_set = false;
  FILE* m_held = nullptr;
  char* m_held_text = nullptr;
  size_t m_held_size = 0;
  line_table_record m_line_table{};
  bool m_own_line_table = false;
};

own_outputs outputs;

// At exit the temporary files go first: removing them may still report (under -v), and
// the context is finished afterwards.
void finish_at_exit() {
  remove_queued_files_at_exit();
  finish_diagnostic_outputs();
}

void own_outputs::make_held_stderr_sink(diagnostics::context& ctx) {
  // A second such option replaces the first sink, which writes its log into the same
  // stream then, as a compiler proper writes both to standard error.
  if (!m_held)
    m_held = open_memstream(&m_held_text, &m_held_size);
  if (!m_held) {
    ctx.output_format_init(nullptr, nullptr, 1, m_formatted);
    return;
  }
  diagnostics::init_sarif_sink(
      ctx, std::make_unique<held_stderr_sink>(
               ctx, line_table,
               std::make_unique<diagnostics::sarif_serialization_format_json>(m_formatted),
               diagnostics::sarif_generation_options{}, m_held));
}

void own_outputs::make_sinks(diagnostics::context& ctx) {
  // The driver reads no source: its messages have no locations, but the sinks want a table.
  if (!line_table) {
    line_table_init(&m_line_table, BUILTINS_LOCATION);
    line_table = &m_line_table;
    m_own_line_table = true;
  }
  for (const output_request& request : m_requests) {
    if (request.option_index == opt_fdiagnostics_format_eq_) {
      if (request.format == 1)
        make_held_stderr_sink(ctx);
      else
        ctx.output_format_init(nullptr, m_base.c_str(), static_cast<int>(request.format),
                               m_formatted);
      continue;
    }
    const bool replace = request.option_index == opt_fdiagnostics_set_output_eq_;
    option_client_keys keys;
    own_spec_context spec_ctx(replace ? "-fdiagnostics-set-output=" : "-fdiagnostics-add-output=",
                              request.spec.c_str(), &keys, ctx, m_base);
    handle_output_spec(spec_ctx, replace);
  }
}

// A compiler proper started in this run wrote its own log on standard error; a second one
// there would leave a reader two logs in one stream. The other children (the assembler, the
// linker) write no log, so after them the driver's goes to standard error as asked.
bool children_started() {
  return diagnostics_format_children_count > 0 && commands_only_count == 0;
}

void own_outputs::emit_held_log() {
  if (!m_held)
    return;
  std::fclose(m_held);
  m_held = nullptr;
  if (m_held_size) {
    if (!children_started()) {
      std::fwrite(m_held_text, 1, m_held_size, stderr);
    } else {
      const std::string name = m_base + ".sarif";
      FILE* file = std::fopen(name.c_str(), "w");
      if (file) {
        std::fwrite(m_held_text, 1, m_held_size, file);
        std::fclose(file);
      } else {
        print_notice(stderr, "%s: error: unable to open '%s' for diagnostic output: %s\n",
                     program_name, name.c_str(), std::strerror(errno));
      }
    }
  }
  std::free(m_held_text);
  m_held_text = nullptr;
  m_held_size = 0;
}

// "dir/out.o" gives "dir/out"; a leading '.' of the last component is no suffix.
std::string without_last_suffix(const char* name) {
  std::string text = name;
  const size_t start = static_cast<size_t>(path_basename(name) - name);
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos && dot > start)
    text.erase(dot);
  return text;
}

} // namespace

std::string own_output_file_name(const std::string& requested) {
  const size_t slash = requested.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = requested.rfind('.');
  if (dot == std::string::npos || dot <= start)
    return requested + own_infix;
  return requested.substr(0, dot) + own_infix + requested.substr(dot);
}

std::string own_output_base_name(const decoded_option* decoded, size_t count) {
  const char* output = nullptr;
  const char* dump_base_name = nullptr;
  const char* dump_dir_name = nullptr;
  const char* input = nullptr;
  size_t inputs = 0;
  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = decoded[i];
    if (d.option_index == option_input_file) {
      input = d.argument;
      inputs++;
    } else if (d.option_index == opt_o && d.argument) {
      output = d.argument;
    } else if (d.option_index == opt_dumpbase && d.argument) {
      dump_base_name = d.argument;
    } else if (d.option_index == opt_dumpdir && d.argument) {
      dump_dir_name = d.argument;
    }
  }
  std::string base;
  if (dump_base_name && dump_base_name[0]) {
    base = dump_base_name;
    if (dump_dir_name && !std::strchr(dump_base_name, '/'))
      base = std::string(dump_dir_name) + base;
  } else if (output && output[0] && !is_pseudo_output(output)) {
    base = without_last_suffix(output);
  } else if (inputs == 1) {
    base = without_last_suffix(path_basename(input));
  } else {
    base = "a";
  }
  return base + own_infix;
}

void arm_diagnostic_outputs(const decoded_option* decoded, size_t count) {
  outputs.m_requests.clear();
  outputs.m_formatted = global_options.flag_diagnostics_json_formatting != 0;
  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = decoded[i];
    // A record that the driver reports as malformed makes no output.
    if (d.error_bits & ~error_wrong_language)
      continue;
    switch (d.option_index) {
    case opt_fdiagnostics_add_output_eq_:
    case opt_fdiagnostics_set_output_eq_:
      if (d.argument)
        outputs.m_requests.push_back({d.option_index, d.argument, 0});
      break;
    case opt_fdiagnostics_format_eq_:
      if (d.value != 0)
        outputs.m_requests.push_back({d.option_index, std::string(), d.value});
      break;
    case opt_fdiagnostics_json_formatting:
      outputs.m_formatted = d.value != 0;
      break;
    default:
      break;
    }
  }
  if (outputs.m_requests.empty())
    return;
  outputs.m_base = own_output_base_name(decoded, count);
  outputs.m_armed = true;
  diagnostics::global_context->set_deferred_sinks(&outputs);
  if (!outputs.m_exit_handler_set && std::atexit(finish_at_exit) == 0)
    outputs.m_exit_handler_set = true;
}

void finish_diagnostic_outputs() {
  if (!outputs.m_armed)
    return;
  outputs.m_armed = false;
  diagnostics::global_context->set_deferred_sinks(nullptr);
  diagnostics::global_context->finish();
  outputs.emit_held_log();
}

void reset_diagnostic_outputs() {
  finish_diagnostic_outputs();
  outputs.m_requests.clear();
  if (outputs.m_own_line_table) {
    if (line_table == &outputs.m_line_table)
      line_table = nullptr;
    line_table_release(&outputs.m_line_table);
    outputs.m_line_table = line_table_record{};
    outputs.m_own_line_table = false;
  }
}

} // namespace driver
