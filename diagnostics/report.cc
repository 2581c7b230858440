// Reporting one diagnostic: building the record, classifying it, suppressing or accepting
// it, counting it, handing it to every sink and deciding what happens to the process
// afterwards. Also the grouping state (groups, nesting levels, inhibited notes).
#include "diagnostics/change_set.h"
#include "diagnostics/context.h"

#include "diagnostics/diagnostic.h"
#include "diagnostics/sink.h"
#include "libpp/pretty-print/format.h"
#include "libutil/check.h"

#include <cerrno>
#include <cstdlib>
#include <libintl.h>

namespace diagnostics {

// Fills the record from a text that is already in the user's language. The argument list is kept
// by pointer, so the caller's va_list must stay valid until the report is done. errno is stored
// now, because later calls may change it before the message is formatted. Option 0 means that no
// option controls the diagnostic.
void diagnostic_set_info_translated(diagnostic_info* info, const char* msg, va_list* args,
                                    ranged_location* richloc, diagnostic_kind kind) {
  if (!richloc)
    internal_check_failed(__FILE__, __LINE__, "diagnostic_set_info_translated");
  info->message.format = msg;
  info->message.args = args;
  info->message.err_no = errno;
  info->message.client_data = nullptr;
  info->message.location = richloc;
  info->richloc = richloc;
  info->metadata = nullptr;
  info->kind = kind;
  info->option_id = 0;
}

// For untranslated texts: looks the message up with gettext first. A text that ngettext has
// already translated must go to diagnostic_set_info_translated instead, or it would be looked up
// twice.
void diagnostic_set_info(diagnostic_info* info, const char* gmsgid, va_list* args,
                         ranged_location* richloc, diagnostic_kind kind) {
  if (!richloc)
    internal_check_failed(__FILE__, __LINE__, "diagnostic_set_info");
  diagnostic_set_info_translated(info, gettext(gmsgid), args, richloc, kind);
}

// Builds the record for one message and reports it; true means it was emitted, false that it was
// suppressed. The caller must have a group open, which report_diagnostic checks.
bool context::diagnostic_impl(ranged_location* richloc, const diagnostic_metadata* metadata,
                              int option, const char* gmsgid, va_list* ap, diagnostic_kind kind) {
  call_scope scope;
  scope.begin_call_log(m_logger, "diagnostics::context::diagnostic_impl");
  scope.log_int_param("option_id", option);
  scope.log_option_kind_param("kind", kind);
  scope.log_string_param("gmsgid", gmsgid);
  scope.end_call_log();
  auto_inc_depth depth(m_logger);

  diagnostic_info info;
  // A permerror is settled here as a warning or an error, so report_diagnostic does not see that
  // kind from this path. With option -1 it is tied to m_opt_permissive, which diagnostic_enabled
  // lets through without asking for the option's state.
  if (kind == kind_permerror) {
    diagnostic_set_info(&info, gmsgid, ap, richloc, m_permissive ? kind_warning : kind_error);
    info.option_id = option == -1 ? m_opt_permissive : option;
  } else {
    diagnostic_set_info(&info, gmsgid, ap, richloc, kind);
    // Negative options become 0, "no option". For other kinds the option argument is dropped and
    // the record keeps 0.
    if (kind == kind_warning || kind == kind_pedwarn)
      info.option_id = option < 0 ? 0 : option;
  }
  info.metadata = metadata;
  bool result = report_diagnostic(&info);
  if (m_logger)
    m_logger->log_result("diagnostics::context::diagnostic_impl", result);
  return result;
}

bool context::diagnostic_n_impl(ranged_location* richloc, const diagnostic_metadata* metadata,
                                int option, unsigned long n, const char* singular_gmsgid,
                                const char* plural_gmsgid, va_list* ap, diagnostic_kind kind) {
  call_scope scope;
  scope.begin_call_log(m_logger, "diagnostics::context::diagnostic_n_impl");
  scope.log_int_param("option_id", option);
  scope.log_option_kind_param("kind", kind);
  scope.log_count_param("n", static_cast<long>(n));
  scope.log_string_param("singular_gmsgid", singular_gmsgid);
  scope.log_string_param("plural_gmsgid", plural_gmsgid);
  scope.end_call_log();
  auto_inc_depth depth(m_logger);

  diagnostic_info info;
  // ngettext both picks the form for n and translates it. n serves just for that choice; a message
  // that prints the number needs it among its arguments as well.
  diagnostic_set_info_translated(&info, ngettext(singular_gmsgid, plural_gmsgid, n), ap, richloc,
                                 kind);
  if (kind == kind_warning)
    info.option_id = option < 0 ? 0 : option;
  info.metadata = metadata;
  bool result = report_diagnostic(&info);
  if (m_logger)
    m_logger->log_result("diagnostics::context::diagnostic_n_impl", result);
  return result;
}

namespace {

location_t primary_location(const diagnostic_info& info) {
  return ranged_location_get_loc(info.richloc, 0);
}

// The null table and the reserved locations, such as BUILTINS_LOCATION, are ruled out before the
// lookup and count as not being in a system header.
bool in_system_header(location_t loc) {
  return line_table && loc >= RESERVED_LOCATION_COUNT && location_in_system_header(line_table, loc);
}

} // namespace

// Runs one record through suppression, counting and the sinks, in an order that matters: checks
// that can reject come before anything is counted or shown. False means that nothing reached a
// sink. Fatal kinds, and errors under some settings, end the process in here.
bool context::report_diagnostic(diagnostic_info* info) {
  log_scope scope(m_logger, "diagnostics::context::report_diagnostic");
  auto reject = [this](const char* reason) {
    if (m_logger)
      m_logger->log_line("%s", reason);
    return false;
  };
  // Kept so that a warning later raised to an error can still be told from a real error, both in
  // the counters and by the sinks.
  diagnostic_kind requested_kind = info->kind;

  if (m_diagnostic_groups_nesting_depth < 1)
    internal_check_failed(__FILE__, __LINE__, "report_diagnostic");

  // Taken before the kind can change. A warning raised to an error must still obey the system
  // header rule below.
  bool was_warning = info->kind == kind_warning || info->kind == kind_pedwarn;
  if (was_warning && m_inhibit_warnings) {
    // Notes that follow in the same group explain this warning, so they have to go with it.
    inhibit_notes_in_group(true);
    return reject("rejecting: inhibiting warnings");
  }
  if (m_adjust_diagnostic_info)
    m_adjust_diagnostic_info(this, info);
  if (info->kind == kind_pedwarn) {
    // requested_kind follows the pedwarn's new kind. Under m_pedantic_errors it therefore counts
    // as kind_error and not as kind_werror.
    info->kind = m_pedantic_errors ? kind_error : kind_warning;
    requested_kind = info->kind;
  }
  if (info->kind == kind_note && m_inhibit_notes_p)
    return reject("rejecting: inhibiting notes");
  // Before the per-option checks, so that -Wno-error=foo can turn it back.
  if (info->kind == kind_warning && m_warning_as_error_requested)
    info->kind = kind_error;

  info->message.client_data = &info->client_data;

  // This must run before the system header test, because it fills info->inlining, and it may also
  // lower or raise the kind.
  if (!diagnostic_enabled(info)) {
    inhibit_notes_in_group(true);
    return reject("rejecting: diagnostic not enabled");
  }
  // The second look at m_inhibit_warnings catches a record that came in as something else and has
  // been turned into a warning since.
  if ((was_warning || info->kind == kind_warning) &&
      ((!m_warn_system_headers && info->inlining.m_allsyslocs) || m_inhibit_warnings))
    return reject("rejecting: warning in system header");
  if (info->kind == kind_note && notes_inhibited_in_group())
    return reject("rejecting: notes inhibited within group");

  // Placed after the last rejection, so suppressed diagnostics do not create sinks, and before
  // m_lock is raised, so errors reported while making them are not taken for re-entry. The new
  // sinks are then there for the group start and the loop below.
  if (m_deferred_sinks)
    make_deferred_sinks();

  // Checked before this diagnostic is counted. With a limit of 3 the third error comes out with
  // its notes, and the next diagnostic that is neither a note nor a kind_ice ends the run.
  if (info->kind != kind_note && info->kind != kind_ice)
    check_max_errors(false);

  // m_lock is above zero while a report is in progress. One internal error raised during a report
  // may still go through, after a flush; any other nested report ends the process. Above 2 even
  // the flush is skipped, since that may be what keeps failing.
  if (m_lock > 0) {
    if ((info->kind == kind_ice || info->kind == kind_ice_nobt) && m_lock == 1) {
      pp_newline_and_flush(m_reference_printer);
    } else {
      // A report from inside a sink or a format directive.
      if (m_lock <= 2)
        pp_newline_and_flush(m_reference_printer);
      print_notice(stderr, "internal compiler error: error reporting routines re-entered.\n");
      action_after_output(kind_ice);
      std::abort();
    }
  }

  inhibit_notes_in_group(false);
  ++m_lock;

  if (info->kind == kind_ice || info->kind == kind_ice_nobt) {
    // An internal error after real errors is probably a result of them, so a short notice replaces
    // it and the process exits with 4. With m_abort_on_error set the full report is made instead.
    if ((m_diagnostic_counters.get_count(kind_error) > 0 ||
         m_diagnostic_counters.get_count(kind_sorry) > 0) &&
        !m_abort_on_error) {
      expanded_location s = location_expand(primary_location(*info));
      print_notice(stderr, "%s:%u: confused by earlier errors, bailing out\n",
                   s.file ? s.file : driver_program_name, static_cast<uint32_t>(s.line));
      // Sinks that write their output at finish (SARIF, HTML) must not lose it.
      finish();
      std::exit(4);
    }
    if (m_internal_error)
      m_internal_error(this, info->message.format, info->message.args);
  }

  // An error that was requested as a warning is counted as kind_werror. For example, a warning
  // under -Werror has requested_kind kind_warning and info->kind kind_error.
  diagnostic_kind counted =
      (info->kind == kind_error && requested_kind == kind_warning) ? kind_werror : info->kind;
  // The kind is used as an array index next, so it must be in range.
  KOB_CHECK(counted >= 0 && counted < num_counted_kinds);
  // Buffered diagnostics count in the buffer alone. check_max_errors reads the context's counters
  // and does not see them.
  if (m_diagnostic_buffer)
    ++m_diagnostic_buffer->m_diagnostic_counters.m_count_for_kind[counted];
  else
    ++m_diagnostic_counters.m_count_for_kind[counted];

  // The start of a group is announced with its first emitted diagnostic, so a group whose members
  // are all suppressed stays unseen by the sinks. end_group tests the same counter to keep both
  // calls paired.
  if (m_emission_count == 0) {
    log_scope group_scope(m_logger, "diagnostics::context: beginning group");
    for (sink* s : m_sinks)
      s->notify_group_begin();
  }
  ++m_emission_count;

  va_list* original_args = info->message.args;
  for (sink* s : m_sinks) {
    // Formatting uses up a va_list, so each sink gets a fresh copy. The original pointer is put
    // back after the loop, as the copy is gone by then.
    va_list copy;
    va_copy(copy, *original_args);
    info->message.args = &copy;
    pp_format(s->get_printer(), &info->message);
    s->on_report_diagnostic(*info, requested_kind);
    va_end(copy);
  }
  info->message.args = original_args;

  if (m_extra_output_kind == extra_output_fixits_v1 ||
      m_extra_output_kind == extra_output_fixits_v2) {
    print_parseable_fixits(get_file_cache(), m_reference_printer, info->richloc,
                           m_extra_output_kind == extra_output_fixits_v1 ? column_unit_byte
                                                                         : column_unit_display,
                           m_tabstop);
    pp_flush_to_stream(m_reference_printer);
  }

  // A buffered error must not end the process yet, as it may still be dropped; internal errors are
  // acted on at once.
  if (!m_diagnostic_buffer || info->kind == kind_ice || info->kind == kind_ice_nobt)
    action_after_output(info->kind);

  info->client_data = nullptr;
  // Buffered diagnostics may yet be discarded, and some fix-its must not be applied blindly.
  if (m_change_set && !m_diagnostic_buffer && !info->richloc->fixits_cannot_be_auto_applied)
    m_change_set->add_fixits(info->richloc);
  // The lock is released before finish_diagnostic, so a report made from there does not count as
  // re-entry.
  --m_lock;
  if (!m_diagnostic_buffer)
    for (sink* s : m_sinks)
      s->finish_diagnostic(*info);
  return true;
}

// The sinks a program asked for once it had something to report. Whatever making them
// reports (a bad spec, a file that cannot be opened) comes out in groups of its own, before
// the diagnostic that is being reported, whose group is put back afterwards.
void context::make_deferred_sinks() {
  deferred_sinks* pending = m_deferred_sinks;
  // Cleared before the sinks are made: a diagnostic reported meanwhile comes back through
  // report_diagnostic and would otherwise start this again.
  m_deferred_sinks = nullptr;
  log_scope scope(m_logger, "diagnostics::context::make_deferred_sinks");
  const int32_t depth = m_diagnostic_groups_nesting_depth;
  const int32_t emitted = m_emission_count;
  const int32_t inhibiting = m_inhibiting_notes_from;
  // Zeroed so that those reports form outermost groups, with their own start and end calls, and
  // are not silenced by an inhibition belonging to the interrupted group.
  m_diagnostic_groups_nesting_depth = 0;
  m_emission_count = 0;
  m_inhibiting_notes_from = 0;
  pending->make_sinks(*this);
  m_diagnostic_groups_nesting_depth = depth;
  m_emission_count = emitted;
  m_inhibiting_notes_from = inhibiting;
}

bool context::report_in_nested_group(diagnostic_kind kind, ranged_location* richloc,
                                     const diagnostic_metadata* metadata, int option,
                                     const char* gmsgid, ...) {
  // Opens two levels at once. From depth 0 the report runs at depth 2, so if it is rejected,
  // inhibition starts at level 1. The two end_group calls take the levels off one by one, and the
  // second closes the group for the sinks if it was the outermost.
  m_diagnostic_groups_nesting_depth += 2;
  va_list ap;
  va_start(ap, gmsgid);
  bool result = diagnostic_impl(richloc, metadata, option, gmsgid, &ap, kind);
  va_end(ap);
  end_group();
  end_group();
  return result;
}

bool context::report_in_group_valist(diagnostic_kind kind, ranged_location* richloc,
                                     const diagnostic_metadata* metadata, int option,
                                     const char* gmsgid, va_list* ap) {
  ++m_diagnostic_groups_nesting_depth;
  bool result = diagnostic_impl(richloc, metadata, option, gmsgid, ap, kind);
  end_group();
  return result;
}

// Decides whether the record may be shown and settles its final kind. Locations are filled in
// first because the caller reads m_allsyslocs even when the option checks are skipped.
bool context::diagnostic_enabled(diagnostic_info* info) {
  if (m_set_locations_cb) {
    m_set_locations_cb(this, info);
  } else {
    location_t loc = primary_location(*info);
    info->inlining.push(loc);
    info->inlining.m_allsyslocs = in_system_header(loc);
  }
  if (info->option_id == 0 || info->option_id == m_opt_permissive)
    return true;
  if (m_option_state && m_option_state->option_enabled_state(info->option_id) == 0)
    return false;
  if (m_option_classifier.kind_from_pragmas(*info) == kind_unspecified) {
    diagnostic_kind override = m_option_classifier.get_current_override(info->option_id);
    if (override != kind_unspecified && override != kind_any)
      info->kind = override;
  }
  return info->kind != kind_ignored;
}

// Asks the question without reporting: a throwaway warning record goes through diagnostic_enabled,
// and nothing is counted or sent to a sink. The answer is saved before the location is released.
bool context::is_warning_enabled_at(location_t loc, int option) {
  if (m_inhibit_warnings)
    return false;
  if (in_system_header(loc) && !m_warn_system_headers)
    return false;
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, loc);
  diagnostic_info info;
  info.richloc = &richloc;
  info.kind = kind_warning;
  info.option_id = option;
  bool enabled = diagnostic_enabled(&info);
  ranged_location_release(&richloc);
  return enabled;
}

void context::begin_group() {
  ++m_diagnostic_groups_nesting_depth;
}

// Must match one begin_group or one manual increment. Sinks hear of the end just when the
// outermost group closes and something in it was emitted.
void context::end_group() {
  if (--m_diagnostic_groups_nesting_depth == 0) {
    if (m_emission_count > 0) {
      log_scope scope(m_logger, "diagnostics::context::end_group: ending group");
      for (sink* s : m_sinks)
        s->notify_group_end();
    }
    m_emission_count = 0;
  }
  // Comes after the decrement, since it compares the new depth with the level where inhibition
  // began.
  inhibit_notes_in_group(false);
}

void context::push_nesting_level() {
  ++m_diagnostic_nesting_level;
}

void context::pop_nesting_level() {
  --m_diagnostic_nesting_level;
  inhibit_notes_in_group(false);
}

// Depth here is groups plus nesting levels. Every report has a group of its own, so inhibition
// starts at its parent, current - 1. A warning rejected at depth 2 gives 1: later notes at depth 2
// are dropped, and closing the outer group, depth 0, lifts it. At depth 1 the result is 0, which
// means no inhibition, as there is no outer group whose notes could follow.
void context::inhibit_notes_in_group(bool inhibit) {
  int32_t current = m_diagnostic_groups_nesting_depth + m_diagnostic_nesting_level;
  if (inhibit) {
    if (m_inhibiting_notes_from == 0) {
      if (m_diagnostic_groups_nesting_depth < 1)
        internal_check_failed(__FILE__, __LINE__, "inhibit_notes_in_group");
      m_inhibiting_notes_from = current - 1;
    }
  } else if (m_inhibiting_notes_from != 0 && current < m_inhibiting_notes_from) {
    m_inhibiting_notes_from = 0;
  }
}

bool context::notes_inhibited_in_group() const {
  return m_inhibiting_notes_from != 0 &&
         m_diagnostic_groups_nesting_depth + m_diagnostic_nesting_level >= m_inhibiting_notes_from;
}

// A limit of 0 means no limit. Warnings turned into errors count towards it, plain warnings do
// not.
void context::check_max_errors(bool /*flush*/) {
  if (m_max_errors == 0)
    return;
  int count = m_diagnostic_counters.get_count(kind_error) +
              m_diagnostic_counters.get_count(kind_sorry) +
              m_diagnostic_counters.get_count(kind_werror);
  if (count >= m_max_errors) {
    print_notice(stderr, "compilation terminated due to -fmax-errors=%u.\n",
                 static_cast<unsigned>(m_max_errors));
    // Always finished, flush or not: sinks that write files at finish must not lose them.
    finish();
    std::exit(1);
  }
}

// Ends the process for fatal kinds, and for errors when m_fatal_errors is set; warnings and notes
// just return. Permerrors and pedwarns have been turned into warnings or errors earlier, so they
// have no case here.
void context::action_after_output(diagnostic_kind kind) {
  switch (kind) {
  case kind_fatal:
    if (m_abort_on_error)
      std::abort();
    print_notice(stderr, "compilation terminated.\n");
    finish();
    std::exit(1);
  case kind_ice:
  case kind_ice_nobt:
    diagnostics_ice_epilogue(*this, kind);
  case kind_error:
  case kind_sorry:
    if (m_abort_on_error)
      std::abort();
    if (m_fatal_errors) {
      print_notice(stderr, "compilation terminated due to -Wfatal-errors.\n");
      finish();
      std::exit(1);
    }
    return;
  case kind_warning:
  case kind_anachronism:
  case kind_note:
  case kind_debug:
    return;
  default:
    internal_check_failed(__FILE__, __LINE__, "action_after_output");
  }
}

// ---- Parseable fix-it lines ----

void print_escaped_string(pretty_printer* pp, const char* text) {
  KOB_CHECK(pp);
  KOB_CHECK(text);
  pp_append_char(pp, '"');
  // Bytes are read as unsigned so that those above 127 compare and shift as positive numbers.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    switch (c) {
    case '\\':
      pp_append_string(pp, "\\\\");
      break;
    case '"':
      pp_append_string(pp, "\\\"");
      break;
    case '\n':
      pp_append_string(pp, "\\n");
      break;
    case '\t':
      pp_append_string(pp, "\\t");
      break;
    default:
      if (c >= ' ' && c <= '~') {
        pp_append_char(pp, c);
      } else {
        char octal[8];
        // Always three octal digits, so a digit that follows in the text cannot be read as part of
        // the escape. Byte 0xE9 gives 3, 5 and 1, written \351; a multi-byte UTF-8 character
        // becomes one escape per byte.
        std::snprintf(octal, sizeof octal, "\\%o%o%o", (c >> 6) & 3, (c >> 3) & 7, c & 7);
        pp_append_string(pp, octal);
      }
    }
  }
  pp_append_char(pp, '"');
}

void print_parseable_fixits(file_cache& cache, pretty_printer* pp, ranged_location* richloc,
                            int column_unit, int tabstop) {
  KOB_CHECK(pp);
  KOB_CHECK(richloc);
  // The prefix is taken off so that each line begins with "fix-it:", and is put back after the
  // loop.
  char* saved_prefix = pp_release_prefix(pp);
  for (int i = 0; i < richloc->num_fixits; ++i) {
    const fix_hint* hint = ranged_location_get_fixit(richloc, i);
    expanded_location start = location_expand(hint->start);
    expanded_location next = location_expand(hint->next_loc);
    pp_append_string(pp, "fix-it:");
    print_escaped_string(pp, start.file ? start.file : "");
    char range[128];
    std::snprintf(range, sizeof range, ":{%u:%i-%u:%i}:", static_cast<uint32_t>(start.line),
                  convert_column_unit(&cache, column_unit, tabstop, start),
                  static_cast<uint32_t>(next.line),
                  convert_column_unit(&cache, column_unit, tabstop, next));
    pp_append_string(pp, range);
    print_escaped_string(pp, hint->text);
    pp_append_newline(pp);
  }
  pp_replace_prefix(pp, saved_prefix);
}

} // namespace diagnostics
