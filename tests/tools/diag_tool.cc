// diag-tool: drives the diagnostics core the way a driver does, for the lit suite in
// tests/diagnostics. The arguments are settings and actions, run in order after the global
// context was initialised; at the end the context is finished and the exit status is 1
// when errors were seen. Messages are always passed as "%s" arguments, never as formats.
//
//   -Werror -w -Wfatal-errors -pedantic-errors -fpermissive -fmax-errors=N
//   -fdiagnostics-color=never|always|auto -fdiagnostics-show-column
//   -fdiagnostics-show-option -fdiagnostics-show-nesting
//   -Werror=OPT -Wno-error=OPT -Wno-OPT        (OPT: an option number 1..199)
//   file=NAME  line=N  include=NAME  leave     (build the line table; moves the location)
//   pragma=OPT:KIND  push  pop                 (KIND: error, warning, ignored)
//   group-begin group-end nest unnest
//   buffer unbuffer flush clear                (one diagnostic buffer)
//   error=MSG fatal=MSG warning=OPT:MSG pedwarn=OPT:MSG permerror=MSG note=MSG
//   sorry=MSG ice=MSG ice-nobt=MSG verbatim=MSG check-fail
#include "diagnostics/diagnostic.h"
#include "diagnostics/sink.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace diagnostics;

namespace {

constexpr int number_of_options = 200;

class tool_options : public option_state_provider {
public:
  std::set<int> disabled;
  int32_t option_enabled_state(int32_t option_id) const override {
    return disabled.count(option_id) ? 0 : 1;
  }
  char* warning_option_name(int32_t option_id, diagnostic_kind requested,
                            diagnostic_kind kind) const override {
    if (option_id == 0)
      return nullptr;
    if (requested == kind_warning && kind == kind_error)
      return asprintf_or_exit("-Werror=opt%d", option_id);
    return asprintf_or_exit("-Wopt%d", option_id);
  }
  char* option_documentation_url(int32_t) const override { return nullptr; }
};

[[noreturn]] void usage(const char* arg) {
  std::fprintf(stderr, "diag-tool: bad argument '%s'\n", arg);
  std::exit(2);
}

int parse_option(const char* text, const char* arg) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || value < 1 || value >= number_of_options)
    usage(arg);
  return static_cast<int>(value);
}

// "OPT:MSG" -> option and message.
const char* split_option(const char* text, const char* arg, int* option) {
  const char* colon = std::strchr(text, ':');
  if (!colon)
    usage(arg);
  *option = parse_option(std::string(text, colon).c_str(), arg);
  return colon + 1;
}

bool starts(const char* arg, const char* prefix, const char** rest) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(arg, prefix, n) != 0)
    return false;
  *rest = arg + n;
  return true;
}

line_table_record table;
bool table_ready = false;

void move_to_line(unsigned line) {
  current_input_location = linemap_start_line(line_table, line, 80);
  current_input_location = linemap_location_for_column(line_table, 1);
}

} // namespace

int main(int argc, char** argv) {
  driver_program_name = "diag-tool";
  init_locale_and_quotes();
  context& ctx = *global_context;
  ctx.initialize(number_of_options);
  tool_options* options = new tool_options;
  ctx.set_option_manager(options, 0);
  diagnostic_buffer buffer(ctx);

  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* rest = nullptr;
    int option = 0;
    if (std::strcmp(arg, "-Werror") == 0) {
      ctx.m_warning_as_error_requested = true;
    } else if (std::strcmp(arg, "-w") == 0) {
      ctx.m_inhibit_warnings = true;
    } else if (std::strcmp(arg, "-Wfatal-errors") == 0) {
      ctx.m_fatal_errors = true;
    } else if (std::strcmp(arg, "-pedantic-errors") == 0) {
      ctx.m_pedantic_errors = true;
    } else if (std::strcmp(arg, "-fpermissive") == 0) {
      ctx.m_permissive = true;
    } else if (starts(arg, "-fmax-errors=", &rest)) {
      ctx.m_max_errors = std::atoi(rest);
    } else if (starts(arg, "-fdiagnostics-color=", &rest)) {
      ctx.set_color_mode(std::strcmp(rest, "always") == 0  ? 1
                         : std::strcmp(rest, "never") == 0 ? 0
                                                           : 2);
    } else if (std::strcmp(arg, "-fdiagnostics-show-column") == 0) {
      ctx.m_show_column = true;
    } else if (std::strcmp(arg, "-fdiagnostics-show-option") == 0) {
      ctx.m_show_option_requested = true;
    } else if (std::strcmp(arg, "-fdiagnostics-show-nesting") == 0) {
      ctx.set_show_nesting(true);
      ctx.set_show_locations_in_nesting(true);
    } else if (starts(arg, "-Werror=", &rest)) {
      ctx.m_option_classifier.set_option_kind(ctx, parse_option(rest, arg), kind_error, 0);
    } else if (starts(arg, "-Wno-error=", &rest)) {
      ctx.m_option_classifier.set_option_kind(ctx, parse_option(rest, arg), kind_warning, 0);
    } else if (starts(arg, "-Wno-", &rest)) {
      options->disabled.insert(parse_option(rest, arg));
    } else if (starts(arg, "file=", &rest)) {
      if (!table_ready) {
        line_table_init(&table, BUILTINS_LOCATION);
        line_table = &table;
        table_ready = true;
      }
      linemap_add_ordinary_map(line_table, LC_ENTER, 0, rest, 1);
      move_to_line(1);
    } else if (starts(arg, "line=", &rest)) {
      if (!table_ready)
        usage(arg);
      move_to_line(static_cast<unsigned>(std::atoi(rest)));
    } else if (starts(arg, "include=", &rest)) {
      if (!table_ready)
        usage(arg);
      linemap_add_ordinary_map(line_table, LC_ENTER, 0, rest, 1);
      move_to_line(1);
    } else if (std::strcmp(arg, "leave") == 0) {
      if (!table_ready)
        usage(arg);
      const ordinary_map* map = linemap_add_ordinary_map(line_table, LC_LEAVE, 0, nullptr, 0);
      move_to_line(map->to_line);
    } else if (starts(arg, "pragma=", &rest)) {
      const char* kind_text = split_option(rest, arg, &option);
      diagnostic_kind kind = std::strcmp(kind_text, "error") == 0     ? kind_error
                             : std::strcmp(kind_text, "warning") == 0 ? kind_warning
                             : std::strcmp(kind_text, "ignored") == 0 ? kind_ignored
                                                                      : kind_last_diagnostic_kind;
      if (kind == kind_last_diagnostic_kind)
        usage(arg);
      ctx.m_option_classifier.set_option_kind(ctx, option, kind, current_input_location);
    } else if (std::strcmp(arg, "push") == 0) {
      ctx.m_option_classifier.push_classification();
    } else if (std::strcmp(arg, "pop") == 0) {
      ctx.m_option_classifier.pop_classification(current_input_location);
    } else if (std::strcmp(arg, "group-begin") == 0) {
      ctx.begin_group();
    } else if (std::strcmp(arg, "group-end") == 0) {
      ctx.end_group();
    } else if (std::strcmp(arg, "nest") == 0) {
      enter_nesting_level();
    } else if (std::strcmp(arg, "unnest") == 0) {
      leave_nesting_level();
    } else if (std::strcmp(arg, "buffer") == 0) {
      ctx.set_diagnostic_buffer(&buffer);
    } else if (std::strcmp(arg, "unbuffer") == 0) {
      ctx.set_diagnostic_buffer(nullptr);
    } else if (std::strcmp(arg, "flush") == 0) {
      ctx.flush_diagnostic_buffer(buffer);
    } else if (std::strcmp(arg, "clear") == 0) {
      ctx.clear_diagnostic_buffer(buffer);
    } else if (starts(arg, "error=", &rest)) {
      if (current_input_location == UNKNOWN_LOCATION)
        error("%s", rest);
      else
        error_at(current_input_location, "%s", rest);
    } else if (starts(arg, "fatal=", &rest)) {
      fatal_error(current_input_location, "%s", rest);
    } else if (starts(arg, "warning=", &rest)) {
      const char* message = split_option(rest, arg, &option);
      warning(option, "%s", message);
    } else if (starts(arg, "pedwarn=", &rest)) {
      const char* message = split_option(rest, arg, &option);
      pedwarn(current_input_location, option, "%s", message);
    } else if (starts(arg, "permerror=", &rest)) {
      permerror(current_input_location, "%s", rest);
    } else if (starts(arg, "note=", &rest)) {
      inform(current_input_location, "%s", rest);
    } else if (starts(arg, "sorry=", &rest)) {
      sorry("%s", rest);
    } else if (starts(arg, "ice=", &rest)) {
      internal_error("%s", rest);
    } else if (starts(arg, "ice-nobt=", &rest)) {
      internal_error_no_backtrace("%s", rest);
    } else if (starts(arg, "verbatim=", &rest)) {
      verbatim("%s", rest);
    } else if (std::strcmp(arg, "check-fail") == 0) {
      KOB_CHECK(argc < 0);
    } else {
      usage(arg);
    }
  }
  bool failed = errors_seen();
  ctx.set_diagnostic_buffer(nullptr);
  ctx.finish();
  return failed ? 1 : 0;
}
