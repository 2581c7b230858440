// Styles and styled text of the text art. Every character of a diagram carries its own
// visual style (bold, underscore, blink, foreground and background colour, hyperlink);
// styles are registered once in a style registry and referred to by a 7-bit id. Styled
// text is usually made by formatting a message with colour and hyperlinks on and parsing
// the SGR and OSC 8 escape sequences back out of it; printing writes only the changes of
// style between neighbouring characters.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "libpp/pretty-print/pretty_print.h"

namespace text_art {

enum color_kind : int32_t { color_named = 0, color_8bit = 1, color_24bit = 2 };

enum named_color : int32_t {
  named_default = 0,
  named_black = 1,
  named_red = 2,
  named_green = 3,
  named_yellow = 4,
  named_blue = 5,
  named_magenta = 6,
  named_cyan = 7,
  named_white = 8,
};

// One colour. Only the fields of its kind are meaningful (and compared).
struct color {
  int32_t kind = color_named;
  int32_t name = named_default; // color_named
  bool bright = false;          // color_named
  uint8_t index = 0;            // color_8bit
  uint8_t r = 0, g = 0, b = 0;  // color_24bit

  static color make_named(int32_t name, bool bright = false);
  static color make_8bit(uint8_t index);
  static color make_24bit(uint8_t r, uint8_t g, uint8_t b);
  bool operator==(const color& other) const;
  bool operator!=(const color& other) const { return !(*this == other); }
};

struct style {
  bool bold = false;
  bool underscore = false;
  bool blink = false;
  color fg;
  color bg;
  std::vector<uint32_t> url; // hyperlink address; empty for none

  bool operator==(const style& other) const;
  bool operator!=(const style& other) const { return !(*this == other); }
};

using style_id = uint8_t;
constexpr style_id plain_style_id = 0;
constexpr size_t max_styles = 127;

// Index = style id. Holds the plain style as id 0 once initialised.
struct style_registry {
  std::vector<style> styles;
};

void style_registry_init(style_registry* registry);
// The id of an equal registered style, else a new id; 0 (plain) when 127 styles exist.
style_id style_registry_get_or_create_id(style_registry* registry, const style& s);
const style& style_registry_get_style(const style_registry* registry, style_id id);

// Writes the transition between two registered styles; nothing when the ids are equal.
void print_any_style_changes(const style_registry* registry, pretty_printer* pp, style_id old_id,
                             style_id new_id);
// SGR codes when colour is on and the flags or colours differ; OSC 8 for the address.
void print_changes(pretty_printer* pp, const style& old_style, const style& new_style);
// The SGR code of one colour, preceded by ";" when *need_separator (which it then sets).
void print_sgr(const color& c, pretty_printer* pp, bool foreground, bool* need_separator);

// The style that the colour dictionary's start sequence for a name stands for.
style get_style_from_color_cap_name(const char* name);

// A code point with its emoji-variant flag (printed followed by U+FE0F), its style id and
// the combining characters that follow it.
class styled_unichar {
public:
  explicit styled_unichar(uint32_t code = ' ', bool emoji = false, style_id id = 0);

  uint32_t get_code() const { return word_ & 0xffffff; }
  bool emoji_variant_p() const { return (word_ >> 24) & 1; }
  style_id get_style_id() const { return static_cast<style_id>(word_ >> 25); }
  void set_emoji_variant() { word_ |= 1u << 24; }
  void set_style_id(style_id id);
  const std::vector<uint32_t>& get_combining_chars() const { return combining_; }
  void add_combining_char(uint32_t code) { combining_.push_back(code); }
  bool operator==(const styled_unichar& other) const {
    return word_ == other.word_ && combining_ == other.combining_;
  }

private:
  uint32_t word_;
  std::vector<uint32_t> combining_;
};

// Characters in display order.
struct styled_text {
  std::vector<styled_unichar> chars;
};

styled_text styled_text_from_char(uint32_t code, bool emoji = false);
// Parses UTF-8 text with SGR and OSC 8 escape sequences; bytes that do not decode are
// skipped.
styled_text styled_text_from_utf8(style_registry* registry, const char* text);
// Formats with a private printer with colour on and BEL-ended hyperlinks, then parses the
// text. decoder may be null.
styled_text styled_text_from_format(style_registry* registry, printer_fn decoder,
                                    const char* format, ...);
styled_text styled_text_from_format_va(style_registry* registry, printer_fn decoder,
                                       const char* format, va_list* args);
// Every character gets its style with the address replaced by the string's bytes.
void styled_text_set_url(styled_text* text, style_registry* registry, const char* address);
int styled_text_display_width(const styled_text& text);
// Whether the character takes two cells. Zero-width characters take one cell of a canvas.
bool double_width_p(const styled_unichar& ch);

} // namespace text_art
