// The common option handler. The dispatcher has already stored the option's value in its
// variable when the row has one; this adds the effects that reach other variables, the
// diagnostics context, or need an argument parsed and checked. Every handled path ends in
// the generated implied-option function.
#include "options/common_handler.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "options/debug_sanitize.h"
#include "options/decode.h"
#include "options/diagnostic_output_options.h"
#include "options/help.h"
#include "options/implied_options.h"
#include "options/suggest.h"
#include "options/target_rs6000.h"
#include "options/warning_control.h"

// Applies the side effects of one decoded option at a time: a switch on its table index writes
// further option variables, sets fields of the diagnostics context or hands the argument to a
// parser. Variables are addressed by row index through read_variable and write_variable, which
// know each row's kind and width. The explicit_set structure has the same layout as values and
// marks direct choices, so set_if_unset can let implied settings give way to them.
// init_options_struct must run before options are handled, because it overwrites the whole of
// values.
vec<const char*>* help_option_arguments = nullptr;
// Holds the last -fcanon-prefix-map choice. It lives outside option_values, so init_options_struct
// does not reset it.
unsigned char flag_canon_prefix_map_requested = 0;

namespace {

// The cx-method and excess-precision values the handler stores.
constexpr int cx_method_limited_range = 0;
// The starting value stored by init_options_struct. -ffast-math replaces it with the limited-range
// value, and -fno-fast-math does not bring it back.
constexpr int cx_method_fortran = 1;
constexpr int excess_precision_fast = 1;
constexpr int vect_cost_model_dynamic = -1;

// Option variables by row: the handler names variables by the option that addresses them,
// so reads and writes go through the row's kind and width.
int64_t read_variable(const option_values* values, size_t index) {
  // Turns any kind of variable into an int64_t. The row decides how many bytes are read, so a row
  // whose kind does not match its field would pick up neighbouring bytes.
  const option_descriptor& row = option_table[index];
  const void* address = option_variable_address(index, values);
  // The row must have a variable, because the address is dereferenced or given to an enum accessor
  // below.
  KOB_CHECK(address);
  switch (row.variable_kind) {
  case option_kind_enumeration:
    // Enumeration fields are read through the accessor of their own table entry, so nothing here
    // depends on how the field is declared.
    return option_enum_table[row.enum_index].getter(address);
  // For the two bit kinds the result is the whole 64-bit word that holds the flag, not the state
  // of the row's single bit.
  case option_kind_bit_set:
  case option_kind_bit_clear:
  case option_kind_size:
    return *static_cast<const int64_t*>(address);
  case option_kind_string:
  case option_kind_deferred:
    // A pointer has no numeric value to return, so the result only tells presence: 1 for non-null,
    // 0 for null.
    return *static_cast<const void* const*>(address) != nullptr;
  default:
    // Integer rows are plain int unless this property marks them as 64 bits wide.
    if (row.properties & prop_wide_integer)
      return *static_cast<const int64_t*>(address);
    return *static_cast<const int*>(address);
  }
}

// The counterpart of read_variable for numeric kinds. It does not touch explicit_set, so a setting
// implied by another option is not recorded as a command-line choice.
void write_variable(option_values* values, size_t index, int64_t value) {
  const option_descriptor& row = option_table[index];
  void* address = option_variable_address(index, values);
  KOB_CHECK(address);
  switch (row.variable_kind) {
  case option_kind_enumeration:
    option_enum_table[row.enum_index].setter(address, static_cast<int>(value));
    break;
  case option_kind_bit_set:
  case option_kind_bit_clear:
  case option_kind_size:
    *static_cast<int64_t*>(address) = value;
    break;
  case option_kind_string:
  case option_kind_deferred:
    // A number cannot be stored in a pointer variable; string rows are written by write_text
    // instead.
    KOB_UNREACHABLE();
  default:
    // Without the wide property the value is narrowed to int, so the caller must pass one that
    // fits.
    if (row.properties & prop_wide_integer)
      *static_cast<int64_t*>(address) = value;
    else
      *static_cast<int*>(address) = static_cast<int>(value);
  }
}

// Stores the pointer itself, without copying the text or freeing the previous one. The text must
// therefore live as long as values: callers pass an arena copy from options_concat, a string
// literal or null.
void write_text(option_values* values, size_t index, const char* text) {
  KOB_CHECK(option_table[index].variable_kind == option_kind_string);
  *static_cast<const char**>(option_variable_address(index, values)) = text;
}

// An explicit command-line choice wins over what another option implies.
void set_if_unset(option_values* values, const option_values* explicit_set, size_t index,
                  int64_t value) {
  // A non-zero field in explicit_set means the option was chosen directly, whatever value it was
  // given. With a null explicit_set there is no such record and the implied value is stored
  // unconditionally.
  if (!explicit_set || !read_variable(explicit_set, index))
    write_variable(values, index, value);
}

// Writes all four variables in both directions, and without asking explicit_set, so the option
// handled last wins. With v = 0 trapping math and signed zeros become 1 while associative and
// reciprocal math become 0, which also undoes an earlier -fno-signed-zeros.
void set_unsafe_math(option_values* values, int64_t v) {
  write_variable(values, opt_ftrapping_math, !v);
  write_variable(values, opt_fsigned_zeros, !v);
  write_variable(values, opt_fassociative_math, v);
  write_variable(values, opt_freciprocal_math, v);
}

void set_fast_math(option_values* values, int64_t v) {
  write_variable(values, opt_funsafe_math_optimizations, v);
  // Storing the unsafe-math flag above does not run that option's own case in the switch, so its
  // four effects have to be applied here by hand.
  set_unsafe_math(values, v);
  write_variable(values, opt_ffinite_math_only, v);
  write_variable(values, opt_fmath_errno, !v);
  // Only the positive form touches these four; -fno-fast-math leaves them as they are.
  if (v) {
    write_variable(values, opt_fexcess_precision_eq_, excess_precision_fast);
    write_variable(values, opt_fsignaling_nans, 0);
    write_variable(values, opt_frounding_math, 0);
    write_variable(values, opt_fcx_method_eq_, cx_method_limited_range);
  }
}

// Sets the passes that profit from a profile to value, except those the user chose directly. Value
// 0, from -fno-profile-use, switches the listed passes off under the same rule.
void enable_profile_use(option_values* values, const option_values* explicit_set, int64_t value) {
  for (size_t i : {opt_fbranch_probabilities, opt_fprofile_values, opt_fvpt, opt_finline_functions,
                   opt_fipa_cp})
    set_if_unset(values, explicit_set, i, value);
  // These two are only ever switched on here; the negative form leaves them alone.
  if (value) {
    set_if_unset(values, explicit_set, opt_fipa_cp_clone, 1);
    set_if_unset(values, explicit_set, opt_fipa_bit_cp, 1);
  }
  for (size_t i :
       {opt_fgcse_after_reload, opt_ftracer, opt_funroll_loops, opt_fpeel_loops,
        opt_fpredictive_commoning, opt_fsplit_loops, opt_funswitch_loops, opt_ftree_loop_vectorize,
        opt_ftree_slp_vectorize, opt_fversion_loops_for_strides})
    set_if_unset(values, explicit_set, i, value);
  // Unlike its neighbours this setting does not follow value: the same cost model is stored for
  // the negative form too.
  set_if_unset(values, explicit_set, opt_fvect_cost_model_eq_, vect_cost_model_dynamic);
  for (size_t i :
       {opt_ftree_loop_distribute_patterns, opt_floop_interchange, opt_floop_unroll_and_jam,
        opt_ftree_loop_distribution, opt_foptimize_crc, opt_fprofile_reorder_functions})
    set_if_unset(values, explicit_set, i, value);
  // Tests the variable rather than value, so it must come after the first loop. With -fno-vpt
  // given explicitly the variable stays 0 even when value is 1, and both speculative options keep
  // their settings.
  if (read_variable(values, opt_fvpt)) {
    set_if_unset(values, explicit_set, opt_fdevirtualize_speculatively, 0);
    set_if_unset(values, explicit_set, opt_fspeculatively_call_stored_functions, 0);
  }
}

// A shorter relative of enable_profile_use: the loop passes, the vectorizer and its cost model are
// not touched, while profile correction is added.
void enable_auto_profile(option_values* values, const option_values* explicit_set, int64_t value) {
  for (size_t i : {opt_fvpt, opt_finline_functions, opt_fipa_cp})
    set_if_unset(values, explicit_set, i, value);
  if (value) {
    set_if_unset(values, explicit_set, opt_fipa_cp_clone, 1);
    set_if_unset(values, explicit_set, opt_fipa_bit_cp, 1);
  }
  for (size_t i : {opt_fgcse_after_reload, opt_ftracer, opt_fprofile_correction})
    set_if_unset(values, explicit_set, i, value);
}

// With value 0 the same four options are cleared, again unless they were chosen explicitly.
void enable_profile_generate(option_values* values, const option_values* explicit_set,
                             int64_t value) {
  for (size_t i : {opt_fprofile_arcs, opt_fprofile_values, opt_finline_functions, opt_fipa_bit_cp})
    set_if_unset(values, explicit_set, i, value);
}

// The help printers remember what they printed for the whole run.
help_state& common_help_state() {
  // Created on first use and shared by --help and --target-help. A new state for each call would
  // lose the record of what has been printed.
  static help_state state;
  return state;
}

void print_common_help(const option_values* values, unsigned language_mask, bool undocumented) {
  help_state& state = common_help_state();
  // A zero mask excludes nothing, so undocumented options are then listed with the others.
  const unsigned exclude_undocumented = undocumented ? 0 : class_undocumented;
  // One pass for each language bit, excluding the other language bits so that an option of several
  // languages is left for the call after the loop. For i = 2 the wanted class is 4 and the
  // excluded set is the language mask without 4.
  for (unsigned i = 0; i < 16; i++)
    print_specific_help(state, 1u << i, (class_language_mask & ~(1u << i)) | exclude_undocumented,
                        0, values, language_mask);
  // Options shared by several languages.
  print_specific_help(state, 0, exclude_undocumented, class_language_mask, values, language_mask);
  for (unsigned cls : {class_params, class_warning, class_optimization, class_target, class_common})
    print_specific_help(state, cls, exclude_undocumented, 0, values, language_mask);
}

option_suggester& werror_suggester() {
  static option_suggester suggester;
  return suggester;
}

// Handles -Werror=NAME and -Wno-error=NAME by rebuilding the warning's own option text, finding
// its row and changing the kind of diagnostic it produces. An unknown name or an option that is
// not a warning is reported as an error and changes nothing.
void handle_werror_equals(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context) {
  const char* arg = decoded->argument;
  const bool positive = decoded->value != 0;
  // Table texts have no leading '-', so the argument "unused" is looked up as "Wunused".
  char* text = asprintf_or_exit("W%s", arg);
  size_t found = lookup_option_by_text(text, language_mask);
  if (found == option_unknown) {
    option_suggester& suggester = werror_suggester();
    // The candidate list is built at the first unknown name and then kept in the static suggester,
    // so later unknown names reuse it.
    if (!suggester.candidates())
      suggester.build_option_suggestions(nullptr);
    const char* hint = suggester.suggest_option(text);
    const char* negative = positive ? "" : "no-";
    if (hint)
      error_at(location, "%<-W%serror=%s%>: no option %<-%s%>; did you mean %<-%s%>?", negative,
               arg, text, hint);
    else
      error_at(location, "%<-W%serror=%s%>: no option %<-%s%>", negative, arg, text);
  } else if (!(option_table[found].class_flags & class_warning)) {
    error_at(location, "%<-Werror=%s%>: %<-%s%> is not an option that controls warnings", arg,
             text);
  } else {
    const option_descriptor& row = option_table[found];
    // For a joined option the part after the row's text is its argument. With a row text "Wfoo="
    // of length 5 and the argument "foo=2", text is "Wfoo=2" and part is "2". Other rows get null.
    const char* part = (row.class_flags & class_joined) ? text + row.text_length : nullptr;
    // -Werror=NAME asks for the error kind. -Wno-error=NAME asks for the warning kind, so the
    // diagnostic is lowered rather than switched off by this argument.
    control_warning_option(found, positive ? diagnostics::kind_error : diagnostics::kind_warning,
                           part, positive, location, language_mask, handlers, values, explicit_set,
                           context);
  }
  // The messages above read text, and part points into it, so it can be released only here.
  std::free(text);
}

// Each letter of the argument acts on its own, so "-dpA" sets both asm_insn_names and
// asm_debug_comments. An unknown letter draws a warning and the remaining letters are still
// handled.
void handle_d_letters(const char* letters, option_values* values, location_t location,
                      diagnostics::context& dc) {
  for (const char* p = letters; *p; p++) {
    switch (*p) {
    case 'A':
      values->asm_debug_comments = 1;
      break;
    case 'p':
      values->asm_insn_names = 1;
      break;
    // Includes the effect of 'p', so both flags are set.
    case 'P':
      values->asm_rtl_dump = 1;
      values->asm_insn_names = 1;
      break;
    case 'x':
      values->rtl_dump_then_stop = 1;
      break;
    case 'a':
      values->dump_all_passes = 1;
      break;
    // These letters have no effect here, but without their labels they would get the warning for
    // unknown letters.
    case 'D':
    case 'I':
    case 'M':
    case 'N':
    case 'U':
      break;
    case 'H': {
      // Restores the default action, so that an abort ends the process with a core dump instead of
      // entering a handler installed earlier.
      std::signal(SIGABRT, SIG_DFL);
      rlimit limit;
      if (getrlimit(RLIMIT_CORE, &limit) != 0)
        fatal_error(location, "getting core file size maximum limit: %m");
      // A process may raise its soft limit as far as the hard limit without privileges. A hard
      // limit of 0 still means no core file.
      limit.rlim_cur = limit.rlim_max;
      if (setrlimit(RLIMIT_CORE, &limit) != 0)
        fatal_error(location, "setting core file size limit to maximum: %m");
      dc.m_abort_on_error = true;
      break;
    }
    default:
      warning_at(location, 0, "unrecognized kob debugging option: %c", *p);
      break;
    }
  }
}

// -fcallgraph-info=: false for an item it does not know (earlier items keep their effect).
bool handle_callgraph_info(const char* arg, option_values* values) {
  // A null argument becomes one empty item and is refused. For "su,da" the loop adds 2 and then 4
  // to callgraph_info.
  std::string copy(arg ? arg : "");
  size_t start = 0;
  // The comparison includes the end of the string so that an empty last item is seen. For "su,"
  // start becomes 3, equal to the size, and the empty item makes the function return false.
  while (start <= copy.size()) {
    size_t comma = copy.find(',', start);
    std::string item =
        copy.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item == "su") {
      values->callgraph_info += 2;
      values->stack_usage_wanted = 1;
    } else if (item == "da") {
      values->callgraph_info += 4;
    } else {
      return false;
    }
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return true;
}

bool valid_lto_argument(const char* arg) {
  if (!std::strcmp(arg, "none") || !std::strcmp(arg, "jobserver") || !std::strcmp(arg, "auto"))
    return true;
  // A job count: its leading decimal number must be non-zero.
  unsigned long n = 0;
  // Text after the digits is not examined: "4x" passes, "08" passes at its second digit, while "0"
  // and "x" fail.
  for (const char* p = arg; *p >= '0' && *p <= '9'; p++) {
    n = n * 10 + static_cast<unsigned>(*p - '0');
    // Returning at the first non-zero value also keeps n from overflowing on a long row of digits.
    if (n)
      return true;
  }
  return false;
}

// Accepts versions 2 to 5. Any other is reported and not written by this function.
void handle_gdwarf_version(option_values* values, option_values* explicit_set, int64_t version,
                           location_t location) {
  if (version < 2 || version > 5)
    error_at(location, "dwarf version %wu is not supported", static_cast<uint64_t>(version));
  else
    write_variable(values, opt_gdwarf_, version);
  // Reached after an unsupported version as well, so the debug format is still selected once the
  // error has been reported.
  set_debug_level(debug_format_dwarf, "", values, explicit_set, location);
}

} // namespace

// Splits arg at unescaped commas and appends the non-empty pieces to *list, creating the list when
// it is null. The text a\,b,,c gives the two elements "a,b" and "c".
void add_comma_separated_to_vector(vec<const char*>** list, const char* arg) {
  if (!*list)
    vec_safe_reserve_exact(*list, 1);
  // The elements point into this copy, which lives in the option arena for the whole run.
  char* copy = options_concat(arg, nullptr);
  char* element = copy;
  // Unescaping works in place: each step reads at least as many characters as it writes, so write
  // cannot overtake read.
  char* write = copy;
  for (const char* read = copy; *read;) {
    // Must be tested before the plain comma, since it consumes both characters and stores only the
    // comma. A backslash before anything else is copied unchanged.
    if (read[0] == '\\' && read[1] == ',') {
      *write++ = ',';
      read += 2;
    } else if (*read == ',') {
      *write++ = '\0';
      read++;
      // The NUL has just been written, and for an empty element it lands on element itself.
      // Doubled and leading commas therefore add nothing.
      if (*element)
        vec_safe_push(*list, static_cast<const char*>(element));
      element = write;
    } else {
      *write++ = *read++;
    }
  }
  *write = '\0';
  // The last element has no comma after it. The NUL stored above is needed because unescaping
  // leaves old text behind: a\,b would otherwise read as "a,bb".
  if (*element)
    vec_safe_push(*list, static_cast<const char*>(element));
}

// Puts values into its starting state, discarding whatever was there. A null explicit_set is
// allowed and simply skipped.
void init_options_struct(option_values* values, option_values* explicit_set) {
  // The option arena must have been set up first, since strings kept by later options are
  // allocated from it.
  KOB_CHECK(option_obstack.chunk_size != 0);
  *values = option_values_defaults;
  // All fields zero means that no option has been chosen yet, which is what set_if_unset tests.
  if (explicit_set)
    *explicit_set = option_values{};
  // Plain char is unsigned on this target.
  write_variable(values, opt_fsigned_char, 0);
  write_variable(values, opt_fcx_method_eq_, cx_method_fortran);
  values->target_flags_word = targetm_common.default_target_flags;
  write_variable(values, opt_funwind_tables, targetm_common.unwind_tables_default);
  // Called last, so the target can override any default set above.
  if (targetm_common.option_init_struct)
    targetm_common.option_init_struct(values);
}

// Cases that break, including those that have reported an error, go on to the generated function
// at the end and return true. False means the form of the option is not accepted, and the implied
// options are then skipped.
bool common_handle_option(option_values* values, option_values* explicit_set,
                          const decoded_option* decoded, unsigned language_mask, int kind,
                          location_t location, const option_handler_set* handlers,
                          diagnostics::context* context, void (*target_override_hook)()) {
  KOB_CHECK(decoded->canonical_count <= 2);
  // A null context falls back to the global one for fields set directly here. Functions that take
  // context still receive the caller's pointer, which may be null.
  diagnostics::context& dc = context ? *context : *diagnostics::global_context;
  size_t code = decoded->option_index;
  const char* arg = decoded->argument;
  int64_t value = decoded->value;
  // An exact comparison: a mask that combines the driver with a language does not count as driver
  // only.
  const bool driver_only = language_mask == class_driver;

  switch (code) {
  case opt__help:
    // For the driver nothing is printed and stop_after_options stays as it was.
    if (driver_only)
      break;
    // The help text is given values to read, so the target's adjustments have to be made before
    // printing.
    if (target_override_hook)
      target_override_hook();
    // Undocumented options are included when -v or -Wextra is already stored, so these two count
    // only if they were handled before --help.
    print_common_help(values, language_mask,
                      read_variable(values, opt_v) || read_variable(values, opt_Wextra));
    values->stop_after_options = 1;
    break;
  case opt__target_help:
    if (driver_only)
      break;
    if (target_override_hook)
      target_override_hook();
    print_specific_help(common_help_state(), class_target, 0, 0, values, language_mask);
    values->stop_after_options = 1;
    break;
  case opt__version:
    if (driver_only)
      break;
    values->stop_after_options = 1;
    break;
  case opt__help_eq_:
    // The argument is only queued here, in command-line order, and nothing is printed yet. The
    // vector keeps the pointer itself, so the argument text must outlive this call.
    vec_safe_push(help_option_arguments, arg);
    values->stop_after_options = 1;
    break;

  case opt_Werror_eq_:
    if (!driver_only)
      handle_werror_equals(values, explicit_set, decoded, language_mask, location, handlers,
                           context);
    break;
  case opt_Werror:
    dc.m_warning_as_error_requested = value != 0;
    break;
  case opt_pedantic_errors:
    dc.m_pedantic_errors = true;
    // Turns -Wpedantic into an error through the same function that serves -Werror=.
    control_warning_option(opt_Wpedantic, diagnostics::kind_error, nullptr, value != 0, location,
                           language_mask, handlers, values, explicit_set, context);
    break;
  case opt_w:
    dc.m_inhibit_warnings = true;
    break;
  case opt_Wfatal_errors:
    dc.m_fatal_errors = value != 0;
    break;
  case opt_Wsystem_headers:
    dc.m_warn_system_headers = value != 0;
    break;
  case opt_Wstrict_aliasing:
    KOB_CHECK(value == 0 || value == 1);
    // The plain option is shorthand for level 3 of the form with a level, and the negative form
    // for level 0.
    write_variable(values, opt_Wstrict_aliasing_eq_, value ? 3 : 0);
    break;
  case opt_Wstrict_overflow:
    // Here the plain option stands for level 2.
    write_variable(values, opt_Wstrict_overflow_eq_, value ? 2 : 0);
    break;
  case opt_Wstack_usage_eq_:
    // Every limit except -1 needs stack-usage data, 0 included. The field is shared with
    // -fstack-usage and the "su" item of -fcallgraph-info=.
    values->stack_usage_wanted = value != -1;
    break;
  case opt_Wattributes_eq_:
    if (driver_only)
      break;
    // Only the negative form takes a list. The test of *arg that follows must precede the look at
    // the last character, because an empty argument has none.
    if (value) {
      error_at(location, "arguments ignored for %<-Wattributes=%>; use %<-Wno-attributes=%> "
                         "instead");
    } else if (*arg && arg[std::strlen(arg) - 1] == ',') {
      // Reported here because the splitter would silently drop the empty element after the last
      // comma.
      error_at(location, "trailing %<,%> in arguments for %<-Wno-attributes=%>");
    } else {
      add_comma_separated_to_vector(&values->ignored_attribute_list, arg);
    }
    break;

  case opt_fdiagnostics_show_caret:
    dc.m_source_printing.enabled = value != 0;
    break;
  case opt_fdiagnostics_show_labels:
    dc.m_source_printing.show_labels = value != 0;
    break;
  case opt_fdiagnostics_show_line_numbers:
    dc.m_source_printing.show_line_numbers = value != 0;
    break;
  case opt_fdiagnostics_show_event_links:
    dc.m_source_printing.show_event_links = value != 0;
    break;
  case opt_fdiagnostics_show_cwe:
    dc.m_show_cwe = value != 0;
    break;
  case opt_fdiagnostics_show_rules:
    dc.m_show_rules = value != 0;
    break;
  case opt_fdiagnostics_show_path_depths:
    dc.m_show_path_depths = value != 0;
    break;
  case opt_fdiagnostics_show_option:
    dc.m_show_option_requested = value != 0;
    break;
  case opt_fdiagnostics_path_format_eq_:
    dc.m_path_format = static_cast<int32_t>(value);
    break;
  case opt_fdiagnostics_minimum_margin_width_eq_:
    dc.m_source_printing.min_margin_width = static_cast<int32_t>(value);
    break;
  case opt_fdiagnostics_column_unit_eq_:
    dc.m_column_unit = static_cast<int32_t>(value);
    break;
  case opt_fdiagnostics_column_origin_eq_:
    dc.m_column_origin = static_cast<int32_t>(value);
    break;
  case opt_fdiagnostics_escape_format_eq_:
    dc.m_escape_format = static_cast<int32_t>(value);
    break;
  case opt_fdiagnostics_parseable_fixits:
    dc.m_extra_output_kind =
        value ? diagnostics::extra_output_fixits_v1 : diagnostics::extra_output_none;
    break;
  case opt_fmax_errors_eq_:
    dc.m_max_errors = static_cast<int32_t>(value);
    break;
  case opt_ftabstop_eq_:
    // Out-of-range tab stops are ignored without a message.
    if (value >= 1 && value <= 100)
      dc.m_tabstop = static_cast<int32_t>(value);
    break;
  case opt_fshow_column:
    dc.m_show_column = value != 0;
    break;
  case opt_freport_bug:
    dc.m_report_bug = value != 0;
    break;
  case opt_fdiagnostics_color_eq_:
    dc.set_color_mode(static_cast<int>(value));
    break;
  case opt_fdiagnostics_urls_eq_:
    dc.set_url_format_mode(static_cast<int>(value));
    break;
  case opt_fdiagnostics_text_art_charset_eq_:
    dc.set_text_art_charset(static_cast<int>(value));
    break;
  case opt_fdiagnostics_show_highlight_colors:
    dc.set_show_highlight_colors(value != 0);
    break;
  case opt_fdiagnostics_show_nesting:
    dc.set_show_nesting(value != 0);
    break;
  case opt_fdiagnostics_show_nesting_locations:
    dc.set_show_locations_in_nesting(value != 0);
    break;
  case opt_fdiagnostics_show_nesting_levels:
    dc.set_show_nesting_levels(value != 0);
    break;
  case opt_fdiagnostics_show_location_eq_:
    dc.set_printer_flag_on_sinks(static_cast<diagnostic_prefixing_rule>(value));
    break;
  case opt_fmessage_length_eq_:
    // Wrapping needs a printer, which may not exist yet; the width for quoted source lines is set
    // in either case.
    if (dc.m_reference_printer)
      pp_set_wrap_width(dc.m_reference_printer, static_cast<int>(value));
    dc.set_caret_max_width(static_cast<int>(value));
    break;
  case opt_fdiagnostics_format_eq_: {
    char* base = output_base_name(values);
    // Needs the caller's own context: the output format is set up on it and not on the global
    // fallback.
    KOB_CHECK(context);
    // The JSON formatting choice is read at this moment, so it has to be stored before this option
    // is handled.
    context->output_format_init(values->main_input_name, base, static_cast<int>(value),
                                read_variable(values, opt_fdiagnostics_json_formatting) != 0);
    std::free(base);
    break;
  }
  case opt_fdiagnostics_add_output_eq_:
    handle_OPT_fdiagnostics_add_output_(values, dc, arg, location);
    break;
  case opt_fdiagnostics_set_output_eq_:
    handle_OPT_fdiagnostics_set_output_(values, dc, arg, location);
    break;

  case opt_g:
  case opt_gdekto:
    set_debug_level(debug_format_none, arg, values, explicit_set, location);
    break;
  case opt_gvms:
    set_debug_level(debug_format_vms, arg, values, explicit_set, location);
    break;
  case opt_gdwarf_:
    handle_gdwarf_version(values, explicit_set, value, location);
    break;
  case opt_gdwarf:
    // Text joined to -gdwarf could be a version or a debug level. For -gdwarf4 the message offers
    // -gdwarf-4 or "-gdwarf -g4", and no debug setting is changed.
    if (arg && *arg) {
      error_at(location,
               "%<-gdwarf%s%> is ambiguous; use %<-gdwarf-%s%> for DWARF version or "
               "%<-gdwarf%> %<-g%s%> for debug level",
               arg, arg, arg);
      break;
    }
    // Without a number the version already in the variable is used, and it passes through the same
    // range check.
    handle_gdwarf_version(values, explicit_set, read_variable(values, opt_gdwarf_), location);
    break;
  case opt_gctf:
    set_debug_level(debug_format_ctf, arg, values, explicit_set, location);
    // CTF output needs at least debug level 2, but only when some CTF is wanted; with ctf_level 0
    // the level stays as set_debug_level left it.
    if (values->debug_level < 2 && values->ctf_level > 0)
      values->debug_level = 2;
    break;
  case opt_gbtf:
  case opt_gcodeview:
    set_debug_level(code == opt_gbtf ? debug_format_btf : debug_format_codeview, arg, values,
                    explicit_set, location);
    // These formats raise the level to 2 whatever the argument was; a higher level is kept.
    if (values->debug_level < 2)
      values->debug_level = 2;
    break;

  case opt_d:
    handle_d_letters(arg, values, location, dc);
    break;
  case opt_aux_info:
    values->aux_info_wanted = 1;
    break;
  case opt_fcallgraph_info:
    values->callgraph_info = 1;
    break;
  case opt_fcallgraph_info_eq_:
    if (!handle_callgraph_info(arg, values))
      return false;
    break;

  case opt_fprofile_use_eq_:
    // The path goes into the variable of -fprofile-dir=, as an arena copy because values keeps
    // only the pointer.
    write_text(values, opt_fprofile_dir_eq_, options_concat(arg, nullptr));
    // Setting the flag does not run the -fprofile-use case, so its implied passes are switched on
    // by the direct call below.
    write_variable(values, opt_fprofile_use, 1);
    enable_profile_use(values, explicit_set, 1);
    break;
  case opt_fprofile_use:
    enable_profile_use(values, explicit_set, value);
    break;
  case opt_fauto_profile_eq_:
    write_text(values, opt_fauto_profile_eq_, options_concat(arg, nullptr));
    write_variable(values, opt_fauto_profile, 1);
    enable_auto_profile(values, explicit_set, 1);
    break;
  case opt_fauto_profile:
    enable_auto_profile(values, explicit_set, value);
    break;
  case opt_fprofile_generate_eq_:
    write_text(values, opt_fprofile_dir_eq_, options_concat(arg, nullptr));
    enable_profile_generate(values, explicit_set, 1);
    break;
  case opt_fprofile_generate:
    enable_profile_generate(values, explicit_set, value);
    break;
  case opt_fprofile_info_section:
    // The plain form selects this default section name in the variable of the form with an
    // argument.
    write_text(values, opt_fprofile_info_section_eq_, ".olmcov_info");
    break;

  case opt_fsanitize_eq_:
    // The set is computed here, so its explicit mark is made here as well.
    if (explicit_set)
      explicit_set->sanitize_set = 1;
    // The current set is passed in and replaced by the result, so several -fsanitize= options
    // build on each other; value tells the positive form from the negative.
    values->sanitize_set = parse_sanitizer_list(arg, location, code, values->sanitize_set,
                                                static_cast<int>(value), true);
    // Looks at the resulting set rather than at this argument, so the zeros are applied again on
    // every later -fsanitize= while the bit remains. Explicit --param choices are kept.
    if (values->sanitize_set & sanitize_kernel_address)
      for (size_t i :
           {opt__param_eq_asan_instrumentation_with_call_threshold_eq_,
            opt__param_eq_asan_globals_eq_, opt__param_eq_asan_stack_eq_,
            opt__param_eq_asan_instrument_allocas_eq_, opt__param_eq_asan_use_after_return_eq_})
        set_if_unset(values, explicit_set, i, 0);
    if (values->sanitize_set & sanitize_kernel_hwaddress)
      for (size_t i :
           {opt__param_eq_hwasan_instrument_stack_eq_, opt__param_eq_hwasan_random_frame_tag_eq_,
            opt__param_eq_hwasan_instrument_allocas_eq_})
        set_if_unset(values, explicit_set, i, 0);
    break;
  case opt_fsanitize_recover_eq_:
    values->sanitize_recover_set = parse_sanitizer_list(
        arg, location, code, values->sanitize_recover_set, static_cast<int>(value), true);
    break;
  // The positive form leaves the bits 0x100 and 0x800 as they were, while the negative form clears
  // the whole group, those two included.
  case opt_fsanitize_recover:
    // Every undefined-behaviour check but "unreachable" and "return" can recover.
    if (value)
      values->sanitize_recover_set |= sanitize_undefined_checks & ~uint64_t{0x900};
    else
      values->sanitize_recover_set &= ~sanitize_undefined_checks;
    break;
  case opt_fsanitize_trap_eq_:
    values->sanitize_trap_set = parse_sanitizer_list(arg, location, code, values->sanitize_trap_set,
                                                     static_cast<int>(value), true);
    break;
  case opt_fsanitize_trap:
    if (value)
      values->sanitize_trap_set |= sanitize_undefined_checks;
    else
      values->sanitize_trap_set &= ~sanitize_undefined_checks;
    break;
  case opt_fsanitize_address_use_after_scope:
    write_variable(values, code, value);
    break;

  case opt_ffast_math:
    set_fast_math(values, value);
    break;
  case opt_funsafe_math_optimizations:
    set_unsafe_math(values, value);
    break;
  // Wrapping and trapping on overflow exclude each other, so switching one on clears the other and
  // the last one wins. The negative forms leave the other alone.
  case opt_fwrapv:
    if (value)
      write_variable(values, opt_ftrapv, 0);
    break;
  case opt_ftrapv:
    if (value)
      write_variable(values, opt_fwrapv, 0);
    break;
  case opt_fstrict_overflow:
    // The sense is inverted: -fno-strict-overflow makes signed and pointer overflow wrap and so
    // also clears trapping. The positive form clears both wrap flags and leaves -ftrapv unchanged.
    write_variable(values, opt_fwrapv, !value);
    write_variable(values, opt_fwrapv_pointer, !value);
    if (!value)
      write_variable(values, opt_ftrapv, 0);
    break;

  case opt_fpack_struct_eq_:
    // A power of two has a single bit set, so value & (value - 1) is zero: 8 & 7 = 0 passes, 12 &
    // 11 = 8 fails. Zero would pass that test and needs the first one. The accepted values are 1,
    // 2, 4, 8 and 16.
    if (value <= 0 || value > 16 || (value & (value - 1)) != 0)
      error_at(location, "structure alignment must be a small power of two, not %wu",
               static_cast<uint64_t>(value));
    else
      values->max_field_alignment = static_cast<int>(value);
    break;
  case opt_finline_limit_eq_:
    // One limit feeds two parameters, each getting half, rounded down: 601 gives 300 for both. A
    // --param given explicitly is kept.
    set_if_unset(values, explicit_set, opt__param_eq_max_inline_insns_single_eq_, value / 2);
    set_if_unset(values, explicit_set, opt__param_eq_max_inline_insns_auto_eq_, value / 2);
    break;
  case opt_fipa_icf:
    write_variable(values, opt_fipa_icf_functions, value);
    write_variable(values, opt_fipa_icf_variables, value);
    break;
  case opt_fstack_check_eq_:
    // An unknown word only draws a warning and leaves the previous setting in place.
    if (!std::strcmp(arg, "no"))
      values->stack_check = 0;
    else if (!std::strcmp(arg, "generic"))
      values->stack_check = 1;
    else if (!std::strcmp(arg, "specific"))
      values->stack_check = 2;
    else
      warning_at(location, 0, "unknown stack check parameter %qs", arg);
    break;
  case opt_fstack_usage:
    write_variable(values, code, value);
    values->stack_usage_wanted = value != 0;
    break;
  case opt_fsched_stalled_insns_eq_:
    // A given 0 is stored as -1; other counts go in unchanged.
    write_variable(values, opt_fsched_stalled_insns_eq_, value == 0 ? -1 : value);
    break;
  case opt_fsched_stalled_insns_dep_eq_:
    write_variable(values, opt_fsched_stalled_insns_dep_eq_, value);
    break;
  case opt_falign_functions_eq_:
  case opt_falign_jumps_eq_:
  case opt_falign_labels_eq_:
  case opt_falign_loops_eq_: {
    // Each alignment option has two variables, an int flag in the row without '=' and the argument
    // text in its own row. Both addresses are handed to the checker.
    size_t flag = code == opt_falign_functions_eq_ ? opt_falign_functions
                  : code == opt_falign_jumps_eq_   ? opt_falign_jumps
                  : code == opt_falign_labels_eq_  ? opt_falign_labels
                                                   : opt_falign_loops;
    const char* kind_name = code == opt_falign_functions_eq_ ? "functions"
                            : code == opt_falign_jumps_eq_   ? "jumps"
                            : code == opt_falign_labels_eq_  ? "labels"
                                                             : "loops";
    // The checker writes through an int pointer, so a flag row of another kind or width would have
    // the wrong number of bytes written.
    KOB_CHECK(option_table[flag].variable_kind == option_kind_integer &&
              !(option_table[flag].properties & prop_wide_integer));
    check_align_argument(location, arg, kind_name,
                         static_cast<int*>(option_variable_address(flag, values)),
                         static_cast<const char**>(option_variable_address(code, values)));
    break;
  }
  case opt_fpatchable_function_entry_eq_: {
    int64_t size = 0, start = 0;
    // The argument is parsed only to have it checked; both numbers are dropped here.
    parse_patchable_entry(arg, true, &size, &start);
    break;
  }
  case opt_fzero_call_used_regs_eq_:
    values->zero_call_used_regs = static_cast<int>(parse_zero_regs_mode(arg));
    break;
  case opt_finstrument_functions_exclude_file_list_eq_:
    add_comma_separated_to_vector(&values->instrument_exclude_files, arg);
    break;
  case opt_finstrument_functions_exclude_function_list_eq_:
    add_comma_separated_to_vector(&values->instrument_exclude_functions, arg);
    break;
  case opt_flto:
    // The pointer records whether LTO was asked for: non-null for -flto, null for -fno-lto.
    write_text(values, opt_flto_eq_, value ? "" : nullptr);
    break;
  case opt_flto_eq_:
    // An argument that fails the check is reported, but the text already stored is not taken back.
    if (!valid_lto_argument(arg))
      error_at(location, "unrecognized argument to %<-flto=%> option: %qs", arg);
    break;
  case opt_foffload_abi_eq_:
  case opt_foffload_abi_host_opts_eq_:
    // Rejected whatever the argument is; the message names the option that was used.
    error_at(location, "%qs option can be specified only for offload compiler",
             code == opt_foffload_abi_eq_ ? "-foffload-abi" : "-foffload-abi-host-opts");
    break;
  case opt_frandom_seed:
  case opt_fstack_limit:
    // Only the negative forms mean something here.
    if (value)
      return false;
    break;
  case opt_fcanon_prefix_map:
    flag_canon_prefix_map_requested = value != 0;
    break;

  // These options need nothing in this switch. Listing them keeps them away from the default
  // branch, whose check demands a variable, so a new option without one needs a label here or a
  // case of its own.
  case opt__completion_eq_:
  case opt_O:
  case opt_Ofast:
  case opt_Og:
  case opt_Os:
  case opt_Oz:
  case opt_fasan_shadow_offset_eq_:
  case opt_fcall_saved_:
  case opt_fcall_used_:
  case opt_fdbg_cnt_eq_:
  case opt_fdebug_prefix_map_eq_:
  case opt_fdump_:
  case opt_ffile_prefix_map_eq_:
  case opt_ffixed_:
  case opt_fmultiflags:
  case opt_foffload_options_eq_:
  case opt_fopt_info:
  case opt_fopt_info_:
  case opt_fplugin_arg_:
  case opt_fplugin_eq_:
  case opt_fprofile_prefix_map_eq_:
  case opt_frandom_seed_eq_:
  case opt_fsched_verbose_eq_:
  case opt_fstack_limit_register_eq_:
  case opt_fstack_limit_symbol_eq_:
  case opt_ftree_vectorize:
  case opt_fuse_ld_eq_bfd:
  case opt_fuse_ld_eq_gold:
  case opt_fuse_ld_eq_lld:
  case opt_fuse_ld_eq_mold:
  case opt_fuse_ld_eq_wild:
  case opt_fuse_linker_plugin:
  case opt_gz:
  case opt_gz_eq_:
    break;

  default:
    // Every other common option is fully served by the store into its variable.
    KOB_CHECK(code < option_count && option_variable_address(code, values) != nullptr);
    break;
  }

  // Runs after the direct effects above, so the generated function sees the variables as this
  // option has left them.
  common_handle_option_auto(values, explicit_set, decoded, language_mask, kind, location, handlers,
                            context, target_override_hook);
  return true;
}
