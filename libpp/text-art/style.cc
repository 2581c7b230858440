// Styles of the text art: equality, the style registry, and writing the change from one
// style to the next as SGR and OSC 8 escape sequences.
#include <cstdio>

#include "libpp/pretty-print/color.h"
#include "libpp/text-art/types.h"
#include "libutil/check.h"

namespace text_art {

// Builds and compares colours and styles, keeps the registry that maps small ids to styles, and
// writes the escape sequences that lead from one style to another. Ids are indices into a vector
// that only grows between calls of init, so an id keeps its meaning until the registry is
// initialised again. Printing starts in print_any_style_changes, which turns two ids into styles,
// and goes on to print_changes, which writes colours through print_sgr. The lookup by name runs
// the other way, parsing a colour's start sequence back into a style.
color color::make_named(int32_t name, bool bright) {
  color c;
  c.kind = color_named;
  c.name = name;
  c.bright = bright;
  return c;
}

color color::make_8bit(uint8_t index) {
  color c;
  c.kind = color_8bit;
  c.index = index;
  return c;
}

color color::make_24bit(uint8_t r, uint8_t g, uint8_t b) {
  color c;
  c.kind = color_24bit;
  c.r = r;
  c.g = g;
  c.b = b;
  return c;
}

// Only the fields that belong to the shared kind are compared; the others carry no meaning for
// that kind.
bool color::operator==(const color& other) const {
  if (kind != other.kind)
    return false;
  switch (kind) {
  case color_named:
    return name == other.name && bright == other.bright;
  case color_8bit:
    return index == other.index;
  case color_24bit:
    return r == other.r && g == other.g && b == other.b;
  default:
    KOB_UNREACHABLE();
  }
}

// The address counts too, so two characters that look alike but link to different places get
// different ids.
bool style::operator==(const style& other) const {
  return bold == other.bold && underscore == other.underscore && blink == other.blink &&
         fg == other.fg && bg == other.bg && url == other.url;
}

void style_registry_init(style_registry* registry) {
  registry->styles.clear();
  // The plain style has to be the first entry, because plain_style_id is used without a lookup,
  // for instance when the registry is full.
  registry->styles.push_back(style());
}

// A linear search returns the id of an equal style, so styles added through here stay distinct.
// print_any_style_changes relies on that.
style_id style_registry_get_or_create_id(style_registry* registry, const style& s) {
  for (size_t i = 0; i < registry->styles.size(); ++i)
    if (registry->styles[i] == s)
      return static_cast<style_id>(i);
  // Tested after the search, so a full registry still finds the styles it has; only new ones fall
  // back to plain.
  if (registry->styles.size() >= max_styles)
    return plain_style_id;
  registry->styles.push_back(s);
  return static_cast<style_id>(registry->styles.size() - 1);
}

// The reference points into the vector and can dangle once another style is added. Copy the style
// if the registry may grow while it is in use.
const style& style_registry_get_style(const style_registry* registry, style_id id) {
  KOB_CHECK(id < registry->styles.size());
  return registry->styles[id];
}

void print_any_style_changes(const style_registry* registry, pretty_printer* pp, style_id old_id,
                             style_id new_id) {
  KOB_CHECK(pp != nullptr);
  if (old_id == new_id)
    return;
  const style& old_style = style_registry_get_style(registry, old_id);
  const style& new_style = style_registry_get_style(registry, new_id);
  // Different ids must mean different styles; equal ones would mean an entry got in without the
  // search for duplicates.
  KOB_CHECK(old_style != new_style);
  print_changes(pp, old_style, new_style);
}

namespace {

// The flag is shared by the calls that build one sequence, so semicolons come between codes and
// never before the first: 00, 01 and 31 become 00;01;31.
void append_code(pretty_printer* pp, const char* code, bool* need_separator) {
  if (*need_separator)
    pp_append_string(pp, ";");
  pp_append_string(pp, code);
  *need_separator = true;
}

// Covers the C0 controls, DEL and the C1 range, where U+009C is the one-character form of the
// string terminator.
bool is_control_code(uint32_t code) {
  return code < 0x20 || (code >= 0x7f && code < 0xa0);
}

} // namespace

void print_sgr(const color& c, pretty_printer* pp, bool foreground, bool* need_separator) {
  // Indexed by name: default (nothing), black, red, green, yellow, blue, magenta, cyan,
  // white.
  static const char* const fg_normal[9] = {"", "30", "31", "32", "33", "34", "35", "36", "37"};
  static const char* const fg_bright[9] = {"", "90", "91", "92", "93", "94", "95", "96", "97"};
  static const char* const bg_normal[9] = {"", "40", "41", "42", "43", "44", "45", "46", "47"};
  static const char* const bg_bright[9] = {"",    "100", "101", "102", "103",
                                           "104", "105", "106", "107"};
  // The longest text, 48;2;255;255;255, is 16 characters plus the terminator.
  char buffer[32];
  switch (c.kind) {
  case color_named: {
    KOB_CHECK(c.name >= 0 && c.name < 9);
    const char* const* table =
        foreground ? (c.bright ? fg_bright : fg_normal) : (c.bright ? bg_bright : bg_normal);
    // The default colour adds no code and leaves the separator flag alone, so no stray semicolon
    // appears.
    if (table[c.name][0] != '\0')
      append_code(pp, table[c.name], need_separator);
    return;
  }
  case color_8bit:
    snprintf(buffer, sizeof buffer, "%s;5;%i", foreground ? "38" : "48", c.index);
    append_code(pp, buffer, need_separator);
    return;
  case color_24bit:
    snprintf(buffer, sizeof buffer, "%s;2;%i;%i;%i", foreground ? "38" : "48", c.r, c.g, c.b);
    append_code(pp, buffer, need_separator);
    return;
  default:
    KOB_UNREACHABLE();
  }
}

// Colours and hyperlinks are handled apart: m_show_color governs the SGR part alone, and a change
// of address by itself writes no SGR.
void print_changes(pretty_printer* pp, const style& old_style, const style& new_style) {
  if (pp->m_show_color &&
      (old_style.bold != new_style.bold || old_style.underscore != new_style.underscore ||
       old_style.blink != new_style.blink || old_style.fg != new_style.fg ||
       old_style.bg != new_style.bg)) {
    // SGR attributes cannot be switched off one by one portably: any attribute in either
    // style means starting from a reset.
    bool reset = old_style.bold || old_style.underscore || old_style.blink || new_style.bold ||
                 new_style.underscore || new_style.blink;
    bool need_separator = false;
    pp_append_string(pp, "\033[");
    // Without a reset the list may stay empty, as from red to plain. The sequence is then ESC [ m,
    // which is itself a reset.
    if (reset)
      append_code(pp, "00", &need_separator);
    if (new_style.bold) {
      KOB_CHECK(reset);
      append_code(pp, "01", &need_separator);
    }
    if (new_style.underscore) {
      KOB_CHECK(reset);
      append_code(pp, "04", &need_separator);
    }
    if (new_style.blink) {
      KOB_CHECK(reset);
      append_code(pp, "05", &need_separator);
    }
    print_sgr(new_style.fg, pp, true, &need_separator);
    print_sgr(new_style.bg, pp, false, &need_separator);
    // The m ends the SGR sequence; ESC [ K then erases to the end of the line, after the new
    // colours are in force.
    pp_append_string(pp, "m\033[K");
  }

  // The old link is closed before the new one opens, so going from U to V writes an empty link
  // first and then V.
  if (old_style.url != new_style.url) {
    if (!old_style.url.empty())
      end_url(pp);
    if (pp->m_url_format != url_format_none && !new_style.url.empty()) {
      pp_append_string(pp, "\033]8;;");
      for (uint32_t code : new_style.url)
        // A control character inside the address would end the hyperlink sequence early
        // and let the rest of the address act on the terminal; no valid address has one.
        if (!is_control_code(code))
          pp_append_unicode(pp, code);
      switch (pp->m_url_format) {
      case url_format_st:
        pp_append_string(pp, "\033\\");
        break;
      case url_format_bel:
        pp_append_string(pp, "\a");
        break;
      default:
        KOB_UNREACHABLE();
      }
    }
  }
}

// The name must have a colour in the dictionary, or the check below stops the program. The
// registry is a throwaway used only to catch the parsed style.
style get_style_from_color_cap_name(const char* name) {
  colorize_init(color_mode_never); // makes the dictionary; decides nothing
  const char* sequence = color_start_code(true, name);
  KOB_CHECK(sequence[0] != '\0');
  style_registry registry;
  style_registry_init(&registry);
  styled_text_from_utf8(&registry, sequence);
  // The parser registers a style after each code, so 01;31 leaves plain, bold and bold red. The
  // last entry is the complete one, and it is returned by value because the registry is local.
  return registry.styles.back();
}

} // namespace text_art
