// Source quoting as text: the shared layout walk written into a pretty printer, with
// terminal colours for ranges, fix-its and event links.
#include "diagnostics/source_printing.h"

#include "diagnostics/source_printing_walk.h"
#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <string>

namespace diagnostics {

namespace {

// Prints a source quote into a pretty printer. print_source_lines_as_text builds the layout, then
// passes it and a text_quote_writer to walk_source_layout, which calls back into the writer for
// rows, gutters, source characters and colours. Colour requests go through the writer's
// source_colorizer, which remembers the current state and writes escapes when that state changes.
// Writer and colorizer hold the same printer, so escapes and text land in call order.
[[noreturn]] void printing_check_failed(const char* function) {
  internal_check_failed(__FILE__, __LINE__, function);
}

// The named states are negative so that they cannot collide with 0, the colour of the diagnostic
// kind, or with 1 and up, which number the ranges.
enum colorizer_state : int32_t {
  state_normal = -1,
  state_fixit_insert = -2,
  state_fixit_delete = -3,
  state_named_color = -4,
};

// Tracks the colour of the output so that escape sequences are emitted only on changes.
class source_colorizer {
public:
  source_colorizer(pretty_printer* pp, const ranged_location* richloc, diagnostic_kind kind)
      : m_pp(pp), m_richloc(richloc), m_kind(kind) {
    bool color = pp->m_show_color;
    m_range1 = color_start_code(color, "range1");
    m_range2 = color_start_code(color, "range2");
    m_fixit_insert = color_start_code(color, "fixit-insert");
    m_fixit_delete = color_start_code(color, "fixit-delete");
    m_stop = color_stop_code(color);
  }

  // The name is compared as well as the state, because two neighbouring ranges may both be in
  // state_named_color with different colours.
  void set_named_color(const char* name) {
    if (m_state == state_named_color && m_named == name)
      return;
    if (m_state != state_normal)
      pp_append_string(m_pp, m_stop);
    m_state = state_named_color;
    m_named = name;
    pp_append_string(m_pp, color_start_code(m_pp->m_show_color, name));
  }

  // An open colour is stopped before the next one starts, so colours do not nest.
  void begin_state(int32_t state) {
    if (state == m_state)
      return;
    if (m_state != state_normal)
      pp_append_string(m_pp, m_stop);
    m_state = state;
    switch (state) {
    case state_normal:
      break;
    case state_fixit_insert:
      pp_append_string(m_pp, m_fixit_insert);
      break;
    case state_fixit_delete:
      pp_append_string(m_pp, m_fixit_delete);
      break;
    // A kind may have no colour name. Nothing is started then, but the state is still 0 and
    // leaving it writes the stop code.
    case 0: {
      const char* name = kind_color_name(m_kind);
      if (name)
        pp_append_string(m_pp, color_start_code(m_pp->m_show_color, name));
      break;
    }
    // Ranges alternate between two colours: state 1 takes range1, 2 takes range2, 3 takes range1
    // again. A negative state that gets here, such as state_named_color, fails the check, since no
    // name comes with it.
    default:
      if (state < 0)
        printing_check_failed("begin_state");
      pp_append_string(m_pp, state % 2 == 1 ? m_range1 : m_range2);
      break;
    }
  }

  void finish() {
    if (m_state != state_normal)
      pp_append_string(m_pp, m_stop);
    m_state = state_normal;
  }

  const ranged_location* richloc() const { return m_richloc; }

private:
  pretty_printer* m_pp;
  const ranged_location* m_richloc;
  diagnostic_kind m_kind;
  int32_t m_state = state_normal;
  std::string m_named;
  const char* m_range1;
  const char* m_range2;
  const char* m_fixit_insert;
  const char* m_fixit_delete;
  const char* m_stop;
};

// Cells of a label text; escape sequences (SGR colours, OSC 8 hyperlinks) take none.
size_t styled_text_width(const char* text, const char_column_policy& policy) {
  std::string plain;
  // Copies the visible bytes and measures them in one go, so that multi-byte characters reach the
  // width function whole. For ESC[32mab the copy is ab, which gives 2 cells.
  for (size_t i = 0; text[i];) {
    if (text[i] == '\033' && text[i + 1] == '[') {
      i += 2;
      // Skips up to a final byte in 0x40..0x7e, here the m of ESC[32m. The bracket had to be
      // skipped first because it lies in that range itself. An unfinished sequence stops at the
      // terminator.
      while (text[i] && !(static_cast<unsigned char>(text[i]) >= 0x40 &&
                          static_cast<unsigned char>(text[i]) <= 0x7e))
        ++i;
      if (text[i])
        ++i;
    } else if (text[i] == '\033' && text[i + 1] == ']') {
      i += 2;
      // An OSC sequence ends at BEL, one byte, or at ESC backslash, two bytes, hence the different
      // steps after the loop.
      while (text[i] && text[i] != '\a' && !(text[i] == '\033' && text[i + 1] == '\\'))
        ++i;
      if (text[i] == '\a')
        ++i;
      else if (text[i])
        i += 2;
    } else {
      plain.push_back(text[i++]);
    }
  }
  return static_cast<size_t>(text_display_width(plain, policy));
}

// Writes the quote into a pretty printer; each printed line starts with the printer's
// prefix and ends with a newline.
class text_quote_writer final : public quote_writer {
public:
  text_quote_writer(pretty_printer* pp, const source_layout& layout, ranged_location* richloc,
                    diagnostic_kind kind)
      : m_pp(pp), m_colorizer(pp, richloc, kind), m_layout(layout), m_richloc(richloc),
        m_is_path(kind == kind_path) {}

  void begin_quote() override {}
  void end_quote() override { m_colorizer.finish(); }

  // Prints one dot more than the number width: a width of 3 gives four dots.
  void span_gap(int32_t linenum_width) override {
    pp_emit_line_prefix(m_pp);
    for (int32_t n = 0; n < linenum_width + 1; ++n)
      pp_append_char(m_pp, '.');
    pp_append_newline(m_pp);
  }

  void span_heading(const source_print_policy& policy, const expanded_location& where) override {
    pp_emit_line_prefix(m_pp);
    policy.text_start_span(policy, m_pp, where);
  }

  void start_row() override { pp_emit_line_prefix(m_pp); }

  void gutter(const std::string& chars, const char* number) override {
    for (char c : chars)
      pp_append_char(m_pp, c);
    if (number)
      pp_append_string(m_pp, number);
    pp_append_string(m_pp, " |");
  }

  void begin_content(const char*) override {}

  void end_line() override {
    // The colour is closed before the newline, so it cannot run into the prefix or gutter of the
    // next line.
    m_colorizer.begin_state(state_normal);
    pp_append_newline(m_pp);
  }

  bool closes_every_line() const override { return false; }

  void add_char(char c) override { pp_append_char(m_pp, c); }
  void add_chars(const std::string& chars) override {
    for (char c : chars)
      pp_append_char(m_pp, c);
  }
  void add_spaces(int32_t count) override {
    for (int32_t i = 0; i < count; ++i)
      pp_append_char(m_pp, ' ');
  }
  void add_string(const std::string& text) override { pp_append_string(m_pp, text.c_str()); }
  void add_bytes(const char* data, size_t length) override { pp_append_bytes(m_pp, data, length); }
  void add_unicode(uint32_t code_point) override { pp_append_unicode(m_pp, code_point); }
  void add_source_char(const decoded_char& ch) override {
    m_layout.m_char_policy.print_text(m_pp, ch);
  }
  size_t label_width(const char* text, const char_column_policy& policy) override {
    return styled_text_width(text, policy);
  }

  void begin_edge_color() override { m_colorizer.begin_state(0); }
  void begin_fixit_insert_color() override { m_colorizer.begin_state(state_fixit_insert); }
  void begin_fixit_delete_color() override { m_colorizer.begin_state(state_fixit_delete); }
  void end_color() override { m_colorizer.begin_state(state_normal); }

  // Label text of a path event keeps the surrounding colour; a range with a highlight
  // colour of its own uses it when the printer shows such colours.
  void begin_range_color(int32_t state_index, bool is_label_text) override {
    if (is_label_text && m_is_path)
      return;
    // state_index counts the layout's ranges; the entry in the rich location is found through the
    // range_index stored there, not through state_index itself.
    const layout_range& range = m_layout.m_ranges[static_cast<size_t>(state_index)];
    const location_range_entry* entry =
        ranged_location_get_range(m_richloc, static_cast<int>(range.range_index));
    if (m_pp->show_highlight_colors && entry && entry->highlight_color) {
      m_colorizer.set_named_color(entry->highlight_color);
      return;
    }
    // Adding 1 keeps range 0 clear of state 0, the kind's colour. On a path, ranges that get no
    // highlight colour share the kind's colour instead.
    m_colorizer.begin_state(m_is_path ? 0 : state_index + 1);
  }
  void end_range_color() override { m_colorizer.begin_state(state_normal); }

private:
  pretty_printer* m_pp;
  source_colorizer m_colorizer;
  const source_layout& m_layout;
  ranged_location* m_richloc;
  bool m_is_path;
};

} // namespace

void print_source_lines_as_text(const source_print_policy& policy, pretty_printer* pp,
                                ranged_location* richloc, diagnostic_kind kind,
                                source_effect_info* effect_info) {
  source_layout layout(policy, richloc, effect_info);
  text_quote_writer writer(pp, layout, richloc, kind);
  // The writer asks for a prefix at the start of a row, so the rule is switched to cover every
  // line during the walk and the caller's rule is put back afterwards.
  diagnostic_prefixing_rule saved = pp->prefix_rule;
  pp->prefix_rule = prefix_every_line;
  walk_source_layout(layout, policy, writer, effect_info);
  pp->prefix_rule = saved;
}

} // namespace diagnostics
