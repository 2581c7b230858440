// Source quoting as XHTML: the same layout decisions as the text form, written into an XML
// printer as a table (one tbody per line span, one row per printed line) with highlight
// colours as span classes instead of terminal colours.
#pragma once

#include "diagnostics/kinds.h"
#include "diagnostics/source_layout.h"

namespace xml {
class printer;
}

namespace diagnostics {

// Supplied by the HTML report: called around the text of every printed label.
class html_label_writer {
public:
  virtual ~html_label_writer() = default;
  virtual void begin_label() = 0;
  virtual void end_label() = 0;
};

void print_source_lines_as_html(const source_print_policy& policy, xml::printer& xp,
                                ranged_location* richloc, diagnostic_kind kind,
                                source_effect_info* effect_info, html_label_writer* label_writer);

// The context's HTML quoting step: quotes unless disabled, at no location, or a repeat of
// the last quoted location with nothing new to show. Answers whether it quoted.
bool maybe_show_locus_as_html(context& ctx, ranged_location* richloc,
                              const source_printing_options& options, diagnostic_kind kind,
                              xml::printer& xp, source_effect_info* effect_info,
                              html_label_writer* label_writer);

} // namespace diagnostics
