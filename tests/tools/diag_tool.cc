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
//   check-fail-deep=N   (a check fails N nested calls below main)
//   record-argv         (the context keeps the command line for the internal-error report)
//   check-fail-early    (first argument only: a check fails one call below main, before
//                        initialisation)
// Source quoting (file= names a real file that the quote reads):
//   -fdiagnostics-show-caret -fdiagnostics-show-line-numbers -fdiagnostics-show-labels
//   -fdiagnostics-max-width=N  -fdiagnostics-tabstop=N  -fdiagnostics-macro-notes
//   at=LINE:COL[-COL]          (start a ranged location; moves the location)
//   range=LINE:COL[-COL]       (a further range without caret)   label=TEXT (on the last range)
//   fixit=LINE:COL-COL:TEXT    (replace [COL, COL) by TEXT; COL-COL equal inserts)
//   fixit-line=LINE:TEXT       (insert TEXT and a newline before LINE)
//   quote-error=MSG            (an error at the ranged location)
//   macro-arg=NAME:LINE:COL    (the location becomes a token of macro NAME, defined at
//   macro-body=NAME:LINE:COL    LINE:COL and expanded here; -arg: spelled here, -body: in
//                               the definition)   sysfile=NAME (enter a system header)
//   finish-check-fail   (the context is finished, then a check fails)
//   dump-locations      (the dump of the whole location space, on standard output)
// Output formats, as the drivers take them (a spec without file= names its output after
// the first file= given before it, as the main input):
//   -fdiagnostics-add-output=SPEC  -fdiagnostics-set-output=SPEC
#include "diagnostics/diagnostic.h"
#include "diagnostics/macro_unwinding.h"
#include "diagnostics/sarif/sarif.h"
#include "diagnostics/sink.h"
#include "diagnostics/text_sink.h"
#include "libpp/line-map/line_map_dump.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "options/diagnostic_output_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace diagnostics;

namespace {

constexpr int number_of_options = 200;

class tool_options : public diagnostics::option_state_provider {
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
  current_input_location = linemap_start_line(line_table, line, 1024);
  current_input_location = linemap_location_for_column(line_table, 1);
}

// Recursion the optimiser must keep, so that a failed check has frames to report.
// The call goes through a volatile pointer so that it is not turned into a loop.
int nested_check_failure(int depth);
int (*volatile next_level)(int) = nested_check_failure;

[[gnu::noinline]] int nested_check_failure(int depth) {
  if (depth > 0)
    return next_level(depth - 1) + 1;
  KOB_CHECK(depth < 0);
  return 0;
}

// "LINE:COL[-COL]" -> a location with its range on that line of the current file.
location_t parse_range(const char* text, const char* arg, const char** tail = nullptr) {
  char* end = nullptr;
  long line = std::strtol(text, &end, 10);
  if (*end != ':' || line < 1)
    usage(arg);
  long column = std::strtol(end + 1, &end, 10);
  long finish = column;
  if (*end == '-')
    finish = std::strtol(end + 1, &end, 10);
  if (column < 0 || finish < column || finish > 1000)
    usage(arg);
  if (tail)
    *tail = end;
  const ordinary_map* map = linemap_last_ordinary_map(line_table);
  auto at = [&](long c) {
    return linemap_location_for_line_and_column(line_table, map, static_cast<uint32_t>(line),
                                                static_cast<uint32_t>(c));
  };
  if (finish == column)
    return at(column);
  return make_range_location(line_table, at(column), at(column), at(finish));
}

class text_label : public range_label {
public:
  explicit text_label(const char* text) : m_text(text) {}
  label_text get_text(unsigned) const override {
    return label_text{const_cast<char*>(m_text.c_str()), false};
  }
  const label_effects* get_effects(unsigned) const override { return nullptr; }

private:
  std::string m_text;
};

macro_identifier_node macro_names[16];
std::string macro_name_texts[16];
int macro_count = 0;

// Expands macro "NAME" at the current location into one token, spelled at the current
// location (an argument) or in the definition.
void enter_macro(const char* text, const char* arg, bool from_argument) {
  const char* colon = std::strchr(text, ':');
  if (!colon || macro_count == 16)
    usage(arg);
  macro_name_texts[macro_count] = std::string(text, colon);
  macro_names[macro_count].name =
      reinterpret_cast<const unsigned char*>(macro_name_texts[macro_count].c_str());
  location_t definition = parse_range(colon + 1, arg);
  location_t here = current_input_location;
  const macro_map* map = linemap_enter_macro(line_table, &macro_names[macro_count++], here, 1);
  if (!map)
    usage(arg);
  current_input_location =
      linemap_add_macro_token(map, 0, from_argument ? here : definition, definition);
}

} // namespace

int main(int argc, char** argv) {
  driver_program_name = "diag-tool";
  init_locale_and_quotes();
  context& ctx = *global_context;
  if (argc > 1 && std::strcmp(argv[1], "check-fail-early") == 0)
    nested_check_failure(1);
  ctx.initialize(number_of_options);
  register_sarif_output();
  // The output-spec handlers make their sinks over the line table, which exists from the
  // start; file= adds its maps.
  line_table_init(&table, BUILTINS_LOCATION);
  line_table = &table;
  option_values values{};
  std::string main_input;
  tool_options* options = new tool_options;
  ctx.set_option_manager(options, 0);
  diagnostic_buffer buffer(ctx);

  ranged_location richloc{};
  bool have_richloc = false;
  std::vector<std::unique_ptr<text_label>> labels;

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
    } else if (starts(arg, "-fdiagnostics-add-output=", &rest)) {
      handle_OPT_fdiagnostics_add_output_(&values, ctx, rest, UNKNOWN_LOCATION);
    } else if (starts(arg, "-fdiagnostics-set-output=", &rest)) {
      handle_OPT_fdiagnostics_set_output_(&values, ctx, rest, UNKNOWN_LOCATION);
    } else if (starts(arg, "file=", &rest)) {
      if (!table_ready) {
        table_ready = true;
        main_input = rest;
        values.main_input_name = main_input.c_str();
        values.main_input_base = main_input.c_str();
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
      // Leaving the outermost file has nothing to return to: the table adds no map, and
      // the location stays where it is.
      if (const ordinary_map* map = linemap_add_ordinary_map(line_table, LC_LEAVE, 0, nullptr, 0))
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
    } else if (std::strcmp(arg, "-fdiagnostics-show-caret") == 0) {
      ctx.m_source_printing.enabled = true;
    } else if (std::strcmp(arg, "-fdiagnostics-show-line-numbers") == 0) {
      ctx.m_source_printing.show_line_numbers = true;
    } else if (std::strcmp(arg, "-fdiagnostics-show-labels") == 0) {
      ctx.m_source_printing.show_labels = true;
    } else if (starts(arg, "-fdiagnostics-max-width=", &rest)) {
      ctx.m_source_printing.max_width = std::atoi(rest);
    } else if (starts(arg, "-fdiagnostics-tabstop=", &rest)) {
      ctx.m_tabstop = std::atoi(rest);
    } else if (std::strcmp(arg, "-fdiagnostics-macro-notes") == 0) {
      ctx.m_text_finalizer = virt_loc_aware_text_finalizer;
    } else if (starts(arg, "sysfile=", &rest)) {
      if (!table_ready)
        usage(arg);
      linemap_add_ordinary_map(line_table, LC_ENTER, 1, rest, 1);
      move_to_line(1);
    } else if (starts(arg, "macro-arg=", &rest) || starts(arg, "macro-body=", &rest)) {
      if (!table_ready)
        usage(arg);
      enter_macro(rest, arg, std::strncmp(arg, "macro-arg=", 10) == 0);
    } else if (starts(arg, "at=", &rest)) {
      if (!table_ready)
        usage(arg);
      if (have_richloc)
        ranged_location_release(&richloc);
      current_input_location = parse_range(rest, arg);
      ranged_location_init(&richloc, line_table, current_input_location);
      have_richloc = true;
    } else if (starts(arg, "range=", &rest)) {
      if (!have_richloc)
        usage(arg);
      ranged_location_add_range(&richloc, parse_range(rest, arg), show_range_without_caret);
    } else if (starts(arg, "label=", &rest)) {
      if (!have_richloc)
        usage(arg);
      labels.push_back(std::make_unique<text_label>(rest));
      ranged_location_get_range(&richloc, richloc.num_ranges - 1)->label = labels.back().get();
    } else if (starts(arg, "fixit=", &rest)) {
      if (!have_richloc)
        usage(arg);
      const char* tail = nullptr;
      location_t where = parse_range(rest, arg, &tail);
      if (*tail != ':')
        usage(arg);
      source_extent extent = location_source_range(line_table, where);
      location_t next = linemap_location_plus_columns(line_table, extent.finish, 0);
      ranged_location_add_fixit(&richloc, extent.start, next, tail + 1);
    } else if (starts(arg, "fixit-line=", &rest)) {
      if (!have_richloc)
        usage(arg);
      std::string line_spec = std::string(rest, std::strcspn(rest, ":")) + ":1";
      if (!std::strchr(rest, ':'))
        usage(arg);
      location_t where = parse_range(line_spec.c_str(), arg);
      ranged_location_add_fixit(&richloc, where, where,
                                (std::string(std::strchr(rest, ':') + 1) + "\n").c_str());
    } else if (starts(arg, "quote-error=", &rest)) {
      if (!have_richloc)
        usage(arg);
      error_at(&richloc, "%s", rest);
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
    } else if (starts(arg, "check-fail-deep=", &rest)) {
      volatile int depth = std::atoi(rest);
      nested_check_failure(depth);
    } else if (std::strcmp(arg, "finish-check-fail") == 0) {
      ctx.finish();
      nested_check_failure(0);
    } else if (std::strcmp(arg, "record-argv") == 0) {
      char** copy = static_cast<char**>(malloc_or_exit((argc + 1) * sizeof(char*)));
      for (int j = 0; j < argc; ++j)
        copy[j] = strdup_or_exit(argv[j]);
      copy[argc] = nullptr;
      ctx.set_startup_argv(copy);
    } else if (std::strcmp(arg, "dump-locations") == 0) {
      if (!table_ready)
        usage(arg);
      dump_location_info(stdout);
    } else if (std::strcmp(arg, "check-fail") == 0) {
      KOB_CHECK(argc < 0);
    } else {
      usage(arg);
    }
  }
  bool failed = errors_seen();
  ctx.set_diagnostic_buffer(nullptr);
  if (have_richloc)
    ranged_location_release(&richloc);
  ctx.finish();
  return failed ? 1 : 0;
}
