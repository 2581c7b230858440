// Construction, tear-down and settings of the diagnostics context, column conversion and
// the context's dump. Reporting lives in report.cc, the sinks and buffers in sink.cc.
#include "diagnostics/context.h"
#include "diagnostics/change_set.h"

#include "diagnostics/diagnostic.h"
#include "diagnostics/sink.h"
#include "diagnostics/source_layout.h"
#include "diagnostics/text_sink.h"
#include "libpp/display_width.h"
#include "libpp/line-map/line_map_dump.h"
#include "libpp/pretty-print/color.h"
#include "libpp/text-art/theme.h"
#include "libutil/check.h"
#include "libutil/dump.h"
#include "libutil/memory.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace diagnostics {

// Lives for the whole process: its sinks stay reachable until exit and nothing is torn down
// after the last message.
[[clang::no_destroy]] context global_context_object;
// trimmed_source_path compares check sites with where this unit lives.
extern const char* const context_source_path;
// A const object at namespace scope has internal linkage by default; the extern declaration above
// is what lets other units refer to this one.
const char* const context_source_path = __FILE__;
context* global_context = &global_context_object;

void install_internal_check_handler(); // internal_error.cc

namespace {

// A check may fail before initialize (while options are decoded, say): the report is the
// machinery's own from the start of the run.
struct check_handler_installation {
  // This runs during the unit's static initialization, before main, so it cannot rely on anything
  // that initialize sets up.
  check_handler_installation() { install_internal_check_handler(); }
} check_handler_installed;

// The notes of the location dumps, issued as notes of the global context.
void report_location_note(location_t loc, const char* gmsgid, va_list* ap) {
  global_context->begin_group();
  emit_diagnostic_valist(kind_note, loc, 0, gmsgid, ap);
  global_context->end_group();
}

} // namespace

// Member pointers are overwritten without being deleted, so this must run on a fresh context or
// after finish, not twice in a row. The reference printer is made first because the caret width
// and the text sink set up further down depend on it.
void context::initialize(int n_opts) {
  m_reference_printer = new pretty_printer(0);
  m_file_cache = new file_cache;
  file_cache_init(m_file_cache);
  m_diagnostic_counters.clear_counters();
  m_n_opts = n_opts;
  m_warning_as_error_requested = false;
  m_option_classifier.option_classifier_init(n_opts);
  m_source_printing.enabled = false;
  set_caret_max_width(m_reference_printer->wrap_width);
  m_path_format = 0;
  m_show_path_depths = false;
  m_show_option_requested = false;
  m_abort_on_error = false;
  m_show_column = false;
  m_pedantic_errors = false;
  m_permissive = false;
  m_opt_permissive = 0;
  m_max_errors = 0;
  m_text_starter = default_text_starter;
  m_text_start_span = default_text_start_span;
  m_html_start_span = default_html_start_span;
  m_text_finalizer = default_text_finalizer;
  m_internal_error = nullptr;
  m_adjust_diagnostic_info = nullptr;
  m_option_state = nullptr;
  m_show_cwe = false;
  m_show_rules = false;
  m_warn_system_headers = false;
  m_fatal_errors = false;
  m_inhibit_warnings = false;
  m_urlifier_stack = new std::vector<urlifier_entry>;
  m_last_location = UNKNOWN_LOCATION;
  m_client_aux_data = nullptr;
  m_lock = 0;
  m_extra_output_kind = extra_output_none;
  m_inhibit_notes_p = false;
  m_report_bug = false;
  // The width worked out by set_caret_max_width above is carried across the reset to default
  // options; without this it would be lost.
  int32_t max_width = m_source_printing.max_width;
  m_source_printing = source_printing_options{};
  m_source_printing.max_width = max_width;
  m_column_unit = column_unit_display;
  m_column_origin = 1;
  m_tabstop = 8;
  // Any other value of the variable leaves the extra output off, without a message.
  if (const char* value = std::getenv("KOB_EXTRA_DIAGNOSTIC_OUTPUT")) {
    if (std::strcmp(value, "fixits-v1") == 0)
      m_extra_output_kind = extra_output_fixits_v1;
    else if (std::strcmp(value, "fixits-v2") == 0)
      m_extra_output_kind = extra_output_fixits_v2;
  }
  m_escape_format = 0;
  m_change_set = nullptr;
  m_diagnostic_groups_nesting_depth = 0;
  m_diagnostic_nesting_level = 0;
  m_emission_count = 0;
  m_inhibiting_notes_from = 0;
  // The sink is given the address of the context's own printing options, so later changes such as
  // a new caret width reach it without a copy.
  text_sink* sink = new text_sink(*this, &m_source_printing, true);
  sink->set_show_nesting(false);
  sink->set_show_nesting_levels(false);
  m_sinks.push_back(sink);
  m_set_locations_cb = nullptr;
  m_logger = nullptr;
  m_client_data_hooks = nullptr;
  m_diagrams_theme = nullptr;
  m_original_argv = nullptr;
  m_diagnostic_buffer = nullptr;
  const char* lang = std::getenv("LANG");
  // Only a LANG of exactly "C" selects the ASCII theme; an unset variable or any other locale gets
  // the emoji theme. m_diagrams_theme was set to null above because this call deletes the old
  // theme.
  set_text_art_charset(lang && std::strcmp(lang, "C") == 0 ? 1 : 3);
  // A non-empty value names the log file, and an empty one sends the log to stderr. If the file
  // cannot be opened, the run goes on without a logger. The flags passed with the stream and the
  // name are true for the opened file and its copied name, and false for stderr and the string
  // literal.
  if (const char* log = std::getenv("KOB_DIAGNOSTICS_LOG")) {
    if (*log) {
      if (FILE* stream = std::fopen(log, "w"))
        m_logger = new diagnostics_logger(new output_file(stream, true, strdup_or_exit(log), true));
    } else {
      m_logger = new diagnostics_logger(
          new output_file(stderr, false, const_cast<char*>("stderr"), false));
    }
  }
  if (m_logger)
    m_logger->log_line("diagnostics::context::initialize");
  // The handler is process-wide and reports through global_context, whichever context is being
  // initialized; finish removes it again.
  set_location_note_handler(report_location_note);
}

void context::delete_sinks() {
  while (!m_sinks.empty()) {
    // Each sink leaves the vector before it is deleted, so code run by its destructor does not
    // find a half-destroyed sink in m_sinks. The last sink added goes first.
    sink* s = m_sinks.back();
    m_sinks.pop_back();
    delete s;
  }
}

void context::initialize_fixits_change_set() {
  // The change set keeps the cache pointer, so this is valid only between initialize and finish.
  // Calling it again discards the edits collected so far and starts an empty set.
  KOB_CHECK(m_file_cache);
  delete m_change_set;
  m_change_set = new change_set(m_file_cache);
}

// Tears down in dependency order: open groups are closed while sinks still exist to receive them,
// the buffer is detached before the sinks go, and the logger outlives nearly everything so that
// earlier steps can still write to it. Pointers are nulled after deletion, which lets getters and
// dump work on a finished context.
void context::finish() {
  if (m_logger) {
    m_logger->log_line("diagnostics::context::finish");
    // The state is dumped before anything is released; a dump taken later would show mostly empty
    // markers.
    dump(m_logger->stream(), m_logger->depth() * 2);
    m_logger->inc_depth();
  }
  for (sink* s : m_sinks)
    sink_finalize_extensions(*s);
  // The loop relies on end_group lowering the depth by one each time, so groups left open by an
  // early exit are closed as well.
  while (m_diagnostic_groups_nesting_depth > 0)
    end_group();
  set_diagnostic_buffer(nullptr);
  delete_sinks();
  delete m_diagrams_theme;
  m_diagrams_theme = nullptr;
  // The change set reads lines through the file cache, so it goes first.
  delete m_change_set;
  m_change_set = nullptr;
  if (m_file_cache) {
    file_cache_release(m_file_cache);
    delete m_file_cache;
    m_file_cache = nullptr;
  }
  m_option_classifier.option_classifier_release();
  delete m_reference_printer;
  m_reference_printer = nullptr;
  delete m_client_data_hooks;
  m_client_data_hooks = nullptr;
  delete m_option_state;
  m_option_state = nullptr;
  if (m_urlifier_stack) {
    // Popping one by one deletes the owned urlifiers and leaves the borrowed ones alone; deleting
    // the vector alone would leak the owned ones.
    while (!m_urlifier_stack->empty())
      pop_urlifier();
    delete m_urlifier_stack;
    m_urlifier_stack = nullptr;
  }
  // Passing null frees the stored argument vector and leaves nothing in its place.
  set_startup_argv(nullptr);
  delete m_logger;
  m_logger = nullptr;
  set_location_note_handler(nullptr);
  m_deferred_sinks = nullptr;
}

// A usable COLUMNS value wins over the terminal's own answer, and INT_MAX stands for no known
// limit.
int get_terminal_width() {
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    long value = std::strtol(columns, &end, 10);
    // Only leading digits are required, so "80x" counts as 80, while empty, zero, negative or too
    // large values fall through to the terminal query.
    if (end != columns && value > 0 && value <= INT_MAX)
      return static_cast<int>(value);
  }
  struct winsize size;
  // The size is asked of descriptor 0, standard input, so redirecting the output does not hide the
  // terminal. A reported width of 0 columns is treated as unknown.
  if (ioctl(0, TIOCGWINSZ, &size) == 0 && size.ws_col != 0)
    return size.ws_col;
  return INT_MAX;
}

// Positive widths lose one column, so 80 gives 79. Zero means the terminal's width less one when
// the reference printer writes to a terminal, and no limit otherwise. Anything that ends at 0 or
// below, such as 1 or a negative value, also becomes INT_MAX.
void context::set_caret_max_width(int value) {
  int result;
  if (value > 0)
    result = value - 1;
  else if (value == 0)
    result = (m_reference_printer && isatty(fileno(m_reference_printer->m_buffer->m_stream)))
                 ? get_terminal_width() - 1
                 : INT_MAX;
  else
    result = value;
  m_source_printing.max_width = result <= 0 ? INT_MAX : result;
}

void context::set_text_art_charset(int charset) {
  delete m_diagrams_theme;
  // The pointer is cleared at once because charset 0 leaves the switch without making a theme,
  // which means no diagrams theme at all.
  m_diagrams_theme = nullptr;
  switch (charset) {
  case 0:
    break;
  case 1:
    m_diagrams_theme = new text_art::ascii_theme;
    break;
  case 2:
    m_diagrams_theme = new text_art::unicode_theme;
    break;
  case 3:
    m_diagrams_theme = new text_art::emoji_theme;
    break;
  default:
    internal_check_failed(__FILE__, __LINE__, "set_text_art_charset");
  }
}

namespace {

// Copies one setting of the reference printer to the printers of the sinks that follow it.
template <typename T>
void copy_to_following_sinks(const std::vector<sink*>& sinks, const pretty_printer& reference,
                             T pretty_printer::*field) {
  // Sinks that do not follow the reference printer keep their own setting. The field is passed as
  // a pointer to member, so one loop serves every setting type.
  for (sink* s : sinks)
    if (s->follows_reference_printer())
      s->get_printer()->*field = reference.*field;
}

void set_on_following_text_sinks(const std::vector<sink*>& sinks, void (text_sink::*set)(bool),
                                 bool flag) {
  // Sinks of other formats return null from as_text_sink and are skipped, since the nesting flags
  // exist only on text sinks.
  for (sink* s : sinks)
    if (s->follows_reference_printer())
      if (text_sink* t = s->as_text_sink())
        (t->*set)(flag);
}

} // namespace

void context::set_color_mode(int mode) {
  if (mode < 0)
    mode = color_mode_auto;
  // The mode is resolved once into the reference printer and then copied, so the following sinks
  // all get the same decision.
  m_reference_printer->m_show_color = colorize_init(mode);
  copy_to_following_sinks(m_sinks, *m_reference_printer, &pretty_printer::m_show_color);
}

void context::set_url_format_mode(int mode) {
  if (mode < 0)
    mode = color_mode_auto;
  m_reference_printer->m_url_format = determine_url_format(mode);
  copy_to_following_sinks(m_sinks, *m_reference_printer, &pretty_printer::m_url_format);
}

void context::set_printer_flag_on_sinks(diagnostic_prefixing_rule rule) {
  m_reference_printer->prefix_rule = rule;
  copy_to_following_sinks(m_sinks, *m_reference_printer, &pretty_printer::prefix_rule);
}

void context::set_show_highlight_colors(bool flag) {
  m_reference_printer->show_highlight_colors = flag;
  copy_to_following_sinks(m_sinks, *m_reference_printer, &pretty_printer::show_highlight_colors);
}

void context::set_format_decoder(printer_fn decoder) {
  m_reference_printer->m_format_decoder = decoder;
  // Unlike the settings above, the decoder goes to each sink, even one that does not follow the
  // reference printer, because the format codes it handles would otherwise not be understood
  // there.
  for (sink* s : m_sinks)
    s->get_printer()->m_format_decoder = decoder;
}

// The nesting flags are not stored in the context, so this and the two setters below affect only
// sinks already installed; one added later keeps its own values.
void context::set_show_nesting(bool flag) {
  set_on_following_text_sinks(m_sinks, &text_sink::set_show_nesting, flag);
}

void context::set_show_locations_in_nesting(bool flag) {
  set_on_following_text_sinks(m_sinks, &text_sink::set_show_locations_in_nesting, flag);
}

void context::set_show_nesting_levels(bool flag) {
  set_on_following_text_sinks(m_sinks, &text_sink::set_show_nesting_levels, flag);
}

// Takes ownership of the printer. The old one is deleted first, so the argument must be a
// different object, and the sinks are refreshed only after the swap so that they pick up the new
// printer.
void context::set_reference_printer(pretty_printer* printer) {
  delete m_reference_printer;
  m_reference_printer = printer;
  for (sink* s : m_sinks)
    s->refresh_printer();
}

// The context owns the provider and deletes it here on replacement or in finish, so the caller
// must not free it or pass in the one already installed.
void context::set_option_manager(option_state_provider* provider, unsigned language_mask) {
  delete m_option_state;
  m_option_state = provider;
  m_lang_mask = language_mask;
}

client_data_hooks* context::set_client_data_hooks(client_data_hooks* hooks) {
  // Here the old object is not deleted: ownership of the previous hooks goes back to the caller,
  // while finish deletes whichever hooks are installed at the end.
  client_data_hooks* previous = m_client_data_hooks;
  m_client_data_hooks = hooks;
  return previous;
}

const logical_location_manager* context::get_logical_location_manager() const {
  return m_client_data_hooks ? m_client_data_hooks->get_logical_location_manager() : nullptr;
}

bool function_p(const logical_location_manager& manager, const logical_location* key) {
  int32_t kind = manager.get_kind(key);
  if (kind < 0 || kind > 8)
    internal_check_failed(__FILE__, __LINE__, "function_p");
  return kind == 1 || kind == 2;
}

// Takes over a null-terminated vector whose strings and array were each allocated with malloc;
// both levels are freed when it is replaced.
void context::set_startup_argv(char** argv) {
  if (m_original_argv) {
    for (char** p = m_original_argv; *p; ++p)
      std::free(*p);
    std::free(m_original_argv);
  }
  m_original_argv = argv;
}

file_cache& context::get_file_cache() const {
  // The cache exists only between initialize and finish, and a call outside that span is a failed
  // check rather than a null reference.
  if (!m_file_cache)
    internal_check_failed(__FILE__, __LINE__, "get_file_cache");
  return *m_file_cache;
}

void context::set_file_cache_input_context(file_cache_charset_callback callback, bool skip_bom) {
  file_cache_set_input_context(&get_file_cache(), callback, skip_bom);
}

void context::push_owned_urlifier(urlifier* u) {
  if (!m_urlifier_stack)
    internal_check_failed(__FILE__, __LINE__, "push_owned_urlifier");
  // The flag records who frees the urlifier: true makes pop_urlifier delete it, while a borrowed
  // one must stay alive until it has been popped.
  m_urlifier_stack->push_back({u, true});
}

void context::push_borrowed_urlifier(const urlifier* u) {
  if (!m_urlifier_stack)
    internal_check_failed(__FILE__, __LINE__, "push_borrowed_urlifier");
  m_urlifier_stack->push_back({u, false});
}

void context::pop_urlifier() {
  if (!m_urlifier_stack || m_urlifier_stack->empty())
    internal_check_failed(__FILE__, __LINE__, "pop_urlifier");
  // The entry is copied out because pop_back ends the life of the element that back() refers to.
  // Pushes and pops must balance; popping an empty stack is a failed check.
  urlifier_entry entry = m_urlifier_stack->back();
  m_urlifier_stack->pop_back();
  if (entry.m_owned)
    delete entry.m_urlifier;
}

const urlifier* context::get_current_urlifier() const {
  // An empty or already released stack is a normal state here and simply means that there is no
  // urlifier.
  if (!m_urlifier_stack || m_urlifier_stack->empty())
    return nullptr;
  return m_urlifier_stack->back().m_urlifier;
}

// Takes ownership and replaces all current sinks. The new sink must not be one of those installed,
// as they are deleted before it is pushed.
void context::set_sink(sink* s) {
  log_scope scope(m_logger, "diagnostics::context::set_sink");
  if (m_logger)
    s->dump(m_logger->stream(), m_logger->depth() * 2);
  delete_sinks();
  m_sinks.push_back(s);
}

// Takes ownership and keeps the existing sinks, so diagnostics go to the new one as well.
void context::add_sink(sink* s) {
  log_scope scope(m_logger, "diagnostics::context::add_sink");
  if (m_logger)
    s->dump(m_logger->stream(), m_logger->depth() * 2);
  m_sinks.push_back(s);
}

sink& context::get_sink(size_t index) const {
  if (index >= m_sinks.size() || !m_sinks[index])
    internal_check_failed(__FILE__, __LINE__, "get_sink");
  return *m_sinks[index];
}

// Format 0 keeps the text sink that initialize made; 1 and 2 ask the registered SARIF writer for a
// sink on stderr or in a file. Both pass the global line_table, which must be set by then, since a
// null table is a failed check.
void context::output_format_init(const char* main_input_filename, const char* base_file_name,
                                 int format, bool formatted) {
  sink* made = nullptr;
  switch (format) {
  case 0:
    return;
  case 1:
    made = init_sarif_stderr(*this, line_table, formatted);
    break;
  case 2:
    made = init_sarif_file(*this, line_table, formatted, base_file_name);
    break;
  default:
    internal_check_failed(__FILE__, __LINE__, "output_format_init");
  }
  // The factory has already installed the sink, so the pointer is only borrowed here. Null means
  // that an error was reported and the previous sinks are still in place.
  if (made)
    made->set_main_input_filename(main_input_filename);
}

bool context::any_error_reported() const {
  const diagnostic_counters& c = m_diagnostic_counters;
  // Warnings promoted to errors have a counter of their own, so it must be asked for separately or
  // a run failing only on those would look clean.
  return c.get_count(kind_fatal) || c.get_count(kind_error) || c.get_count(kind_sorry) ||
         c.get_count(kind_werror);
}

int num_digits(uint64_t value) {
  // Counting starts at one so that 0 has a width of one digit; 1234 is divided three times and
  // gives 4.
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

column_settings column_settings_from_context(const context& ctx) {
  // The result is a snapshot: later changes to the context's unit, origin or tab stop do not reach
  // it, and it borrows the cache pointer, so it must not be used after finish.
  return {ctx.m_file_cache, ctx.m_column_unit, ctx.m_column_origin, ctx.m_tabstop};
}

column_policy column_policy_from_context(const context& ctx) {
  return {column_settings_from_context(ctx), ctx.m_show_column};
}

// Returns a 1-based column in the requested unit, or -1 when the location has no column. Byte
// columns pass through unchanged; display columns need the text of the line, because tabs and wide
// characters make the two differ.
int convert_column_unit(file_cache* cache, int unit, int tabstop, const expanded_location& s) {
  if (s.column <= 0)
    return -1;
  switch (unit) {
  case column_unit_byte:
    return s.column;
  case column_unit_display: {
    // Without a cache or a readable line the conversion runs on an empty text instead of failing.
    // A negative line number is raised to 0 before the cast, which would otherwise turn it into a
    // huge index.
    text_span line =
        cache ? read_line_num(cache, s.file, static_cast<size_t>(s.line > 0 ? s.line : 0))
              : text_span{};
    // A tab stop of zero or less falls back to 8, so the policy always has a positive one.
    char_column_policy policy{tabstop > 0 ? tabstop : 8, 1, codepoint_display_width};
    return byte_to_display_column(line.data ? line.data : "", static_cast<int>(line.length),
                                  s.column, policy);
  }
  default:
    internal_check_failed(__FILE__, __LINE__, "convert_column_unit");
  }
}

int converted_column(const column_settings& settings, const expanded_location& s) {
  int column =
      convert_column_unit(settings.m_file_cache, settings.m_column_unit, settings.m_tabstop, s);
  if (column <= 0)
    return -1;
  // With origin 1 column 5 stays 5, and with origin 0 it becomes 4. The first column is then 0, a
  // valid result, so callers must compare with -1 and not test for zero.
  return column + settings.m_column_origin - 1;
}

// Each nesting level indents by two more columns. Parts that are null or empty print the empty
// marker, so the dump also works on a context that is finished.
void context::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_heading(stream, base, "diagnostics::context");
  dump_heading(stream, base + 2, "counts");
  m_diagnostic_counters.dump(stream, indent + 4);
  dump_heading(stream, base + 2, "reference printer");
  if (m_reference_printer)
    pp_dump(m_reference_printer, stream, indent + 4);
  else
    dump_none(stream, base + 4);
  dump_heading(stream, base + 2, "output sinks");
  if (m_sinks.empty())
    dump_none(stream, base + 4);
  for (size_t i = 0; i < m_sinks.size(); ++i) {
    dump_indent(stream, base + 4);
    std::fprintf(stream, "sink %i (", static_cast<int>(i));
    m_sinks[i]->print_kind_name(stream);
    std::fprintf(stream, "):\n");
    m_sinks[i]->dump(stream, indent + 6);
  }
  dump_heading(stream, base + 2, "diagnostic buffer");
  if (m_diagnostic_buffer)
    m_diagnostic_buffer->dump(stream, indent + 4);
  else
    dump_none(stream, base + 4);
  dump_heading(stream, base + 2, "file cache");
  if (m_file_cache)
    file_cache_dump(m_file_cache, stream, indent + 4);
  else
    dump_none(stream, base + 4);
  dump_heading(stream, base + 2, "client data hooks");
  if (m_client_data_hooks)
    m_client_data_hooks->dump(stream, indent + 4);
  else
    dump_none(stream, base + 4);
}

void context::debug() const {
  dump(stderr, 0);
}

void client_data_hooks::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_heading(stream, base, "logical location manager");
  // A client may supply hooks and still have no manager, in which case the empty marker is
  // printed.
  if (const logical_location_manager* manager = get_logical_location_manager())
    manager->dump(stream, indent + 2);
  else
    dump_none(stream, base + 2);
}

void diagnostic_counters::clear_counters() {
  for (int32_t& count : m_count_for_kind)
    count = 0;
}

// This moves the counts rather than copying them: 2 errors here and 3 in the target leave 0 here
// and 5 there, so a second call adds nothing. The target must be another object, or its counts
// would be cleared too.
void diagnostic_counters::add_counters(diagnostic_counters& into) {
  for (int i = 0; i < num_counted_kinds; ++i)
    into.m_count_for_kind[i] += m_count_for_kind[i];
  clear_counters();
}

void diagnostic_counters::dump(FILE* stream, int indent) const {
  bool any = false;
  // Kinds with a zero count are left out, and if none was counted the empty marker takes their
  // place.
  for (int i = 0; i < num_counted_kinds; ++i)
    if (m_count_for_kind[i] >= 1) {
      dump_indent(stream, static_cast<unsigned>(indent));
      std::fprintf(stream, "%s%i\n", diagnostic_kind_text(static_cast<diagnostic_kind>(i)),
                   m_count_for_kind[i]);
      any = true;
    }
  if (!any)
    dump_none(stream, static_cast<unsigned>(indent));
}

void diagnostic_counters::debug() const {
  dump(stderr, 0);
}

// ---- SARIF hooks ----

namespace {
// Null is a constant initializer, set before any dynamic initialization, so a writer that
// registers from a static constructor in another unit is not overwritten later.
sarif_stderr_factory registered_sarif_stderr = nullptr;
sarif_file_factory registered_sarif_file = nullptr;
} // namespace

// A second registration replaces both factories, and passing null for one makes that output
// unavailable.
void register_sarif_writer(sarif_stderr_factory to_stderr, sarif_file_factory to_file) {
  registered_sarif_stderr = to_stderr;
  registered_sarif_file = to_file;
}

sink* init_sarif_stderr(context& ctx, line_table_record* table, bool formatted) {
  // The table is checked before the registration, so a missing table fails in programs without a
  // SARIF writer too.
  if (!table)
    internal_check_failed(__FILE__, __LINE__, "init_sarif_stderr");
  if (!registered_sarif_stderr) {
    error_at(UNKNOWN_LOCATION, "SARIF output is not available in this program");
    return nullptr;
  }
  return registered_sarif_stderr(ctx, table, formatted);
}

sink* init_sarif_file(context& ctx, line_table_record* table, bool formatted,
                      const char* base_file_name) {
  if (!table)
    internal_check_failed(__FILE__, __LINE__, "init_sarif_file");
  // The file factory is tested on its own, independently of the stderr one, since either can be
  // registered as null.
  if (!registered_sarif_file) {
    error_at(UNKNOWN_LOCATION, "SARIF output is not available in this program");
    return nullptr;
  }
  return registered_sarif_file(ctx, table, formatted, base_file_name);
}

} // namespace diagnostics
