// Event paths as XHTML, over the same grouping of events into ranges as the text form.
#include "diagnostics/event_path_html.h"

#include "diagnostics/client_hooks.h"
#include "diagnostics/context.h"
#include "diagnostics/event_path_text.h"
#include "diagnostics/xml/xml.h"
#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace diagnostics {

namespace {

// The reported line is the one below for every caller, so the function name is what identifies the
// failed check.
[[noreturn]] void html_path_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// The buffer holds 63 characters plus the terminator and longer text is cut, so formats must stay
// short. With a single conversion, b is passed but ignored, which printf permits.
std::string formatted(const char* format, int a, int b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Two missing names count as the same file; one missing name does not match a real one.
bool same_file_p(const char* a, const char* b) {
  if (!a || !b)
    return a == b;
  return std::strcmp(a, b) == 0;
}

// Indices are 0-based and inclusive but shown from 1: a range from 0 to 2 reads "events 1-3", and
// one from 2 to 2 reads "event 3".
void print_event_ids_and_depth(xml::printer& xp, const paths::event_range& range,
                               bool show_depths) {
  xp.push_tag_with_class("span", "event-ids", true);
  if (range.m_start_idx == range.m_end_idx)
    xp.add_text(formatted("event %i", static_cast<int>(range.m_start_idx + 1)));
  else
    xp.add_text(formatted("events %i-%i", static_cast<int>(range.m_start_idx + 1),
                          static_cast<int>(range.m_end_idx + 1)));
  xp.pop_tag("span");
  if (show_depths) {
    xp.add_text(" ");
    xp.push_tag_with_class("span", "depth", true);
    xp.add_text(formatted("(depth %i)", static_cast<int>(range.m_stack_depth)));
    xp.pop_tag("span");
  }
}

// Shows a range in one of two ways: as quoted source with the events as labels, or, when that is
// not possible, as one paragraph per event.
void print_range_events(xml::printer& xp, context& ctx, const paths::event_range& range,
                        html_label_writer* label_writer, source_effect_info* effect_info) {
  const event_path& path = range.m_path;
  location_t initial_loc = range.m_initial_event.get_location();
  source_print_policy policy = source_print_policy_init(ctx);
  if (ctx.m_source_printing.enabled) {
    expanded_location exploc = expand_location_1(line_table, initial_loc, aspect_caret);
    expanded_location last = expand_location_1(line_table, ctx.m_last_location, aspect_caret);
    // The heading for a new file is written only when the range lies in a different file from the
    // last reported location.
    if (exploc.file && !same_file_p(exploc.file, last.file))
      policy.html_start_span(policy, xp, exploc);
  }
  // Locations up to BUILTINS_LOCATION name no source line. For the others the line is read first,
  // because a missing file leaves nothing to quote and the list below must take over. Lines below
  // 1 become 0, since a negative number would turn into a huge size_t.
  if (initial_loc > BUILTINS_LOCATION) {
    expanded_location exploc = expand_location_1(line_table, initial_loc, aspect_caret);
    if (exploc.file && read_line_num(&ctx.get_file_cache(), exploc.file,
                                     static_cast<size_t>(exploc.line > 0 ? exploc.line : 0))
                           .data) {
      // The ranged location belongs to the range; the quote only reads it. When nothing
      // is quoted (quoting off, or a repeat), the events are listed one by one below, so
      // that their descriptions are not lost.
      if (maybe_show_locus_as_html(ctx, const_cast<ranged_location*>(&range.m_richloc),
                                   ctx.m_source_printing, kind_path, xp, effect_info, label_writer))
        return;
    }
  }
  // The end index is inclusive, hence "<=".
  for (unsigned i = range.m_start_idx; i <= range.m_end_idx; ++i) {
    const path_event& event = path.get_event(static_cast<int>(i));
    xp.push_tag("p", false);
    // Each begin_label is paired with an end_label before the paragraph closes, so one label
    // covers one event.
    if (label_writer)
      label_writer->begin_label();
    location_t loc = event.get_location();
    if (loc > BUILTINS_LOCATION)
      policy.html_start_span(policy, xp, expand_location_1(line_table, loc, aspect_caret));
    xp.push_tag_with_class("span", "event-id", true);
    xp.add_text(formatted(" (%i): ", static_cast<int>(i + 1)));
    xp.pop_tag("span");
    xp.push_tag_with_class("span", "event-text", true);
    // The description is owned text, released once add_text has used it.
    label_text desc = get_event_desc(event, *ctx.m_reference_printer);
    xp.add_text(desc.text);
    desc.release();
    xp.pop_tag("span");
    if (label_writer)
      label_writer->end_label();
    xp.pop_tag("p");
  }
}

} // namespace

// Draws the connector between two ranges, 100 pixels per depth level with the shallower end at x =
// 20. From depth 1 to 3, xa is 20, xb is 220 and the width 250; from 3 to 1 the ends swap. Equal
// depths give a straight line in a 50-pixel image and take the "return" class.
std::string make_html_arrow(int32_t depth_a, int32_t depth_b) {
  int32_t lo = std::min(depth_a, depth_b);
  int32_t xa = (depth_a - lo) * 100 + 20;
  int32_t xb = (depth_b - lo) * 100 + 20;
  int32_t width = std::abs(depth_a - depth_b) * 100 + 50;
  std::string text = "<div class=\"";
  text += depth_a < depth_b ? "between-ranges-call" : "between-ranges-return";
  text += "\">\n";
  text += formatted("  <svg height=\"30\" width=\"%i\">\n", width);
  text += "    <defs>\n"
          "      <marker id=\"arrowhead\" markerWidth=\"10\" markerHeight=\"7\"\n"
          "              refX=\"0\" refY=\"3.5\" orient=\"auto\" stroke=\"#0088ce\" "
          "fill=\"#0088ce\">\n"
          "      <polygon points=\"0 0, 10 3.5, 0 7\"/>\n"
          "      </marker>\n"
          "    </defs>\n";
  // Down, across, down: depths 1 to 3 give the points 20,0 20,10 220,10 220,20.
  text += formatted("    <polyline points=\"%i,0 %i,10 ", xa, xa);
  text += formatted("%i,10 %i,20\"\n", xb, xb);
  text += "              style=\"fill:none;stroke: #0088ce\"\n"
          "              marker-end=\"url(#arrowhead)\"/>\n"
          "  </svg>\n"
          "</div>\n\n";
  return text;
}

// Leaves the table, row and second cell open, so everything written next nests inside this frame
// until end_html_stack_frame closes them. Without a logical location no markup is written, but the
// frame is still created to keep track of the depth.
std::unique_ptr<html_stack_frame> begin_html_stack_frame(xml::printer& xp,
                                                         std::unique_ptr<html_stack_frame> parent,
                                                         const logical_location* logical_loc,
                                                         int32_t stack_depth,
                                                         const logical_location_manager* manager) {
  if (logical_loc) {
    if (!manager)
      html_path_check_failed("begin_html_stack_frame");
    xp.push_tag_with_class("table", "stack-frame-with-margin", false);
    xp.push_tag("tr", false);
    xp.push_tag_with_class("td", "interprocmargin", false);
    // An empty cell that indents the frame by the same 100 pixels per level that make_html_arrow
    // assumes.
    xp.set_attr("style", "padding-left: 100px");
    xp.pop_tag("td");
    xp.push_tag_with_class("td", "stack-frame", false);
    label_text name = manager->get_name_for_path_output(logical_loc);
    if (name.text) {
      xp.push_tag_with_class("div", "frame-funcname", false);
      xp.push_tag("span", true);
      xp.add_text(name.text);
      xp.pop_tag("span");
      xp.pop_tag("div");
    }
    name.release();
  }
  auto frame = std::make_unique<html_stack_frame>();
  // Each frame owns the one around it, so holding the innermost frame keeps the whole chain alive.
  frame->m_parent = std::move(parent);
  frame->m_logical_loc = logical_loc;
  frame->m_stack_depth = stack_depth;
  return frame;
}

// The test has to mirror begin_html_stack_frame, or the tags would no longer balance. Returns the
// enclosing frame, null after the outermost.
std::unique_ptr<html_stack_frame> end_html_stack_frame(xml::printer& xp,
                                                       std::unique_ptr<html_stack_frame> frame) {
  if (frame->m_logical_loc) {
    xp.pop_tag("td");
    xp.pop_tag("tr");
    xp.pop_tag("table");
  }
  return std::move(frame->m_parent);
}

void print_path_summary_as_html(const paths::path_summary& summary, context& ctx, xml::printer& xp,
                                html_label_writer* label_writer, bool show_depths) {
  const logical_location_manager* manager = ctx.get_logical_location_manager();
  // Checked for all ranges before any markup is written, because the loop below calls the manager
  // for every range that has a logical location.
  for (const auto& range : summary.m_ranges)
    if (range->m_logical_loc && !manager)
      html_path_check_failed("print_path_summary_as_html");
  xp.push_tag_with_class("div", "event-ranges", false);
  std::vector<int32_t> printed_per_thread(summary.m_per_thread_summary.size(), 0);
  std::unique_ptr<html_stack_frame> frame;
  // Carries the column of an edge leaving one range over to the next, which may be quoted
  // separately. -1 means that nothing leads into the first range.
  int32_t previous_out_edge = -1;
  for (const auto& range_ptr : summary.m_ranges) {
    const paths::event_range& range = *range_ptr;
    int32_t depth = range.m_stack_depth;
    if (!frame) {
      frame = begin_html_stack_frame(xp, nullptr, range.m_logical_loc, depth, manager);
    } else if (frame->m_stack_depth < depth) {
      // Written before the new frame opens, so the arrow sits in the caller's frame. It is markup,
      // so it needs add_raw; add_text would escape its brackets.
      xp.add_raw(make_html_arrow(frame->m_stack_depth, depth));
      frame = begin_html_stack_frame(xp, std::move(frame), range.m_logical_loc, depth, manager);
    } else {
      // Saved because the loop below replaces frame, while the arrow has to start from the depth
      // just left.
      int32_t old_depth = frame->m_stack_depth;
      // Closes frames until one matches in both depth and function. With main at 1, f at 2 and g
      // at 3 open and the next range in main at depth 1, g and f are closed and main is reused. If
      // nothing matches, the chain runs out and a new outermost frame is opened.
      while (frame && (frame->m_stack_depth > depth || frame->m_logical_loc != range.m_logical_loc))
        frame = end_html_stack_frame(xp, std::move(frame));
      if (!frame)
        frame = begin_html_stack_frame(xp, nullptr, range.m_logical_loc, depth, manager);
      // Comes after the closing, so this arrow lands in the frame being returned to.
      xp.add_raw(make_html_arrow(old_depth, depth));
    }

    xp.push_tag_with_class("table", "event-range-with-margin", false);
    xp.push_tag("tr", false);
    xp.push_tag_with_class("td", "event-range", false);
    xp.push_tag_with_class("div", "events-hdr", true);
    if (range.m_logical_loc) {
      label_text name = manager->get_name_for_path_output(range.m_logical_loc);
      if (name.text) {
        xp.push_tag_with_class("span", "funcname", true);
        xp.add_text(name.text);
        xp.pop_tag("span");
        xp.add_text(": ");
      }
      name.release();
    }
    print_event_ids_and_depth(xp, range, show_depths);
    xp.pop_tag("div");

    source_effect_info effect_info;
    effect_info.leading_in_edge_column = previous_out_edge;
    print_range_events(xp, ctx, range, label_writer, &effect_info);
    previous_out_edge = effect_info.trailing_out_edge_column;

    ++printed_per_thread[range.m_per_thread_summary.m_swimlane_idx];
    xp.pop_tag("td");
    xp.pop_tag("tr");
    xp.pop_tag("table");
  }
  // Closes the frames still open, innermost first, so that the div below closes in the right
  // place.
  while (frame)
    frame = end_html_stack_frame(xp, std::move(frame));
  xp.pop_tag("div");
}

// Groups the events into ranges first, then renders them. The summary is local and its ranges
// refer back to path, so neither is needed after the call.
void print_path_as_html(xml::printer& xp, const event_path& path, context& ctx,
                        html_label_writer* label_writer, const source_printing_options& options) {
  source_print_policy policy = source_print_policy_init(ctx, options);
  paths::path_summary summary(policy, *ctx.m_reference_printer, path, true, false,
                              options.show_event_links);
  print_path_summary_as_html(summary, ctx, xp, label_writer, ctx.m_show_path_depths);
}

} // namespace diagnostics
