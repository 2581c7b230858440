// The text sink and its per-sink buffer, the default text callbacks, location and prefix
// texts, the include chain and the source-quoting gate.
#include "diagnostics/text_sink.h"

#include "diagnostics/event_path_text.h"
#include "diagnostics/source_printing.h"

#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/format.h"
#include "libpp/text-art/canvas.h"
#include "libpp/text-art/theme.h"
#include "libutil/check.h"
#include "libutil/dump.h"
#include "libutil/memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>

namespace diagnostics {

namespace {

// gettext("") would answer the catalogue's header.
const char* translate(const char* text) {
  return *text ? gettext(text) : text;
}

// Range 0 of the rich location is the primary one; expand_primary uses the same index.
location_t primary_location(const diagnostic_info& info) {
  return ranged_location_get_loc(info.richloc, 0);
}

expanded_location expand_primary(const diagnostic_info& info) {
  return ranged_location_get_expanded_location(info.richloc, 0);
}

} // namespace

// ---- Texts ----

char* format_owned_text(const char* format, ...) {
  // The text is allocated on the heap and belongs to the caller, who releases it with std::free.
  // The other functions here that return a char* built this way follow the same rule.
  va_list ap;
  va_start(ap, format);
  char* text = vasprintf_or_exit(format, ap);
  va_end(ap);
  return text;
}

const char* line_and_column_suffix(int line, int column) {
  static char buffer[32];
  // Line numbers are unsigned 32-bit; the expanded location holds them in an int.
  unsigned number = static_cast<uint32_t>(line);
  if (line == 0)
    buffer[0] = '\0';
  else if (column < 0)
    std::snprintf(buffer, sizeof buffer, ":%u", number);
  else
    std::snprintf(buffer, sizeof buffer, ":%u:%d", number, column);
  return buffer;
}

// A file name comes from outside (the command line, #line, #include): terminal control
// characters in it are shown as code-point escapes so that they cannot act on the terminal.
static std::string escape_control_characters(const char* text) {
  // Works byte by byte. ESC becomes "<U+001B>", and newlines and tabs are escaped as well. Other
  // bytes from 0x80 up are copied unchanged, so that UTF-8 names stay readable.
  std::string result;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned code = *p;
    // Looking at p[1] stays within the string, since *p is not the terminator. Both bytes of the
    // pair are consumed and the second one is the code point: C2 9B becomes "<U+009B>".
    if (code == 0xc2 && p[1] >= 0x80 && p[1] < 0xa0)
      code = *++p; // a C1 control encoded in UTF-8
    else if (code >= 0x20 && code != 0x7f) {
      result.push_back(static_cast<char>(code));
      continue;
    }
    char escape[16];
    std::snprintf(escape, sizeof escape, "<U+%04X>", code);
    result += escape;
  }
  return result;
}

// Builds the "file:line:column:" text, with the colour codes around the whole of it. Without a
// file the program name stands in, and the built-in pseudo-file gets no line or column. The caller
// frees the result.
char* location_text(const column_settings& settings, const expanded_location& s, bool show_column,
                    bool show_color) {
  const char* locus_start = color_start_code(show_color, "locus");
  const char* locus_end = color_stop_code(show_color);
  const char* file = s.file ? s.file : driver_program_name;
  const char* suffix = "";
  if (std::strcmp(file, translate("<built-in>")) != 0)
    suffix = line_and_column_suffix(s.line, show_column ? converted_column(settings, s) : -1);
  // The escaped name is a temporary that lasts until the end of this statement, long enough for
  // the formatter to copy it.
  return format_owned_text("%s%s%s:%s", locus_start, escape_control_characters(file).c_str(),
                           suffix, locus_end);
}

char* make_cwe_url(int cwe) {
  return format_owned_text("https://cwe.mitre.org/data/definitions/%i.html", cwe);
}

// ---- The sink ----

text_sink::text_sink(context& ctx, source_printing_options* options, bool follows_reference_printer)
    : sink(ctx), m_column_settings(column_settings_from_context(ctx)), m_source_printing(options),
      m_follows_reference_printer(follows_reference_printer) {}

// The printer gets its own buffer back first, so that the closing summary goes there and not into
// a per-sink buffer.
text_sink::~text_sink() {
  if (m_saved_output_buffer) {
    // Never leave the printer pointing at a per-sink buffer that it does not own.
    m_printer->m_buffer = m_saved_output_buffer;
  }
  // The summary appears when at least one diagnostic was counted as a warning turned into an
  // error. Its wording depends on whether that was requested for warnings in general.
  if (m_context.m_diagnostic_counters.get_count(kind_werror) > 0) {
    const char* text = m_context.m_warning_as_error_requested
                           ? gettext("%s: all warnings being treated as errors")
                           : gettext("%s: some warnings being treated as errors");
    char* line = format_owned_text(text, driver_program_name);
    // The last diagnostic's prefix must not start this line.
    pp_destroy_prefix(m_printer);
    pp_append_string(m_printer, line);
    std::free(line);
    pp_newline_and_flush(m_printer);
  }
  delete m_includes_seen;
}

void text_sink::print_kind_name(FILE* stream) const {
  std::fputs("text_sink", stream);
}

void text_sink::dump(FILE* stream, int indent) const {
  unsigned base = static_cast<unsigned>(indent);
  dump_bool_field(stream, base, "m_follows_reference_printer", m_follows_reference_printer);
  dump_bool_field(stream, base, "m_show_nesting", m_show_nesting);
  dump_bool_field(stream, base, "m_show_locations_in_nesting", m_show_locations_in_nesting);
  dump_bool_field(stream, base, "m_show_nesting_levels", m_show_nesting_levels);
  sink::dump(stream, indent);
  dump_heading(stream, base, "saved_output_buffer");
  if (m_saved_output_buffer)
    output_buffer_dump(m_saved_output_buffer, stream, indent + 2);
  else
    dump_none(stream, base + 2);
}

std::unique_ptr<per_sink_buffer> text_sink::make_buffer() {
  return std::make_unique<text_sink_buffer>(*this);
}

// Redirects the printer into a per-sink buffer, or back to its own when given null. The printer's
// own buffer is remembered on the first call and kept through later switches, so moving from one
// per-sink buffer to another does not lose it. The sink does not take ownership of the buffer.
void text_sink::set_buffer(per_sink_buffer* buffer) {
  if (!m_saved_output_buffer)
    m_saved_output_buffer = m_printer->m_buffer;
  if (buffer) {
    // The cast is unchecked: the buffer must be one made by a text sink, as make_buffer does.
    m_printer->m_buffer = &static_cast<text_sink_buffer*>(buffer)->m_output_buffer;
  } else {
    if (!m_saved_output_buffer)
      internal_check_failed(__FILE__, __LINE__, "set_buffer");
    m_printer->m_buffer = m_saved_output_buffer;
  }
}

// Writes one diagnostic in order: the starter callback, the message, the bracketed CWE, rule and
// option tags, the location line of a nested diagnostic, and the finalizer callback. With the
// default callbacks the starter sets the prefix used for the message, and the finalizer ends the
// line, quotes the source and flushes.
void text_sink::on_report_diagnostic(const diagnostic_info& info, diagnostic_kind requested_kind) {
  log_scope scope(m_context.m_logger, "diagnostics::text_sink::on_report_diagnostic");
  m_context.m_text_starter(*this, info);
  pp_output_formatted_text(m_printer, m_context.get_current_urlifier());

  bool show_color = m_printer->m_show_color;
  const char* color = kind_color_name(info.kind);
  const char* start = color ? color_start_code(show_color, color) : "";
  const char* stop = color ? color_stop_code(show_color) : "";
  bool urls = m_printer->m_url_format != url_format_none;
  // The prefix is taken off while the tags are written, so that it cannot turn up between them,
  // and is put back afterwards.
  char* saved_prefix = pp_release_prefix(m_printer);
  if (m_context.m_show_cwe && info.metadata && info.metadata->m_cwe != 0) {
    pp_append_string(m_printer, " [");
    pp_append_string(m_printer, start);
    // A null url stands for no link, either because the printer writes none or because there is no
    // address. begin_url and end_url test the same pointer, so they stay paired.
    char* url = urls ? make_cwe_url(info.metadata->m_cwe) : nullptr;
    if (url)
      begin_url(m_printer, url);
    char* text = format_owned_text("CWE-%i", info.metadata->m_cwe);
    pp_append_string(m_printer, text);
    std::free(text);
    if (url)
      end_url(m_printer);
    std::free(url);
    pp_append_string(m_printer, stop);
    pp_append_string(m_printer, "]");
  }
  if (m_context.m_show_rules && info.metadata) {
    // Each rule with a description gets its own tag; one without is passed over. Description and
    // address are both owned here and freed after use.
    for (const diagnostic_rule* rule : info.metadata->m_rules) {
      char* description = rule->make_description();
      if (!description)
        continue;
      char* url = urls ? rule->make_url() : nullptr;
      pp_append_string(m_printer, " [");
      pp_append_string(m_printer, start);
      if (url)
        begin_url(m_printer, url);
      pp_append_string(m_printer, description);
      if (url)
        end_url(m_printer);
      pp_append_string(m_printer, stop);
      pp_append_string(m_printer, "]");
      std::free(description);
      std::free(url);
    }
  }
  if (m_context.m_show_option_requested && m_context.m_option_state) {
    const option_state_provider* provider = m_context.m_option_state;
    // Both the requested and the final kind are passed, since the two can differ for one
    // diagnostic. A null name means no option tag.
    if (char* name = provider->warning_option_name(info.option_id, requested_kind, info.kind)) {
      char* url = urls ? provider->option_documentation_url(info.option_id) : nullptr;
      pp_append_string(m_printer, " [");
      pp_append_string(m_printer, start);
      if (url)
        begin_url(m_printer, url);
      pp_append_string(m_printer, name);
      if (url)
        end_url(m_printer);
      pp_append_string(m_printer, stop);
      pp_append_string(m_printer, "]");
      std::free(name);
      std::free(url);
    }
  }
  pp_replace_prefix(m_printer, saved_prefix);

  int level = m_context.get_diagnostic_nesting_level();
  // build_prefix leaves the location out of a nested diagnostic, so it goes on a line of its own
  // here.
  if (m_show_nesting && m_show_locations_in_nesting && level > 0) {
    pp_replace_prefix(m_printer, nullptr);
    char* indent = nesting_indent_prefix(false);
    location_t loc = primary_location(info);
    // A location equal to the last one is not repeated, and reserved or built-in locations have
    // nothing to show.
    if (loc != m_context.m_last_location && loc > BUILTINS_LOCATION) {
      pp_append_newline(m_printer);
      pp_append_string(m_printer, indent);
      char* where = location_text(m_column_settings, expand_primary(info), m_context.m_show_column,
                                  show_color);
      pp_append_string(m_printer, where);
      std::free(where);
    }
    // The plain indentation becomes the prefix for what follows, and the printer takes over the
    // string.
    pp_replace_prefix(m_printer, indent);
  }
  m_context.m_text_finalizer(*this, info, requested_kind);
  // Recorded after the finalizer, because both the location line above and the quoting gate
  // compare with the previous diagnostic. It is needed here as well because the gate records
  // nothing when it declines to quote.
  if (m_show_nesting && m_show_locations_in_nesting)
    m_context.m_last_location = primary_location(info);
}

void text_sink::report_verbatim(format_arguments& text) {
  pp_format_verbatim(m_printer, &text);
  pp_newline_and_flush(m_printer);
}

// The prefix is put aside so that the rows of the diagram are not shifted by it.
void text_sink::emit_diagram(const diagram& d) {
  char* saved_prefix = pp_release_prefix(m_printer);
  pp_append_newline(m_printer);
  text_art::canvas_print(&d.get_canvas(), m_printer, "  ");
  pp_append_newline(m_printer);
  pp_replace_prefix(m_printer, saved_prefix);
  pp_flush_to_stream(m_printer);
}

void text_sink::finish_diagnostic(const diagnostic_info& info) {
  if (info.richloc && info.richloc->path)
    print_path_as_text(*this, *info.richloc->path);
}

// Replaces the printer with a fresh clone of the reference printer, keeping the colour and URL
// settings of whichever printer this sink follows.
void text_sink::refresh_printer() {
  const pretty_printer* from =
      m_follows_reference_printer ? m_context.m_reference_printer : m_printer;
  // Both settings are read before the old printer is deleted, as from may point at that very
  // printer.
  bool show_color = from->m_show_color;
  diagnostic_url_format url_format = from->m_url_format;
  pretty_printer* fresh = m_context.m_reference_printer->clone();
  // The old printer must have its own buffer back before it is deleted; it would otherwise go away
  // while pointing at a per-sink buffer. The saved pointer is then cleared, since it belonged to
  // that printer, and the next set_buffer remembers the new one's.
  if (m_saved_output_buffer && m_printer->m_buffer != m_saved_output_buffer)
    m_printer->m_buffer = m_saved_output_buffer;
  m_saved_output_buffer = nullptr;
  delete m_printer;
  m_printer = fresh;
  m_printer->m_show_color = show_color;
  m_printer->m_url_format = url_format;
  // A sink that shares the context's options has nothing to copy.
  if (m_source_printing != &m_context.m_source_printing)
    *m_source_printing = m_context.m_source_printing;
}

// Builds the text in front of the message, which the caller then owns. A plain diagnostic gets
// location and kind, as in "a.c:3:7: error: ". A nested one gets indentation, a bullet and the
// kind, and a nested note gets no kind at all.
char* text_sink::build_prefix(const diagnostic_info& info) const {
  // The kind is checked before it is used to look up its text.
  if (info.kind < 0 || info.kind > kind_ice_nobt)
    internal_check_failed(__FILE__, __LINE__, "build_prefix");
  const char* text = translate(diagnostic_kind_text(info.kind));
  bool show_color = m_printer->m_show_color;
  const char* color = kind_color_name(info.kind);
  const char* start = color ? color_start_code(show_color, color) : "";
  const char* stop = color ? color_stop_code(show_color) : "";
  if (m_show_nesting && m_context.get_diagnostic_nesting_level() > 0) {
    char* indent = nesting_indent_prefix(true);
    if (info.kind == kind_note)
      return indent;
    char* result = format_owned_text("%s%s%s%s", indent, start, text, stop);
    std::free(indent);
    return result;
  }
  char* where =
      location_text(m_column_settings, expand_primary(info), m_context.m_show_column, show_color);
  char* result = format_owned_text("%s %s%s%s", where, start, text, stop);
  std::free(where);
  return result;
}

char* text_sink::file_name_prefix(const char* file_name) const {
  bool show_color = m_printer->m_show_color;
  return format_owned_text("%s%s:%s ", color_start_code(show_color, "locus"), file_name,
                           color_stop_code(show_color));
}

// Two spaces per level, then a bullet or a space, then a space. Level 2 gives four spaces and "*
// ", or six spaces without the bullet, so continuation lines start under the message. The result
// is a heap string even when it is empty, so callers can free it without a test.
char* text_sink::nesting_indent_prefix(bool with_bullet) const {
  int level = m_context.get_diagnostic_nesting_level();
  if (!m_show_nesting || level == 0)
    return strdup_or_exit("");
  std::string text;
  for (int i = 0; i < level; ++i)
    text += "  ";
  if (with_bullet) {
    const text_art::theme* theme = m_context.m_diagrams_theme;
    text += (theme && theme->is_unicode()) ? "\u2022" : "*";
  } else {
    text += " ";
  }
  text += " ";
  // The level is added after the bullet, as in "(level 2):".
  if (m_show_nesting_levels) {
    char* levels = format_owned_text("(level %i):", level);
    text += levels;
    std::free(levels);
  }
  return strdup_or_exit(text.c_str());
}

// Tells print_include_chain whether to stop at this map. A true answer means either a file that
// nothing included or an include position that was seen before. Asking has a side effect: the
// position is recorded, so a second call for the same map answers true.
bool text_sink::include_already_reported(const ordinary_map* map) {
  if (map->included_from == 0)
    return true;
  // Module steps are not recorded, so they can be shown again for later diagnostics.
  if (map->reason == LC_MODULE)
    return false;
  if (map->reason == LC_RENAME) {
    const ordinary_map* includer = linemap_find_ordinary_map(line_table, map->included_from);
    if (includer && includer->reason == LC_MODULE)
      return false;
  }
  // Created on first use and deleted by the destructor. The key is the position of the include, so
  // one header included from two places counts as two.
  if (!m_includes_seen)
    m_includes_seen = new std::unordered_set<location_t>(13);
  return !m_includes_seen->insert(map->included_from).second;
}

// Prints how the file at this location was reached, innermost includer first, and does nothing if
// the location is in the same map as last time. For a.h included by b.h, itself included by
// main.c, it prints "In file included from b.h:3:1", then "from main.c:2" on the next line, and a
// closing colon.
void text_sink::print_include_chain(location_t where) {
  // Entries come in pairs, the first for the start of the chain and the second for a later step.
  // The null entry is not reached, because need_include starts out true and the first step
  // therefore picks index 2 or higher.
  static const char* const texts[] = {
      nullptr,
      "                 from",
      "In file included from",
      "        included from",
      "In module",
      "of module",
      "In module imported at",
      "imported at",
  };
  // A newline still owed by earlier output is written before the chain, and also when no chain
  // follows.
  if (m_printer->need_newline) {
    pp_append_newline(m_printer);
    m_printer->need_newline = false;
  }
  if (where < RESERVED_LOCATION_COUNT || !line_table)
    return;
  const ordinary_map* map = nullptr;
  linemap_resolve_location(line_table, where, definition_point, &map);
  if (!map || map == m_last_module)
    return;
  // Remembered before the check below, so that further diagnostics from this map return early even
  // if the chain was already reported.
  m_last_module = map;
  if (include_already_reported(map))
    return;
  // The chain stands on lines of its own: whatever prefix the previous diagnostic left on
  // the printer must not start them.
  char* saved_prefix = pp_release_prefix(m_printer);
  bool show_color = m_printer->m_show_color;
  bool first = true, need_include = true, was_module = map->reason == LC_MODULE;
  // Each step moves to the includer, whose start lies before the included map's, so the
  // walk ends; a cycle of a corrupt table is cut by include_already_reported.
  for (;;) {
    location_t from = map->included_from;
    const ordinary_map* includer = linemap_find_ordinary_map(line_table, from);
    if (!includer)
      break;
    bool is_module = includer->reason == LC_MODULE;
    expanded_location s = linemap_expand_location(line_table, includer, from);
    int column = -1;
    // The column is shown for the innermost step alone; the steps after it give just the line.
    if (first && m_context.m_show_column)
      column = converted_column(m_column_settings, s);
    // The base picks the wording and the last term the first or later form. The second step of a
    // plain include chain has base 0 and so uses entry 1, the bare "from".
    int index = (was_module ? 6 : is_module ? 4 : need_include ? 2 : 0) + (first ? 0 : 1);
    const char* separator = first ? "" : (was_module ? ", " : ",\n");
    pp_append_string(m_printer, separator);
    pp_append_string(m_printer, gettext(texts[index]));
    pp_append_string(m_printer, " ");
    pp_append_string(m_printer, color_start_code(show_color, "locus"));
    pp_append_string(m_printer, includer->to_file ? includer->to_file : "");
    pp_append_string(m_printer, line_and_column_suffix(
                                    static_cast<int>(ordinary_map_line(includer, from)), column));
    pp_append_string(m_printer, color_stop_code(show_color));
    first = false;
    // need_include takes the old value of was_module, so this must come before was_module is
    // updated. The step after a module step then says "included from" in full again.
    need_include = was_module;
    was_module = is_module;
    map = includer;
    // Stops at the main file, or where the rest of the chain has been printed for an earlier
    // diagnostic.
    if (include_already_reported(map))
      break;
  }
  pp_append_string(m_printer, ":");
  pp_append_newline(m_printer);
  m_printer->prefix = saved_prefix;
}

// Adds a note straight to the printer, without the starter and finalizer callbacks and without
// tags. When notes are inhibited nothing is printed, but the argument list and the rich location
// are still released.
void text_sink::append_note_line(location_t where, const char* gmsgid, ...) {
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, where);
  diagnostic_info info;
  va_list ap;
  va_start(ap, gmsgid);
  // info is handed the address of ap, so the message has to be formatted before va_end.
  diagnostic_set_info(&info, gmsgid, &ap, &richloc, kind_note);
  if (!m_context.m_inhibit_notes_p) {
    char* saved_prefix = pp_release_prefix(m_printer);
    pp_replace_prefix(m_printer, build_prefix(info));
    pp_format(m_printer, &info.message);
    pp_output_formatted_text(m_printer, m_context.get_current_urlifier());
    pp_replace_prefix(m_printer, saved_prefix);
    pp_append_newline(m_printer);
    diagnostic_show_locus(&m_context, *m_source_printing, &richloc, kind_note, m_printer, nullptr);
  }
  va_end(ap);
  ranged_location_release(&richloc);
}

// ---- Default callbacks and the quoting gate ----

void default_text_starter(text_sink& sink, const diagnostic_info& info) {
  // The include chain comes first because it stands on lines of its own, without the prefix that
  // is set for the message next.
  sink.print_include_chain(primary_location(info));
  pp_replace_prefix(sink.get_printer(), sink.build_prefix(info));
}

void default_text_finalizer(text_sink& sink, const diagnostic_info& info, diagnostic_kind) {
  pretty_printer* pp = sink.get_printer();
  // The message keeps its prefix, while the quoted source below is printed without one. The prefix
  // is restored before the flush.
  char* saved_prefix = pp_release_prefix(pp);
  pp_append_newline(pp);
  diagnostic_show_locus(&sink.get_context(), sink.get_source_printing_options(), info.richloc,
                        info.kind, pp, nullptr);
  pp_replace_prefix(pp, saved_prefix);
  pp_flush_to_stream(pp);
}

// Context, location and printer are required; effects may be null.
void diagnostic_show_locus(context* ctx, const source_printing_options& options,
                           ranged_location* richloc, diagnostic_kind kind, pretty_printer* pp,
                           const void* effects) {
  if (!ctx || !richloc || !pp)
    internal_check_failed(__FILE__, __LINE__, "diagnostic_show_locus");
  maybe_quote_source(*ctx, richloc, options, kind, pp, effects);
}

// Decides whether the source is worth quoting, and remembers the location when it is.
void maybe_quote_source(context& ctx, ranged_location* richloc,
                        const source_printing_options& options, diagnostic_kind kind,
                        pretty_printer* pp, const void* effects) {
  location_t loc = ranged_location_get_loc(richloc, 0);
  if (!options.enabled || loc <= BUILTINS_LOCATION)
    return;
  const location_range_entry* first = ranged_location_get_range(richloc, 0);
  // A second diagnostic at the same place is not quoted again unless it would show something new:
  // a fix-it, a further range or a label on the first range.
  if (loc == ctx.m_last_location && richloc->num_fixits == 0 && richloc->num_ranges <= 1 &&
      !(first && first->label))
    return;
  ctx.m_last_location = loc;
  // The effect info, when a caller passes one, is the link state carried between the
  // quotes of consecutive path events.
  print_source_lines_as_text(
      source_print_policy_init(ctx, options), pp, richloc, kind,
      const_cast<source_effect_info*>(static_cast<const source_effect_info*>(effects)));
}

// ---- The per-sink buffer ----

text_sink_buffer::text_sink_buffer(text_sink& owner) : m_sink(owner) {
  // Flushing is switched off so that the flush at the end of each diagnostic leaves the text in
  // this buffer, where move_to, clear and flush expect to find it.
  output_buffer_init(&m_output_buffer);
  m_output_buffer.m_flush_p = false;
  // Flushed text goes where the sink writes (standard error for the default sink), so a
  // text sink on another stream does not lose its buffered diagnostics to stderr.
  m_output_buffer.m_stream = owner.real_output_stream();
}

text_sink_buffer::~text_sink_buffer() {
  output_buffer_free_obstacks(&m_output_buffer);
}

void text_sink_buffer::dump(FILE* stream, int indent) const {
  dump_heading(stream, static_cast<unsigned>(indent), "text_sink_buffer");
  output_buffer_dump(&m_output_buffer, stream, indent + 2);
}

// The text is the object still growing on the current obstack, so its size is the amount of
// buffered text.
bool text_sink_buffer::is_empty() const {
  return obstack_object_size(m_output_buffer.m_obstack) == 0;
}

// Appends this buffer's text to another text sink's buffer and leaves this one empty. The
// destination must be a text_sink_buffer, as the cast is unchecked.
void text_sink_buffer::move_to(per_sink_buffer& destination) {
  text_sink_buffer& other = static_cast<text_sink_buffer&>(destination);
  size_t size = obstack_object_size(m_output_buffer.m_obstack);
  const char* text = static_cast<const char*>(obstack_base(m_output_buffer.m_obstack));
  // Copied byte by byte so that the destination's line length drops back to 0 at each newline.
  for (size_t i = 0; i < size; ++i) {
    output_buffer_append(&other.m_output_buffer, text + i, 1);
    int32_t& line_length = other.m_output_buffer.m_line_length;
    line_length = text[i] == '\n' ? 0 : line_length + 1;
  }
  // Freeing back to the base of the growing object empties it but keeps the obstack usable. text
  // points into that memory, so this has to follow the copy.
  obstack_free(m_output_buffer.m_obstack, obstack_base(m_output_buffer.m_obstack));
  m_output_buffer.m_line_length = 0;
}

namespace {

// Points the sink's printer at a buffer for a scope.
class printer_buffer_override {
public:
  // The previous buffer is put back when the scope ends, whichever way it ends. Copying is
  // disabled so that it happens once.
  printer_buffer_override(pretty_printer* pp, output_buffer* buffer)
      : m_pp(pp), m_saved(pp->m_buffer) {
    pp->m_buffer = buffer;
  }
  ~printer_buffer_override() { m_pp->m_buffer = m_saved; }
  printer_buffer_override(const printer_buffer_override&) = delete;
  printer_buffer_override& operator=(const printer_buffer_override&) = delete;

private:
  pretty_printer* m_pp;
  output_buffer* m_saved;
};

} // namespace

// Discarding works on whatever buffer the printer points at, so the printer is aimed at this one
// for the length of the call. The check confirms that no text stayed behind.
void text_sink_buffer::clear() {
  printer_buffer_override scope(m_sink.get_printer(), &m_output_buffer);
  pp_discard_output(m_sink.get_printer());
  if (!is_empty())
    internal_check_failed(__FILE__, __LINE__, "clear");
}

// Writes the text to the stream chosen in the constructor, borrowing the sink's printer in the
// same way as clear. The buffer is empty afterwards and can be filled again.
void text_sink_buffer::flush() {
  printer_buffer_override scope(m_sink.get_printer(), &m_output_buffer);
  pretty_printer_flush_stream(m_sink.get_printer());
  if (!is_empty())
    internal_check_failed(__FILE__, __LINE__, "flush");
}

} // namespace diagnostics
