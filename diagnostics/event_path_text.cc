// Event paths as text: grouping events into ranges and printing each range as a heading and
// a source quote, with frame arrows for calls and returns and one heading per thread.
#include "diagnostics/event_path_text.h"

#include "diagnostics/client_hooks.h"
#include "diagnostics/context.h"
#include "diagnostics/macro_unwinding.h"
#include "diagnostics/text_sink.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace diagnostics {
namespace paths {

namespace {

// The file and line reported are those of this helper, so the name passed in is what tells one
// failed check from another.
[[noreturn]] void path_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

int32_t caret_line(location_t loc) {
  return expand_location_1(line_table, loc, aspect_caret).line;
}

int32_t caret_column(location_t loc) {
  return expand_location_1(line_table, loc, aspect_caret).column;
}

// A missing file name equals only another missing one; strcmp must not be given null.
bool same_file_p(const char* a, const char* b) {
  if (!a || !b)
    return a == b;
  return std::strcmp(a, b) == 0;
}

} // namespace

// ---- Labels ----

path_label::path_label(const event_path& path, const pretty_printer& reference_printer,
                       unsigned start_idx, bool colorize, bool allow_emojis)
    : m_path(path), m_reference_printer(reference_printer), m_start_idx(start_idx),
      m_effects(*this), m_colorize(colorize), m_allow_emojis(allow_emojis) {}

// Label n of a quote belongs to event m_start_idx + n, which holds only while a range's locations
// are added in event order. With a start of 3, label 2 is event index 5 and its text begins with
// (6), as ids print from one. The work is done on a clone, so the colour setting does not reach
// the reference printer.
label_text path_label::get_text(unsigned range_idx) const {
  unsigned event_idx = m_start_idx + range_idx;
  const path_event& event = m_path.get_event(static_cast<int>(event_idx));
  std::unique_ptr<pretty_printer> pp(m_reference_printer.clone());
  pp->m_show_color = m_colorize;
  event_id id = static_cast<event_id>(event_idx);
  pp_print_formatted(pp.get(), "%@ ", &id);
  if (event.get_meaning().m_verb == event_meaning::verb_danger && m_allow_emojis) {
    // U+26A0 is the warning sign, and U+FE0F after it asks for the emoji form.
    pp_append_unicode(pp.get(), 0x26A0);
    pp_append_unicode(pp.get(), 0xFE0F);
    pp_append_string(pp.get(), "  ");
  }
  event.print_desc(*pp);
  // The formatted text belongs to the clone, which dies on return, so the caller gets its own copy
  // to release.
  return label_text{strdup_or_exit(pp_get_formatted_text(pp.get())), true};
}

bool path_label::effects::has_in_edge(unsigned range_idx) const {
  unsigned event_idx = m_label.m_start_idx + range_idx;
  // The first event of the path has no predecessor, and the unsigned index would wrap if one were
  // subtracted.
  if (event_idx == 0)
    return false;
  return m_label.m_path.get_event(static_cast<int>(event_idx - 1)).connect_to_next_event_p();
}

bool path_label::effects::has_out_edge(unsigned range_idx) const {
  unsigned event_idx = m_label.m_start_idx + range_idx;
  return m_label.m_path.get_event(static_cast<int>(event_idx)).connect_to_next_event_p();
}

// ---- Event links per source line ----

// An in-edge label must be the leftmost of its line and an out-edge label the rightmost,
// with at most one of each per line, or the link lines would cross.
bool per_source_line_info::can_add_label_for_event_p(bool has_in_edge, const path_event* prev_event,
                                                     bool has_out_edge, int32_t col) const {
  // The new label must not go to the left of an in-edge label already on the line, nor to the
  // right of an out-edge label. Equal columns pass.
  if (m_has_in_edge && col < m_min_label_col)
    return false;
  if (m_has_out_edge && col > m_max_label_col)
    return false;
  if (m_has_in_edge && has_in_edge)
    return false;
  if (m_has_out_edge && has_out_edge)
    return false;
  if (has_in_edge) {
    // With labels at columns 5 and 12, a new in-edge label at 8 is refused because it would not be
    // leftmost, while one at 3 goes on to the next checks.
    if (col > m_min_label_col)
      return false;
    if (!prev_event)
      path_check_failed("can_add_label_for_event_p");
    // A link can only enter from a line further up; a previous event on the same line or below it
    // needs a new range.
    if (caret_line(prev_event->get_location()) >= m_line)
      return false;
  }
  if (has_out_edge && col < m_max_label_col)
    return false;
  return true;
}

// Records the label without checking it, so for a line that already has labels
// can_add_label_for_event_p has to be asked first. The first label of a new range needs no such
// question.
void per_source_line_info::add_label_for_event(bool has_in_edge, bool has_out_edge, int32_t col) {
  m_has_in_edge |= has_in_edge;
  m_has_out_edge |= has_out_edge;
  if (col < m_min_label_col)
    m_min_label_col = col;
  if (col > m_max_label_col)
    m_max_label_col = col;
}

// ---- Ranges ----

event_range::event_range(const event_path& path, const pretty_printer& reference_printer,
                         unsigned start_idx, const path_event& initial_event,
                         per_thread_summary& thread, bool show_event_links, bool colorize,
                         bool allow_emojis)
    : m_path(path), m_initial_event(initial_event),
      m_logical_loc(initial_event.get_logical_location()),
      m_stack_depth(initial_event.get_stack_depth()), m_start_idx(start_idx), m_end_idx(start_idx),
      m_path_label(path, reference_printer, start_idx, colorize, allow_emojis), m_richloc(),
      m_thread_id(initial_event.get_thread_id()), m_per_thread_summary(thread),
      m_show_event_links(show_event_links) {
  // The location keeps the address of m_path_label, whose effects object in turn refers back to
  // the label. A range must therefore stay where it was built, which is why path_summary holds
  // ranges by pointer.
  ranged_location_init(&m_richloc, line_table, initial_event.get_location(), &m_path_label,
                       nullptr);
  if (m_show_event_links) {
    location_t loc = initial_event.get_location();
    per_source_line_info& info = get_per_source_line_info(caret_line(loc));
    // At this point m_last_event is still the thread's event before this one, because path_summary
    // updates it after the constructor has run. It is null for the thread's first event.
    bool in_edge = thread.m_last_event && thread.m_last_event->connect_to_next_event_p();
    info.add_label_for_event(in_edge, initial_event.connect_to_next_event_p(), caret_column(loc));
  }
}

event_range::~event_range() {
  ranged_location_release(&m_richloc);
}

// Creates the entry on first use, so a line asked about for an event that is then refused keeps an
// empty entry with no edges.
per_source_line_info& event_range::get_per_source_line_info(int32_t line) {
  auto it = m_source_line_info_map.find(line);
  if (it == m_source_line_info_map.end()) {
    per_source_line_info info;
    info.m_line = line;
    it = m_source_line_info_map.emplace(line, info).first;
  }
  return it->second;
}

// Takes the event into this range if it can share the quote, and otherwise answers false so that
// path_summary starts a new range. Thread, function and depth must match the range's first event.
// The range's end, the thread's last event and the line's label record change only after all the
// checks have passed.
bool event_range::maybe_add_event(const source_print_policy& policy, const path_event& new_event,
                                  unsigned new_idx, bool check_rich_locations) {
  if (new_event.get_thread_id() != m_thread_id ||
      !m_path.same_function_p(static_cast<int>(m_start_idx), static_cast<int>(new_idx)))
    return false;
  if (new_event.get_stack_depth() != m_stack_depth)
    return false;
  location_t initial_loc = m_initial_event.get_location();
  location_t new_loc = new_event.get_location();
  // Reserved locations have no source line to quote, so such an event stays alone in its range,
  // even next to another one like it.
  if (initial_loc <= BUILTINS_LOCATION || new_loc <= BUILTINS_LOCATION)
    return false;
  // Events in macro expansions also stay alone; print_as_text relies on this when it unwinds the
  // macro for a single location.
  if (linemap_is_macro_location(line_table, initial_loc) ||
      linemap_is_macro_location(line_table, new_loc))
    return false;
  bool in_edge = false;
  bool out_edge = new_event.connect_to_next_event_p();
  int32_t col = 0;
  per_source_line_info* line_info = nullptr;
  if (m_show_event_links) {
    const path_event* prev =
        new_idx > 0 ? &m_path.get_event(static_cast<int>(new_idx - 1)) : nullptr;
    in_edge = prev && prev->connect_to_next_event_p();
    col = caret_column(new_loc);
    line_info = &get_per_source_line_info(caret_line(new_loc));
    // Asked before the location is added below, so that an event whose link would cross another
    // leaves m_richloc untouched.
    if (!line_info->can_add_label_for_event_p(in_edge, prev, out_edge, col))
      return false;
  }
  // This comes last because it changes m_richloc on success. A later refusal would leave a
  // location without an event and shift the labels that follow.
  if (check_rich_locations &&
      !add_location_if_nearby(policy, &m_richloc, new_loc, false, &m_path_label))
    return false;
  m_end_idx = new_idx;
  m_per_thread_summary.m_last_event = &new_event;
  if (line_info)
    line_info->add_label_for_event(in_edge, out_edge, col);
  return true;
}

// Prints the file heading if the file changed, then the source quote. If the first event has no
// readable source line, it falls back to one line of text per event.
void event_range::print_as_text(pretty_printer& pp, text_sink& sink,
                                source_effect_info* effect_info) {
  context& ctx = sink.get_context();
  location_t initial_loc = m_initial_event.get_location();
  source_print_policy policy = source_print_policy_init(ctx, sink.get_source_printing_options());
  if (ctx.m_source_printing.enabled) {
    expanded_location exploc = expand_location_1(line_table, initial_loc, aspect_caret);
    expanded_location last = expand_location_1(line_table, ctx.m_last_location, aspect_caret);
    // An event without a file has no heading to show.
    if (exploc.file && !same_file_p(exploc.file, last.file)) {
      // The file heading needs the prefix on its line even if the printer's current rule would
      // leave it out, so the rule is switched for this one call.
      diagnostic_prefixing_rule saved = pp.prefix_rule;
      pp.prefix_rule = prefix_every_line;
      policy.text_start_span(policy, &pp, exploc);
      pp.prefix_rule = saved;
    }
  }
  if (initial_loc > BUILTINS_LOCATION) {
    expanded_location exploc = expand_location_1(line_table, initial_loc, aspect_caret);
    // Reading the line first shows whether there is anything to quote. A line number of zero or
    // less is passed as 0 instead of becoming a huge unsigned value.
    if (exploc.file && read_line_num(&ctx.get_file_cache(), exploc.file,
                                     static_cast<size_t>(exploc.line > 0 ? exploc.line : 0))
                           .data) {
      maybe_quote_source(ctx, &m_richloc, sink.get_source_printing_options(), kind_path, &pp,
                         effect_info);
      if (linemap_is_macro_location(line_table, initial_loc)) {
        if (m_start_idx != m_end_idx)
          path_check_failed("print_as_text");
        maybe_unwind_expanded_macro_loc(sink, initial_loc);
      }
      return;
    }
  }
  column_policy columns = column_policy_from_context(ctx);
  // Several events can arrive here together, for example when they were grouped by location but
  // the file cannot be read. Each gets its own line, with a position in front only if its location
  // is not a reserved one.
  for (unsigned i = m_start_idx; i <= m_end_idx; ++i) {
    const path_event& event = m_path.get_event(static_cast<int>(i));
    location_t loc = event.get_location();
    if (loc > BUILTINS_LOCATION) {
      char* text =
          location_text(columns.m_settings, expand_location_1(line_table, loc, aspect_caret),
                        columns.m_show_column, pp.m_show_color);
      pp_append_string(&pp, text);
      std::free(text);
    }
    event_id id = static_cast<event_id>(i);
    pp_print_formatted(&pp, " %@: ", &id);
    label_text desc = get_event_desc(event, pp);
    pp_append_string(&pp, desc.text);
    desc.release();
    pp_append_newline(&pp);
  }
}

// ---- Threads and the summary ----

per_thread_summary::per_thread_summary(const event_path& path, label_text name,
                                       unsigned swimlane_idx)
    : m_path(path), m_logical_loc_mgr(path.get_logical_location_manager()), m_name(name),
      m_swimlane_idx(swimlane_idx) {}

// Comparing each range with the first is enough: if any two ranges differ in function or depth, at
// least one of them differs from the first. One range alone, or none, gives false.
bool per_thread_summary::interprocedural_p() const {
  if (m_event_ranges.empty())
    return false;
  const event_range* first = m_event_ranges[0];
  for (const event_range* range : m_event_ranges) {
    if (!m_path.same_function_p(static_cast<int>(first->m_start_idx),
                                static_cast<int>(range->m_start_idx)))
      return true;
    if (range->m_stack_depth != first->m_stack_depth)
      return true;
  }
  return false;
}

path_summary::path_summary(const source_print_policy& policy,
                           const pretty_printer& reference_printer, const event_path& path,
                           bool check_rich_locations, bool colorize, bool show_event_links)
    : m_logical_loc_mgr(path.get_logical_location_manager()) {
  event_range* cur = nullptr;
  // A policy without a theme counts as one without emoji.
  const bool allow_emojis = policy.theme && policy.theme->uses_emoji();
  for (unsigned idx = 0; idx < path.num_events(); ++idx) {
    const path_event& event = path.get_event(static_cast<int>(idx));
    per_thread_summary& thread = get_or_create_events_for_thread_id(path, event.get_thread_id());
    int32_t depth = event.get_stack_depth();
    // The limits are updated before the event is offered to the current range, so they also cover
    // events that are merged.
    if (depth < thread.m_min_depth)
      thread.m_min_depth = depth;
    if (depth > thread.m_max_depth)
      thread.m_max_depth = depth;
    // Only the latest range is offered the event. Events of threads 0, 1, 0 therefore make three
    // ranges even if the two in thread 0 match, which keeps the output in path order.
    if (cur && cur->maybe_add_event(policy, event, idx, check_rich_locations))
      continue;
    auto range = std::make_unique<event_range>(path, reference_printer, idx, event, thread,
                                               show_event_links, colorize, allow_emojis);
    cur = range.get();
    thread.m_event_ranges.push_back(cur);
    // Must follow the range's construction, which reads the old value to find an incoming link.
    // For merged events maybe_add_event makes this update itself.
    thread.m_last_event = &event;
    m_ranges.push_back(std::move(range));
  }
}

// Summaries are numbered in the order in which threads first appear on the path, not by thread id.
// If thread 7 comes before thread 2, they get swimlanes 0 and 1. The map points at objects owned
// by m_per_thread_summary, whose addresses stay the same when that vector grows.
per_thread_summary& path_summary::get_or_create_events_for_thread_id(const event_path& path,
                                                                     int32_t tid) {
  auto it = m_thread_id_to_events.find(tid);
  if (it != m_thread_id_to_events.end())
    return *it->second;
  auto summary =
      std::make_unique<per_thread_summary>(path, path.get_thread(tid).get_name(false),
                                           static_cast<unsigned>(m_per_thread_summary.size()));
  per_thread_summary* result = summary.get();
  m_per_thread_summary.push_back(std::move(summary));
  m_thread_id_to_events.emplace(tid, result);
  return *result;
}

namespace {

// Prints the ranges of one thread, tracking the indentation of each stack depth.
class thread_event_printer {
public:
  thread_event_printer(const per_thread_summary& t, bool show_depths)
      : m_per_thread_summary(t), m_show_depths(show_depths) {}

  // Has to be called once for each range of the thread, in order: m_num_printed serves as the
  // index of the current range, and the indentation left by one call is the starting point of the
  // next. A call prints the heading, the quote with its bars, and the arrow for a return to the
  // next range.
  void print_swimlane_for_event_range(text_sink& sink, pretty_printer* pp,
                                      const logical_location_manager& manager, event_range* range,
                                      source_effect_info* effect_info) {
    if (!pp)
      path_check_failed("print_swimlane_for_event_range_as_text");
    context& ctx = sink.get_context();
    // Stands in when the context has no diagram theme; it lives on the stack, so the theme pointer
    // must not outlast this call.
    text_art::ascii_theme fallback;
    const text_art::theme* theme = ctx.m_diagrams_theme
                                       ? static_cast<const text_art::theme*>(ctx.m_diagrams_theme)
                                       : &fallback;
    const char* line_color = color_start_code(pp->m_show_color, "path");
    const char* end_line_color = color_stop_code(pp->m_show_color);
    const bool interprocedural = m_per_thread_summary.interprocedural_p();
    const std::vector<event_range*>& ranges = m_per_thread_summary.m_event_ranges;

    print_spaces(pp, m_cur_indent);
    if (m_num_printed > 0) {
      const event_range* prev = ranges[m_num_printed - 1];
      if (prev->m_stack_depth < range->m_stack_depth) {
        // A rise in depth means that two ranges differ, so interprocedural_p must have answered
        // true.
        if (!interprocedural)
          path_check_failed("print_swimlane_for_event_range_as_text");
        pp_append_string(pp, line_color);
        pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::call_turn));
        pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::call_line));
        pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::call_line));
        pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::call_head));
        pp_append_string(pp, end_line_color);
        pp_append_char(pp, ' ');
        // The arrow's four characters and the space take five columns, and the heading and bars of
        // this frame move right by as many.
        m_cur_indent += 5;
      }
    }
    if (range->m_logical_loc) {
      label_text name = manager.get_name_for_path_output(range->m_logical_loc);
      if (name.text)
        pp_print_formatted(pp, "%qs: ", name.text);
      name.release();
    }
    // Indices are stored from zero and shown from one, so a range from 0 to 2 is headed events
    // 1-3.
    if (range->m_start_idx == range->m_end_idx)
      pp_print_formatted(pp, "event %i", static_cast<int>(range->m_start_idx + 1));
    else
      pp_print_formatted(pp, "events %i-%i", static_cast<int>(range->m_start_idx + 1),
                         static_cast<int>(range->m_end_idx + 1));
    if (m_show_depths)
      pp_print_formatted(pp, " (depth %i)", static_cast<int>(range->m_stack_depth));
    pp_append_newline(pp);

    // A thread that stays in one function at one depth needs no bars, so its quote is printed
    // without the extra prefix.
    if (!interprocedural) {
      range->print_as_text(*pp, sink, effect_info);
    } else {
      print_bar_line(pp, theme, line_color, end_line_color);
      // Puts the bar two columns right of the heading on each quoted line, in line with the bars
      // above and below. With an indent of 2 that is two spaces past it, so the bar is in column
      // 4, counted from zero.
      std::string prefix(static_cast<size_t>(m_cur_indent + 2), ' ');
      prefix += line_color;
      appendutf8(prefix, theme->get_cppchar(text_art::cell_kind::depth_bar));
      prefix += end_line_color;
      // The old prefix is taken out before the new one is set, so that it can be handed back
      // afterwards; the rule is saved and restored with it.
      char* saved_prefix = pp_release_prefix(pp);
      pp_replace_prefix(pp, strdup_or_exit(prefix.c_str()));
      diagnostic_prefixing_rule saved_rule = pp->prefix_rule;
      pp->prefix_rule = prefix_every_line;
      range->print_as_text(*pp, sink, effect_info);
      pp->prefix_rule = saved_rule;
      pp_replace_prefix(pp, saved_prefix);
      print_bar_line(pp, theme, line_color, end_line_color);
    }

    if (static_cast<size_t>(m_num_printed) + 1 < ranges.size()) {
      const event_range* next = ranges[m_num_printed + 1];
      // Return arrows are drawn now, beneath the range being left, while call arrows are drawn at
      // the start of the deeper range.
      if (range->m_stack_depth > next->m_stack_depth) {
        auto it = m_vbar_column_for_depth.find(next->m_stack_depth);
        if (it != m_vbar_column_for_depth.end()) {
          int32_t column = it->second;
          print_spaces(pp, column);
          pp_append_string(pp, line_color);
          pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::return_head));
          // Example: the caller's bar is in column 4 and the callee's indent is 9. After the head
          // in column 4, i runs from 4 to 9 and fills columns 5 to 10, so the turn lands in column
          // 11, right below the callee's bar at 9 + 2.
          for (int32_t i = column; i <= m_cur_indent; ++i)
            pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::return_line));
          pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::return_turn));
          pp_append_string(pp, end_line_color);
          pp_append_newline(pp);
          // The bar sits two columns right of its frame's indent, so taking two off restores that
          // indent: column 4 gives 2.
          m_cur_indent = column - 2;
          print_spaces(pp, column);
          pp_append_string(pp, line_color);
          pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::depth_bar));
          pp_append_string(pp, end_line_color);
          pp_append_newline(pp);
        } else {
          // A path that resumes in a shallower frame it never showed: start again at the
          // left rather than guess a column.
          m_cur_indent = base_indent;
        }
      } else if (range->m_stack_depth < next->m_stack_depth) {
        if (!interprocedural || range->m_stack_depth == -1 || range->m_stack_depth == -2)
          path_check_failed("print_swimlane_for_event_range_as_text");
        // Remembers where this frame's bar is, so that a later return to the same depth can point
        // at it. The next range then starts at the bar: from indent 2 the bar is in column 4, the
        // call arrow starts there, and the callee's heading lands at 4 + 5 = 9.
        m_vbar_column_for_depth[range->m_stack_depth] = m_cur_indent + 2;
        m_cur_indent += 2;
      }
    }
    ++m_num_printed;
  }

  int32_t m_num_printed = 0;

private:
  static constexpr int32_t base_indent = 2;

  static void print_spaces(pretty_printer* pp, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      pp_append_char(pp, ' ');
  }

  // Encodes one code point as UTF-8 in one to four bytes, as the prefix is built as a string and
  // not through the printer. U+2502, for example, becomes E2 94 82.
  static void appendutf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Prints a line holding just the bar, in the same column as the prefix of the quoted lines
  // between two such bars.
  void print_bar_line(pretty_printer* pp, const text_art::theme* theme, const char* line_color,
                      const char* end_line_color) {
    print_spaces(pp, m_cur_indent + 2);
    pp_append_string(pp, line_color);
    pp_append_unicode(pp, theme->get_cppchar(text_art::cell_kind::depth_bar));
    pp_append_string(pp, end_line_color);
    pp_append_newline(pp);
  }

  const per_thread_summary& m_per_thread_summary;
  bool m_show_depths;
  int32_t m_cur_indent = base_indent;
  // Maps a stack depth to the bar column of the frame last left for a deeper one at that depth; a
  // newer frame at the same depth overwrites the entry.
  std::unordered_map<int32_t, int32_t> m_vbar_column_for_depth;
};

// "%e" for an event's description, written through a clone of the printer.
class event_desc_element : public pp_element {
public:
  explicit event_desc_element(const path_event& event) : m_event(event) {}
  // The description is made in a printer of its own and then appended as plain text, so formatting
  // it does not disturb the format already in progress on this printer.
  void add_to_phase_2(markup_context& ctx) override {
    label_text desc = get_event_desc(m_event, *ctx.m_printer);
    pp_append_string(ctx.m_printer, desc.text);
    desc.release();
  }

private:
  const path_event& m_event;
};

// Emits one note at the given place. The location is set up locally and released after the
// diagnostic has been issued, and the arguments travel on as a pointer to the va_list.
void report_event_note(context& ctx, location_t where, const char* gmsgid, ...) {
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, where, nullptr, nullptr);
  va_list ap;
  va_start(ap, gmsgid);
  ctx.diagnostic_impl(&richloc, nullptr, 0, gmsgid, &ap, kind_note);
  va_end(ap);
  ranged_location_release(&richloc);
}

void print_path_as_separate_events(context& ctx, const event_path& path) {
  const logical_location_manager& manager = path.get_logical_location_manager();
  for (unsigned i = 0; i < path.num_events(); ++i) {
    const path_event& event = path.get_event(static_cast<int>(i));
    event_id id = static_cast<event_id>(i);
    // Lives on the stack until the note is out, since the format receives just its address. The
    // casts to pp_element below are needed because variadic arguments are not converted to a base
    // class pointer.
    event_desc_element desc(event);
    location_t where = event.get_location();
    if (ctx.m_show_path_depths) {
      int depth = event.get_stack_depth();
      if (const logical_location* key = event.get_logical_location()) {
        label_text name = manager.get_name_for_path_output(key);
        // The name is replaced by an empty string when null, as %qs expects text, and is released
        // only after the note that uses it.
        report_event_note(ctx, where, "%@ %e (fndecl %qs, depth %i)", &id,
                          static_cast<pp_element*>(&desc), name.text ? name.text : "", depth);
        name.release();
      } else {
        report_event_note(ctx, where, "%@ %e (depth %i)", &id, static_cast<pp_element*>(&desc),
                          depth);
      }
    } else {
      report_event_note(ctx, where, "%@ %e", &id, static_cast<pp_element*>(&desc));
    }
  }
}

} // namespace
} // namespace paths

// Format 1 gives one note per event and format 2 the grouped ranges with their arrows; for other
// values nothing is printed.
void print_path_as_text(text_sink& sink, const event_path& path) {
  context& ctx = sink.get_context();
  switch (ctx.m_path_format) {
  case 1:
    paths::print_path_as_separate_events(ctx, path);
    return;
  case 2:
    break;
  default:
    return;
  }
  pretty_printer* pp = sink.get_printer();
  source_print_policy policy = source_print_policy_init(ctx, sink.get_source_printing_options());
  paths::path_summary summary(policy, *pp, path, true, pp->m_show_color,
                              sink.get_source_printing_options().show_event_links);
  // The caller's prefix is taken off so that indentation and arrows start at the left edge, and is
  // put back after the flush.
  char* saved_prefix = pp_release_prefix(pp);
  std::vector<paths::thread_event_printer> printers;
  printers.reserve(summary.m_per_thread_summary.size());
  // Printers are created in the order of the summaries, so a swimlane index finds its printer.
  // Each thread keeps its own indentation and count even when its ranges alternate with those of
  // other threads.
  for (const auto& thread : summary.m_per_thread_summary)
    printers.emplace_back(*thread, ctx.m_show_path_depths);
  source_effect_info effect_info;
  const paths::event_range* prev = nullptr;
  for (const auto& range : summary.m_ranges) {
    // A thread heading appears only on a multithreaded path, before the first range and at each
    // change of thread. Returning to an earlier thread prints its heading again.
    if (summary.multithreaded_p() && (!prev || prev->m_thread_id != range->m_thread_id)) {
      if (prev)
        pp_append_newline(pp);
      pp_print_formatted(pp, "Thread: %qs", range->m_per_thread_summary.get_name());
      pp_append_newline(pp);
    }
    // Carries a link from one quote to the next: the column where the previous range's link left
    // becomes the column where this one enters. The outgoing column starts at -1, so an old value
    // cannot pass through a range that sets none.
    source_effect_info info;
    info.leading_in_edge_column = effect_info.trailing_out_edge_column;
    info.trailing_out_edge_column = -1;
    printers[range->m_per_thread_summary.m_swimlane_idx].print_swimlane_for_event_range(
        sink, pp, summary.m_logical_loc_mgr, range.get(), &info);
    effect_info = info;
    prev = range.get();
  }
  pp_flush_to_stream(pp);
  pp_replace_prefix(pp, saved_prefix);
}

} // namespace diagnostics
