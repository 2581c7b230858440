// Event paths as XHTML: one box per event range (a header naming the function and the
// events, then the range's source quote), deeper stack frames nested in indented frame
// tables, and an inline SVG arrow between consecutive boxes for calls and returns.
#pragma once

#include "diagnostics/event_path.h"
#include "diagnostics/source_printing_html.h"

#include <memory>

namespace xml {
class printer;
}

namespace diagnostics {

class context;
struct source_printing_options;

namespace paths {
class path_summary;
}

// One open stack frame of the HTML output, innermost first; each owns its parent.
struct html_stack_frame {
  std::unique_ptr<html_stack_frame> m_parent;
  const logical_location* m_logical_loc;
  int32_t m_stack_depth;
};

void print_path_as_html(xml::printer& xp, const event_path& path, context& ctx,
                        html_label_writer* label_writer, const source_printing_options& options);

void print_path_summary_as_html(const paths::path_summary& summary, context& ctx, xml::printer& xp,
                                html_label_writer* label_writer, bool show_depths);

// Opens a frame (a table when the frame has a logical location) and answers the new
// innermost frame.
std::unique_ptr<html_stack_frame> begin_html_stack_frame(xml::printer& xp,
                                                         std::unique_ptr<html_stack_frame> parent,
                                                         const logical_location* logical_loc,
                                                         int32_t stack_depth,
                                                         const logical_location_manager* manager);

// Closes the innermost frame and answers its parent.
std::unique_ptr<html_stack_frame> end_html_stack_frame(xml::printer& xp,
                                                       std::unique_ptr<html_stack_frame> frame);

// The SVG arrow markup between two ranges at depths a and b.
std::string make_html_arrow(int32_t depth_a, int32_t depth_b);

} // namespace diagnostics
